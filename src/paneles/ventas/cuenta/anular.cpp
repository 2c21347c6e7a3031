/*
 * Draws the cancellation dialog and decides when it may end. Every frame edits the type and reason
 * directly in the caller's state, while "Anular" works on a copy that replaces the state only
 * after the check and the optional hook both succeed. The owner learns the outcome from the two
 * flags, cerrado and aceptado. The type table stays locked from the selector to the buttons, so
 * the hook runs under that lock too.
 */
#include "paneles/ventas/cuenta/anular.hpp"

#include <imgui.h>

#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/anulaciones.hpp"
#include "paneles/ventas/cuenta/filas_detalle.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta {

namespace {
// The dialog keeps 0 for "no reason chosen yet".
std::optional<std::int32_t> tipo_elegido(const ModalAnularPartidas& m) {
  return m.tipo == 0 ? std::nullopt : std::optional<std::int32_t>(m.tipo);
}
}  // namespace

Resultado<void> validar_anulacion(ModalAnularPartidas& m, const sistema::Contexto& ctx) {
  // A refusal returns before either flag is touched, so the dialog stays open.
  if (const auto rechazo = modelo::anulaciones::rechazo_anulacion(tipo_elegido(m), m.motivo))
    return std::unexpected(std::string(sistema::texto(ctx, *rechazo)));
  m.cerrado = true;
  m.aceptado = true;
  return {};
}

void modal_anular_partidas(sistema::Contexto& ctx, ModalAnularPartidas& m,
                           const std::function<Resultado<void>()>& antes_de_aceptar) {
  namespace reg = controles_ui::registro;
  controles_ui::etiqueta(sistema::texto(ctx, 154), controles_ui::fuentes::kTitulo2);
  controles_ui::espacio(12);
  controles_ui::etiqueta(sistema::texto(ctx, 153));
  {
    // The type table from the selector to the end of the body.
    auto tipos = ctx.sistema.tipo_anulacion_art->bloquear();
    // The registry gets this label as it is; the combo shows the form that passes through
    // texto_imgui.
    const std::string etiqueta = modelo::anulaciones::etiqueta_elegida(*tipos, tipo_elegido(m));
    const std::string cara = controles_ui::texto_imgui(etiqueta);
    ImGui::SetNextItemWidth(300);
    // Its options are tall: the list holds more than Dear ImGui's default.
    const bool abierto = ImGui::BeginCombo("##tipo anulacion", cara.c_str(), ImGuiComboFlags_HeightLarge);
    // Must directly follow BeginCombo: IsItemClicked refers to the last item, which the options
    // would replace.
    reg::anotar_ultimo("tipo anulacion", etiqueta, "combo", ImGui::IsItemClicked());
    if (abierto) {
      {
        reg::Ambito a("tipo anulacion");
        opciones_tipo_anulacion(*tipos, m.tipo);
      }
      // Dear ImGui wants EndCombo only when BeginCombo returned true.
      ImGui::EndCombo();
    }
    controles_ui::espacio(10);
    controles_ui::etiqueta(sistema::texto(ctx, 155));
    controles_ui::campo_texto(ctx, sistema::texto(ctx, 155), std::nullopt, std::nullopt, m.motivo);
    controles_ui::espacio(12);
    if (controles_ui::boton(std::string(sistema::texto(ctx, 6)) + "###regresar anular")) {
      m.cerrado = true;
      m.aceptado = false;
    }
    ImGui::SameLine();
    if (controles_ui::boton(std::string(sistema::texto(ctx, 152)) + "###anular lineas")) {
      // If the hook refuses after the check has set both flags, they are dropped with this copy.
      ModalAnularPartidas prueba = m;
      auto r = validar_anulacion(prueba, ctx);
      if (r && antes_de_aceptar) r = antes_de_aceptar();
      if (!r) {
        aviso_texto(ctx, r.error());
      } else {
        m = std::move(prueba);
      }
    }
  }
}

void dialogo_anular_partidas(sistema::Contexto& ctx, ModalAnularPartidas& m,
                             const std::function<Resultado<void>()>& antes_de_aceptar) {
  controles_ui::modal(*ctx.capas_modal, "modal anular partidas", [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30,
                                 [&] { modal_anular_partidas(ctx, m, antes_de_aceptar); });
  });
}

}  // namespace paneles::ventas::cuenta
