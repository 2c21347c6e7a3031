// The JSON reader and writer of the records of ambitos.hpp, compiled once
// for the whole program.
#include "modelo/ambitos.hpp"

QUOVI_JSON_INSTANCIA(modelo::ambitos::ModoOrden)
QUOVI_JSON_INSTANCIA(modelo::ambitos::Ambito)
