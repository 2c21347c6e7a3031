#pragma once
// The price text of an article tile: one label in "Ubuntu-Bold".
#include <string>

#include "controles_ui/colores.hpp"
#include "librerias/decimal.hpp"

namespace paneles::ventas {

/// The text of two amounts: the first alone when only it is not zero, "+"
/// and the second when only the second is not zero, otherwise the first,
/// "  +" and the second; each in its plain decimal form.
std::string texto_de_precio(const librerias::Decimal& a, const librerias::Decimal& b);

/// Draws that text as one label in "Ubuntu-Bold" in `color` (premultiplied).
void texto_precio(const librerias::Decimal& a, const librerias::Decimal& b, controles_ui::Color color);

}  // namespace paneles::ventas
