#pragma once
// The dialog slots of the loaded account (`CuentaEnPantalla`, pantalla.hpp):
// each dialog keeps its state in its own header, included here (payments,
// discounts, new discount, service extras, account data, modifiers, cancel
// lines, move lines, and the new-account dialog of the screen's outer
// level). A state holds what the control that opens the dialog puts into
// it and the marks the dialog sets: `cerrado` when it ends, `aceptado`
// where the body acts on an accepted end (modifiers, cancel lines). The
// body (pantalla.cpp, "The dialogs") empties a slot right after its draw in
// the frame its `cerrado` is set, and acts on `aceptado` there.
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

}  // namespace paneles::ventas::cuenta
