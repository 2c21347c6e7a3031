#include "paneles/ventas/cuenta/marco_cuenta.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta {

namespace {

// The frames of the bar's parts: a side panel's and the central panel's.
constexpr controles_ui::disposicion::Margen kMargenLateral = controles_ui::disposicion::Margen::simetrico(8, 2);
constexpr controles_ui::disposicion::Margen kMargenCentral = controles_ui::disposicion::Margen::igual(8);

// One part of the bar: `ancho` wide from `x`, noted as a panel. Its height.
float parte(std::string_view id, float x, float y, float ancho, const controles_ui::disposicion::Margen& m,
            const std::function<void()>& cuerpo) {
  controles_ui::registro::Ambito ambito(id);
  ImGui::SetCursorScreenPos(ImVec2(x, y));
  float alto = 0;
  {
    controles_ui::dibujo::Estrechar e(x + ancho, FLT_MAX);
    ImGui::BeginGroup();
    controles_ui::disposicion::marco(m, std::nullopt, cuerpo);
    ImGui::EndGroup();
    alto = ImGui::GetItemRectSize().y;
  }
  if (controles_ui::registro::activo()) {
    controles_ui::registro::Entrada e;
    e.ruta = controles_ui::registro::ruta_actual();
    e.etiqueta = std::string(id);
    e.clase = "panel";
    e.min = ImVec2(x, y);
    e.max = ImVec2(x + ancho, y + alto);
    e.ventana = ImGui::GetCurrentWindow()->Name;
    controles_ui::registro::anotar_entrada(std::move(e));
  }
  return alto;
}

bool resistiva_barra(const sistema::Contexto& ctx) {
  return ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
}

}  // namespace

float alto_barra_inferior() {
  const float franja = controles_ui::kAltoToque + ImGui::GetStyle().ScrollbarSize;
  return std::max(kMargenLateral.arriba + kMargenLateral.abajo + controles_ui::kAltoToque,
                  kMargenCentral.arriba + kMargenCentral.abajo + franja);
}

void franja_cuentas(sistema::Contexto& ctx, const std::function<void(FilaHorizontal&)>& fila) {
  const bool resistiva = resistiva_barra(ctx);
  controles_ui::desplazamiento::Opciones op;
  op.horizontal = true;
  op.vertical = false;
  // Dragging scrolls it, except on a resistive screen; the toolkit's bar
  // and the wheel always do. The scrolled size keeps the area's least
  // 64 × 64.
  op.arrastre = !resistiva;
  // As high as a row of tabs and the bar from the first frame on, never
  // fitted to what the last frame measured: the bar under it is laid out by
  // that height.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float alto = controles_ui::kAltoToque + ImGui::GetStyle().ScrollbarSize;
  controles_ui::dibujo::Estrechar e(FLT_MAX, p.y + alto);
  controles_ui::desplazamiento::area("franja", op, [&] {
    FilaHorizontal f;
    fila(f);
  });
}

void etiqueta_mesa(sistema::Contexto& ctx, std::string_view nombre_mesa) {
  controles_ui::etiqueta(fmt::format("{}: {}", sistema::texto(ctx, 18), nombre_mesa));
}

void distribuir_barra_inferior(sistema::Contexto& ctx, const std::optional<std::string>& nombre_mesa,
                               bool puede_crear, const std::function<void()>& panel_crear,
                               const std::function<void(FilaHorizontal&)>& fila) {
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const float ancho = std::max(0.0f, ImGui::GetContentRegionAvail().x);
  float izquierda = inicio.x, derecha = inicio.x + ancho, alto = 0;
  auto lateral = [&] { return std::min(std::max(kAnchoLateral, kAnchoLateralMin), derecha - izquierda); };
  if (nombre_mesa) {
    const float w = lateral();
    alto = std::max(alto, parte(kPanelMesa, izquierda, inicio.y, w, kMargenLateral,
                                [&] { etiqueta_mesa(ctx, *nombre_mesa); }));
    izquierda += w;
  }
  if (puede_crear) {
    const float w = lateral();
    alto = std::max(alto, parte(kPanelCrear, derecha - w, inicio.y, w, kMargenLateral, panel_crear));
    derecha -= w;
  }
  alto = std::max(alto, parte("barra cuenta franja", izquierda, inicio.y, derecha - izquierda, kMargenCentral,
                              [&] { franja_cuentas(ctx, fila); }));
  ImGui::SetCursorScreenPos(inicio);
  ImGui::Dummy(ImVec2(std::max(1.0f, ancho), alto));
}

}  // namespace paneles::ventas::cuenta
