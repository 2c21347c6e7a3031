// The JSON reader and writer of the records of catalogo.hpp, compiled once
// for the whole program.
#include "modelo/catalogo.hpp"

QUOVI_JSON_INSTANCIA(modelo::catalogo::TipoPagoAppag)
QUOVI_JSON_INSTANCIA(modelo::catalogo::TipoPago)
QUOVI_JSON_INSTANCIA(modelo::catalogo::CatImpr)
QUOVI_JSON_INSTANCIA(modelo::catalogo::CatVid)
