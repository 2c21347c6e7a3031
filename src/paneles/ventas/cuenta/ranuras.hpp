#pragma once
// The dialog slots of the loaded account (`CuentaEnPantalla`, pantalla.hpp)
// whose dialogs have their states in their own headers, included here:
// payments, discounts, new discount, service extras, account data,
// modifiers, cancel lines, move lines, and the new-account dialog of the
// screen's outer level.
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
#include "paneles/ventas/cuenta/anular.hpp"
#include "paneles/ventas/cuenta/descuentos.hpp"
#include "paneles/ventas/cuenta/extras.hpp"
#include "paneles/ventas/cuenta/info_cuenta.hpp"
#include "paneles/ventas/cuenta/modificadores.hpp"
#include "paneles/ventas/cuenta/nueva_cuenta.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "paneles/ventas/cuenta/trasladar.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {

using CuentaCompartida = sistema::Parte<basedatos::cuentas::Cuenta>;

/// Payments dialog (filled by "Pagos" of the action bar): pagos.hpp.
using pagos::ModalPagos;

/// Modifiers (modificadores.hpp), cancel lines (anular.hpp), move lines
/// (trasladar.hpp), new account (nueva_cuenta.hpp), discounts and new
/// discount (descuentos.hpp), service extras (extras.hpp) and account data
/// (info_cuenta.hpp) are built.

/// A dialog not built yet: `titulo` and a "Regresar" button that sets
/// `cerrado`, through the modal routine under `id`.
void dialogo_pendiente(sistema::Contexto& ctx, std::string_view id, std::string_view titulo, bool& cerrado);

}  // namespace paneles::ventas::cuenta
