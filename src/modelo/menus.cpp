// The JSON reader and writer of the records of menus.hpp, compiled once
// for the whole program.
#include "modelo/menus.hpp"

QUOVI_JSON_INSTANCIA(modelo::menus::Articulo)
QUOVI_JSON_INSTANCIA(modelo::menus::Categoria)
QUOVI_JSON_INSTANCIA(modelo::menus::ArticuloElemento)
QUOVI_JSON_INSTANCIA(modelo::menus::Menu)
QUOVI_JSON_INSTANCIA(modelo::menus::RangoFechas)
