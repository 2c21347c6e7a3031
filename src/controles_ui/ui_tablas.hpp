#pragma once
// Tables without a grid widget: a header bar with the column titles, an
// optional footer bar with totals, a scrolling body with the rows, cells of
// a fixed width, and label rows with one item at each edge. Each caller
// computes its column widths and passes the same widths to the header's
// cells and the rows' cells, so the columns line up.
//
// A table is drawn in this order inside its area: `encabezado`, then `pie`
// when it has totals, then `cuerpo_desplazable`, which takes all the height
// left between the two bars. The bars are docked inside the current area:
// the header takes the top, the footer the bottom, and each leaves the rest
// of the area to what follows.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "controles_ui/colores.hpp"
#include "controles_ui/fuentes.hpp"

namespace sistema {
struct Contexto;
}

namespace controles_ui {

/// Where a cell puts its content.
enum class Alineacion {
  izquierda,  // at the left edge
  centro,     // centred
  derecha,    // at the right edge
};

/// A text in a style of its own (a cell's or a row's rich text).
struct TextoRico {
  std::string texto;
  float tam = 0;                // points; 0: the current text size
  std::optional<Color> color;   // straight alpha; none: the style's text colour
  fuentes::Familia familia = fuentes::Familia::proporcional;

  TextoRico() = default;
  explicit TextoRico(std::string t) : texto(std::move(t)) {}
  TextoRico(std::string t, float tam_, std::optional<Color> c = std::nullopt,
            fuentes::Familia f = fuentes::Familia::proporcional)
      : texto(std::move(t)), tam(tam_), color(c), familia(f) {}
};

/// A label of a rich text.
void etiqueta_rica(const TextoRico& t);

}  // namespace controles_ui

namespace controles_ui::tabla {

/// The fill of a header bar when the caller gives none: #F0F0F0.
inline constexpr Color kRellenoEncabezado = rgb(240, 240, 240);

/// The header bar: docked at the top of the current area, at least 20
/// high, inner margin 0 left and right and 5 top and bottom, filled with
/// `relleno` (#F0F0F0 when none), no item spacing inside, a top-aligned row
/// in which `contenido` draws the titles.
void encabezado(std::string_view id, std::optional<Color> relleno, const std::function<void()>& contenido);

/// The footer bar: docked at the bottom of the current area, inner margin 0
/// left and right and 8 top and bottom, no fill, the separator line above it
/// when `separador` is set.
void pie(std::string_view id, bool separador, const std::function<void()>& contenido);

/// The body: the rest of the area, inner margin 0 left and right and 5 top
/// and bottom, holding a vertical scroll area that never shrinks to its
/// rows; dragging scrolls it unless this terminal's `pantalla_resistiva`
/// is set (read every frame).
void cuerpo_desplazable(const sistema::Contexto& ctx, const std::function<void()>& contenido);
/// The same under an id of its own (two bodies in one area).
void cuerpo_desplazable(const sistema::Contexto& ctx, std::string_view id, const std::function<void()>& contenido);

/// A cell at least `ancho` wide (a wider text widens it), inner margin 5
/// left and right and 4 top and bottom, holding `texto` placed by
/// `alineacion`. Cells follow each other on the row.
void celda(float ancho, Alineacion alineacion, std::string_view texto);
void celda_rica(float ancho, Alineacion alineacion, const TextoRico& texto);

/// A row of cells: the cells drawn by `contenido` follow each other left
/// to right. The header and footer bars open one for their content.
void fila(const std::function<void()>& contenido);

/// The cell's content step: the label of `texto` at the left of a space
/// `ancho` wide, centred in it, or against its right edge.
void contenido_celda(Alineacion alineacion, const TextoRico& texto, float ancho);

}  // namespace controles_ui::tabla

namespace controles_ui {

/// A row across the available width: `derecha` at the right edge, 8 points
/// of space, and the left item at the left edge in what is left.
void fila_etiqueta(const TextoRico& izquierda, const TextoRico& derecha);
void fila_etiqueta(const TextoRico& izquierda, std::string_view derecha);
void fila_etiqueta(const std::function<void()>& izquierda, std::string_view derecha);
/// The left item a borrowed text drawn by `etiqueta_texto`.
void fila_etiqueta(std::string_view izquierda, std::string_view derecha);

}  // namespace controles_ui
