#pragma once
// The catalogue browser of the account screen: the search row along the
// bottom; above it the search results grouped by category path, or the menu
// view (the column of top-level categories, the path bar while inside
// nested categories, and the tile grid of the current category).
//
// A tap on a category tile enters it; a tap on an article tile adds the
// line at once, or, when the recipe table has a composition for the
// article, fills the modifiers slot. Lock order: the menu table (held by
// the body), the article table (held while a grid is drawn), then one at a
// time the article index, the recipe table or the account. A tile tap is
// applied after the grid released the article table, since the account is
// locked before the catalogue tables, never after.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "controles_ui/colores.hpp"
#include "controles_ui/disposicion.hpp"
#include "librerias/decimal.hpp"
#include "modelo/menus.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/contexto.hpp"

namespace paneles::ventas::cuenta {

/// One search word for matching: ASCII lower-cased; Latin letters with
/// diacritics (U+00C0–U+024F, U+1E00–U+1EFF) become their lower-case base
/// letters (ñ n, ç c, ß ss, æ ae, œ oe, ø o, ł l, đ d, þ th); "€" becomes
/// "EUR"; every other non-ASCII character, anything beyond the BMP and
/// malformed UTF-8 bytes are dropped. Surrounding white space is trimmed.
std::string normalizar_palabra(std::string_view palabra);

/// The search text's words: split at every space, each normalised; empty
/// ones dropped.
std::vector<std::string> palabras_busqueda(std::string_view texto);

/// The recursive search: each article entry of `elementos` (and below)
/// whose article's normalised name holds every word is appended under its
/// category path (" / " between names; "" at the top level). Entries whose
/// article is missing never match. The caller holds the article table.
void buscar_en_menu(const std::vector<modelo::menus::Elemento>& elementos, const std::string& ruta,
                    const std::vector<std::string>& palabras,
                    const sistema::PorId<modelo::menus::Articulo>& articulos, Resultados& resultados);

/// The category with that id anywhere in the tree (depth first, each
/// element before its children); null when none.
const modelo::menus::Categoria* buscar_categoria(const std::vector<modelo::menus::Elemento>& elementos,
                                                 std::string_view id);

/// The tile grid's columns and tile width for an available width:
/// floor((W − 5) / 151) columns, at least 1, each (W − 5) / columns wide.
struct Rejilla {
  int columnas = 1;
  float ancho = 0;
};
Rejilla medidas_rejilla(float ancho_disponible);
/// The grid over `ancho_disponible` with as many columns as fit in
/// `ancho_columnas`: a count that stays while the space around it changes.
Rejilla medidas_rejilla(float ancho_disponible, float ancho_columnas);

/// A menu colour: white when it does not read; always opaque.
controles_ui::Color color_menu(std::string_view texto);

/// A button drawn in colours the catalogue gives (a category, an order
/// mode): the same fill whether hovered or pressed, so that its text stays
/// as readable as the catalogue made it; where the catalogue's own pair does
/// not read, the widget says so to the layout check.
bool boton_colores_catalogo(std::string_view etiqueta, controles_ui::Color fondo, controles_ui::Color texto,
                            ImVec2 tam = ImVec2(0, 0));

/// The browser, every frame.
void catalogo(CuentaEnPantalla& c, sistema::Contexto& ctx, const modelo::menus::Menu* menu);

/// The search row: the "Buscar" field; a changed text runs the search.
void campo_busqueda(CuentaEnPantalla& c, sistema::Contexto& ctx, const modelo::menus::Menu* menu);

/// A tap on an article entry: the line added (no composition) or the
/// modifiers slot filled. The caller holds no catalogue table.
void tocar_articulo(CuentaEnPantalla& c, const sistema::Contexto& ctx, const modelo::menus::ArticuloElemento& art);

}  // namespace paneles::ventas::cuenta

namespace controles_ui {

/// The frame of a tile `ancho` wide: outer margin 4, inner margin `m`,
/// rounding 5, filled with `relleno`; a light fill (red and green above
/// 220, blue not 0) gets a 1-point outline #C8C8C8.
void marco_mosaico(const disposicion::Margen& m, Color relleno, float ancho, const std::function<void()>& cuerpo);

/// One article tile (no tap handling of its own): the price label, the
/// count badge, the picture "art/{id}.jpg" when there is one, and the name
/// ("???" when the article is missing), `ancho` wide.
void boton_elemento(const sistema::Contexto& ctx, const sistema::PorId<modelo::menus::Articulo>& articulos,
                    std::int32_t id_art, const std::optional<librerias::Decimal>& precio,
                    const librerias::Decimal& enviadas, const librerias::Decimal& sin_enviar, Color texto,
                    Color relleno, float ancho);

}  // namespace controles_ui
