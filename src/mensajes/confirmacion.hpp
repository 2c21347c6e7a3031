#pragma once
// The confirmation slot: one yes-or-no question (or one notice) for the whole
// application. Asking fills the slot; the frame update draws it every frame
// after the current screen; the asking code reads the answer on later frames
// with its own id, acts, and closes the slot.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "controles_ui/modal.hpp"
#include "sistema/compartido.hpp"

namespace mensajes {

/// The slot.
struct Confirmacion {
  std::optional<std::string> id;  // the asking site's fixed id; absent: no dialog open
  std::string texto;              // the question or notice shown
  std::uint8_t tipo = 0;          // 0: notice with one button; other: question with two
  std::uint8_t respuesta = 0;     // 1: pending, 2: accepted (a refusal empties the slot)
};

/// Opens the dialog when none is open; otherwise the request is dropped.
void pedir_confirmacion(sistema::Compartido<Confirmacion>& slot, std::string_view id,
                        std::string_view texto, std::uint8_t tipo);
void pedir_confirmacion_texto(sistema::Compartido<Confirmacion>& slot, std::string_view id,
                              std::string texto, std::uint8_t tipo);

/// 0: no dialog of this id (never asked, refused or closed); 1: waiting;
/// 2: accepted.
std::uint8_t respuesta_confirmacion(sistema::Compartido<Confirmacion>& slot, std::string_view id);

/// Empties the slot, whatever its state.
void cerrar_confirmacion(sistema::Compartido<Confirmacion>& slot);

/// The button texts, in the current language.
struct TextosConfirmacion {
  std::string aceptar = "Aceptar";
  std::string no = "No";
  std::string si = "Sí";
};

/// The dialog id the confirmation is drawn under.
inline constexpr std::string_view kIdDialogo = "modal mensaje confirmacion";

/// The dialog's body: a centred column at least min(half the screen, 400)
/// wide, 5 points, `texto` at size 25, 35 points, then the button row over
/// the available width W: for a question "No" (sets `cerrar`) and "Sí"
/// (sets `respuesta` to 2), each (W − 10) / 2 wide, 10 apart; for a notice
/// "Aceptar" (sets `cerrar`), W − 10 wide.
void cuerpo_confirmacion(std::string_view texto, std::uint8_t tipo, std::uint8_t& respuesta,
                         const TextosConfirmacion& textos, bool& cerrar);
/// Draws the open dialog for this frame (nothing when the slot is empty).
void mostrar_confirmacion(sistema::Compartido<Confirmacion>& slot, controles_ui::CapasModal& capas,
                          const TextosConfirmacion& textos = {});

}  // namespace mensajes
