// The JSON reader and writer of the records of archivos.hpp, compiled once
// for the whole program.
#include "modelo/archivos.hpp"

QUOVI_JSON_INSTANCIA(modelo::archivos::IndiceArchivoNube)
QUOVI_JSON_INSTANCIA(modelo::archivos::IndiceArchivoLocal)
QUOVI_JSON_INSTANCIA(modelo::archivos::InfoPic)
QUOVI_JSON_INSTANCIA(modelo::archivos::InfoSistema)
QUOVI_JSON_INSTANCIA(modelo::archivos::ParmsFacturacionDireccion)
