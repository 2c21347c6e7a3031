#pragma once
// Scroll areas as the screens use them: scrolling along one or both axes, an
// area that either takes all the space given or shrinks to its content, a
// minimum scrolled size, and scrolling by dragging the content with a finger
// or the mouse. Dear ImGui 1.86 scrolls only by wheel and scroll bar; the
// dragging is ours.
//
// A press inside the area that then moves more than `kUmbralArrastre`
// points along a scrolling axis becomes a drag: the widget under the press
// loses it (its tap is cancelled, nothing fires on release) and the content
// follows the pointer until release. With dragging off (a resistive touch
// screen) only the wheel and the scroll bar move the area.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "controles_ui/traslado.hpp"

namespace controles_ui::desplazamiento {

/// How far a press must move before it scrolls instead of tapping.
inline constexpr float kUmbralArrastre = 8.0f;

struct Opciones {
  bool horizontal = false;     // scrolls sideways
  bool vertical = true;        // scrolls up and down
  bool encoger_ancho = false;  // no wider than its content
  bool encoger_alto = false;   // no higher than its content
  ImVec2 minimo{64, 64};       // least size along a scrolling axis, when the content is larger
  bool arrastre = true;        // dragging the content scrolls it
  bool barras = true;          // shows its scroll bars (off: they take no room)
};

/// An area identified by `id` within the current id scope, drawing
/// `cuerpo` inside. It is noted in the widget record as class "area".
void area(std::string_view id, const Opciones& op, const std::function<void()>& cuerpo);

/// A child window `id` of Dear ImGui's own (`BeginChild` with `borde` and
/// `flags`) drawing `cuerpo` inside, whose scroll bars show as an area's
/// do: hidden at rest, half-shown while it is active, full under the
/// pointer. For a panel that scrolls by Dear ImGui's means alone.
void hijo(const char* id, ImVec2 tam, bool borde, ImGuiWindowFlags flags, const std::function<void()>& cuerpo);

/// The drag step of the current window itself (a window of Dear ImGui's
/// that scrolls, such as a dialog's), run after its content: a press in it
/// that moves past `kUmbralArrastre` along an axis given scrolls it, as in
/// an area. An area inside it claims its own presses first.
void arrastrar_ventana(bool horizontal, bool vertical);

/// A row whose items follow each other left to right (right to left when
/// `derecha_izquierda`: the first item at the right end), as many as there
/// are (a row inside a sideways scroll area never wraps), as wide as its
/// items (an empty row as high as an interactive widget). A right-to-left
/// row draws each item where last frame's widths put it and, at its end,
/// moves those whose place this frame's widths changed (traslado.hpp); an
/// item holding a scroll area of its own lands in place on the next frame.
class FilaHorizontal {
 public:
  explicit FilaHorizontal(bool derecha_izquierda = false);
  ~FilaHorizontal();
  FilaHorizontal(const FilaHorizontal&) = delete;
  FilaHorizontal& operator=(const FilaHorizontal&) = delete;

  /// One item (a widget or a group of them), after the previous one.
  void item(const std::function<void()>& cuerpo);

 private:
  ImVec2 inicio_;
  int items_ = 0;
  bool derecha_izquierda_ = false;
  ImGuiID id_ = 0;
  // Right to left: one drawn item, where it was drawn and how wide.
  struct Pieza {
    std::optional<traslado::Tramo> tramo;  // what it drew (none while unseen)
    float x = 0;
    float ancho = 0;
  };
  std::vector<Pieza> piezas_;
  float ideal_previo_ = 0;  // right to left: the window's ideal extent before the row
  float ancho_previo_ = 0;  // right to left: the row's width last frame
  float x_ = 0;             // right to left: the right edge of the next item
  float ancho_ = 0;         // right to left: this frame's width so far
  float alto_ = 0;
};

/// A stable id for the n-th widget drawn this frame under `base` in the
/// current id scope: the same widget gets the same id from frame to frame
/// while the layout does not change.
ImGuiID id_automatico(std::string_view base);

/// How many widgets were drawn under `base` in the current id scope before
/// this one in this frame (0 for the first).
int ocurrencia(std::string_view base);

}  // namespace controles_ui::desplazamiento
