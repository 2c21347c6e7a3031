#pragma once
// The pending invoice-status dialog, kept in the shared state until the
// operator closes it. The invoicing job (paneles/facturacion/solicitud.hpp)
// stores it with the country's form; the application draws it after the
// current screen through the routine set with
// `interface::Aplicacion::poner_dialogo_factura` and drops it once `cerrar`
// is set after a frame.
#include <memory>

#include "sistema/compartido.hpp"

namespace basedatos::cuentas {
struct Cuenta;
}
namespace sistema {
struct Contexto;
}

namespace paneles::facturacion {

/// A country's invoice form: draws its fields and sends its request.
class DialogoFactura {
 public:
  virtual ~DialogoFactura() = default;
  /// Draws the form's fields into the current area (interface thread).
  virtual void mostrar(sistema::Contexto& ctx) = 0;
  /// Starts the invoice request for the form as it stands in the worker
  /// slot; nothing while another worker runs.
  virtual void facturar(const sistema::Contexto& ctx, sistema::Parte<bool> facturado) = 0;
};

struct ModalFacturacion {
  sistema::Parte<basedatos::cuentas::Cuenta> cuenta;  // the account being invoiced
  sistema::Parte<bool> facturado;  // the account is invoiced; set by the invoice jobs
  std::unique_ptr<DialogoFactura> dialogo;  // the country's form
  bool cerrar = false;             // the operator closed it: dropped after this frame
};

}  // namespace paneles::facturacion
