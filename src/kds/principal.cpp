// Sections:
//   building the screen
//   texts and widths
//   the frame: top bar, status bar, counters, card area, alert check
//   the alert thread and the player
#include "kds/principal.hpp"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <thread>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/guardar.hpp"
#include "controles_ui/colores.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/eventos.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "controles_ui/ui_etiquetas.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/etiqueta_version.hpp"
#include "librerias/formateos.hpp"
#include "librerias/vireon/cliente.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "plataforma/audio.hpp"

namespace kds::principal {

namespace dsp = controles_ui::disposicion;
namespace reg = controles_ui::registro;
using controles_ui::Color;
using controles_ui::rgb;

// =============================================================================
// Building the screen
// =============================================================================

PantallaKds cargar_estado(const sistema::Contexto& ctx) {
  // The built-in configuration is the starting value and stays in place unless the file yields
  // another.
  modelo::interfaz::Configuracion config = modelo::interfaz::configuracion_inicial();
  auto leida = basedatos::leer_archivo<modelo::interfaz::Configuracion>(ctx.carpeta, basedatos::CARPETA_INDICES,
                                                                        "02vl", true);
  // Two tests, because the read can fail as a whole or succeed with nothing inside; both cases
  // keep the built-in values.
  if (leida && *leida) config = std::move(**leida);
  // Cleared after the file's value is taken, so a flag saved as true cannot make the new
  // configuration pass for one already applied.
  config.aplicada = false;
  *ctx.sistema.config_interfaz->bloquear() = std::move(config);
  PantallaKds p;
  p.estado_kds = ctx.vireon->bloquear()->ordenes_kds;
  return p;
}

// =============================================================================
// Texts and widths
// =============================================================================

std::string texto_espera(std::int64_t segundos) {
  // The division truncates toward zero, so both parts carry the sign: -65 gives m = -1 and r = -5,
  // shown as "-01:-05", and 425 gives 7 and 5, shown as "07:05".
  const std::int64_t m = segundos / 60;
  const std::int64_t r = segundos - 60 * m;
  // At least two digits after the sign: -1 is "-01".
  auto dos = [](std::int64_t v) { return v < 0 ? fmt::format("-{:02}", -v) : fmt::format("{:02}", v); };
  return dos(m) + ":" + dos(r);
}

// A screen 1200 wide gives 240, raised to 300; 1920 gives 384; 3000 gives 600, cut to 500.
float ancho_contadores(float ancho_pantalla) { return std::clamp(ancho_pantalla / 5.0f, 300.0f, 500.0f); }

std::string texto_cantidad(const librerias::Decimal& cantidad) {
  // The rounding comes before the zero test: 0.0000004 becomes zero here and is replaced by a
  // default Decimal, so no scale left over from the rounding reaches the text.
  librerias::Decimal d = cantidad.redondear(6).normalizado();
  if (d.es_cero()) d = librerias::Decimal();
  return librerias::formateos::monto_con_miles(d);
}

namespace {

constexpr float kTamContador = 19.0f;
constexpr Color kGrisContador = rgb(0x37, 0x37, 0x37);
constexpr Color kFondoContadores = rgb(0x14, 0x14, 0x14);

// Returns a reference into `c`, so the counter must outlive its use. The panel measures and draws
// through this same choice, which keeps the widths in step with the texts.
const librerias::Decimal& cantidad_mostrada(const ContaArt& c, bool ver_pendientes) {
  return ver_pendientes ? c.pendiente : c.terminado;
}

/// A selectable label of the top bar, as wide as its text.
bool selectable_kds(std::string_view id, const std::string& texto, bool elegido) {
  // The converted text is both measured and drawn, so the clickable area matches what is seen.
  const std::string t = controles_ui::texto_imgui(texto);
  const ImVec2 tam = ImGui::CalcTextSize(t.c_str());
  // The id stands after "###", so the label stays the same widget when the count in its text
  // changes.
  const std::string etiqueta = fmt::format("{}###{}", t, id);
  const bool clic = ImGui::Selectable(etiqueta.c_str(), elegido, 0, tam);
  reg::anotar_ultimo(id, texto, "opcion", clic);
  return clic;
}

/// The texts typed in this frame, one per text-input event, in order.
std::vector<std::string> textos_del_cuadro() {
  // One entry per event, not per character: an event that carries several characters stays one
  // string.
  std::vector<std::string> v;
  for (const SDL_Event& e : controles_ui::eventos::del_cuadro())
    if (e.type == SDL_TEXTINPUT) v.emplace_back(e.text.text);
  return v;
}

}  // namespace

void filas_contadores(const std::vector<ContaArt>& contadores, bool ver_pendientes) {
  for (std::size_t i = 0; i < contadores.size(); ++i) {
    const ContaArt& c = contadores[i];
    // The row number scopes the ids, so two counters with the same name do not clash.
    reg::Ambito a(static_cast<int>(i));
    const librerias::Decimal& q = cantidad_mostrada(c, ver_pendientes);
    const Color color = q.es_cero() ? kGrisContador : controles_ui::rgb(255, 255, 255);
    ImGui::TableNextRow();
    // A zero count keeps its own dark grey on the panel's near black, a pair
    // below the 3:1 floor: the fading is how a finished article reads.
    const auto colores = [&] {
      reg::colores(controles_ui::imgui_vec4(color), controles_ui::imgui_vec4(kFondoContadores));
      if (q.es_cero()) reg::excepcion("a zero count in #373737 on the counters' #141414");
    };
    ImGui::TableSetColumnIndex(0);
    controles_ui::etiqueta(texto_cantidad(q), kTamContador, color);
    colores();
    ImGui::TableSetColumnIndex(1);
    controles_ui::etiqueta(c.nom, kTamContador, color);
    colores();
  }
}

// =============================================================================
// The frame
// =============================================================================

namespace {

/// The top bar: the screen's name and the two view labels with their counts.
void barra_superior(PantallaKds& p, const modelo::pantallas_kds::Video& video) {
  // Both numbers are taken under one lock, so `total - pendientes` cannot mix two states of the
  // list. The lock is released before the bar is drawn. An order without `cierre` counts as
  // pending.
  std::size_t pendientes = 0, total = 0;
  {
    auto k = p.estado_kds->bloquear();
    total = k->ordenes.size();
    for (const auto& [clave, ov] : k->ordenes)
      if (!ov.o.cierre) ++pendientes;
  }
  dsp::OpcionesPanel op;
  op.minimo = 20;
  dsp::panel_superior("kds_superior", op, [&] {
    dsp::Fila fila("kds_vistas", dsp::Direccion::centrada);
    fila.item([&] { controles_ui::etiqueta(video.nom); });
    fila.item([&] { ImGui::Dummy(ImVec2(20, 1)); });  // a space item of its own in the row
    // A click sets the view and never toggles it, so touching the label already chosen changes
    // nothing.
    fila.item([&] {
      if (selectable_kds("pendientes", fmt::format("Pendientes:   {}", pendientes), p.pendientes)) p.pendientes = true;
    });
    fila.item([&] {
      if (selectable_kds("terminadas", fmt::format("Terminadas:   {}", total - pendientes), !p.pendientes))
        p.pendientes = false;
    });
  });
}

/// The status bar: from the right, the server clock, the terminal, the
/// branch, the taxpayer, and the version label with the client's last error.
void barra_estado(const sistema::Contexto& ctx, const PantallaKds& p) {
  const modelo::pandora::Identidad id = ctx.sistema.identidad->copia();
  std::optional<std::string> error;
  {
    // The connection handle is copied first, and its own state is locked in the next statement,
    // after the first lock is gone; the two are never held together here.
    librerias::vireon::cliente::Conexion c = ctx.vireon->bloquear()->conexion;
    error = c.estado->bloquear()->error;
  }
  dsp::OpcionesPanel op = dsp::opciones_panel(rgb(0xF5, 0xF5, 0xF5), dsp::Margen{10, 10, 6, 3});
  // The bar is placed by its height before it is drawn: its row, or the
  // version and the warning under it, with the margins.
  {
    // Each height is measured with its own font active, since GetTextLineHeight answers for the
    // current font; the scopes restore the previous font.
    float fila = 0, linea = 0;
    {
      controles_ui::fuentes::AmbitoFuente f(controles_ui::fuentes::kCuerpo - 3);
      fila = ImGui::GetTextLineHeight();
    }
    {
      controles_ui::fuentes::AmbitoFuente f(14);
      linea = ImGui::GetTextLineHeight();
    }
    // With an error the left block has two 14-point lines, so the larger of that pair and the
    // row's own line decides the height. Without this the warning would be cut off.
    op.minimo = op.margen.arriba + op.margen.abajo + std::max(fila, linea * (error ? 2.0f : 1.0f));
  }
  dsp::panel_inferior("kds_estado", op, [&] {
    controles_ui::fuentes::AmbitoFuente f(controles_ui::fuentes::kCuerpo - 3);
    const Color negro = rgb(0, 0, 0);
    dsp::Fila fila("kds_barra_estado", dsp::Direccion::derecha_izquierda);
    fila.item([&] { controles_ui::etiqueta_coloreada(librerias::tiempo::fecha_hora_seg(p.reloj), negro); });
    fila.item([&] { controles_ui::etiqueta_coloreada("🖵  " + id.nom_trm, negro); });
    fila.item([&] { controles_ui::etiqueta_coloreada(fmt::format("🏢 {} ({})", id.nom_ex_suc, id.id_suc), negro); });
    fila.item([&] { controles_ui::etiqueta_coloreada("⛃ " + id.nom_comer_cntrb, negro); });
    fila.item([&] { ImGui::Dummy(ImVec2(8, 1)); });
    fila.item([&] {
      // The group makes the version label and the warning under it one item, so the row places
      // them as a single block.
      ImGui::BeginGroup();
      interface::etiqueta_version(ctx, 14, negro, false);
      if (error) controles_ui::etiqueta("  ⚠ " + *error, 14, rgb(0x8B, 0, 0));
      ImGui::EndGroup();
    });
  });
}

/// The counter panel at the right edge.
void panel_contadores(const modelo::pantallas_kds::Video& video, bool ver_pendientes) {
  const float w = ancho_contadores(dsp::pantalla().ancho());
  // The cells' widths: the counts at least 0.15 w, no cell over 0.85 w.
  float ancho_cant = 0, ancho_nom = 0;
  {
    // Measured in the font size the rows are drawn with; another size would give cells that do not
    // fit their text.
    controles_ui::fuentes::AmbitoFuente f(kTamContador);
    for (const ContaArt& c : video.contadores) {
      ancho_cant = std::max(ancho_cant, ImGui::CalcTextSize(texto_cantidad(cantidad_mostrada(c, ver_pendientes)).c_str()).x);
      ancho_nom = std::max(ancho_nom, ImGui::CalcTextSize(controles_ui::texto_imgui(c.nom).c_str()).x);
    }
  }
  // On a 1920-wide screen w is 384, so the count cell lies between 57.6 and 326.4, and the name
  // cell is at most 326.4.
  ancho_cant = std::clamp(ancho_cant, 0.15f * w, 0.85f * w);
  ancho_nom = std::min(ancho_nom, 0.85f * w);
  // The two 17s are the side margins of the frame below and the 5 is the cell padding of 2.5 on
  // both sides of the column gap. Cells of 57.6 and 120 give 226.6; a sum under 200 is raised to
  // 200.
  const float ancho = std::max(200.0f, 17 + ancho_cant + 5 + ancho_nom + 17 + 10);
  const dsp::OpcionesPanel op = dsp::opciones_panel(kFondoContadores, dsp::Margen{});
  dsp::panel_derecho("kds_contadores", ancho, op, [&] {
    dsp::marco(dsp::Margen{17, 17, 5, 5}, std::nullopt, [&] {
      reg::Ambito a("contadores");
      ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(2.5f, 7.5f));
      // EndTable may be called only when BeginTable returned true, while the style pushed before
      // it must be popped in either case.
      if (ImGui::BeginTable("##contadores", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("cant", ImGuiTableColumnFlags_WidthFixed, ancho_cant);
        ImGui::TableSetupColumn("nom", ImGuiTableColumnFlags_WidthFixed, ancho_nom);
        filas_contadores(video.contadores, ver_pendientes);
        ImGui::EndTable();
      }
      ImGui::PopStyleVar();
    });
  });
}

/// The alert check: a requested alert starts the alert thread unless one
/// plays; the request is dropped either way.
void revisar_alerta(PantallaKds& p) {
  // `sonar` is the request and `sonando` marks a clip in progress. Both are read and changed under
  // one lock, so one request cannot start two threads; the thread itself is started after the lock
  // is released.
  bool iniciar = false;
  {
    auto k = p.estado_kds->bloquear();
    if (k->sonar) {
      if (!k->sonando) {
        k->sonando = true;
        iniciar = true;
      }
      k->sonar = false;
    }
  }
  if (!iniciar) return;
  try {
    // std::thread takes copies of the state handle and the player, so the detached thread does not
    // depend on the screen object staying alive.
    std::thread(hilo_alerta, p.estado_kds, p.reproductor).detach();
  } catch (...) {
    p.estado_kds->bloquear()->sonando = false;  // no thread: the next request may ring
  }
}

}  // namespace

void PantallaKds::mostrar(sistema::Contexto& ctx) {
  // Copied once before any drawing, so the status bar and the card ages of one frame use the same
  // time.
  reloj = estado_kds->bloquear()->reloj;
  std::optional<modelo::pantallas_kds::Video> video;
  {
    // The display id is read in a statement of its own, which frees that lock before the screen
    // records are locked. The record is then copied, so the drawing below holds neither lock.
    const std::int32_t id_disp = ctx.pandora->bloquear()->id_disp;
    auto videos = ctx.sistema.videos->bloquear();
    if (const auto* v = modelo::pantallas_kds::video_de(*videos, id_disp)) video = *v;
  }
  // A display without a screen record draws nothing, yet the alert check after this block still
  // runs.
  if (video) {
    reg::Ambito a("kds");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(9, 4));
    // Drawn before the counters and the cards, so a click on a view label already changes what
    // they show in this same frame.
    barra_superior(*this, *video);
    barra_estado(ctx, *this);
    if (!video->contadores.empty()) panel_contadores(*video, pendientes);
    const dsp::OpcionesPanel op = dsp::opciones_panel(rgb(0xD5, 0xDC, 0xE7), dsp::Margen{});
    dsp::panel_central("kds_central", op, [&] {
      const float ancho_tarjeta = modelo::pantallas_kds::ancho_columna(*video, ImGui::GetContentRegionAvail().x);
      const auto mapeo = ctx.sistema.config_interfaz->bloquear()->mapeo_teclado_kds;
      const auto teclas = modelo::interfaz::leer_teclas(mapeo, textos_del_cuadro());
      // 0 means that no card was chosen; the cards are numbered from 1, so it matches none of
      // them.
      std::uint8_t seleccion = teclas.numero.value_or(0);
      // The keys scroll by whole card widths: a step count of 2 with cards 400 wide moves 800
      // pixels.
      const float desplazamiento = static_cast<float>(teclas.desplazamiento) * ancho_tarjeta;
      const ImVec2 tam = ImGui::GetContentRegionAvail();
      // A width of 0 leaves the horizontal extent to the content, which dibujar_tarjetas stretches
      // to its last column. The height stays under the child's own, so the cards scroll sideways
      // and not down.
      ImGui::SetNextWindowContentSize(ImVec2(0, std::max(tam.y, 64.0f) - 16));
      ImGui::BeginChild("tarjetas", ImVec2(std::max(tam.x, 64.0f), std::max(tam.y, 64.0f)), false,
                        ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoBackground);
      reg::empujar_segmento("tarjetas");
      // A positive shift moves the view left and stops at the start: from 500, a step of 400 gives
      // 100, and one more gives 0, not -300.
      if (desplazamiento != 0) ImGui::SetScrollX(std::max(0.0f, ImGui::GetScrollX() - desplazamiento));
      controles_ui::espacio(16);
      dibujar_tarjetas(ctx, *this, ancho_tarjeta, seleccion);
      reg::sacar_segmento();
      // ImGui requires EndChild whatever BeginChild returned, so the call stands under no
      // condition.
      ImGui::EndChild();
    });
    ImGui::PopStyleVar(2);
  }
  // Outside the block above, so a requested alert is handled even when no cards are drawn.
  revisar_alerta(*this);
}

// =============================================================================
// The alert thread and the player
// =============================================================================

void hilo_alerta(sistema::Parte<EstadoKds> estado, Reproductor reproductor) {
  try {
    // The player gets its own thread, and the join below keeps `sonando` set until it has
    // finished.
    std::thread jugador([r = std::move(reproductor)] {
      // An exception that leaves a thread's function ends the whole program, so it is caught
      // inside the lambda; the try around the thread covers just its creation and the join.
      try {
        (void)(r ? r() : sonar_alerta());
      } catch (...) {
      }
    });
    jugador.join();
  } catch (...) {
  }
  // Reached after a failure too. If `sonando` stayed true, revisar_alerta would take the clip as
  // still playing and start no further alert.
  try {
    estado->bloquear()->sonando = false;
  } catch (...) {
  }
}

Resultado<void> sonar_alerta() { return plataforma::audio::sonar_alerta_kds(); }

}  // namespace kds::principal
