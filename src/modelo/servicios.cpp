// The JSON reader and writer of the records of servicios.hpp, compiled once
// for the whole program.
#include "modelo/servicios.hpp"

QUOVI_JSON_INSTANCIA(modelo::servicios::ServExtra)
