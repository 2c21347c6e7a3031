#pragma once
// Labels and the price frame the article tiles and the account rows share.
// Their colours are premultiplied by alpha (a faded colour is the colour
// times its opacity, alpha included); they are drawn in straight alpha.
#include <string>
#include <string_view>

#include "controles_ui/colores.hpp"
#include "librerias/decimal.hpp"

namespace controles_ui {

/// A plain label of a copy of `texto`, with no colour or style of its own.
void etiqueta_texto(std::string_view texto);

/// A label of a copy of `texto` in `color` (premultiplied).
void etiqueta_coloreada(std::string_view texto, Color color);

/// The badge text of an article tile over the sent count S and the unsent
/// count N: only S not 0: S; only N not 0: "+" and N; otherwise S, "  +"
/// and N; each in the decimal's own text form.
std::string texto_de_precio(const librerias::Decimal& a, const librerias::Decimal& b);

/// Draws that text as one label in "Ubuntu-Bold" in `color` (premultiplied).
void texto_precio(const librerias::Decimal& a, const librerias::Decimal& b, Color color);

/// The price frame of an article tile: inner margin 6 left and right, 0 top
/// and bottom, corners rounded by 5, filled with `relleno`; inside it the
/// two amounts in `color_texto` (`texto_precio`). The tile
/// draws it only when one of the amounts is not zero.
void marco_precio(Color relleno, const librerias::Decimal& precio, const librerias::Decimal& precio_extra,
                  Color color_texto);

}  // namespace controles_ui
