#include "paneles/ventas/modo_restaurante/pisos.hpp"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"

namespace paneles::ventas::modo_restaurante {

void mostrar_pisos(const sistema::Contexto& ctx, std::int32_t& piso) {
  namespace reg = controles_ui::registro;
  reg::Ambito ambito("pisos");
  auto pisos = ctx.sistema.pisos->bloquear();
  std::size_t i = 0;
  for (const auto& [id, p] : *pisos) {
    if (i > 0) ImGui::SameLine();
    reg::Ambito a(static_cast<int>(i++));
    const std::string t = controles_ui::texto_imgui(p.nom) + "###piso";
    const ImVec2 tam = ImGui::CalcTextSize(t.c_str(), nullptr, true);
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    const bool clic = ImGui::Selectable(t.c_str(), id == piso, 0, ImVec2(tam.x + pad.x, 0));
    reg::anotar_ultimo("piso", p.nom, "opcion", clic);
    if (clic) piso = id;
  }
}

namespace {

float a_float_mesa(const librerias::Decimal& d) {
  const double v = d.a_double();
  return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

}  // namespace

RectMesa rect_mesa(const modelo::pisos::Mesa& mesa, ImVec2 min, float ancho, float alto) {
  const float x = min.x + a_float_mesa(mesa.cor_x) * ancho / 100.0f;
  const float y = min.y + a_float_mesa(mesa.cor_y) * alto / 100.0f;
  const float w = a_float_mesa(mesa.cor_w) * ancho / 100.0f;
  const float h = a_float_mesa(mesa.cor_h) * alto / 100.0f;
  return RectMesa{ImVec2(x, y), ImVec2(x + w, y + h)};
}

std::string icono_mesa(const modelo::pisos::Mesa& mesa) {
  return fmt::format("mesas/{}.svg", mesa.img.empty() ? "a-1" : mesa.img);
}

}  // namespace paneles::ventas::modo_restaurante
