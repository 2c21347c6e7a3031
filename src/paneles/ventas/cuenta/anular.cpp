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

std::string_view recortado_anular(std::string_view t) {
  const auto a = t.find_first_not_of(" \t\r\n\f\v");
  if (a == std::string_view::npos) return {};
  const auto b = t.find_last_not_of(" \t\r\n\f\v");
  return t.substr(a, b - a + 1);
}

}  // namespace

Resultado<void> validar_anulacion(ModalAnularPartidas& m, const sistema::Contexto& ctx) {
  if (m.tipo == 0) return std::unexpected(std::string(sistema::texto(ctx, 156)));
  if (recortado_anular(m.motivo).size() < 4) return std::unexpected(std::string(sistema::texto(ctx, 157)));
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
    const auto* elegido = tipos->buscar(m.tipo);
    const std::string cara =
        controles_ui::texto_imgui(elegido ? elegido->nom_tip_an_art : std::string(modelo::anulaciones::SIN_ELEGIR));
    ImGui::SetNextItemWidth(300);
    // Its options are tall: the list holds more than Dear ImGui's default.
    const bool abierto = ImGui::BeginCombo("##tipo anulacion", cara.c_str(), ImGuiComboFlags_HeightLarge);
    reg::anotar_ultimo("tipo anulacion", elegido ? elegido->nom_tip_an_art : std::string(modelo::anulaciones::SIN_ELEGIR),
                       "combo", ImGui::IsItemClicked());
    if (abierto) {
      {
        reg::Ambito a("tipo anulacion");
        opciones_tipo_anulacion(*tipos, m.tipo);
      }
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
