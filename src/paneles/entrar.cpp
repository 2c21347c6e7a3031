#include "paneles/entrar.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/eventos.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/aplicacion.hpp"
#include "interface/etiqueta_version.hpp"
#include "librerias/tiempo.hpp"
#include "librerias/vireon/cliente.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/archivos.hpp"
#include "modelo/config.hpp"
#include "modelo/enums.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "paneles/menu_principal.hpp"
#include "perifericos/huella.hpp"
#include "sistema/contadores.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/hilos.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"
#include "sistema/volatil.hpp"

namespace paneles::entrar {

namespace dsp = controles_ui::disposicion;
using controles_ui::Color;
using controles_ui::rgb;

namespace {


std::mutex& cerrojo_huella() {
  static std::mutex m;
  return m;
}
ServicioHuella& huella_global() {
  static ServicioHuella s;
  return s;
}

void aviso_rojo(const sistema::Contexto& ctx, std::string texto) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), VIDA_AVISO_MS, *ctx.reloj);
}

std::int32_t id_disp(const sistema::Contexto& ctx) { return ctx.pandora->bloquear()->id_disp; }

}  // namespace

void abrir_sesion(const sistema::Contexto& ctx, std::int32_t usuario) {
  const std::int32_t terminal = id_disp(ctx);
  auto r = sistema::volatil::registrar_sesion(ctx, usuario, terminal);
  if (!r) {
    aviso_rojo(ctx, r.error());
    return;
  }
  ctx.usuario->poner(static_cast<std::uint32_t>(usuario));
  (void)sistema::registrar_log(ctx, modelo::EventoLog::AccesoEntrar, std::nullopt);
  interface::cambiar_pantalla(ctx, menu_principal::PantallaMenu::nueva(ctx, true));
}

void poner_servicio_huella(ServicioHuella servicio) {
  std::lock_guard g(cerrojo_huella());
  huella_global() = std::move(servicio);
}

/// Runs a client job's change through the sync client's pull, change and
/// push. What escapes it is the job wrapper's panic.
void secuencia_cliente(TrabajoSesion& t, const std::function<void()>& cambio) {
  librerias::vireon::cliente::cambio_sincronizado(t.ctx, cambio);
  t = TrabajoSesion{};
}

TrabajoSesion preparar_trabajo(const sistema::Contexto& ctx, std::int32_t usuario) {
  return TrabajoSesion{sistema::clonar_contexto(ctx), usuario};
}

void borrar_secreto(std::string& s) {
  // Overwrite through a volatile pointer so the stores are not dropped.
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

bool lanzar(const sistema::Contexto& ctx, void (*trabajo)(TrabajoSesion), TrabajoSesion datos) {
  return sistema::servicios::lanzar_tarea([trabajo, datos = std::move(datos)]() mutable { trabajo(std::move(datos)); },
                                          sistema::reportar_panico(ctx));
}

Resultado<void> verificar_acceso(std::string& codigo, const sistema::Contexto& ctx) {
  using modelo::usuarios::fila_texto;
  if (codigo.empty()) return falla(std::string(sistema::texto(ctx, 22)));
  // A copy, then the field wiped in place: a moved-from short string would
  // keep the code's bytes in its inline buffer.
  std::string intento(codigo);
  borrar_secreto(codigo);

  std::expected<std::int32_t, modelo::usuarios::RechazoAcceso> veredicto;
  {
    auto usuarios = ctx.sistema.usuarios->bloquear();
    auto permisos = ctx.sistema.permisos->bloquear();
    const std::int32_t id_suc = ctx.sistema.identidad->bloquear()->id_suc;
    veredicto = modelo::usuarios::verificar_codigo(*usuarios, *permisos, intento, id_suc);
  }
  borrar_secreto(intento);
  if (!veredicto) return falla(std::string(sistema::texto(ctx, fila_texto(veredicto.error()))));

  // The user tables are released before the session is opened: the session
  // list and the audit entry look users up under their own locks.
  const std::int32_t usuario = *veredicto;
  if (sistema::es_servidor_local(ctx)) {
    abrir_sesion(ctx, usuario);
    return {};
  }
  lanzar(ctx, trabajo_entrar, preparar_trabajo(ctx, usuario));
  return {};
}

void trabajo_entrar(TrabajoSesion t) {
  secuencia_cliente(t, [&] { abrir_sesion(t.ctx, t.usuario); });
}

void liberar_sesion_terminal(TrabajoSesion t) {
  secuencia_cliente(t, [&] { sistema::volatil::quitar_sesion(t.ctx, id_disp(t.ctx)); });
}

// ---------------------------------------------------------------------------
// The login state
// ---------------------------------------------------------------------------

Entrar Entrar::nuevo(const sistema::Contexto& ctx) {
  bool biometrico = false;
  {
    auto config = ctx.sistema.configuracion->bloquear();
    biometrico = config->usa_biometrico;
  }
  if (biometrico) {
    ServicioHuella servicio;
    {
      std::lock_guard g(cerrojo_huella());
      servicio = huella_global();
    }
    if (servicio.iniciar) servicio.iniciar(ctx);
    if (servicio.cambiar_modo) {
      if (auto r = servicio.cambiar_modo(ctx, false); !r) aviso_rojo(ctx, r.error());
    }
    ctx.huella.asistencia_forzada->poner(false);
  }

  const std::uint32_t usuario = ctx.usuario->copia();
  if (usuario != 0) {
    (void)sistema::registrar_log(ctx, modelo::EventoLog::AccesoSalir, std::nullopt);
    ctx.usuario->poner(0);
  }
  if (sistema::es_servidor_local(ctx)) {
    sistema::volatil::quitar_sesion(ctx, id_disp(ctx));
  } else {
    lanzar(ctx, liberar_sesion_terminal, preparar_trabajo(ctx));
  }

  Entrar e(sistema::clonar_contexto(ctx));
  const auto ahora = ctx.reloj->ahora();
  e.ultima_actividad = ahora;
  e.ultima_rotacion = ahora;
  return e;
}

Entrar::~Entrar() { borrar_secreto(codigo); }

bool inactivo(const Entrar& e, librerias::Instante ahora) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(ahora - e.ultima_actividad);
  return s.count() >= SEGUNDOS_INACTIVO;
}

void rotar_imagen(Entrar& e, std::span<const modelo::archivos::InfoPic> imagenes,
                  librerias::Instante ahora) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(ahora - e.ultima_rotacion);
  if (s.count() < SEGUNDOS_INACTIVO) return;
  std::vector<const modelo::archivos::InfoPic*> fondos;
  for (const auto& p : imagenes)
    if (p.carp == CARPETA_FONDOS) fondos.push_back(&p);
  const auto n = static_cast<std::int64_t>(fondos.size());
  if (n > 0) {
    if (e.indice_imagen >= n - 1) e.indice_imagen = -1;
    e.indice_imagen += 1;
    const auto* p = fondos[static_cast<std::size_t>(e.indice_imagen)];
    e.imagen = p->carp + p->nom;
  }
  e.ultima_rotacion = ahora;
}

void atender_teclado(Entrar& e, std::span<const SDL_Event> eventos, const sistema::Contexto& ctx) {
  for (const SDL_Event& ev : eventos) {
    switch (ev.type) {
      case SDL_TEXTINPUT:
        e.codigo += ev.text.text;
        break;
      case SDL_KEYDOWN:
        e.ultima_actividad = ctx.reloj->ahora();
        if (ev.key.keysym.scancode == SDL_SCANCODE_RETURN ||
            ev.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) {
          auto r = verificar_acceso(e.codigo, ctx);
          if (!r) aviso_rojo(ctx, r.error());
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        e.ultima_actividad = ctx.reloj->ahora();
        break;
      default:
        break;
    }
  }
}

std::string puntos_codigo(std::size_t bytes) {
  std::string s;
  s.reserve(bytes * 4);
  for (std::size_t i = 0; i < bytes; ++i) s += "🔵";
  return s;
}

std::string_view codigo_idioma(std::uint32_t idioma) {
  static constexpr std::string_view codigos[] = {"Es", "En", "Pt", "Fr", "It"};
  return idioma < 5 ? codigos[idioma] : std::string_view("???");
}

float ancho_columna_codigo(float w) { return w > 500 ? std::max(0.4f * w, 300.0f) : w; }

MedidasCodigo medidas_codigo(float ancho_disponible, float alto_disponible, bool sin_teclado) {
  MedidasCodigo m;
  m.ancho = std::min(ancho_disponible - 10, 250.0f);
  const float alto = std::max(alto_disponible - 80, 60.0f);
  m.alto_teclado = std::min(alto - 100, sin_teclado ? 312.5f : 10.0f);
  const float total = 60 + m.alto_teclado + 40;
  m.espacio_superior = alto > total ? (alto - total) * 0.5f : 0;
  return m;
}

dsp::Rect rect_cubrir(const dsp::Rect& area, ImVec2 imagen) {
  if (imagen.x <= 0 || imagen.y <= 0 || area.ancho() <= 0 || area.alto() <= 0) return area;
  const float a = area.ancho() / area.alto();
  const float b = imagen.x / imagen.y;
  dsp::Rect r = area;
  if (a > b) {
    // As wide as the area; the picture grows equally above and below.
    const float alto = area.ancho() / b;
    const float extra = (alto - area.alto()) * 0.5f;
    r.min.y -= extra;
    r.max.y += extra;
  } else if (a < b) {
    const float ancho = area.alto() * b;
    const float extra = (ancho - area.ancho()) * 0.5f;
    r.min.x -= extra;
    r.max.x += extra;
  }
  return r;
}

ImVec2 tam_ajustado(ImVec2 limite, ImVec2 imagen) {
  if (imagen.x <= 0 || imagen.y <= 0) return limite;
  const float f = std::min(limite.x / imagen.x, limite.y / imagen.y);
  return ImVec2(imagen.x * f, imagen.y * f);
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

namespace {

/// A frame at `cuando` on the context's clock (at once when it has passed).
void cuadro_en(librerias::Instante ahora, librerias::Instante cuando) {
  const auto plazo = std::chrono::ceil<std::chrono::milliseconds>(cuando - ahora);
  controles_ui::redibujo::pedir(std::max(plazo, std::chrono::milliseconds(0)));
}

}  // namespace

void columna_reloj(const sistema::Contexto& ctx, Color color, float escala) {
  // The text shows the minute: the next frame it needs is the next minute's.
  controles_ui::redibujo::pedir_al_minuto(*ctx.reloj);
  const auto ahora = librerias::tiempo::ahora_local(*ctx.reloj);
  const std::string hora = librerias::tiempo::hora_12h(ahora.hora);
  const std::string fecha = librerias::tiempo::fecha_corta(ahora.fecha);
  auto ancho_de = [](const std::string& t, float tam) {
    controles_ui::fuentes::AmbitoFuente f(tam);
    return ImGui::CalcTextSize(t.c_str()).x;
  };
  const float ancho_hora = ancho_de(hora, 26 * escala);
  const float ancho_fecha = ancho_de(fecha, 12 * escala);
  const float ancho = std::max(ancho_hora, ancho_fecha);
  // Both lines end at the right edge of the column.
  ImGui::BeginGroup();
  const float x0 = ImGui::GetCursorScreenPos().x;
  ImGui::SetCursorScreenPos(ImVec2(x0 + ancho - ancho_hora, ImGui::GetCursorScreenPos().y));
  controles_ui::etiqueta(hora, 26 * escala, color);
  ImGui::SetCursorScreenPos(ImVec2(x0 + ancho - ancho_fecha, ImGui::GetCursorScreenPos().y));
  controles_ui::etiqueta(fecha, 12 * escala, color);
  ImGui::EndGroup();
}

namespace {

/// A texture by name with the fallback icon, and its picture size. A null
/// handle when neither exists.
struct TexturaVista {
  std::shared_ptr<void> manejador;
  ImVec2 tam{};
  std::string nombre;  // the texture found: the one asked for or the fallback
};

TexturaVista textura_o_respaldo(const sistema::Contexto& ctx, std::string_view nombre) {
  auto g = ctx.texturas->bloquear();
  std::string usado(nombre);
  const auto* t = g->texturas.buscar(usado);
  if (t == nullptr) {
    usado = sistema::texturas::ICONO_SISTEMA;
    t = g->texturas.buscar(usado);
  }
  if (t == nullptr || !t->manejador) return {};
  return {t->manejador, sistema::texturas::tam_textura(t->manejador), std::move(usado)};
}

struct Lectura {
  bool usa_biometrico = false;
  bool ofrece_huella = false;  // fingerprint login is offered
  bool sin_teclado = false;
  bool lector_conectado = false;
  bool asistencia = false;
  std::string comercio, sucursal, terminal;
  std::string dob;
  std::uint32_t idioma = 0;
};

Lectura leer(const sistema::Contexto& ctx) {
  Lectura l;
  {
    auto c = ctx.sistema.configuracion->bloquear();
    l.usa_biometrico = c->usa_biometrico;
    l.ofrece_huella = modelo::config::ofrece_huella(*c);
  }
  l.sin_teclado = ctx.sistema.config_interfaz->bloquear()->sin_teclado;
  {
    auto id = ctx.sistema.identidad->bloquear();
    l.comercio = id->nom_comer_cntrb;
    l.sucursal = id->nom_ex_suc;
    l.terminal = id->nom_trm;
  }
  l.dob = librerias::tiempo::fecha_corta(ctx.sistema.vars->bloquear()->dob);
  l.idioma = ctx.idioma->copia();
  l.lector_conectado = ctx.huella.estado_lector->bloquear()->conectado;
  l.asistencia = ctx.huella.asistencia_forzada->copia();
  return l;
}

void fila_superior(const sistema::Contexto& ctx, const Lectura& l, Color color, float escala) {
  // Right to left: the clock column at the right edge, the identity column
  // to its left. Both widths are measured before drawing, so the row
  // stands where it belongs from its first frame.
  auto ancho_de = [](const std::string& t, float tam) {
    controles_ui::fuentes::AmbitoFuente f(tam);
    return ImGui::CalcTextSize(controles_ui::texto_imgui(t).c_str()).x;
  };
  const auto ahora = librerias::tiempo::ahora_local(*ctx.reloj);
  const float ancho_reloj = std::max(ancho_de(librerias::tiempo::hora_12h(ahora.hora), 26 * escala),
                                     ancho_de(librerias::tiempo::fecha_corta(ahora.fecha), 12 * escala));
  const std::string comercio = fmt::format("{}     🏢 {}", l.comercio, l.sucursal);
  const std::string terminal = fmt::format("🖵  {}", l.terminal);
  const float ancho_identidad = std::max(ancho_de(comercio, 24), ancho_de(terminal, 20));
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const float derecha = inicio.x + ImGui::GetContentRegionAvail().x;
  const float reloj_x = derecha - ancho_reloj;
  ImGui::BeginGroup();
  ImGui::SetCursorScreenPos(ImVec2(reloj_x, inicio.y));
  ImGui::BeginGroup();
  columna_reloj(ctx, color, escala);
  ImGui::EndGroup();
  ImGui::SetCursorScreenPos(ImVec2(reloj_x - ImGui::GetStyle().ItemSpacing.x - ancho_identidad, inicio.y));
  ImGui::BeginGroup();
  controles_ui::etiqueta(comercio, 24, color);
  controles_ui::etiqueta(terminal, 20, color);
  ImGui::EndGroup();
  ImGui::EndGroup();
}

/// The bottom bar's right side panel: 200 wide, at least 96, and as wide
/// as its content when that is wider.
constexpr float kAnchoLadoBarra = 200;
constexpr float kAnchoLadoBarraMin = 96;
/// The row of the code's heading and dots.
constexpr float kAltoFilaCodigo = 60;

/// A bar split in two: a side panel at its right end, `ancho` wide (at least
/// `minimo`, wider when its content was wider last frame), whose content is
/// centred vertically in the bar; and the rest of the bar, left of it, which
/// `resto` fills from its top left corner. `lado` answers the left edge of
/// what it drew (its content may run left of the panel's start).
void lado_derecho_barra(float ancho, float minimo, const std::function<float()>& lado,
                        const std::function<void()>& resto) {
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID clave_ancho = ImGui::GetID("lado_derecho_ancho");
  const ImGuiID clave_alto = ImGui::GetID("lado_derecho_alto");
  const ImGuiID clave_barra = ImGui::GetID("lado_derecho_barra");
  const float ancho_previo = mem->GetFloat(clave_ancho, 0.0f);
  const float alto_previo = mem->GetFloat(clave_alto, 0.0f);
  const float barra_previa = mem->GetFloat(clave_barra, 0.0f);
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const float total = std::max(0.0f, ImGui::GetContentRegionAvail().x);
  const float w = std::min(std::max({ancho, minimo, ancho_previo}), total);
  // The side panel: its content laid out from the bar's right edge, moved
  // down by a whole number of points (rows are snapped to whole points, so a
  // fractional start would change the height it measures and the centring
  // would never settle: a frame every frame).
  const float bajada = std::floor(std::max(0.0f, (barra_previa - alto_previo) * 0.5f));
  ImGui::SetCursorScreenPos(ImVec2(inicio.x + total - w, inicio.y + bajada));
  ImGui::BeginGroup();
  const float izquierda = lado();
  ImGui::EndGroup();
  const ImVec2 tam_lado(inicio.x + total - std::min(izquierda, inicio.x + total - w), ImGui::GetItemRectSize().y);
  // The rest of the bar, no wider than what the side panel leaves.
  ImGui::SetCursorScreenPos(inicio);
  ImGui::PushClipRect(inicio, ImVec2(inicio.x + total - w, inicio.y + 10000.0f), true);
  ImGui::BeginGroup();
  resto();
  ImGui::EndGroup();
  ImGui::PopClipRect();
  const float alto_barra = std::max(tam_lado.y, ImGui::GetItemRectSize().y);
  if (tam_lado.x != ancho_previo || tam_lado.y != alto_previo || alto_barra != barra_previa) {
    mem->SetFloat(clave_ancho, tam_lado.x);
    mem->SetFloat(clave_alto, tam_lado.y);
    mem->SetFloat(clave_barra, alto_barra);
    controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
  }
}

/// `cuerpo` drawn `espacio` points to the right of the cursor, the space
/// counted in the item.
void tras_espacio(float espacio, const std::function<void()>& cuerpo) {
  const ImVec2 c = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(espacio, 1));
  ImGui::SetCursorScreenPos(ImVec2(c.x + espacio, c.y));
  ImGui::BeginGroup();
  cuerpo();
  ImGui::EndGroup();
}

/// Notes a picture drawn straight into the window in the widget record.
void anotar_imagen(std::string_view ruta, std::string_view nombre, const dsp::Rect& r) {
  if (!controles_ui::registro::activo()) return;
  controles_ui::registro::Entrada e;
  e.ruta = fmt::format("{}/{}", controles_ui::registro::ruta_actual(), ruta);
  e.etiqueta = std::string(nombre);
  e.clase = "imagen";
  e.min = r.min;
  e.max = r.max;
  controles_ui::registro::anotar_entrada(std::move(e));
}

/// The idle view's picture over the whole window, keeping its aspect ratio.
void fondo_cubriendo(const sistema::Contexto& ctx, std::string_view nombre) {
  const dsp::Rect area{ImGui::GetWindowPos(), ImVec2(ImGui::GetWindowPos().x + ImGui::GetWindowSize().x,
                                                     ImGui::GetWindowPos().y + ImGui::GetWindowSize().y)};
  const TexturaVista t = textura_o_respaldo(ctx, nombre);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (!t.manejador || t.nombre != nombre) {
    // No picture of the branch: the white clock and texts stand on a dark
    // fill, with the system's icon faint in the middle, never stretched.
    dl->AddRectFilled(area.min, area.max, IM_COL32(RESPALDO_INACTIVO.r, RESPALDO_INACTIVO.g, RESPALDO_INACTIVO.b, 255));
    anotar_imagen("respaldo", fmt::format("#{:02X}{:02X}{:02X}", RESPALDO_INACTIVO.r, RESPALDO_INACTIVO.g,
                                          RESPALDO_INACTIVO.b),
                  area);
    if (!t.manejador) return;  // not even the fallback icon: the fill alone
    const ImVec2 tam = tam_ajustado(ImVec2(area.ancho() * 0.5f, area.alto() * 0.5f), t.tam);
    const ImVec2 c((area.min.x + area.max.x) * 0.5f, (area.min.y + area.max.y) * 0.5f);
    const dsp::Rect r{ImVec2(c.x - tam.x * 0.5f, c.y - tam.y * 0.5f), ImVec2(c.x + tam.x * 0.5f, c.y + tam.y * 0.5f)};
    if (ImTextureID id = sistema::texturas::id_textura(t.manejador))
      dl->AddImage(id, r.min, r.max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32(255, 255, 255, 40));
    anotar_imagen("fondo", t.nombre, r);
    return;
  }
  const dsp::Rect r = rect_cubrir(area, t.tam);
  if (ImTextureID id = sistema::texturas::id_textura(t.manejador)) dl->AddImage(id, r.min, r.max);
  anotar_imagen("fondo", t.nombre, r);
  controles_ui::registro::excepcion("the idle picture covers the window: what runs past its edges is cropped by design");
}

/// The logo centred in the area, at most 0.75 of its width and height.
void logo(const sistema::Contexto& ctx) {
  constexpr std::string_view kLogo = "logo_web.png";
  const ImVec2 disp = ImGui::GetContentRegionAvail();
  const TexturaVista t = textura_o_respaldo(ctx, kLogo);
  if (!t.manejador) return;
  const ImVec2 tam = tam_ajustado(ImVec2(disp.x * 0.75f, disp.y * 0.75f), t.tam);
  const ImVec2 c = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(c.x + (disp.x - tam.x) * 0.5f, c.y + (disp.y - tam.y) * 0.5f));
  (void)sistema::imagen_textura_opc(ctx, kLogo, tam);
}

/// The attendance tile: the faint fingerprint icon on its fill, the label
/// centred over it, an outline while hovered and a shade while held. True
/// when clicked.
bool boton_asistencia(const sistema::Contexto& ctx) {
  dsp::marco({40, 40, 5, 5}, rgb(0xe5, 0xe9, 0xfa), [&] {
    (void)sistema::imagen_textura_opc(ctx, "sistema/ico_huella.svg", ImVec2(52, 52), rgb(0xFE, 0xFE, 0xFE));
  }, 9);
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImGui::SetCursorScreenPos(min);
  const std::string texto(sistema::texto(ctx, 308));
  // The label goes into the widget record with the tile, as a button's would.
  const bool clic = controles_ui::area_clic(fmt::format("{}###asistencia", texto), ImVec2(max.x - min.x, max.y - min.y));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 t = ImGui::CalcTextSize(texto.c_str());
  dl->AddText(ImVec2((min.x + max.x - t.x) * 0.5f, (min.y + max.y - t.y) * 0.5f),
              ImGui::GetColorU32(ImGuiCol_Text), texto.c_str());
  if (ImGui::IsItemHovered())
    dl->AddRect(ImVec2(min.x - 0.5f, min.y - 0.5f), ImVec2(max.x + 0.5f, max.y + 0.5f), IM_COL32(100, 100, 100, 255),
                9, 0, 1);
  if (ImGui::IsItemActive()) dl->AddRectFilled(min, max, IM_COL32(0, 0, 0, 100), 9);
  return clic;
}

}  // namespace

void Entrar::mostrar(sistema::Contexto&) { mostrar(std::as_const(ctx_)); }

void Entrar::mostrar(const sistema::Contexto& ctx) {
  // 1. Input, before anything is drawn; the frame's text is then dropped so
  //    that no widget drawn later receives it.
  atender_teclado(*this, controles_ui::eventos::del_cuadro(), ctx);
  controles_ui::eventos::limpiar();
  ImGui::GetIO().InputQueueCharacters.resize(0);
  const Lectura l = leer(ctx);
  const auto ahora = ctx.reloj->ahora();
  const Color negro = Color{0, 0, 0, 255};
  const Color blanco = Color{255, 255, 255, 255};

  if (inactivo(*this, ahora)) {
    {
      auto imagenes = ctx.sistema.arbol_imagenes->bloquear();
      rotar_imagen(*this, *imagenes, ahora);
    }
    cuadro_en(ahora, ultima_rotacion + std::chrono::seconds(SEGUNDOS_INACTIVO));  // the next picture
    dsp::panel_central("rotacion_imagenes", {}, [&] {
      fondo_cubriendo(ctx, imagen);
      const ImVec2 p = ImGui::GetWindowPos();
      const ImVec2 t = ImGui::GetWindowSize();
      ImGui::SetCursorScreenPos(ImVec2(p.x + 50, p.y + 50));
      dsp::marco({0, 50, 0, 0}, std::nullopt, [&] { fila_superior(ctx, l, blanco, 2); });
      // The version label at the lower left, without its status detail.
      const std::string version = interface::texto_version(ctx, false);
      float alto = 0;
      {
        controles_ui::fuentes::AmbitoFuente f(18);
        alto = ImGui::GetTextLineHeight();
      }
      ImGui::SetCursorScreenPos(ImVec2(p.x + 50, p.y + t.y - 50 - alto));
      controles_ui::etiqueta(version, 18, blanco);
    });
  } else {
    cuadro_en(ahora, ultima_actividad + std::chrono::seconds(SEGUNDOS_INACTIVO));  // the idle view
    const float w = dsp::pantalla().ancho();
    dsp::panel_superior("barra_superior", dsp::opciones_panel(std::nullopt, {20, 20, 20, 0}),
                        [&] { fila_superior(ctx, l, negro, 1); });
    // The bottom bar is placed by its height before it is drawn: the
    // language button or the version label in its frame, the taller.
    dsp::OpcionesPanel op_barra;
    {
      const float boton = ImGui::GetTextLineHeight() + 2 * 5;
      controles_ui::fuentes::AmbitoFuente f(14);
      op_barra.minimo = std::max(boton, ImGui::GetTextLineHeight() + 9 + 9);
    }
    dsp::panel_inferior("barra_inferior", op_barra, [&] {
      // The right side panel: language, business date and the reader sign,
      // right to left and centred vertically; the rest of the bar to its
      // left holds the version label.
      lado_derecho_barra(kAnchoLadoBarra, kAnchoLadoBarraMin, [&] {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(10, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(15, 5));
        // Right to left from the bar's right edge, each item placed by the
        // width it measures now, so that a new language code or date never
        // stands a frame out of place.
        const ImVec2 c = ImGui::GetCursorScreenPos();
        const float sep = ImGui::GetStyle().ItemSpacing.x;
        const auto ancho_de = [](const std::string& t) {
          return ImGui::CalcTextSize(controles_ui::texto_imgui(t).c_str(), nullptr, true).x;
        };
        float x = c.x + ImGui::GetContentRegionAvail().x;
        const std::string idioma = fmt::format("🌐 {}###idioma", codigo_idioma(l.idioma));
        x -= ancho_de(idioma) + 2 * ImGui::GetStyle().FramePadding.x;
        ImGui::SetCursorScreenPos(ImVec2(x, c.y));
        if (controles_ui::boton(idioma)) sistema::siguiente_idioma(ctx);
        const std::string dob = fmt::format("DOB:  {}", l.dob);
        {
          controles_ui::fuentes::AmbitoFuente f(12);
          x -= sep + 15 + ancho_de(dob);
        }
        ImGui::SetCursorScreenPos(ImVec2(x, c.y));
        tras_espacio(15, [&] { controles_ui::etiqueta(dob, 12); });
        if (l.usa_biometrico) {
          const std::string signo = l.lector_conectado ? "✋" : "✊";
          x -= sep + 15 + ancho_de(signo);
          ImGui::SetCursorScreenPos(ImVec2(x, c.y));
          tras_espacio(15, [&] { controles_ui::etiqueta(signo); });
        }
        const float izquierda = x;  // the last item stands leftmost
        ImGui::PopStyleVar(2);
        return izquierda;
      }, [&] {
        dsp::marco({12, 12, 9, 9}, std::nullopt,
                   [&] { controles_ui::etiqueta(interface::texto_version(ctx, true), 14, negro); });
      });
    });
    dsp::panel_derecho("columna_codigo", ancho_columna_codigo(w), dsp::opciones_panel(std::nullopt, {20, 50, 20, 20}), [&] {
      const ImVec2 disp = ImGui::GetContentRegionAvail();
      const MedidasCodigo m = medidas_codigo(disp.x, disp.y, l.sin_teclado);
      dsp::columna_limitada(m.ancho, [&] {
        controles_ui::registro::Ambito a("panel_codigo");
        if (m.espacio_superior > 0) controles_ui::espacio(m.espacio_superior);
        {
          // A row 60 high: the heading and, under it, one dot per byte typed.
          const ImVec2 fila = ImGui::GetCursorScreenPos();
          ImGui::BeginGroup();
          controles_ui::etiqueta(sistema::texto(ctx, 25));
          controles_ui::etiqueta(puntos_codigo(codigo.size()));
          ImGui::EndGroup();
          ImGui::SetCursorScreenPos(fila);
          ImGui::Dummy(ImVec2(m.ancho, kAltoFilaCodigo));
        }
        if (l.sin_teclado)
          controles_ui::ui_teclado_numerico::teclado_numerico(
              ctx_, codigo, controles_ui::ModoTeclado::libre(), m.ancho, m.alto_teclado);
        if (controles_ui::boton(fmt::format("{}###entrar", sistema::texto(ctx, 20)),
                                ImVec2(m.ancho, 40))) {
          auto r = verificar_acceso(codigo, ctx);
          if (!r) aviso_rojo(ctx, r.error());
        }
        if (l.ofrece_huella && l.lector_conectado) {
          controles_ui::espacio(10);
          controles_ui::etiqueta(sistema::texto(ctx, 306), 14);
        }
      });
    });
    if (l.ofrece_huella) {
      // The tile's fixed height: the icon, its frame and the panel's margins.
      dsp::OpcionesPanel op_asistencia = dsp::opciones_panel(std::nullopt, {20, 20, 10, 10});
      op_asistencia.minimo = 10 + 5 + 52 + 5 + 10;
      dsp::panel_inferior("boton_asistencia", op_asistencia, [&] {
        if (boton_asistencia(ctx)) ctx.huella.asistencia_forzada->poner(true);
      });
    }
    if (w > 500) {
      dsp::panel_central("logo", dsp::opciones_panel(blanco, {20, 0, 0, 0}),
                         [&] { logo(ctx); });
    }
  }

  if (l.usa_biometrico) {
    if (ctx.huella.asistencia_forzada->copia()) {
      controles_ui::modal(*ctx.capas_modal, "modal asistencia forzada", [&] {
        // One top-down column at the left, its widgets at their own width;
        // the prompt wraps at 350, and the column is that wide in every
        // language, so that a change of language never leaves the prompt
        // wider than the dialog for a frame.
        ImGui::BeginGroup();
        dsp::ancho_minimo(350);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 350);
        controles_ui::etiqueta(sistema::texto(ctx, 309));
        ImGui::PopTextWrapPos();
        controles_ui::espacio(20);
        if (controles_ui::boton(fmt::format("{}###cancelar_asistencia", sistema::texto(ctx, 2))))
          ctx.huella.asistencia_forzada->poner(false);
        ImGui::EndGroup();
      });
    }
  }
  // No timed frame: the fingerprint link asks for one whenever the reader
  // sign or the prompt changes.
}

}  // namespace paneles::entrar
