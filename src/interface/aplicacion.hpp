#pragma once
// The application object the run loop drives. Before each frame
// `preparar_cuadro` applies this terminal's interface configuration when it
// has not been applied (fonts at the zoom factor, theme, style, full screen);
// inside the frame `update` draws, in order: the screen chosen last frame is
// installed, the toasts, the current screen with the confirmation dialog (or
// the update-required screen), the application's own dialogs, and at the end
// the modal layers are raised.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <imgui.h>

#include "interface/estado_ventana.hpp"
#include "interface/pantalla.hpp"

namespace interface {

/// The program's version text, and the window title built from it.
inline constexpr const char* kVersion = "2.0.7";
inline constexpr const char* kTitulo = "Quovi POS  2.0.7";

/// What the loop must do before the frame after `preparar_cuadro`.
struct Preparacion {
  bool fuentes_cambiadas = false;          // the font texture must be made again
  std::optional<bool> pantalla_completa;   // the full-screen command to send
};

/// The light theme with the system's colours, spacing and scroll bars.
void aplicar_estilo(ImGuiStyle& estilo, const AjustesVentana& ajustes);

class Aplicacion {
 public:
  Aplicacion(EstadoVentana contexto, std::unique_ptr<Pantalla> primera);

  EstadoVentana contexto;
  std::unique_ptr<Pantalla> pantalla;  // the current screen

  /// Before NewFrame: applies the interface configuration when `aplicada`
  /// is clear, rebuilding the fonts of `atlas`.
  Preparacion preparar_cuadro(ImFontAtlas& atlas);

  /// The frame's drawing, between NewFrame and Render.
  void update();

  /// Adds a dialog drawn by the application after the screen and the
  /// confirmation, in every mode (the worker status, the connection window).
  void agregar_dialogo(std::function<void(EstadoVentana&)> dialogo);

  /// The zoom factor applied last.
  float zoom() const { return zoom_; }

 private:
  std::vector<std::function<void(EstadoVentana&)>> dialogos_;
  std::function<void(EstadoVentana&)> pantalla_actualizacion_;
  float zoom_ = 1.0f;

 public:
  /// What mode 1 draws in place of the screen (the update-required screen).
  void poner_pantalla_actualizacion(std::function<void(EstadoVentana&)> f) {
    pantalla_actualizacion_ = std::move(f);
  }
};

/// The factory the run loop calls once the window is open: the shared
/// state, and the first screen.
std::unique_ptr<Aplicacion> crear_aplicacion();

}  // namespace interface
