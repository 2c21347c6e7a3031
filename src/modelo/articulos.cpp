// The JSON reader and writer of the records of articulos.hpp, compiled once
// for the whole program.
#include "modelo/articulos.hpp"

QUOVI_JSON_INSTANCIA(modelo::articulos::Categoria)
QUOVI_JSON_INSTANCIA(modelo::articulos::Medida)
