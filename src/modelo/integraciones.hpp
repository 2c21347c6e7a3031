#pragma once
// What the payment flow takes from a payment type's integration settings
// (`catalogo::TipoPagoAppag`): which route an integrated payment follows.
// The tokens are secrets; `descripcion` leaves them out.
#include <string>
#include <string_view>

#include "modelo/catalogo.hpp"

namespace modelo::integraciones {

/// The integration id of the cash recycler, compared exactly.
inline constexpr std::string_view ID_RECICLADOR = "3LJ9R7JPY";

enum class RutaPago : std::uint8_t {
  Reciclador,  // the cash-recycler conversation, at the host in user_token
  Nube,        // the cloud service carries the payment out
};

RutaPago ruta_pago(const catalogo::TipoPagoAppag& appag);

/// The host of the cash recycler's web interface.
const std::string& host_reciclador(const catalogo::TipoPagoAppag& appag);

/// The integration for a log line: its id only.
std::string descripcion(const catalogo::TipoPagoAppag& appag);

}  // namespace modelo::integraciones
