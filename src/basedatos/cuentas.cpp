/*
 * Totals an account's applied payments and hands any overpayment back as change. devolver_cambio
 * trusts the stored monto_pagado and total, so sumar_pagos must have run on the current payments
 * first. The macros at the end instantiate the JSON code that the header declares as external.
 */
#include "basedatos/cuentas.hpp"

#include <utility>

namespace basedatos::cuentas {

Resultado<void> sumar_pagos(Cuenta& cuenta) {
  Decimal pagado;
  Decimal propinas;
  for (const auto& [id, pago] : cuenta.pagos) {
    if (!aplicado(pago)) continue;
    // Sums build up in locals and reach the account only after the loop. Applied payments of 60
    // with tip 5 and 40 without tip give 100 and 5; one in another state adds nothing.
    auto v = pagado.sumar(pago.venta);
    if (!v) return falla(fmt::format("Pago {}: {}", id, v.error()));
    auto p = propinas.sumar(pago.prop);
    if (!p) return falla(fmt::format("Pago {}: {}", id, p.error()));
    pagado = *v;
    propinas = *p;
  }
  cuenta.monto_pagado = pagado;
  cuenta.monto_prop = propinas;
  return {};
}

Resultado<void> devolver_cambio(Cuenta& cuenta) {
  auto exceso = cuenta.monto_pagado.restar(cuenta.total);
  if (!exceso) return falla(exceso.error());
  Decimal resta = *exceso;
  if (!(resta > Decimal())) return {};

  // Worked on a copy of the payments so that a failure changes nothing.
  auto pagos = cuenta.pagos;
  for (auto& [id, pago] : pagos) {
    if (!(resta > Decimal())) break;
    // A payment without a positive amount has nothing to give back.
    if (!aplicado(pago) || pago.nat != ClasePago::F || !(pago.venta > Decimal())) continue;
    // With a total of 100 and physical payments of 20 and 110, the excess is 30: the first gives
    // 20 and drops to 0, the second gives 10 and keeps 100.
    const Decimal dado = pago.venta > resta ? resta : pago.venta;
    auto venta = pago.venta.restar(dado);
    auto cambio = pago.cambio.sumar(dado);
    auto queda = resta.restar(dado);
    if (!venta || !cambio || !queda) {
      return falla(fmt::format("Pago {}: {}", id, !venta ? venta.error() : !cambio ? cambio.error() : queda.error()));
    }
    pago.venta = *venta;
    pago.cambio = *cambio;
    resta = *queda;
  }
  // Only pagos is replaced; monto_pagado keeps its earlier value until sumar_pagos runs again.
  cuenta.pagos = std::move(pagos);
  return {};
}

}  // namespace basedatos::cuentas

// The JSON reader and writer of the records of cuentas.hpp.
QUOVI_JSON_INSTANCIA(basedatos::cuentas::Nota)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::DescuentoPartida)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::InfoTraslados)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::SubPartida)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::Partida)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::Descuento)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::ServExtra)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::Pago)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::Anulacion)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::Reapertura)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::InfoTrasladosMesa)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::Precuenta)
QUOVI_JSON_INSTANCIA(basedatos::cuentas::Cuenta)
