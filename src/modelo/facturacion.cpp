// The JSON reader and writer of the records of facturacion.hpp, compiled once
// for the whole program.
#include "modelo/facturacion.hpp"

QUOVI_JSON_INSTANCIA(modelo::facturacion::DatosFacturaMex)
QUOVI_JSON_INSTANCIA(modelo::facturacion::DatosFacturaGtm)
QUOVI_JSON_INSTANCIA(modelo::facturacion::mex::Resp)
QUOVI_JSON_INSTANCIA(modelo::facturacion::gtm::Resp)
QUOVI_JSON_INSTANCIA(modelo::facturacion::FacturarResp)
QUOVI_JSON_INSTANCIA(modelo::facturacion::WSRespSesionIniciar)
