#include "perifericos/huella_dialogos.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/widgets.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace perifericos::huella {

void cuerpo_validando(const sistema::Contexto& ctx) {
  constexpr float kSpinnerHuella = 50, kEspacioHuella = 20;
  const float alto = ImGui::GetFrameHeight();
  const float y = ImGui::GetCursorPosY();
  if (kSpinnerHuella < alto) ImGui::SetCursorPosY(y + (alto - kSpinnerHuella) / 2);
  controles_ui::spinner(kSpinnerHuella);
  ImGui::SameLine(0, kEspacioHuella);
  ImGui::BeginGroup();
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
