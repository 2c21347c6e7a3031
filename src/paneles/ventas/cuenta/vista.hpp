#pragma once
// The account view: the top band (name, opening time, id; a tap renames
// when allowed), the totals band, and the scrolling list of lines with
// diner and course headers, order-mode stripes, unsent marks, sub-lines,
// notes and line discounts. A tap on an active line toggles its selection.
//
// Locks per frame: the account, the article table, then the measure, user
// and order-mode tables while the list is drawn (an account is always
// locked before the catalogue's tables). The name
// change is the one change the view hands to a background action.
#include <cstdint>
#include <string>

#include "librerias/decimal.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"

namespace paneles::ventas::cuenta {

/// The left-hand text of a line: the article's name alone for 1 × 1, else
/// "x{mult}  " (mult not 1), the name, " ", "({cant}{abr_med})" (cant not
/// 1) and "(@{pu})".
std::string texto_articulo(const basedatos::cuentas::Partida& p, std::string_view nombre, std::string_view abr_med);

/// The right-hand text of a line in display mode `modo` (0 amount, 1 user
/// alias, 2 order mode, 3 time since it was registered).
std::string valor_columna(const sistema::Contexto& ctx, const basedatos::cuentas::Partida& p, std::uint8_t modo,
                          std::int64_t ahora_seg);

/// The view, every frame, and its name dialog while open.
void vista_cuenta(EstadoVistaCuenta& vista, sistema::Contexto& ctx);

/// The name dialog's id.
inline constexpr std::string_view kDialogoNombreCuenta = "editar nombre de la cuenta";

}  // namespace paneles::ventas::cuenta
