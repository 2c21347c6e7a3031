/*
 * Draws the parts the report screens share and decides when a refresh starts. A date accepted in
 * the selector only raises a flag in the state; the next top bar consumes it and launches the
 * refresh. A screen calls the top bar first, then the central panel, and puts its cards and cells
 * inside that panel. The two style guards push on construction and pop on destruction, so their
 * lifetimes must nest.
 */
#include "paneles/reportes/marco.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/dibujo.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/piezas.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/pantalla.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "modelo/vars.hpp"
#include "paneles/menu_principal.hpp"
#include "sistema/contexto.hpp"
#include "sistema/sincronizar.hpp"
#include "sistema/textos.hpp"

namespace paneles::reportes {

namespace dsp = controles_ui::disposicion;

EstadoReporte nuevo_estado(const sistema::Contexto& ctx, std::string nombre) {
  // The guard from `bloquear` is a temporary, so the lock ends with this statement and is not held
  // while the selector is built from the copied date.
  const Fecha dob = ctx.sistema.vars->bloquear()->dob;
  EstadoReporte e;
  e.selector = controles_ui::SelectorFecha::nuevo(std::move(nombre), dob, dob.anio);
  e.sincronizar = true;
  return e;
}

bool revisar_sincronizar(const sistema::Contexto& ctx, EstadoReporte& e) {
  if (!e.sincronizar) return false;
  // Cleared before the launch, so one accepted date starts one refresh although this runs every
  // frame.
  e.sincronizar = false;
  sistema::lanzar_sincronizar(ctx);
  return true;
}

void selector(sistema::Contexto& ctx, EstadoReporte& e) {
  controles_ui::ui_selector_fecha::selector_fecha(e.selector, ctx);
  // `cambiado` is consumed here so that one change is not taken again on the next frame.
  // `barra_superior` checks the flag before drawing the selector, hence the refresh starts a frame
  // later.
  if (e.selector.cambiado) {
    e.selector.cambiado = false;
    e.sincronizar = true;
  }
}

bool barra_superior(sistema::Contexto& ctx, EstadoReporte& e, const Marco& m) {
  revisar_sincronizar(ctx, e);
  bool imprimir = false;
  dsp::panel_superior(m.id_panel, dsp::opciones_panel(kGrisPanel, dsp::Margen::igual(15)), [&] {
    AlturaTactil alto;
    const auto regresar = [&] {
      // ImGui takes the id from what follows `###`, so the button keeps its identity when the
      // language changes its label.
      if (controles_ui::boton(fmt::format("{}###regresar", sistema::texto(ctx, 6))))
        interface::cambiar_pantalla(ctx, menu_principal::PantallaMenu::nueva(ctx, false));
    };
    const auto bloque = [&] {
      ImGui::BeginGroup();
      controles_ui::etiqueta(sistema::texto(ctx, m.titulo), controles_ui::fuentes::kTitulo2);
      ImGui::SameLine();
      selector(ctx, e);
      ImGui::SameLine();
      imprimir = controles_ui::boton(fmt::format("{}###imprimir", sistema::texto(ctx, m.boton_imprimir)));
      ImGui::EndGroup();
    };
    if (m.desde_derecha) {
      controles_ui::piezas::barra_asistencias([&](dsp::Fila& f) {
        f.item(regresar);
        f.item([&] {
          bloque();
          ImGui::SameLine(0, 0);
          controles_ui::espacio_h(8);
        });
      });
      return;
    }
    regresar();
    ImGui::SameLine(0, 8);
    bloque();
  });
  return imprimir;
}

void panel_central(std::string_view id, const std::function<void()>& cuerpo) {
  dsp::panel_central(id, dsp::opciones_panel(kGrisPanel, dsp::Margen::igual(15)), cuerpo);
}

void tarjeta(std::string_view id, std::optional<float> ancho, std::optional<float> alto,
             const std::function<void()>& cuerpo, bool sombra) {
  const ImVec2 disp = ImGui::GetContentRegionAvail();
  // The floor of 1 matters because ImGui reads a child size of 0 as all the space left and a
  // negative one as a distance from the far edge; a height of -10 becomes 1.
  const ImVec2 tam(std::max(1.0f, ancho.value_or(disp.x)), std::max(1.0f, alto.value_or(disp.y)));
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + tam.x, min.y + tam.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (sombra)
    controles_ui::dibujo::sombra(dl, min, max, 4,
                                 controles_ui::dibujo::Sombra{ImVec2(2, 2), 8.5f, 1.5f, controles_ui::Color{0, 0, 0, 75}});
  dl->AddRectFilled(min, max, IM_COL32(255, 255, 255, 255), 4);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(15, 15));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  const std::string nombre = fmt::format("tarjeta {}", id);
  controles_ui::registro::Ambito a(id);
  if (ImGui::BeginChild(nombre.c_str(), tam, false,
                        ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                            ImGuiWindowFlags_NoScrollWithMouse)) {
    // Popped before the body runs, so windows nested in the card do not inherit its padding or
    // clear background; the other branch pops too, keeping the stacks balanced.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    cuerpo();
  } else {
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
  }
  ImGui::EndChild();
}

void celda_titulo(float ancho, std::uint8_t alineacion, std::string_view texto) {
  controles_ui::tabla::celda_rica(std::max(0.0f, ancho), static_cast<controles_ui::Alineacion>(std::min<std::uint8_t>(alineacion, 2)),
                                  controles_ui::TextoRico(std::string(texto), 16, controles_ui::rgb(90, 90, 90)));
}

void celda(float ancho, std::uint8_t alineacion, std::string_view texto) {
  controles_ui::tabla::celda(std::max(0.0f, ancho), static_cast<controles_ui::Alineacion>(std::min<std::uint8_t>(alineacion, 2)),
                             texto);
}

// Half of what the font lacks to reach the touch height goes above and half below, rounded up:
// with a 17-point font, (44 - 17) / 2 = 13.5 becomes 14, giving 45 points.
AlturaTactil::AlturaTactil() {
  const ImVec2 m = ImGui::GetStyle().FramePadding;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(m.x, std::max(m.y, std::ceil((controles_ui::kAltoToque - ImGui::GetFontSize()) * 0.5f))));
}
AlturaTactil::~AlturaTactil() { ImGui::PopStyleVar(); }

EstiloFilas::EstiloFilas() {
  ImGui::PushStyleColor(ImGuiCol_Separator, IM_COL32(220, 220, 220, 255));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
}
EstiloFilas::~EstiloFilas() {
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

void lanzar_impresion(const sistema::Contexto& ctx, Fecha fecha, void (*cuerpo)(const sistema::Contexto&, Fecha)) {
  // The function pointer and the date are captured by value, so the job does not depend on the
  // screen that started it; `cuerpo` gets the thread's context, not the caller's.
  librerias::impresion_escpos::lanzar_hilo(ctx, [cuerpo, fecha](const sistema::Contexto& c) { cuerpo(c, fecha); });
}

}  // namespace paneles::reportes
