#pragma once
// The status dialog of the background worker: while a worker runs, a modal
// dialog with a spinner and the worker's status text ("Conectando…") covers
// the screen, so that nothing else can be started. The worker slot draws it
// once per frame with the dialog id of the running thread.
#include <optional>
#include <string>
#include <string_view>

#include "controles_ui/modal.hpp"
#include "sistema/compartido.hpp"

namespace mensajes {

/// A worker that can be stopped: the button text and the flag the button
/// sets.
struct CancelacionTarea {
  std::string texto;
  sistema::Parte<bool> bandera;
};

/// While offered, the status dialog drawn over `estado` shows the button,
/// under the text; none withdraws it. Callable from any thread.
void ofrecer_cancelacion(const sistema::Compartido<std::string>& estado, std::optional<CancelacionTarea> c);

/// Draws the status dialog `id` for this frame with the current status text.
void mostrar_estado_tarea(controles_ui::CapasModal& capas, std::string_view id,
                          sistema::Compartido<std::string>& estado);

}  // namespace mensajes
