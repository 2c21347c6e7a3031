#pragma once
// Number texts of the JSON layer: JSON number literals to double, and the
// shortest positional text of a double for error messages.
#include <string>
#include <string_view>

namespace modelo {

/// Converts a JSON number literal to the nearest double. False when it lies
/// beyond the double range; values too small for it give a signed zero.
bool numero_a_double(std::string_view literal, double& destino);

/// The shortest text that reads back as `d`, positional (never an
/// exponent), with ".0" when it holds no point: 1.0, 0.001, 1e21 as
/// 1000000000000000000000.0.
std::string texto_flotante(double d);

}  // namespace modelo
