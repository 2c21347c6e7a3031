// The JSON reader and writer of the records of produccion.hpp, compiled once
// for the whole program.
#include "basedatos/produccion.hpp"

QUOVI_JSON_INSTANCIA(basedatos::produccion::Articulo)
QUOVI_JSON_INSTANCIA(basedatos::produccion::Lote)
QUOVI_JSON_INSTANCIA(basedatos::produccion::Grupo)
QUOVI_JSON_INSTANCIA(basedatos::produccion::Partida)
QUOVI_JSON_INSTANCIA(basedatos::produccion::DetalleOrden)
QUOVI_JSON_INSTANCIA(basedatos::produccion::InfOrdenMini)
QUOVI_JSON_INSTANCIA(basedatos::produccion::InfCategorias)
