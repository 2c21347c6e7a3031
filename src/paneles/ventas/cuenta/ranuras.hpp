#pragma once
// The dialog slots of the loaded account (`CuentaEnPantalla`, pantalla.hpp)
// whose dialogs are not built yet: modifiers, cancel lines, move lines, and
// the new-account dialog of the screen's outer level. Payments, discounts,
// new discount, service extras and account data have their own files.
//
// Each state here holds what the control that opens the dialog puts into
// it (the account handle, the line being prepared, the discount definition)
// and the marks the dialog sets: `cerrado` when it ends, `aceptado` where
// the body acts on an accepted end (modifiers, cancel lines). Until a
// dialog lands, the body draws its slot with `dialogo_pendiente`: a window
// with the dialog's title and a "Regresar" button that sets `cerrado`, so
// the slot opens and closes as it will with the real dialog.
//
// To plug a dialog in: replace its state here by the real one (keeping the
// marks), and replace its `dialogo_pendiente` call in `cuerpo`
// (pantalla.cpp, "The dialogs") by the dialog's drawing function. The body
// empties a slot right after its draw in the frame its `cerrado` is set,
// and acts on `aceptado` as pantalla.cpp says.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "modelo/descuentos.hpp"
#include "modelo/pisos.hpp"
#include "paneles/ventas/cuenta/descuentos.hpp"
#include "paneles/ventas/cuenta/extras.hpp"
#include "paneles/ventas/cuenta/info_cuenta.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas {

/// The new-account dialog "nueva_cuenta_comensales". `creada` and
/// `id_nueva` are shared with the background action that creates the
/// account, which fills them after the frame that started it.
struct ModalNuevaCuenta {
  modelo::pisos::Mesa mesa;                 // copy of the table
  std::string texto_comensales;             // typed number of diners
  sistema::Parte<bool> creada = sistema::nueva_parte<bool>(false);  // the dialog must close
  sistema::Parte<std::optional<std::string>> id_nueva =
      sistema::nueva_parte<std::optional<std::string>>();  // the account it created
  bool pedir_foco = true;                   // one-shot keyboard-focus request
};

}  // namespace paneles::ventas

namespace paneles::ventas::cuenta {

using CuentaCompartida = sistema::Parte<basedatos::cuentas::Cuenta>;

/// Payments dialog (filled by "Pagos" of the action bar): pagos.hpp.
using pagos::ModalPagos;

/// Modifiers dialog: the line being prepared. The body builds the line
/// from it when it ends accepted.
struct Prepartida {
  std::string id;                 // line id: a new one, or the edited line's
  std::int32_t id_art = 0;
  librerias::Decimal mult, cant, pu;
  std::int32_t mod_ord = 0;
  std::vector<basedatos::cuentas::SubPartida> sub_partidas;  // as prepared
  std::vector<basedatos::cuentas::Nota> notas;               // as prepared
  bool cerrado = false;
  bool aceptado = false;
};

/// Cancel-lines dialog "modal anular partidas".
struct ModalAnularPartidas {
  std::string motivo;     // reason typed
  std::int32_t tipo = 0;  // cancellation type chosen; 0: none
  bool cerrado = false;
  bool aceptado = false;
};

/// Move-lines dialog "modal trasladar partidas".
struct ModalTrasladar {
  CuentaCompartida origen;
  std::int32_t piso = 0;  // floor shown first
  bool cerrado = false;
};

/// Discounts, new discount (descuentos.hpp), service extras (extras.hpp)
/// and account data (info_cuenta.hpp) are built.

/// A dialog not built yet: `titulo` and a "Regresar" button that sets
/// `cerrado`, through the modal routine under `id`.
void dialogo_pendiente(sistema::Contexto& ctx, std::string_view id, std::string_view titulo, bool& cerrado);

}  // namespace paneles::ventas::cuenta
