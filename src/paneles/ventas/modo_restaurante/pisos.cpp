#include "paneles/ventas/modo_restaurante/pisos.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "controles_ui/fuentes.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "sistema/texturas.hpp"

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
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    const bool clic =
        ImGui::Selectable(t.c_str(), id == piso, 0, ImVec2(std::max(controles_ui::kAltoToque, tam.x + 2 * pad.x), controles_ui::kAltoToque));
    ImGui::PopStyleVar();
    reg::anotar_ultimo("piso", p.nom, "opcion", clic);
    if (clic) piso = id;
  }
}

void con_holgura_selectables(const std::function<void()>& cuerpo) {
  const ImVec2 sp = ImGui::GetStyle().ItemSpacing;
  const ImVec2 antes(std::floor(sp.x * 0.5f), std::floor(sp.y * 0.5f));
  const ImVec2 c = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(c.x + antes.x, c.y + antes.y));
  ImGui::BeginGroup();
  cuerpo();
  ImGui::EndGroup();
  ImGui::SetCursorScreenPos(ImGui::GetItemRectMax());
  ImGui::Dummy(ImVec2(sp.x - antes.x, sp.y - antes.y));
}

float holgura_derecha_selectables() {
  const float sp = ImGui::GetStyle().ItemSpacing.x;
  return sp - std::floor(sp * 0.5f);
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

bool boton_mesa(const sistema::Contexto& ctx, const modelo::pisos::Mesa& dibujada, std::string_view nom,
                const RectMesa& r, std::optional<controles_ui::Color> tinte, bool candado) {
  const ImVec2 tam(std::max(1.0f, r.max.x - r.min.x), std::max(1.0f, r.max.y - r.min.y));
  ImGui::PushID(dibujada.id);
  ImGui::SetCursorScreenPos(r.min);
  const bool clic = ImGui::InvisibleButton("##mesa", tam);
  controles_ui::registro::anotar_ultimo(fmt::format("mesa {}", dibujada.id), nom, "boton", clic);
  ImGui::SetCursorScreenPos(r.min);
  sistema::imagen_textura_opc(ctx, modelo::pisos::textura_mesa(dibujada), tam, tinte);
  {
    controles_ui::fuentes::AmbitoFuente f(controles_ui::fuentes::kCuerpo, controles_ui::fuentes::Familia::ubuntu_bold);
    const std::string t = controles_ui::texto_imgui(nom);
    const ImVec2 mt = ImGui::CalcTextSize(t.c_str());
    ImGui::GetWindowDrawList()->AddText(ImVec2(r.min.x + (tam.x - mt.x) / 2, r.min.y + (tam.y - mt.y) / 2),
                                        IM_COL32(0, 0, 0, 255), t.c_str());
  }
  if (candado) {
    const ImVec2 p(r.min.x + 2, r.min.y + 2);
    ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + 28, p.y + 28), IM_COL32(0xAA, 0, 0, 255), 10);
    ImGui::SetCursorScreenPos(ImVec2(p.x + 2, p.y + 2));
    sistema::imagen_textura_opc(ctx, "sistema/ico_candado.svg", ImVec2(24, 24));
    // The badge as an item of its own (no input) for the widget record.
    const ImRect rb(p, ImVec2(p.x + 28, p.y + 28));
    ImGui::ItemAdd(rb, ImGui::GetID("##candado"), nullptr, ImGuiItemFlags_Disabled);
    controles_ui::registro::anotar_ultimo(fmt::format("candado {}", dibujada.id), nom, "insignia", false);
  }
  ImGui::PopID();
  return clic;
}

}  // namespace paneles::ventas::modo_restaurante
