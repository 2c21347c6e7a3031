#pragma once
// Moving what an item has just drawn sideways, within the frame it was
// drawn in. A right-to-left row learns an item's width only by drawing it,
// and Dear ImGui places an item where the cursor stands when it starts: the
// row starts each item where last frame's widths put it and, when a width
// changed, moves what the item drew to where this frame's widths put it,
// so the item never shows misplaced.
//
// What moves: the item's vertices and its own clip rectangles in its
// window's draw list, its entries in the widget record, the window's
// content extent. While a span is open the draw list clips only top and
// bottom, so nothing drawn where the item starts is cut away before it
// moves; the window's own clip rectangle (what widgets cull and test the
// pointer against) is untouched.
//
// An item that began a child window (a scroll area) cannot move: Dear
// ImGui placed that window, clipped it and tests the pointer against it by
// where it began. Such an item stays where it was drawn and lands in place
// on the next frame. Popups and tooltips, placed on their own, do not stop
// an item from moving. The pointer was tested this frame against where the
// item was drawn: a tap lands by the new place from the next frame.
#include <cstddef>

#include <imgui.h>

struct ImGuiWindow;

namespace controles_ui::traslado {

/// What one item draws in the current window from construction to
/// `cerrar`. Spans nest (an item of a row inside an item of another).
class Tramo {
 public:
  Tramo();
  Tramo(const Tramo&) = delete;
  Tramo& operator=(const Tramo&) = delete;
  Tramo(Tramo&&) = default;
  Tramo& operator=(Tramo&&) = default;

  /// The item ended: the draw list clips sideways again.
  void cerrar();
  /// Moves what it drew `dx` points sideways (after `cerrar`, in the same
  /// frame); nothing when it cannot move (it began a child window). Says
  /// whether it moved.
  bool mover(float dx);

 private:
  ImGuiWindow* ventana_ = nullptr;
  ImVec4 recorte_{};        // the draw list's clip rectangle when the span opened
  ImVec4 ancho_{};          // that rectangle without its sides, while open
  ImVec4 recorte_ventana_{};  // the window's own clip rectangle
  int vtx0_ = 0, vtx1_ = 0;   // the span's vertices
  int cmd0_ = 0, cmd1_ = 0;   // the draw commands that may hold them
  std::size_t ent0_ = 0, ent1_ = 0;  // its entries in the widget record
  int ventanas0_ = 0;         // windows begun this frame before it
  bool abierto_ = true;
  bool movible_ = true;
};

}  // namespace controles_ui::traslado
