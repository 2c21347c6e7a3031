#pragma once
// Screens. A screen is an object behind `Pantalla` that draws the whole
// window for one frame. Any code that holds the shared state switches to
// another screen with `cambiar_pantalla`; the switch takes effect at the
// start of the next frame, and of two switches in one frame the second wins.
#include <chrono>
#include <memory>
#include <utility>

#include "controles_ui/redibujo.hpp"
#include "interface/estado_ventana.hpp"
#include "sistema/contexto.hpp"

namespace interface {

class Pantalla {
 public:
  virtual ~Pantalla() = default;
  /// Draws the whole window for this frame. Nothing draws frames by itself:
  /// what a screen draws asks for the frame of its next change (a clock
  /// text its next minute, an age its next unit), and the threads that
  /// change its values ask when they change them.
  virtual void mostrar(sistema::Contexto& ctx) = 0;
};

/// Stores `pantalla` as the next screen, dropping any screen already pending.
template <class T>
void cambiar_pantalla(const sistema::Contexto& ctx, T pantalla) {
  std::unique_ptr<Pantalla> nueva = std::make_unique<T>(std::move(pantalla));
  std::unique_ptr<Pantalla> vieja;
  {
    auto g = ctx.pantalla_pendiente->bloquear();
    vieja = std::move(*g);
    *g = std::move(nueva);
  }
  // A switch from another thread (a job) is installed on the next frame.
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
}

}  // namespace interface
