#pragma once
// The one modal-dialog routine. The owner of a dialog calls `modal` in every
// frame its dialog is open; the dialog is gone in the first frame it is not
// called. Each call draws two plain windows: "fondo_<id>", a dark layer over
// the whole screen that takes every click, wheel and hover meant for what is
// below, and "ventana_<id>", a window without title bar centred in the area
// the edge panels leave free, in which the body runs.
//
// The layers of the dialog drawn last are kept in `CapasModal`; at the end of
// the frame `elevar_capas` moves them above every other window, then the
// foreground areas (the toasts), then the open popups (so a combo opened
// inside a dialog shows above it), and keeps keyboard focus in the dialog.
// Nested and sibling dialogs therefore stack with the one drawn last on top.
//
// A dialog larger than the screen scrolls by the wheel and its bars and, as
// the scroll areas do (desplazamiento.hpp), by dragging its content, unless
// the terminal has a resistive touch screen: `CapasModal` carries that
// setting, which the program takes from the terminal's interface
// configuration on every frame.
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include <imgui.h>

namespace controles_ui {

/// The two layers of a dialog: Dear ImGui's ids of its windows.
struct ParCapas {
  ImGuiID fondo = 0;
  ImGuiID ventana = 0;
  friend bool operator==(const ParCapas&, const ParCapas&) = default;
};

/// The layers of the dialog drawn last. Only the routine writes it and only
/// the end-of-frame step reads it; nothing empties it again. Its lock cannot
/// be left broken: nothing that can fail runs while it is held.
class CapasModal {
 public:
  void poner(ParCapas par);
  std::optional<ParCapas> leer() const;

  /// Whether dragging a dialog's content scrolls it (on unless the screen
  /// is resistive, as the interface configuration's default).
  void poner_arrastre(bool si);
  bool arrastre() const;

 private:
  mutable std::mutex mutex_;
  std::optional<ParCapas> par_;
  bool arrastre_ = true;
};

/// Inner margins of the dialog bodies (each body draws its own frame).
inline constexpr float kMargenDialogo40 = 40;
inline constexpr float kMargenDialogo30 = 30;
inline constexpr float kMargenDialogo25 = 25;
inline constexpr float kMargenDialogo20 = 20;

/// Draws the dialog `id` for this frame with `cuerpo` as its content.
void modal(CapasModal& capas, std::string_view id, const std::function<void()>& cuerpo);

/// A dialog body inside its invisible frame of `margen` points on every side.
void cuerpo_dialogo(float margen, const std::function<void()>& contenido);

/// Drawn in a dialog's window, in a body framed by `margen`: the height from
/// the cursor down to the frame's bottom edge of the dialog grown to the
/// screen's height (the most a dialog takes), less `debajo` for what
/// follows (at least 0). What a list takes to fill the rest of its dialog.
float alto_restante_dialogo(float margen, float debajo = 0);

/// Marks a window to be raised above the dialogs at the end of this frame
/// (the toast area). Cleared by `elevar_capas`.
void primer_plano(ImGuiID ventana);

/// End of frame: raises the last dialog's background and window, then the
/// foreground areas and the open popups, and keeps focus in the dialog.
void elevar_capas(CapasModal& capas);

}  // namespace controles_ui
