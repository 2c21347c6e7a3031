#pragma once
// What the widget record keeps for the layout check of the headless tests,
// beside each entry of `registro::actual()` / `anterior()` (same index):
// the clip rectangle the widget was drawn under, how its label measures in
// the font it was drawn with, the colours where the wrapper knows them, and
// what the screen declares about it. Kept apart from `Entrada` so that the
// screens, which include the record's header, do not depend on it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace controles_ui::registro {

struct Revision {
  ImVec2 visible_min{}, visible_max{};  // the clip rectangle it was drawn under
  float ancho_texto = 0;                // width of the visible label in its font
  float relleno_x = -1;                 // the frame padding it was drawn with (-1 not known)
  std::string sin_glifo;                // characters of the label with no glyph in that font
  bool con_colores = false;             // the wrapper knew both colours below
  ImVec4 color_texto{}, color_fondo{};  // opaque colours as drawn (alpha applied)
  std::string dentro_de;  // path of the item it is drawn inside (a badge on a tile)
  std::string excepcion;  // why a layout rule does not hold for it ("" none)
  // A scroll area of ours (class "area"): the window it scrolls and the
  // axes along which the person can move it (drag, wheel or bar).
  std::string area_ventana;
  bool area_x = false, area_y = false;
  bool midiendo = false;  // drawn unseen, measuring itself (`AmbitoMedida`)
  float ancho_celda = -1;  // the text of a table cell: the width inside its margins (-1 not one)
};

/// The checks' data of the entries of the frame being drawn and of the last
/// finished frame, index for index.
// Test seam: the harness reads the layout checks through revisiones_actual and revisiones_anterior.
const std::vector<Revision>& revisiones_actual();
const std::vector<Revision>& revisiones_anterior();

/// The last entry noted is drawn inside the item at `ruta` (a badge on a
/// tile): the two may overlap.
void dentro_de(std::string_view ruta);
/// The last entry noted is the text of a table cell `ancho` wide inside
/// its margins: a text wider than that widens its column past its heading.
void celda(float ancho);
/// The last entry noted is exempt from the layout check, for `motivo`.
void excepcion(std::string_view motivo);
/// For its lifetime, what is drawn is clipped away, measuring itself
/// unseen (an item of a row whose width is not known yet): the entries
/// noted meanwhile are marked as not shown.
class AmbitoMedida {
 public:
  AmbitoMedida();
  ~AmbitoMedida();
  AmbitoMedida(const AmbitoMedida&) = delete;
  AmbitoMedida& operator=(const AmbitoMedida&) = delete;

 private:
  ImVec2 recorte_min_, recorte_max_;  // the window's clip rectangle before
};

/// Moves the entries of window `ventana` noted from index `desde` up to
/// `hasta` (not included) `dx` points sideways: an item drawn where last
/// frame's width put it and moved to its place in the same frame. A clip
/// rectangle of their own (other than `recorte`, their window's) moves with
/// them, cut by `recorte`.
void mover_entradas(std::size_t desde, std::size_t hasta, std::string_view ventana, float dx, ImVec4 recorte);

/// The last entry noted is a scroll area whose content is window `ventana`,
/// which a person scrolls along the axes given.
void desplaza(std::string_view ventana, bool horizontal, bool vertical);
/// The last entry noted drew `texto` over `fondo` (ImGui colours; a
/// translucent fill shows over its window's background).
void colores(ImVec4 texto, ImVec4 fondo);

}  // namespace controles_ui::registro
