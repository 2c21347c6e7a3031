#pragma once
// Drawing details the widgets share: soft shadows, struck-through labels,
// labels in a style of their own, and frames with an outline.
#include <functional>
#include <optional>
#include <string_view>

#include <imgui.h>

#include "controles_ui/colores.hpp"
#include "controles_ui/disposicion.hpp"

struct ImGuiWindow;

namespace controles_ui::dibujo {

/// For its lifetime, the current window's available area ends at `max_x`
/// and `max_y` (screen coordinates) or earlier: content that fills the
/// available width or height stops there.
class Estrechar {
 public:
  Estrechar(float max_x, float max_y);
  ~Estrechar();
  Estrechar(const Estrechar&) = delete;
  Estrechar& operator=(const Estrechar&) = delete;

 private:
  ImGuiWindow* w_;
  ImVec2 work_min_, work_max_, cont_min_, cont_max_;
};

/// A shadow under a box: offset, blur, spread and colour (straight alpha).
struct Sombra {
  ImVec2 desplazamiento{0, 0};
  float difuminado = 0;
  float extension = 0;
  Color color{0, 0, 0, 0};
};

/// Paints `s` for the box `min`–`max` with corner radius `redondeo`: rings
/// of falling opacity over the blur width, their sum the shadow's alpha.
void sombra(ImDrawList* dl, ImVec2 min, ImVec2 max, float redondeo, const Sombra& s);

/// A label's look: size in points (0: the current font), colour in
/// straight alpha (none: the style's text colour) and a line through it.
struct EstiloEtiqueta {
  float tam = 0;
  std::optional<Color> color;
  bool tachado = false;
  bool envuelto = false;  // wraps at the right edge of the available area
};

/// A label of `texto` in `estilo`, noted in the widget record like the
/// plain labels.
void etiqueta(std::string_view texto, const EstiloEtiqueta& estilo);

/// A frame as `disposicion::marco`, with an outline `grosor` wide (none
/// when 0) drawn over its edge.
void marco_con_borde(const disposicion::Margen& margen, std::optional<Color> relleno, float grosor,
                     Color borde, float redondeo, const std::function<void()>& cuerpo);

}  // namespace controles_ui::dibujo
