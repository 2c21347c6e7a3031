/*
 * Chooses the payment route by comparing the integration id, and words the log line without the
 * tokens.
 */
#include "modelo/integraciones.hpp"

#include <fmt/format.h>

namespace modelo::integraciones {

RutaPago ruta_pago(const catalogo::TipoPagoAppag& appag) {
  return appag.id == ID_RECICLADOR ? RutaPago::Reciclador : RutaPago::Nube;
}

// Refers into the argument, so the record must outlive its use.
const std::string& host_reciclador(const catalogo::TipoPagoAppag& appag) { return appag.user_token; }

std::string descripcion(const catalogo::TipoPagoAppag& appag) {
  return fmt::format("integracion {} (credenciales ***)", appag.id);
}

}  // namespace modelo::integraciones
