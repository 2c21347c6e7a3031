#pragma once
// Display texts of amounts and identifiers. The separators are fixed
// whatever the installation's language: "," groups thousands and "."
// separates the decimals.
#include <cstdint>
#include <string>
#include <string_view>

#include "librerias/decimal.hpp"

namespace librerias::formateos {

/// The decimal's own text with "," before every group of three integer
/// digits: 7654321 gives "7,654,321", -7654321.891 gives "-7,654,321.891".
/// The decimals shown are the value's scale, unchanged.
std::string monto_con_miles(const Decimal& monto);

/// The amount rounded half to even to 2 places, its trailing zeros
/// stripped, grouped as `monto_con_miles` does: 1500.50 gives "1,500.5",
/// 100.00 gives "100".
std::string monto_sin_ceros(const Decimal& monto);

/// "--" for a zero amount (whatever its scale or sign); otherwise the amount
/// rounded half to even to `decimales` places, padded with zeros to exactly
/// that many, and grouped as `monto_con_miles` does. A non-zero amount that
/// rounds to zero is written "0.00", never "--" nor "-0.00".
std::string monto_o_guiones(const Decimal& monto, std::uint32_t decimales);

/// The whole text when it is at most 8 bytes long, else its last 8
/// characters (UTF-8 sequences are kept whole).
std::string ultimos_ocho(std::string_view texto);

}  // namespace librerias::formateos
