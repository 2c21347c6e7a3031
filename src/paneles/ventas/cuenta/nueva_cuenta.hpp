#pragma once
// The new-account dialog "nueva_cuenta_comensales": the number of diners of
// a new account on a table, and its creation as a background account
// action. The dialog only creates the account and reports its id through
// its result slots (`creada`, then `id_nueva`); what follows is its
// owner's: the account screen loads it, the move dialog's selector takes it
// as the destination, the floor map opens it.
//
// One creation per dialog: from the tap on "Crear cuenta" until `creada`
// is set, another tap does nothing ("Cancelar" still closes), so a slow
// creation on a client terminal never makes a second empty account.
#include <cstdint>
#include <optional>
#include <string>

#include "librerias/resultado.hpp"
#include "modelo/pisos.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas {

/// The dialog's state. `creada` and `id_nueva` are shared with the action
/// that creates the account, which fills them after the frame that
/// started it (`id_nueva` first).
struct ModalNuevaCuenta {
  modelo::pisos::Mesa mesa;                 // copy of the table
  std::string texto_comensales;             // typed number of diners
  sistema::Parte<bool> creada = sistema::nueva_parte<bool>(false);  // the dialog must close
  sistema::Parte<std::optional<std::string>> id_nueva =
      sistema::nueva_parte<std::optional<std::string>>();  // the account it created
  bool pedir_foco = true;                   // one-shot keyboard-focus request
  bool creando = false;                     // a creation was started and has not ended
};

/// Arguments of the creation.
struct ArgsNuevaCuenta {
  sistema::Parte<std::optional<std::string>> id_nueva;
  sistema::Parte<bool> creada;
  std::int32_t mesa = 0;
  std::uint32_t comensales = 1;
};

/// The number of diners typed: text 33 when empty, text 31 and " 1" for 0,
/// text 32 and " 9999" above 9999; a text that is not an optional "+" and
/// digits, or above 4294967295, counts as 1 diner.
Resultado<std::uint32_t> leer_comensales(const sistema::Contexto& ctx, std::string_view texto);

/// Creates the account (at once on the local server, else as a job): its
/// id into `id_nueva`, then `creada` set. An account that could not be
/// made is its text as a red toast (`creada` set, no id); a failed first
/// save is its text as a red toast, the account kept.
void lanzar_nueva_cuenta(const sistema::Contexto& ctx, ArgsNuevaCuenta args);

/// The body (table, number entry) and the button row.
void cuerpo_nueva_cuenta(const sistema::Contexto& ctx, ModalNuevaCuenta& m);
void botones_nueva_cuenta(const sistema::Contexto& ctx, ModalNuevaCuenta& m);

/// The whole dialog through the modal routine, one frame. The owner then
/// reads `creada` (and only then `id_nueva`).
void mostrar_modal_nueva_cuenta(const sistema::Contexto& ctx, ModalNuevaCuenta& m);

/// What the owner takes from a dialog whose `creada` is set: the id of the
/// account created, if any (taken out of the slot). None while the dialog
/// is open.
std::optional<std::optional<std::string>> resultado_nueva_cuenta(ModalNuevaCuenta& m);

}  // namespace paneles::ventas

namespace paneles::ventas::modo_restaurante {

/// A new-account dialog for the table: no diners typed, focus asked for.
ModalNuevaCuenta nuevo_modal_comensales(const modelo::pisos::Mesa& mesa);

}  // namespace paneles::ventas::modo_restaurante
