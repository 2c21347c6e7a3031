#pragma once
// The account screen's value and the operations of it that the frame's drawing functions
// (marco_cuenta.hpp) call: the screen's whole frame (`panel`), the
// "Crear cuenta" panel and the row of the strip of accounts.
//
// For now the screen draws its outer level only: the bottom bar with the
// table's label, the account-creation button and one tab per open account
// that belongs with the screen. A tab chosen becomes the account to load;
// `panel` loads it on the next frame by making it the account shown. The
// body of a loaded account and the new-account dialog come with the rest of
// the account screen.
#include <cstdint>
#include <optional>
#include <string>

#include "basedatos/cuentas.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "interface/pantalla.hpp"
#include "modelo/pisos.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {

/// The account screen.
struct PantallaCuenta : interface::Pantalla {
  std::optional<modelo::pisos::Mesa> mesa;   // the table it was opened for; none: counter sales
  bool puede_crear = false;                  // "Crear cuenta" is offered
  std::optional<std::string> id_por_cargar;  // account to load at the next opportunity
  std::string id_cuenta;                     // the account shown; empty until one is loaded
  bool crear_pedido = false;                 // "Crear cuenta" was pressed and not yet served

  /// The whole window: a central panel whose content is the screen.
  void mostrar(sistema::Contexto& ctx) override;
};

/// Whether an open account belongs with a screen: not closed, and on the
/// screen's table; with no table, on no table, not from an ordering app and
/// opened on this terminal (`id_disp`).
bool pertenece(const basedatos::cuentas::Cuenta& cuenta, const std::optional<modelo::pisos::Mesa>& mesa,
               std::int32_t id_disp);

/// One frame of the screen: the bottom bar, then the pending account
/// loaded.
void panel(PantallaCuenta& pantalla, sistema::Contexto& ctx);

/// The content of the bar's right panel: the button text 19 "Crear cuenta".
void panel_crear_cuenta(sistema::Contexto& ctx, PantallaCuenta& pantalla);

/// The row of the strip: for each open account that belongs with the
/// screen, in the map's order, a selectable label with its `nom`, selected
/// for the account shown; a click makes it the account to load.
void fila_cuentas(sistema::Contexto& ctx, PantallaCuenta& pantalla,
                  controles_ui::desplazamiento::FilaHorizontal& fila);

}  // namespace paneles::ventas::cuenta
