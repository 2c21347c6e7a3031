// The JSON reader and writer of the records of empleados.hpp, compiled once
// for the whole program.
#include "modelo/empleados.hpp"

QUOVI_JSON_INSTANCIA(modelo::empleados::Empleado)
QUOVI_JSON_INSTANCIA(modelo::empleados::InfoHll)
