#pragma once
// Layout helpers Dear ImGui lacks and the screens share: edge panels that take
// a strip of the window and leave the rest to the next ones, right-to-left
// and centred rows, wrapping rows, frames with margins and an optional fill,
// a column limited to a maximum width, a table cell with inner margins.
//
// Rows that must know their width before drawing (right-to-left, centred,
// wrapping) use the widths their items had in the previous frame, kept in the
// window's storage; when a width changes they ask for one more frame, so a
// row settles on the frame after it changed. A right-to-left item whose
// width changed is moved to its place in the frame it changed in
// (traslado.hpp), unless it holds a scroll area of its own.
#include <functional>
#include <optional>
#include <string_view>

#include <imgui.h>

#include "controles_ui/colores.hpp"

namespace controles_ui::disposicion {

struct Margen {
  float izquierda = 0, derecha = 0, arriba = 0, abajo = 0;
  static constexpr Margen igual(float m) { return Margen{m, m, m, m}; }
  static constexpr Margen simetrico(float h, float v) { return Margen{h, h, v, v}; }
};

/// A rectangle of the screen.
struct Rect {
  ImVec2 min{}, max{};
  float ancho() const { return max.x - min.x; }
  float alto() const { return max.y - min.y; }
  ImVec2 centro() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
};

/// Starts the layout of a frame: the whole screen is available.
void comenzar_cuadro();

/// The screen, and the part of it the edge panels laid out so far leave free.
Rect pantalla();
Rect disponible();

struct OpcionesPanel {
  std::optional<Color> relleno;  // fill; none: the window background
  Margen margen;                 // inner margin
  float minimo = 20;             // minimum height (top/bottom) or width (sides)
};

/// Panel options with a fill and a margin, at the usual minimum size.
inline OpcionesPanel opciones_panel(std::optional<Color> relleno, Margen margen) {
  OpcionesPanel op;
  op.relleno = relleno;
  op.margen = margen;
  return op;
}

/// Edge panels: a strip along one edge of the free area, as tall (or wide)
/// as its content needs, at least `minimo`; the free area shrinks by it.
void panel_superior(std::string_view id, const OpcionesPanel& op, const std::function<void()>& cuerpo);
void panel_inferior(std::string_view id, const OpcionesPanel& op, const std::function<void()>& cuerpo);
void panel_izquierdo(std::string_view id, float ancho, const OpcionesPanel& op,
                     const std::function<void()>& cuerpo);
void panel_derecho(std::string_view id, float ancho, const OpcionesPanel& op,
                   const std::function<void()>& cuerpo);
/// The central panel: everything the edge panels left free.
void panel_central(std::string_view id, const OpcionesPanel& op, const std::function<void()>& cuerpo);

/// A frame: the content drawn inside `margen`, over an optional fill with
/// corner radius `redondeo`. The available width inside is reduced by the
/// margins, so content that fills the width stays inside the frame.
void marco(const Margen& margen, std::optional<Color> relleno, const std::function<void()>& cuerpo,
           float redondeo = 0);

/// Makes the current window's content at least `ancho` wide from the cursor
/// (no item is added and no vertical space taken).
void ancho_minimo(float ancho);

/// A column that takes the available width, limited to `ancho_max`, centred
/// in the available width.
void columna_limitada(float ancho_max, const std::function<void()>& cuerpo);

/// A table cell `ancho` wide with 5 points of margin left and right and 4
/// above and below.
void celda(float ancho, const std::function<void()>& cuerpo);

/// A region `ancho` wide at the cursor, as high as its content: the
/// available width inside is `ancho`, and the region is one item that wide.
void region(float ancho, const std::function<void()>& cuerpo);

enum class Direccion {
  derecha_izquierda,  // the first item at the right edge, the next to its left
  centrada,           // items left to right, the whole row centred
  envolvente,         // items left to right, wrapping onto new lines
};

/// Whether the widgets being drawn stand inside an item of a right-to-left
/// row (the innermost row decides): a nested sideways row then runs right
/// to left too.
bool en_fila_derecha_izquierda();

/// A row of items. Each `item` draws one widget (or a group of them).
class Fila {
 public:
  Fila(std::string_view id, Direccion dir);
  ~Fila();
  Fila(const Fila&) = delete;
  Fila& operator=(const Fila&) = delete;

  void item(const std::function<void()>& cuerpo);
  /// Right to left: the x left of the items placed so far and the spacing
  /// before them, up to which the row's left end is free.
  float libre_hasta() const { return x_; }

 private:
  Direccion dir_;
  ImGuiID id_;
  int indice_ = 0;
  ImVec2 origen_;       // top-left of the row
  float izquierda_, derecha_;
  float x_;             // next position (left edge, or right edge for right-to-left)
  float y_;             // top of the current line
  float alto_linea_ = 0;
  float ancho_total_ = 0;  // centred and right-to-left rows: the width of this frame's items
  float ancho_previo_ = 0; // centred and right-to-left rows: the width of last frame's items
  bool midiendo_ = false;  // centred rows: never measured, drawn unseen this frame
};

}  // namespace controles_ui::disposicion
