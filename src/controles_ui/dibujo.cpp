/*
 * Draws shadows, styled labels and outlined frames straight into Dear ImGui draw lists, and
 * narrows a window's work area for a scope. The strike-through and the outline are painted after
 * their content, using the last item's rectangle, so no other item may be submitted in between.
 */
#include "controles_ui/dibujo.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui_internal.h>

#include "controles_ui/fuentes.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"

namespace controles_ui::dibujo {

Estrechar::Estrechar(float max_x, float max_y) : w_(ImGui::GetCurrentWindow()) {
  work_min_ = w_->WorkRect.Min;
  work_max_ = w_->WorkRect.Max;
  cont_min_ = w_->ContentRegionRect.Min;
  cont_max_ = w_->ContentRegionRect.Max;
  // `std::min` means the area can only shrink, so nested limits keep the tightest one.
  w_->WorkRect.Max.x = std::min(w_->WorkRect.Max.x, max_x);
  w_->ContentRegionRect.Max.x = std::min(w_->ContentRegionRect.Max.x, max_x);
  w_->WorkRect.Max.y = std::min(w_->WorkRect.Max.y, max_y);
  w_->ContentRegionRect.Max.y = std::min(w_->ContentRegionRect.Max.y, max_y);
}

// Puts back the saved bounds whole, so nested instances must end in reverse order of creation.
Estrechar::~Estrechar() {
  w_->WorkRect = ImRect(work_min_, work_max_);
  w_->ContentRegionRect = ImRect(cont_min_, cont_max_);
}

void sombra(ImDrawList* dl, ImVec2 min, ImVec2 max, float redondeo, const Sombra& s) {
  if (s.color.a == 0) return;
  const float e = s.extension;
  min = ImVec2(min.x + s.desplazamiento.x - e, min.y + s.desplazamiento.y - e);
  max = ImVec2(max.x + s.desplazamiento.x + e, max.y + s.desplazamiento.y + e);
  const int pasos = std::clamp(static_cast<int>(std::ceil(s.difuminado)), 1, 6);
  const float alfa = static_cast<float>(s.color.a) / static_cast<float>(pasos);
  // The filled layers overlap, so the middle gets all of them and the outer edge only one. A blur
  // of 8 with alpha 96 gives six layers of alpha 16, grown by 4 down to about 0.67.
  for (int i = pasos; i >= 1; --i) {
    const float r = s.difuminado * 0.5f * static_cast<float>(i) / static_cast<float>(pasos);
    const Color c{s.color.r, s.color.g, s.color.b, static_cast<std::uint8_t>(std::lround(alfa))};
    dl->AddRectFilled(ImVec2(min.x - r, min.y - r), ImVec2(max.x + r, max.y + r), imgui(c), redondeo + r);
  }
}

void etiqueta(std::string_view texto, const EstiloEtiqueta& estilo) {
  const float tam = estilo.tam > 0 ? estilo.tam : ImGui::GetFontSize();
  float alto_linea = 0;
  {
    // Measured at the label's own size, since the line count below depends on it.
    fuentes::AmbitoFuente f(tam);
    alto_linea = ImGui::GetTextLineHeight();
  }
  if (estilo.envuelto)
    controles_ui::etiqueta_envuelta(texto, tam, estilo.color);
  else if (estilo.color || estilo.tam > 0)
    controles_ui::etiqueta(texto, tam, estilo.color);
  else
    controles_ui::etiqueta(texto);
  if (estilo.tachado) {
    // A line through the middle of every line of text.
    const ImVec2 a = ImGui::GetItemRectMin();
    const ImVec2 b = ImGui::GetItemRectMax();
    const ImU32 col = estilo.color ? imgui(*estilo.color) : ImGui::GetColorU32(ImGuiCol_Text);
    // A box 60 high with lines of 20 gives 3 lines, struck near 10, 30 and 50 from its top.
    const int lineas = std::max(1, static_cast<int>(std::lround((b.y - a.y) / std::max(1.0f, alto_linea))));
    for (int i = 0; i < lineas; ++i) {
      const float y = std::floor(a.y + (static_cast<float>(i) + 0.5f) * (b.y - a.y) / static_cast<float>(lineas)) + 0.5f;
      ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, y), ImVec2(b.x, y), col, 1.0f);
    }
  }
}

void marco_con_borde(const disposicion::Margen& margen, std::optional<Color> relleno, float grosor,
                     Color borde, float redondeo, const std::function<void()>& cuerpo) {
  disposicion::marco(margen, relleno, cuerpo, redondeo);
  // `marco` ends with a `Dummy` of the frame's full size, margins included, so the item rectangle
  // is the frame's edge.
  if (grosor > 0)
    ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), imgui(borde),
                                        redondeo, 0, grosor);
}

}  // namespace controles_ui::dibujo
