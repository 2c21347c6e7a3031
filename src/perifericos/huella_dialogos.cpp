/*
 * Draws the body of the finger check and groups a caller's column; both add to the current ImGui
 * window, so they must run between its Begin and End.
 */
#include "perifericos/huella_dialogos.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/widgets.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace perifericos::huella {

void cuerpo_validando(const sistema::Contexto& ctx) {
  controles_ui::spinner_de_fila(50, 20);
  ImGui::BeginGroup();
  // The wrap position counts from the window's edge, hence the cursor's x.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 450);
  ImGui::Dummy(ImVec2(280, 15));
  controles_ui::etiqueta(fmt::format("{}...", sistema::texto(ctx, 145)));
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
}

void columna_registro(const std::function<void()>& cuerpo) {
  ImGui::BeginGroup();
  cuerpo();
  ImGui::EndGroup();
}

}  // namespace perifericos::huella
