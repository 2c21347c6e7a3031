#pragma once
// The frame of the account screen: the content of its central panel and the
// bottom bar with the table's label, the account-creation panel and the
// strip of the table's accounts.
//
// These functions are templates over the account screen's state so that they
// call the screen's own operations, found next to its state type (the
// account screen's `PantallaCuenta`, pantalla.hpp, and stand-ins in tests):
//   void panel(Pantalla&, sistema::Contexto&);               the whole screen
//   void panel_crear_cuenta(sistema::Contexto&, Pantalla&);  the "Crear cuenta" panel
//   void fila_cuentas(sistema::Contexto&, Pantalla&, FilaHorizontal&);  one label per account
// and read two of its fields: `mesa` (an optional table with its `nom`)
// and `puede_crear` (the "Crear cuenta" button is offered).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "basedatos/cuentas_ui.hpp"
#include "controles_ui/desplazamiento.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {

using controles_ui::desplazamiento::FilaHorizontal;

/// The ids of the bottom bar's side panels.
inline constexpr std::string_view kPanelMesa = "barra cuenta mesa";
inline constexpr std::string_view kPanelCrear = "barra cuenta crear";
/// Their width, and the least they keep.
inline constexpr float kAnchoLateral = 200;
inline constexpr float kAnchoLateralMin = 96;

/// The bar's height as `distribuir_barra_inferior` lays it out: a row of
/// tabs and the strip's scroll bar under it.
float alto_barra_inferior();

/// Text 18 "Mesa", ": " and the table's name, in a row.
void etiqueta_mesa(sistema::Contexto& ctx, std::string_view nombre_mesa);

/// The layout of the bottom bar: with a table, a side panel at the left
/// with its label; with account creation offered, a side panel at the right
/// with `panel_crear`; the strip of accounts with `fila` over the rest.
void distribuir_barra_inferior(sistema::Contexto& ctx, const std::optional<std::string>& nombre_mesa,
                               bool puede_crear, const std::function<void()>& panel_crear,
                               const std::function<void(FilaHorizontal&)>& fila);

/// The strip of accounts: a sideways scroll area as wide as the part left
/// to it and as high as one row of tabs, around `fila`.
void franja_cuentas(sistema::Contexto& ctx, const std::function<void(FilaHorizontal&)>& fila);

/// The bottom bar of the account screen.
template <class Pantalla>
void barra_inferior(Pantalla& pantalla, sistema::Contexto& ctx) {
  std::optional<std::string> mesa;
  if (pantalla.mesa) mesa = pantalla.mesa->nom;
  distribuir_barra_inferior(
      ctx, mesa, pantalla.puede_crear, [&] { panel_crear_cuenta(ctx, pantalla); },
      [&](FilaHorizontal& f) { fila_cuentas(ctx, pantalla, f); });
}

/// The content of the account screen's central panel.
template <class Pantalla>
void contenido_central(Pantalla& pantalla, sistema::Contexto& ctx) {
  panel(pantalla, ctx);
}

}  // namespace paneles::ventas::cuenta
