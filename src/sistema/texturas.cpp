#include "sistema/texturas.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "basedatos/archivos.hpp"
#include "controles_ui/registro.hpp"
#include "modelo/archivos.hpp"
#include "modelo/archivos_nube.hpp"
#include "sincronizador/http.hpp"
#include "sistema/contexto.hpp"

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
  std::error_code ec;
  std::filesystem::create_directories(*carpeta, ec);
  if (ec)
    return falla(fmt::format("Error al intentar crear carpetas: {}: {}", carpeta->string(), ec.message()));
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

// Steps 3 and 4 of the job: the folder, then every picture of the list.
void descargar_lista(const PartesImagenes& p, const std::vector<modelo::archivos::InfoPic>& lista) {
  std::filesystem::path carpeta = p.carpeta;
  if (carpeta.empty()) {
    auto c = basedatos::archivos::crear_carpeta(p.base, CARPETA_IMAGENES);
    if (!c) {
      fmt::print("Error en la descarga de imagen: {}\n", c.error());
      std::fflush(stdout);
      return;
    }
    carpeta = *c;
  } else {
    std::error_code ec;
    std::filesystem::create_directories(carpeta, ec);
    if (ec) {
      fmt::print("Error en la descarga de imagen: Error al intentar crear carpetas: {}: {}\n",
                 carpeta.string(), ec.message());
      std::fflush(stdout);
      return;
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
      fmt::print("Error en la descarga de imagen: {}\n", r.error());
      std::fflush(stdout);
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
      fmt::print("Error en la carga de imagen: {}\n", img.error());
      std::fflush(stdout);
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
    fmt::print("Error en la descarga de imagen: Pánico: {}\n", e.what());
    std::fflush(stdout);
  } catch (...) {
    fmt::print("Error en la descarga de imagen: Pánico: SIN MOTIVO\n");
    std::fflush(stdout);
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
        fmt::print("Error en la descarga de imagen: Pánico: {}\n", e.what());
      } catch (...) {
        fmt::print("Error en la descarga de imagen: Pánico: SIN MOTIVO\n");
      }
      terminado->store(true, std::memory_order_release);
    });
    g->trabajo.emplace(std::move(hilo), terminado);
  } catch (const std::system_error& e) {
    fmt::print("Error en la descarga de imagen: No se pudo crear un hilo: {}\n", e.what());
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

// The artwork: plain shapes in white on black, so a tint colours them.
std::string svg_icono(std::string_view nombre) {
  const std::string_view cab =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">)";
  std::string cuerpo;
  if (nombre == "sistema/ico_sistema" || nombre == "sistema/logo_quovi") {
    cuerpo = R"(<circle cx="60" cy="60" r="40" fill="none" stroke="#fff" stroke-width="14"/>)"
             R"(<path d="M78 78 L108 108" stroke="#fff" stroke-width="16" stroke-linecap="round"/>)";
  } else if (nombre == "sistema/ico_descargar") {
    cuerpo = R"(<path d="M64 12 V84 M34 56 L64 88 L94 56" fill="none" stroke="#fff" stroke-width="12" stroke-linecap="round" stroke-linejoin="round"/>)"
             R"(<rect x="18" y="102" width="92" height="12" rx="4" fill="#fff"/>)";
  } else if (nombre == "sistema/ico_triangulo_arriba") {
    cuerpo = R"(<path d="M64 24 L112 104 H16 Z" fill="#fff"/>)";
  } else if (nombre == "sistema/ico_triangulo_abajo") {
    cuerpo = R"(<path d="M16 24 H112 L64 104 Z" fill="#fff"/>)";
  } else if (nombre.starts_with("mesas/")) {
    const char forma = nombre.size() > 6 ? nombre[6] : 'a';
    cuerpo = forma == 'b' || forma == 'd'
                 ? R"(<circle cx="64" cy="64" r="44" fill="#fff"/>)"
                 : R"(<rect x="20" y="28" width="88" height="72" rx="8" fill="#fff"/>)";
  } else {
    cuerpo = R"(<rect x="16" y="16" width="96" height="96" rx="18" fill="none" stroke="#fff" stroke-width="12"/>)"
             R"(<circle cx="64" cy="64" r="16" fill="#fff"/>)";
  }
  return fmt::format("{}{}</svg>", cab, cuerpo);
}

}  // namespace

std::vector<std::string> nombres_iconos() {
  std::vector<std::string> v;
  for (const char* n : kIconos) v.push_back(fmt::format("{}.{}", n, kFormato));
  return v;
}

void registrar_iconos(Compartido<EstadoTexturas>& texturas) {
  auto g = texturas.bloquear();
  for (const char* n : kIconos) {
    const std::string svg = svg_icono(n);
    auto img = librerias::img::cargar_memoria(
        kFormato, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
    if (!img) continue;
    g->texturas.insertar(fmt::format("{}.{}", n, kFormato), Textura{nueva_textura(std::move(*img)), "", true, true});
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
  ImGui::Image(texturas::id_textura(m), tam, ImVec2(0, 0), ImVec2(1, 1), t);
  const bool clic = ImGui::IsItemClicked();
  anotar_imagen(nombre, clic);
  return clic;
}

}  // namespace sistema
