/*
 * Draws the main menu: a status bar, a column of option tiles, and the panel of the chosen option.
 * The choice lives in the shared mosaico_menu. A tile click writes it, and resolver_opcion
 * compares it with the option on show, replacing the panel when they differ. Tiles must be drawn
 * before the body, because they also record the first visible option, without which no panel is
 * built. Permissions and settings are read again in each frame, so tiles come and go with them.
 */
#include "paneles/menu_principal.hpp"

#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/pagos_cierre.hpp"
#include "basedatos/precuentas.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/aplicacion.hpp"
#include "interface/etiqueta_version.hpp"
#include "librerias/subhilo.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/pisos.hpp"
#include "paneles/entrar.hpp"
#include "paneles/funciones/funciones.hpp"
#include "paneles/inventario/produccion/panel.hpp"
#include "paneles/menu_mostrador.hpp"
#include "paneles/menu_principal_pendientes.hpp"
#include "paneles/menu_principal_reportes.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "paneles/ventas/modo_appex/panel.hpp"
#include "paneles/ventas/modo_restaurante/mapa.hpp"
#include "sistema/contadores.hpp"
#include "sistema/nombres.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace paneles::menu_principal {

namespace dsp = controles_ui::disposicion;
using controles_ui::Color;
using controles_ui::rgb;

namespace {

constexpr Color kVerdeVentas = rgb(0x73, 0xCC, 0x3F);
constexpr Color kMorado = rgb(0xB0, 0x95, 0xEF);
constexpr Color kAzul = rgb(0x98, 0xA5, 0xF1);
constexpr Color kGris = rgb(0xB7, 0xB7, 0xB7);
constexpr Color kBlanco = rgb(255, 255, 255);
constexpr Color kSalir = rgb(0xd9, 0x96, 0x96);
constexpr Color kIconoSalir = rgb(0xf1, 0xe7, 0xe7);
constexpr Color kInsignia = rgb(0xAA, 0x14, 0x14);

/// An image button 52 × 52 with the named texture (the fallback icon for a
/// name without one) tinted `tinte` over `fondo` in its normal and hovered
/// states, its corners rounded by 5. Recorded under `id`. True when clicked.
bool boton_icono(const sistema::Contexto& ctx, std::string_view id, std::string_view textura, Color fondo,
                 Color tinte) {
  // The handle is copied under the lock, so the button is drawn without keeping the textures
  // locked.
  std::shared_ptr<void> manejador;
  {
    auto g = ctx.texturas->bloquear();
    const auto* t = g->texturas.buscar(std::string(textura));
    if (t == nullptr) t = g->texturas.buscar(std::string(sistema::texturas::ICONO_SISTEMA));
    if (t != nullptr) manejador = t->manejador;
  }
  const ImTextureID tex = sistema::texturas::id_textura(manejador);
  ImGui::PushStyleColor(ImGuiCol_Button, controles_ui::imgui_vec4(fondo));
  // The pressed state is left to the current style, which gives a click some visible feedback.
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, controles_ui::imgui_vec4(fondo));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5);
  const std::string clave(id);
  // Needed because tiles can share the fallback texture, and ImGui would otherwise derive the same
  // id for them from the texture.
  ImGui::PushID(clave.c_str());
  bool clic = false;
  if (tex != nullptr) {
    // The -1 stands for the style's frame padding. mosaicos sets it to 6, so the button measures
    // 52 + 12 = 64 per side.
    clic = ImGui::ImageButton(tex, ImVec2(52, 52), ImVec2(0, 0), ImVec2(1, 1), -1, ImVec4(0, 0, 0, 0),
                              controles_ui::imgui_vec4(tinte));
  } else {
    // No texture to draw (not even the fallback): an empty button of the
    // same size keeps the column and its clicks.
    const ImVec2 m = ImGui::GetStyle().FramePadding;
    clic = ImGui::Button("##icono", ImVec2(52 + 2 * m.x, 52 + 2 * m.y));
  }
  ImGui::PopID();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(2);
  controles_ui::registro::anotar(fmt::format("###{}", id), "boton", clic);
  return clic;
}

}  // namespace

// The order matters: the first tile in this list is the option opened when the menu chooses for
// itself. An option that hangs from a parent permission requires both keys, as "v.apps" does with
// "v".
std::vector<Mosaico> mosaicos_visibles(const sistema::Contexto& ctx) {
  std::vector<Mosaico> v;
  auto config = ctx.sistema.configuracion->bloquear();
  auto permiso = [&](std::string_view k) { return sistema::tiene_permiso(ctx, k); };
  if (config->modo_ts && permiso("v")) v.push_back({OPCION_RESTAURANTE, kVerdeVentas, std::nullopt});
  if (config->modo_qs && permiso("v")) v.push_back({OPCION_MOSTRADOR, kVerdeVentas, std::nullopt});
  if (permiso("v") && permiso("v.apps")) {
    std::uint32_t n = 0;
    {
      // Both lists are locked together while their pending counts are added: 2 and 3 give a badge
      // of 5. The locks end before the tile is stored.
      auto pre = ctx.sistema.precuentas->bloquear();
      auto pag = ctx.sistema.prepagos->bloquear();
      n = pre->num_pendientes + pag->num_pendientes;
    }
    v.push_back({OPCION_APPS, kVerdeVentas, n});
  }
  if (permiso("inv") && permiso("inv.producc")) v.push_back({OPCION_PRODUCCION, kMorado, std::nullopt});
  if (permiso("rep")) v.push_back({OPCION_REPORTES, kAzul, std::nullopt});
  if (permiso("fn")) v.push_back({OPCION_FUNCIONES, kGris, std::nullopt});
  return v;
}

// Returns a new panel for each change of option, so what a panel held is lost on leaving it. An
// unknown or empty option gives null, and the menu then leaves the body blank.
std::unique_ptr<PanelMenu> construir_panel(std::string_view opcion, const sistema::Contexto& ctx) {
  // Matched by length first: at most one full comparison.
  switch (opcion.size()) {
    // Case labels must be distinct, so an option as long as an existing one has to be compared
    // inside that case, not in a second one.
    case OPCION_REPORTES.size():
      if (opcion == OPCION_REPORTES) return std::make_unique<MenuReportes>();
      break;
    case OPCION_PRODUCCION.size():
      if (opcion == OPCION_PRODUCCION)
        return inventario::produccion::PanelProduccion::nuevo(ctx);
      break;
    case OPCION_APPS.size():
      if (opcion == OPCION_APPS) {
        // The refresh of the lists runs in the worker slot, which refuses a
        // second start while one runs.
        (void)ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 226),
                                  [](const sistema::Contexto& c, sistema::Parte<std::string>) { tarea_prepagos(c); });
        return std::make_unique<ventas::modo_appex::PanelApps>();
      }
      break;
    case OPCION_FUNCIONES.size():
      if (opcion == OPCION_FUNCIONES)
        return std::make_unique<funciones::PanelFunciones>(ctx);
      break;
    case OPCION_MOSTRADOR.size():
      if (opcion == OPCION_MOSTRADOR)
        return std::make_unique<PanelMostrador>(ctx);
      break;
    case OPCION_RESTAURANTE.size():
      if (opcion == OPCION_RESTAURANTE) return ventas::modo_restaurante::nuevo_panel(ctx);
      break;
    default:
      break;
  }
  return nullptr;
}

PantallaMenu PantallaMenu::nueva(const sistema::Contexto& ctx, bool elegir_primera) {
  PantallaMenu m(sistema::clonar_contexto(ctx));
  m.elegir_primera = elegir_primera;
  return m;
}

// The context passed in is ignored: the screen works with the clone made when it was created.
void PantallaMenu::mostrar(sistema::Contexto&) { mostrar(std::as_const(ctx_)); }

// True when a new panel was set up in this call. It relies on mosaico having run earlier in the
// frame.
bool PantallaMenu::resolver_opcion(const sistema::Contexto& ctx) {
  // No tile has been drawn, so there is no option the user could open and the current panel stays
  // as it is.
  if (!primera_opcion) return false;
  if (elegir_primera) {
    // This happens once per screen, since the flag is cleared below. The emptied primera_opcion is
    // filled again by the first tile of the next frame, so the check above keeps passing.
    ctx.mosaico_menu->poner(std::move(*primera_opcion));
    primera_opcion.reset();
    elegir_primera = false;
  }
  std::string opcion;
  {
    // The option is copied and the lock released before building, since the panel receives the
    // same context and may need it.
    auto g = ctx.mosaico_menu->bloquear();
    if (*g == opcion_mostrada) return false;
    opcion = *g;
  }
  // Destroys the old panel before the new one is built. A plain assignment would build first and
  // destroy afterwards, with both alive for a while.
  panel.reset();
  panel = construir_panel(opcion, ctx);
  opcion_mostrada = std::move(opcion);
  // The tiles of this frame were drawn with the previous option selected, so another frame is
  // needed to move the highlight.
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
  return true;
}

void PantallaMenu::mostrar(const sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("menu");
  // The status bar is placed by its height before it is drawn: one line of
  // its text inside the margins.
  dsp::OpcionesPanel op_estado = dsp::opciones_panel(rgb(0xF0, 0xF0, 0xF0), {10, 10, 6, 6});
  {
    // Must be the same font size barra_estado uses, or the reserved height would not match the
    // text.
    controles_ui::fuentes::AmbitoFuente f(controles_ui::fuentes::kCuerpo - 5);
    op_estado.minimo = ImGui::GetTextLineHeight() + 6 + 6;
  }
  dsp::panel_inferior("barra_estado", op_estado, [&] { barra_estado(ctx); });
  // The tiles' column fills the panel from its first frame and scrolls when
  // the tiles are taller; the panel widens by a scroll bar while they were
  // taller last frame, so that the bar never covers a tile.
  const float barra = mosaicos_desbordan ? ImGui::GetStyle().ScrollbarSize : 0.0f;
  // 52 for the icon, 6 on each side inside the button and 6 on each side around the column make
  // 76, plus the scroll bar when there is one.
  dsp::panel_izquierdo("mosaicos", 52 + 6 * 2 + 6 * 2 + barra, dsp::opciones_panel(rgb(0xF5, 0xF5, 0xF5), {}), [&] {
    controles_ui::desplazamiento::Opciones op;
    op.vertical = true;
    op.encoger_ancho = false;
    op.encoger_alto = false;
    op.arrastre = !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
    controles_ui::desplazamiento::area("columna", op, [&] {
      dsp::marco(dsp::Margen::igual(6), std::nullopt, [&] { mosaicos(ctx, *this); });
      // The half pixel of tolerance keeps rounding from reporting an overflow when the tiles just
      // fit.
      const bool desbordan = ImGui::GetItemRectSize().y > ImGui::GetWindowHeight() + 0.5f;
      // A redraw is requested on a change alone. Asking in each frame would keep the menu
      // redrawing without end.
      if (desbordan != mosaicos_desbordan) {
        mosaicos_desbordan = desbordan;
        controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
      }
    });
  });
  dsp::panel_central("cuerpo", dsp::opciones_panel(rgb(0xF7, 0xF7, 0xF7), {0, 8, 8, 0}), [&] {
    // Runs just before the body is drawn, so a tile clicked in this frame already shows its panel.
    resolver_opcion(ctx);
    if (panel) panel->mostrar(dsp::disponible(), ctx);
  });
  // A ticket the operator asked for when an account closed is printed from
  // here as from the sales screens.
  basedatos::cuentas::atender_modal_impr_ticket(ctx, paneles::ventas::cuenta::pagos::acciones(ctx));
}

void mosaicos(const sistema::Contexto& ctx, PantallaMenu& menu) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 6));
  // This padding is also the one boton_icono takes for its size, so the column width in mostrar
  // depends on it.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 6));
  const bool salir = boton_icono(ctx, "salir", ICONO_SALIR, kSalir, kIconoSalir);
  // The remaining tiles are still drawn in the frame of the click, which keeps the style stack
  // balanced.
  if (salir) interface::cambiar_pantalla(ctx, entrar::Entrar::nuevo(ctx));
  controles_ui::espacio(6);
  for (const Mosaico& m : mosaicos_visibles(ctx)) mosaico(menu, ctx, m.opcion, m.color, m.cuenta);
  ImGui::PopStyleVar(2);
}

void mosaico(PantallaMenu& menu, const sistema::Contexto& ctx, std::string_view opcion, Color color,
             std::optional<std::uint32_t> cuenta) {
  // The first tile drawn wins, and later ones leave it alone.
  if (!menu.primera_opcion) menu.primera_opcion = std::string(opcion);
  const bool elegido = opcion == menu.opcion_mostrada;
  // The selected tile is filled with its colour and has a white icon. The others swap the two.
  const Color fondo = elegido ? color : kBlanco;
  const Color tinte = elegido ? kBlanco : color;
  // The icon path is the tile's id and its texture.
  const bool clic = boton_icono(ctx, opcion, opcion, fondo, tinte);
  // A tile without a count and one whose count is zero both go without a badge.
  if (cuenta && *cuenta != 0) {
    // Read right after the button, while it is still ImGui's last item.
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImVec2 min = ImGui::GetItemRectMin();
    const std::string n = std::to_string(*cuenta);
    controles_ui::insignia_numero(min, max, *cuenta, kInsignia, false);
    controles_ui::registro::Entrada e;
    e.ruta = fmt::format("{}/{}/insignia", controles_ui::registro::ruta_actual(), opcion);
    e.etiqueta = n;
    e.clase = "insignia";
    // A square of 20 over the tile's top right corner: with max.x = 70 and min.y = 10 it runs from
    // (52, 8) to (72, 28).
    e.min = ImVec2(max.x - 18, min.y - 2);
    e.max = ImVec2(max.x + 2, min.y + 18);
    controles_ui::registro::anotar_entrada(std::move(e));
  }
  // The click just stores the choice. resolver_opcion acts on it later, when the body is drawn.
  if (clic) ctx.mosaico_menu->poner(std::string(opcion));
}

std::string fecha_hora_barra(const librerias::tiempo::FechaHora& fh) {
  return fmt::format("{}  {}", librerias::tiempo::fecha_corta(fh.fecha), librerias::tiempo::hora_12h(fh.hora));
}

// The positions matter: barra_estado sets 0 to 4 from the right edge inwards and keeps the last
// text for the left side.
std::array<std::string, 6> textos_barra_estado(const sistema::Contexto& ctx) {
  std::array<std::string, 6> t;
  t[0] = fecha_hora_barra(librerias::tiempo::ahora_local(*ctx.reloj));
  const std::uint32_t usuario = ctx.usuario->copia();
  t[1] = fmt::format("👤 {}  ", sistema::nombre_usuario(ctx, usuario));
  // Stays locked until the function returns, so the synchronizer's clock below is also built with
  // it held.
  auto id = ctx.sistema.identidad->bloquear();
  t[2] = fmt::format("🖵  {}", id->nom_trm);
  t[3] = fmt::format("🏢 {} ({})", id->nom_ex_suc, id->id_suc);
  t[4] = fmt::format("⛃ {}", id->nom_comer_cntrb);
  // The cloud synchronizer's clock, with its warning and message after a
  // failed run: the same clock the login screen shows.
  t[5] = fmt::format("Quovi v{}  {}", interface::kVersion, interface::reloj_sincronizador(ctx, true));
  return t;
}

void barra_estado(const sistema::Contexto& ctx) {
  const auto textos = textos_barra_estado(ctx);
  controles_ui::redibujo::pedir_al_minuto(*ctx.reloj);  // the bar's clock
  controles_ui::fuentes::AmbitoFuente f(controles_ui::fuentes::kCuerpo - 5);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(15, 3));
  float libre = 0;
  {
    // Filling from the right puts the date and time at the far end, with the following texts to
    // its left.
    dsp::Fila fila("barra_estado", dsp::Direccion::derecha_izquierda);
    // The bound stops one short of the last text, which is drawn separately below.
    for (std::size_t i = 0; i + 1 < textos.size(); ++i) {
      fila.item([&] {
        controles_ui::registro::Ambito a(static_cast<int>(i));
        controles_ui::etiqueta(textos[i]);
      });
    }
    // Read while the row is still open, because fila ends with this block.
    libre = fila.libre_hasta();
  }
  // Returns to the row's line and then to its start, so the left label shares the line with the
  // labels on the right.
  ImGui::SameLine(0, 0);
  ImGui::SetCursorPosX(ImGui::GetCursorStartPos().x);
  // The left label has what the right-hand labels leave, cut to it.
  const float ancho = libre - ImGui::GetCursorScreenPos().x;
  // With the free space ending at 700 and the label starting at 10, the text is cut to 690.
  controles_ui::etiqueta(controles_ui::cortar_a_ancho(textos[5], ancho));
  ImGui::PopStyleVar();
}

}  // namespace paneles::menu_principal
