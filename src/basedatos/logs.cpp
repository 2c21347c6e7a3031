// The JSON reader and writer of the records of logs.hpp, compiled once
// for the whole program.
#include "basedatos/logs.hpp"

QUOVI_JSON_INSTANCIA(basedatos::logs::Log)
