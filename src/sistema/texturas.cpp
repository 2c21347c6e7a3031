#include "sistema/texturas.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "basedatos/archivos.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "librerias/img.hpp"
#include "modelo/archivos.hpp"
#include "modelo/archivos_nube.hpp"
#include "sincronizador/http.hpp"
#include "sistema/contexto.hpp"
#include "sistema/iconos_glifos.hpp"

namespace sistema::texturas {

// ---------------------------------------------------------------------------
// Texture values
// ---------------------------------------------------------------------------

namespace {

struct Basura {
  std::mutex m;
  FabricaTexturas fabrica;
  std::vector<ImTextureID> liberadas;  // uploaded textures whose last holder went
};

Basura& basura() {
  static Basura* b = new Basura();  // lives to the end of the process
  return *b;
}

struct DatosTextura {
  librerias::img::Imagen pixeles;  // until uploaded
  ImTextureID id = nullptr;        // the toolkit's texture, once uploaded
  bool subida = false;             // made by the toolkit's maker
  ImVec2 tam;
  DatosTextura() = default;
  DatosTextura(const DatosTextura&) = delete;
  DatosTextura& operator=(const DatosTextura&) = delete;
  ~DatosTextura() {
    if (!subida) return;
    Basura& b = basura();
    std::lock_guard g(b.m);
    b.liberadas.push_back(id);
  }
};

}  // namespace

void poner_fabrica(FabricaTexturas fabrica) {
  Basura& b = basura();
  std::lock_guard g(b.m);
  b.fabrica = std::move(fabrica);
}

void recoger_liberadas() {
  std::vector<ImTextureID> ids;
  std::function<void(ImTextureID)> liberar;
  {
    Basura& b = basura();
    std::lock_guard g(b.m);
    ids.swap(b.liberadas);
    liberar = b.fabrica.liberar;
  }
  if (liberar)
    for (ImTextureID id : ids) liberar(id);
}

std::shared_ptr<void> nueva_textura(librerias::img::Imagen imagen) {
  auto d = std::make_shared<DatosTextura>();
  d->tam = ImVec2(static_cast<float>(imagen.ancho), static_cast<float>(imagen.alto));
  d->pixeles = std::move(imagen);
  return d;
}

ImTextureID id_textura(const std::shared_ptr<void>& manejador) {
  if (!manejador) return nullptr;
  auto* d = static_cast<DatosTextura*>(manejador.get());
  if (d->id) return d->id;
  std::function<ImTextureID(const librerias::img::Imagen&)> crear;
  {
    Basura& b = basura();
    std::lock_guard g(b.m);
    crear = b.fabrica.crear;
  }
  if (crear && d->pixeles.ancho > 0 && d->pixeles.alto > 0) {
    d->id = crear(d->pixeles);
    if (d->id) {
      d->subida = true;
      d->pixeles = {};
      return d->id;
    }
  }
  return static_cast<ImTextureID>(d);  // draws nothing: no renderer knows it
}

ImVec2 tam_textura(const std::shared_ptr<void>& manejador) {
  if (!manejador) return ImVec2(0, 0);
  return static_cast<const DatosTextura*>(manejador.get())->tam;
}

// ---------------------------------------------------------------------------
// The picture job
// ---------------------------------------------------------------------------

Resultado<void> descargar_imagen(const std::filesystem::path& carpeta_imagenes,
                                 const modelo::archivos::InfoPic& pic) {
  auto carpeta = modelo::archivos_nube::carpeta_imagen(carpeta_imagenes, pic.carp);
  if (!carpeta) return falla(std::move(carpeta.error()));
  auto ruta = modelo::archivos_nube::ruta_imagen(carpeta_imagenes, pic);
  if (!ruta) return falla(std::move(ruta.error()));
  if (auto c = basedatos::archivos::crear_carpetas_bajo(carpeta_imagenes, *carpeta); !c)
    return falla(fmt::format("Error al intentar crear carpetas: {}", c.error()));
  return sincronizador::descargar_archivo_verificado(pic.hash, pic.url, *ruta);
}

namespace {

void fijar_progreso(EstadoTexturas& e, std::size_t i, std::size_t n) {
  e.progreso = n == 0 ? 0.0 : static_cast<double>(i) / static_cast<double>(n) * 100.0;
}

// The end of every job: pictures that left the list go, the version it
// worked from is recorded, progress reads 100.
void terminar(Compartido<EstadoTexturas>& texturas, std::string version) {
  auto g = texturas.bloquear();
  std::vector<std::string> fuera;
  for (const auto& [nombre, t] : g->texturas)
    if (!t.vigente) fuera.push_back(nombre);
  for (const auto& n : fuera) g->texturas.quitar(n);
  g->version_cargada = std::move(version);
  g->progreso = 100;
}

}  // namespace

namespace {

/// One failure line of the picture job on standard output, written and
/// flushed at once (the job runs beside the interface thread).
template <class... A>
void imprimir_linea_imagen(fmt::format_string<A...> formato, A&&... args) {
  const std::string linea = fmt::format(formato, std::forward<A>(args)...);
  std::fputs(linea.c_str(), stdout);
  std::fflush(stdout);
}

// Steps 3 and 4 of the job: the folder, then every picture of the list.
void descargar_lista(const PartesImagenes& p, const std::vector<modelo::archivos::InfoPic>& lista) {
  std::filesystem::path carpeta = p.carpeta;
  if (carpeta.empty()) {
    auto c = basedatos::archivos::crear_carpeta(p.base, CARPETA_IMAGENES);
    if (!c) {
      imprimir_linea_imagen("Error en la descarga de imagen: {}\n", c.error());
      return;
    }
    carpeta = *c;
  } else {
    // A folder of the caller's: its missing parts are made 0700 too.
    std::error_code ec;
    std::filesystem::path actual;
    for (const auto& parte : carpeta) {
      actual /= parte;
      if (std::filesystem::exists(actual, ec)) continue;
      std::filesystem::create_directory(actual, ec);
      if (!ec) std::filesystem::permissions(actual, std::filesystem::perms::owner_all, ec);
      if (ec) {
        imprimir_linea_imagen("Error en la descarga de imagen: Error al intentar crear carpetas: {}: {}\n",
                   carpeta.string(), ec.message());
        return;
      }
    }
  }

  auto descargar = p.descargar;
  if (!descargar) descargar = descargar_imagen;
  const std::size_t n = lista.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& pic = lista[i];
    const std::string nombre = pic.carp + pic.nom;
    {
      auto g = p.texturas->bloquear();
      if (auto* t = g->texturas.buscar(nombre)) t->vigente = true;
      fijar_progreso(*g, i, n);
    }
    if (auto r = descargar(carpeta, pic); !r) {
      imprimir_linea_imagen("Error en la descarga de imagen: {}\n", r.error());
      continue;
    }
    {
      auto g = p.texturas->bloquear();
      if (auto* t = g->texturas.buscar(nombre); t && t->hash == pic.hash) continue;
    }
    auto ruta = modelo::archivos_nube::ruta_imagen(carpeta, pic);
    Resultado<librerias::img::Imagen> img =
        ruta ? librerias::img::cargar_archivo(*ruta) : Resultado<librerias::img::Imagen>(falla(ruta.error()));
    if (!img) {
      imprimir_linea_imagen("Error en la carga de imagen: {}\n", img.error());
      // A picture too large to decode is not kept: its file goes too.
      if (ruta && img.error().find(librerias::img::kDemasiadoGrande) != std::string::npos)
        basedatos::archivos::sistema_archivos()->borrar(*ruta);
      continue;
    }
    Textura nueva{nueva_textura(std::move(*img)), pic.hash, false, true};
    std::shared_ptr<void> vieja;
    {
      auto g = p.texturas->bloquear();
      if (auto* t = g->texturas.buscar(nombre)) {
        vieja = std::move(t->manejador);
        *t = std::move(nueva);
      } else {
        g->texturas.insertar(nombre, std::move(nueva));
      }
    }
  }
}

}  // namespace

void descargar_imagenes(const PartesImagenes& p) {
  {
    auto g = p.texturas->bloquear();
    for (auto& [nombre, t] : g->texturas)
      if (!t.fija) t.vigente = false;
    g->progreso = 0;
  }
  const std::vector<modelo::archivos::InfoPic> lista = p.arbol_imagenes->copia();
  std::string version = p.version_imagenes->copia();
  // A job that fails on the way still ends with the version it worked
  // from, so the next frame does not start it again.
  try {
    descargar_lista(p, lista);
  } catch (const std::exception& e) {
    imprimir_linea_imagen("Error en la descarga de imagen: Pánico: {}\n", e.what());
  } catch (...) {
    imprimir_linea_imagen("Error en la descarga de imagen: Pánico: SIN MOTIVO\n");
  }
  terminar(*p.texturas, std::move(version));
}

PartesImagenes partes_imagenes(const Contexto& ctx) {
  PartesImagenes p;
  p.arbol_imagenes = ctx.sistema.arbol_imagenes;
  p.version_imagenes = ctx.sistema.version_imagenes;
  p.texturas = ctx.texturas;
  p.base = ctx.carpeta;
  return p;
}

bool actualizar_imagenes(const PartesImagenes& p) {
  recoger_liberadas();
  auto g = p.texturas->bloquear();
  if (g->trabajo) {
    if (!g->trabajo->terminado()) return false;
    g->trabajo->unir();
    g->trabajo.reset();
  }
  {
    auto v = p.version_imagenes->bloquear();
    if (*v == g->version_cargada) return false;
  }
  auto terminado = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread hilo([p, terminado] {
      try {
        descargar_imagenes(p);
      } catch (const std::exception& e) {
        imprimir_linea_imagen("Error en la descarga de imagen: Pánico: {}\n", e.what());
      } catch (...) {
        imprimir_linea_imagen("Error en la descarga de imagen: Pánico: SIN MOTIVO\n");
      }
      terminado->store(true, std::memory_order_release);
      controles_ui::redibujo::pedir(std::chrono::milliseconds(0));  // the next frame takes the pictures in
    });
    g->trabajo.emplace(std::move(hilo), terminado);
  } catch (const std::system_error& e) {
    imprimir_linea_imagen("Error en la descarga de imagen: No se pudo crear un hilo: {}\n", e.what());
    return false;
  }
  return true;
}

std::string texto_progreso_imagenes(const Contexto& ctx) {
  auto g = ctx.texturas->bloquear();
  if (!g->trabajo || g->trabajo->terminado()) return "";
  return fmt::format("🖼 {}%", static_cast<long long>(std::llround(g->progreso)));
}

// ---------------------------------------------------------------------------
// Built-in icons
// ---------------------------------------------------------------------------

namespace glifos {
// Written by the build (quovi-glifos): one document per entry of
// kGlifosIconos, in its order.
extern const char* const kDocumentos[];
extern const std::size_t kNumDocumentos;
}  // namespace glifos

namespace {

constexpr const char* kIconos[] = {
    "sistema/ico_sistema", "sistema/logo_quovi", "sistema/mano_derecha", "sistema/mano_izquierda",
    "sistema/ico_cerrar_sesion", "sistema/ico_salir", "sistema/ico_ventas_restaurante",
    "sistema/ico_ventas_terminal", "sistema/ico_ventas_appex", "sistema/ico_apps_extern",
    "sistema/ico_reportes", "sistema/ico_regresar", "sistema/ico_diagonal", "sistema/ico_compras",
    "sistema/ico_inventario", "sistema/ico_configuracion", "sistema/ico_ajustar", "sistema/ico_ok",
    "sistema/ico_ok_no", "sistema/ico_borrar", "sistema/ico_candado", "sistema/ico_transferir",
    "sistema/ico_info", "sistema/ico_anular", "sistema/ico_huella", "sistema/ico_vinculo",
    "sistema/ico_corona", "sistema/ico_descargar", "sistema/ico_produccion",
    "sistema/ico_triangulo_arriba", "sistema/ico_triangulo_abajo",
    "modif_ticket/ico_enviar", "modif_ticket/ico_fire", "modif_ticket/ico_multiplicador",
    "modif_ticket/ico_duplicar", "modif_ticket/ico_anular", "modif_ticket/ico_modificar",
    "modif_ticket/ico_nota", "modif_ticket/ico_desc_indiv", "modif_ticket/ico_vista",
    "modif_ticket/ico_selecc_todo", "modif_ticket/ico_cant_decimal",
    "mesas/a-1", "mesas/a-2", "mesas/a-3", "mesas/a-4", "mesas/b-1", "mesas/b-2", "mesas/c-1",
    "mesas/c-2", "mesas/d-1", "mesas/d-2", "mesas/e-1", "mesas/e-2", "mesas/e-3", "mesas/e-4"};

constexpr const char* kFormato = "svg";

// --- The project's own artwork --------------------------------------------
// Every icon is white on transparent, so that a tint colours it. The mark is
// the exception, as it must read on the login screen's white panel as well
// as on the welcome screen's dark one and on whatever the idle view shows
// behind it: the fallback icon keeps a white body (a tint still colours it)
// inside a bold dark contour; the logo is a violet ring and tail with an
// orange dot, rimmed in white.

constexpr std::string_view kSvgAbre = R"(<svg xmlns="http://www.w3.org/2000/svg" )";
constexpr std::string_view kOscuro = "#1e0a46";  // the fallback's contour
constexpr std::string_view kVioleta = "#5b2bd6";  // the logo's body
constexpr std::string_view kNaranja = "#ff9f1c";  // the logo's dot

// The mark: a ring with a tail, drawn at 512 px so that the welcome screen
// and the idle view show it sharp at full size; `borde` is a wider stroke
// under `cuerpo`.
std::string svg_marca(bool logo) {
  constexpr std::string_view forma =
      R"(<circle cx="226" cy="226" r="140"/><path d="M326 326 L430 430"/>)";
  const std::string_view borde = logo ? "#fff" : kOscuro;
  const std::string_view cuerpo = logo ? kVioleta : "#fff";
  std::string s = fmt::format(R"({}width="512" height="512" viewBox="0 0 512 512">)", kSvgAbre);
  s += fmt::format(R"(<g fill="none" stroke="{}" stroke-width="{}" stroke-linecap="round">{}</g>)", borde,
                   logo ? 100 : 116, forma);
  s += fmt::format(R"(<g fill="none" stroke="{}" stroke-width="68" stroke-linecap="round">{}</g>)", cuerpo, forma);
  if (logo)
    s += fmt::format(R"(<circle cx="226" cy="226" r="46" fill="{}" stroke="#fff" stroke-width="16"/>)", kNaranja);
  return s + "</svg>";
}

// A table shape: table tops and seats as filled white shapes on a canvas
// with the picture's own proportions, so that the floor map, which fills a
// table's rectangle with it, does not squash a tall or a long table. Seats
// stand apart from the top by a clear gap that stays visible at 40 px.
class Mesa {
 public:
  Mesa(float ancho, float alto) : w_(ancho), h_(alto) {}
  float w() const { return w_; }
  float h() const { return h_; }
  void rect(float x, float y, float ancho, float alto, float radio) {
    cuerpo_ += fmt::format(R"(<rect x="{:.1f}" y="{:.1f}" width="{:.1f}" height="{:.1f}" rx="{:.1f}"/>)", x, y,
                           ancho, alto, radio);
  }
  void circulo(float cx, float cy, float r) {
    cuerpo_ += fmt::format(R"(<circle cx="{:.1f}" cy="{:.1f}" r="{:.1f}"/>)", cx, cy, r);
  }
  std::string documento() const {
    return fmt::format(R"({}width="{:.0f}" height="{:.0f}" viewBox="0 0 {:.0f} {:.0f}"><g fill="#fff">{}</g></svg>)",
                       kSvgAbre, w_, h_, w_, h_, cuerpo_);
  }

 private:
  float w_, h_;
  std::string cuerpo_;
};

constexpr float kBorde = 6;     // canvas edge to seat
constexpr float kAsiento = 34;  // seat depth
constexpr float kHueco = 12;    // seat to table top

// A rectangular top with n seats along each side (top, bottom, left, right).
std::string mesa_rectangular(float ancho, float alto, int arriba, int abajo, int izq, int der) {
  Mesa m(ancho, alto);
  const float e = kBorde + kAsiento + kHueco;
  const float x0 = e, y0 = e, x1 = ancho - e, y1 = alto - e;
  m.rect(x0, y0, x1 - x0, y1 - y0, 14);
  auto fila = [&](int n, float desde, float hasta, auto&& poner) {
    if (n <= 0) return;
    const float paso = (hasta - desde) / static_cast<float>(n);
    const float largo = std::min(paso * 0.72f, 84.0f);
    for (int i = 0; i < n; ++i) poner(desde + paso * (static_cast<float>(i) + 0.5f) - largo / 2, largo);
  };
  fila(arriba, x0, x1, [&](float x, float l) { m.rect(x, kBorde, l, kAsiento, 10); });
  fila(abajo, x0, x1, [&](float x, float l) { m.rect(x, alto - kBorde - kAsiento, l, kAsiento, 10); });
  fila(izq, y0, y1, [&](float y, float l) { m.rect(kBorde, y, kAsiento, l, 10); });
  fila(der, y0, y1, [&](float y, float l) { m.rect(ancho - kBorde - kAsiento, y, kAsiento, l, 10); });
  return m.documento();
}

// A round top with n round seats evenly around it, the first at the top.
std::string mesa_redonda(float lado, int n) {
  Mesa m(lado, lado);
  const float c = lado / 2;
  const float r_asiento = kAsiento / 2 + 2;
  const float r_mesa = c - kBorde - 2 * r_asiento - kHueco;
  const float a_centro = c - kBorde - r_asiento;
  m.circulo(c, c, r_mesa);
  constexpr float kPi = 3.14159265f;
  for (int i = 0; i < n; ++i) {
    const float ang = 2 * kPi * static_cast<float>(i) / static_cast<float>(n) - kPi / 2;
    m.circulo(c + a_centro * std::cos(ang), c + a_centro * std::sin(ang), r_asiento);
  }
  return m.documento();
}

// A bar counter along the top with n stools below it.
std::string barra(float ancho, int taburetes) {
  constexpr float kMostrador = 66;
  const float r = kAsiento / 2 + 2;
  Mesa m(ancho, kBorde + kMostrador + kHueco + 2 * r + kBorde);
  m.rect(kBorde, kBorde, ancho - 2 * kBorde, kMostrador, 10);
  const float paso = (ancho - 2 * kBorde) / static_cast<float>(taburetes);
  for (int i = 0; i < taburetes; ++i)
    m.circulo(kBorde + paso * (static_cast<float>(i) + 0.5f), kBorde + kMostrador + kHueco + r, r);
  return m.documento();
}

// A booth: a table between two benches; `asientos_por_banca` cushions per
// bench. Two seats stand one above the other (a tall picture); four sit
// two to a bench at the left and right of a long table (taller still).
std::string gabinete(int asientos_por_banca) {
  constexpr float kBanca = 44;
  if (asientos_por_banca == 1) {
    Mesa m(192, 256);
    m.rect(kBorde, kBorde, m.w() - 2 * kBorde, kBanca, 14);
    m.rect(kBorde, m.h() - kBorde - kBanca, m.w() - 2 * kBorde, kBanca, 14);
    const float y0 = kBorde + kBanca + kHueco;
    m.rect(kBorde + 16, y0, m.w() - 2 * (kBorde + 16), m.h() - 2 * y0, 12);
    return m.documento();
  }
  Mesa m(256, 320);
  const float largo = (m.h() - 2 * kBorde - 8) / 2;
  for (float x : {kBorde, m.w() - kBorde - kBanca})
    for (int i = 0; i < 2; ++i) m.rect(x, kBorde + static_cast<float>(i) * (largo + 8), kBanca, largo, 14);
  const float x0 = kBorde + kBanca + kHueco;
  m.rect(x0, kBorde + 16, m.w() - 2 * x0, m.h() - 2 * (kBorde + 16), 12);
  return m.documento();
}

// The table shapes by family and seat variant: "a" square (2, 4, 6 and 8
// seats), "b" round (4, 6), "c" long rectangle (6, 8), "d" large round
// (8, 12), "e" bar with 2 or 4 stools and booth for 2 or 4.
std::string svg_mesa(std::string_view forma) {
  if (forma == "a-1") return mesa_rectangular(256, 256, 1, 1, 0, 0);
  if (forma == "a-2") return mesa_rectangular(256, 256, 1, 1, 1, 1);
  if (forma == "a-3") return mesa_rectangular(256, 256, 2, 2, 1, 1);
  if (forma == "a-4") return mesa_rectangular(256, 256, 2, 2, 2, 2);
  if (forma == "b-1") return mesa_redonda(256, 4);
  if (forma == "b-2") return mesa_redonda(256, 6);
  if (forma == "c-1") return mesa_rectangular(384, 192, 3, 3, 0, 0);
  if (forma == "c-2") return mesa_rectangular(384, 192, 3, 3, 1, 1);
  if (forma == "d-1") return mesa_redonda(320, 8);
  if (forma == "d-2") return mesa_redonda(320, 12);
  if (forma == "e-1") return barra(256, 2);
  if (forma == "e-2") return barra(384, 4);
  if (forma == "e-3") return gabinete(1);
  if (forma == "e-4") return gabinete(2);
  return "";
}

// The two arrow heads of the scroll and sort buttons fill their box.
std::string svg_triangulo(bool arriba) {
  return fmt::format(R"({}width="128" height="128" viewBox="0 0 128 128"><path d="{}" fill="#fff"/></svg>)",
                     kSvgAbre, arriba ? "M64 24 L112 104 H16 Z" : "M16 24 H112 L64 104 Z");
}

// The document of one entry of the table: a Material Icons glyph turned
// into SVG by the build, or the project's own artwork; empty for a name
// that is not in the table.
std::string svg_icono(std::string_view nombre) {
  for (std::size_t i = 0; i < std::size(kGlifosIconos); ++i)
    if (nombre == kGlifosIconos[i].icono)
      return i < glifos::kNumDocumentos ? std::string(glifos::kDocumentos[i]) : std::string();
  if (nombre == "sistema/ico_sistema") return svg_marca(false);
  if (nombre == "sistema/logo_quovi") return svg_marca(true);
  if (nombre == "sistema/ico_triangulo_arriba") return svg_triangulo(true);
  if (nombre == "sistema/ico_triangulo_abajo") return svg_triangulo(false);
  if (nombre.starts_with("mesas/")) return svg_mesa(nombre.substr(6));
  return "";
}

}  // namespace

std::string documento_icono(std::string_view nombre) {
  for (const char* n : kIconos)
    if (nombre == n) return svg_icono(nombre);
  return "";
}

std::vector<std::string> nombres_iconos() {
  std::vector<std::string> v;
  for (const char* n : kIconos) v.push_back(fmt::format("{}.{}", n, kFormato));
  return v;
}

void registrar_iconos(Compartido<EstadoTexturas>& texturas) {
  const std::vector<std::string> nombres = nombres_iconos();
  auto g = texturas.bloquear();
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    const std::string svg = documento_icono(kIconos[i]);
    auto img = librerias::img::cargar_memoria(
        kFormato, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
    if (!img) continue;
    g->texturas.insertar(nombres[i], Textura{nueva_textura(std::move(*img)), "", true, true});
  }
}

}  // namespace sistema::texturas

namespace sistema {

namespace {

using texturas::ICONO_SISTEMA;

std::shared_ptr<void> buscar(texturas::EstadoTexturas& e, std::string_view nombre) {
  if (auto* t = e.texturas.buscar(std::string(nombre))) return t->manejador;
  return nullptr;
}

// The largest size within `caja` with the picture's proportions (the box
// itself for a picture without a size).
ImVec2 tam_dentro(ImVec2 caja, ImVec2 imagen) {
  if (imagen.x <= 0 || imagen.y <= 0) return caja;
  const float escala = std::min(caja.x / imagen.x, caja.y / imagen.y);
  return ImVec2(imagen.x * escala, imagen.y * escala);
}

void anotar_imagen(std::string_view nombre, bool clic) {
  if (controles_ui::registro::activo()) controles_ui::registro::anotar(nombre, "imagen", clic);
}

}  // namespace

bool imagen_articulo(const Contexto& ctx, std::string_view nombre, ImVec2 tam) {
  auto g = ctx.texturas->bloquear();
  auto m = buscar(*g, nombre);
  if (!m) return false;
  ImGui::Image(texturas::id_textura(m), tam);
  anotar_imagen(nombre, false);
  return true;
}

void imagen_textura(const Contexto& ctx, std::string_view nombre, ImVec2 tam,
                    std::optional<std::string_view> respaldo) {
  auto g = ctx.texturas->bloquear();
  auto m = buscar(*g, nombre);
  if (!m) m = buscar(*g, respaldo.value_or(ICONO_SISTEMA));
  if (m) {
    ImGui::Image(texturas::id_textura(m), tam);
  } else {
    ImGui::Dummy(tam);
  }
  anotar_imagen(nombre, false);
}

bool imagen_textura_opc(const Contexto& ctx, std::string_view nombre, ImVec2 tam,
                        std::optional<controles_ui::Color> tinte) {
  auto g = ctx.texturas->bloquear();
  auto m = buscar(*g, nombre);
  if (!m) m = buscar(*g, ICONO_SISTEMA);
  if (!m) return false;
  const ImVec4 t = tinte ? controles_ui::imgui_vec4(*tinte) : ImVec4(1, 1, 1, 1);
  ImGui::Image(texturas::id_textura(m), tam_dentro(tam, texturas::tam_textura(m)), ImVec2(0, 0), ImVec2(1, 1), t);
  const bool clic = ImGui::IsItemClicked();
  anotar_imagen(nombre, clic);
  return clic;
}

}  // namespace sistema
