#pragma once
// The line-editing toolbar: a column of square buttons acting on the lines
// selected in the account view (send, quantity, multiplier, duplicate,
// select all, delete, cancel, note, modifiers, free line discount, unit
// price, move, view mode, information), and the four value dialogs it
// draws right after the button that opens them.
//
// Locks, one chain at a time: the account alone; the account, then the
// article table, then the recipe table (modifiers); the discount table is
// copied and released before the account is locked (free discount). A
// closed account refuses every change with text 369.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "librerias/decimal.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"

namespace paneles::ventas::cuenta {

/// The key texts of the value dialogs.
inline constexpr std::string_view kEditarCantidad = "editar cantidad";
inline constexpr std::string_view kEditarMultiplicador = "editar multiplicador";
inline constexpr std::string_view kEditarPrecio = "editar precio unitario";
inline constexpr std::string_view kEditarNota = "editar nota";

/// The colour of the account screen's icons: the toolbar's and the
/// modifiers dialog's (the built-in icons are white shapes made to be tinted).
inline constexpr controles_ui::Color kTinteIconosCuenta = controles_ui::rgb(0x45, 0x5d, 0x7e);

/// The toolbar, every frame.
void barra_edicion(sistema::Contexto& ctx, CuentaEnPantalla& c);

/// One toolbar button with the picture `imagen` at `tam` points tinted
/// `tinte`; true when tapped. `id` is its widget id.
bool boton_barra(sistema::Contexto& ctx, std::string_view id, std::string_view imagen, float tam,
                 controles_ui::Color tinte);

/// Which field a numeric dialog sets.
enum class CampoValor : std::uint8_t { cantidad, multiplicador, precio };

/// Checks a typed value against the dialog's bounds: the number, or the
/// refusal text (148; 31 and the lower bound; 32 and " 99999").
Resultado<librerias::Decimal> validar_valor(const sistema::Contexto& ctx, CampoValor campo, const std::string& texto);

/// Accepts a numeric dialog: validated, then set on the only selected
/// unsent line and the account recomputed. A refusal is a red toast; true
/// when the line changed.
bool aplicar_valor(const sistema::Contexto& ctx, CampoValor campo, const std::string& texto,
                   const CuentaCompartida& cuenta);
/// Accepts the note dialog: the trimmed text becomes the line's manual
/// note (an empty one removes the manual notes). True when applied.
bool aplicar_nota(const sistema::Contexto& ctx, const std::string& texto, const CuentaCompartida& cuenta);

}  // namespace paneles::ventas::cuenta
