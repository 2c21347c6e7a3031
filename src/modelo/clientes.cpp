// The JSON reader and writer of the records of clientes.hpp, compiled once
// for the whole program.
#include "modelo/clientes.hpp"

QUOVI_JSON_INSTANCIA(modelo::clientes::Cliente)
