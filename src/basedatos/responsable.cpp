// The JSON reader and writer of the records of responsable.hpp, compiled once
// for the whole program.
#include "basedatos/responsable.hpp"

QUOVI_JSON_INSTANCIA(basedatos::responsable::Responsable)
QUOVI_JSON_INSTANCIA(basedatos::responsable::Montos)
QUOVI_JSON_INSTANCIA(basedatos::responsable::TasasImpuestos)
