/*
 * Runs the account screen in a child window over the menu's body, using the context clone kept by
 * the panel, and then attends the print-ticket question with the caller's context.
 */
#include "paneles/menu_mostrador.hpp"

#include <algorithm>

#include <imgui.h>

#include "basedatos/pagos_cierre.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "sistema/contexto.hpp"

namespace paneles::menu_principal {

PanelMostrador::PanelMostrador(const sistema::Contexto& ctx)
    : pantalla(ventas::cuenta::nueva_pantalla(ctx, std::nullopt, std::nullopt, true)),
      ctx_(sistema::clonar_contexto(ctx)) {}

void PanelMostrador::mostrar(controles_ui::disposicion::Rect region, const sistema::Contexto& ctx) {
  ImGui::SetCursorScreenPos(region.min);
  // ImGui reads a size of zero as all the space left, so each side is at least 1.
  ImGui::BeginChild("mostrador", ImVec2(std::max(1.0f, region.ancho()), std::max(1.0f, region.alto())), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ventas::cuenta::panel(pantalla, ctx_);
  ImGui::EndChild();
  basedatos::cuentas::atender_modal_impr_ticket(ctx, paneles::ventas::cuenta::pagos::acciones(ctx));
}

}  // namespace paneles::menu_principal
