#pragma once
// The cancel-lines dialog "modal anular partidas": the cancellation type
// and the reason asked before the selected lines of an account are
// cancelled. The dialog only checks what was typed; its owner (the account
// screen, the pre-account viewer) carries out the cancellation when it
// ends accepted.
#include <cstdint>
#include <functional>
#include <string>

#include "librerias/resultado.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {

/// The dialog's state; a fresh one opens empty.
struct ModalAnularPartidas {
  std::string motivo;     // the reason as typed
  std::int32_t tipo = 0;  // cancellation type chosen; 0: none
  bool cerrado = false;
  bool aceptado = false;  // closed by a successful "Anular"
};

/// "Anular": text 156 without a type, text 157 for a reason shorter than 4
/// bytes once trimmed; otherwise closed and accepted.
Resultado<void> validar_anulacion(ModalAnularPartidas& m, const sistema::Contexto& ctx);

/// The dialog's body, one frame: heading, type selector, reason field and
/// the "Regresar" and "Anular" buttons. `antes_de_aceptar`, when given,
/// runs after a successful check and may refuse with a text (the dialog
/// then stays open and shows it).
void modal_anular_partidas(sistema::Contexto& ctx, ModalAnularPartidas& m,
                           const std::function<Resultado<void>()>& antes_de_aceptar = {});

/// The whole dialog through the modal routine, one frame.
void dialogo_anular_partidas(sistema::Contexto& ctx, ModalAnularPartidas& m,
                             const std::function<Resultado<void>()>& antes_de_aceptar = {});

}  // namespace paneles::ventas::cuenta
