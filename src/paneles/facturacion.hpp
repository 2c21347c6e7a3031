#pragma once
// The pending invoice-status dialog, kept in the shared state until the
// operator closes it. The invoicing screens complete it with the country's
// dialog; the application core only stores it and drops it once `cerrar` is
// set after a frame.
#include <memory>

#include "sistema/compartido.hpp"

namespace basedatos::cuentas {
struct Cuenta;
}

namespace paneles::facturacion {

struct ModalFacturacion {
  sistema::Parte<basedatos::cuentas::Cuenta> cuenta;  // the account being invoiced
  sistema::Parte<bool> facturado;  // the account is invoiced; set by the invoice jobs
  bool cerrar = false;             // the operator closed it: dropped after this frame
};

}  // namespace paneles::facturacion
