#pragma once
// The totals block of the account view's bottom band, the account screen's
// action bar ("Pagos", "⎙", the order-mode buttons, "Descuentos",
// "Servicios extras") and the print-count badge.
//
// The action bar is `barra_acciones`: `barra_inferior` is the screen's
// bottom strip (marco_cuenta.hpp).
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include "paneles/ventas/cuenta/pantalla.hpp"

namespace paneles::ventas::cuenta {

/// A row of the totals block: label, amount, bold.
struct FilaTotal {
  std::string etiqueta, monto;
  bool negrita = false;
  friend bool operator==(const FilaTotal&, const FilaTotal&) = default;
};
/// The rows of the totals block, amounts rounded to 2 decimals half to
/// even, trailing zeros stripped, thousands grouped.
std::vector<FilaTotal> filas_totales(const sistema::Contexto& ctx, const basedatos::cuentas::Cuenta& cuenta);
/// Draws them (the caller holds the account).
void totales_cuenta(const sistema::Contexto& ctx, const basedatos::cuentas::Cuenta& cuenta);

/// The action bar, every frame.
void barra_acciones(sistema::Contexto& ctx, CuentaEnPantalla& c);

/// The order-mode buttons (active, without integration), in table order.
void selector_modo_orden(sistema::Contexto& ctx, CuentaEnPantalla& c);

/// The print-count badge over `min`–`max`: nothing for 0 prints; a spinner
/// while a print runs; else the count.
void insignia_impresiones(ImVec2 min, ImVec2 max, const CuentaCompartida& cuenta);

/// Whether any line of the account is unsent (text 102 is then shown by
/// the callers that refuse).
bool hay_sin_ordenar(const basedatos::cuentas::Cuenta& cuenta);

}  // namespace paneles::ventas::cuenta
