/*
 * Starts the closing of a pre-account's account in the worker slot, and separately performs an
 * account closing on the calling thread, wrapped in a synchronisation off the local server.
 */
#include "paneles/ventas/cuenta/pagos_precuenta.hpp"

#include "basedatos/pagos_cierre.hpp"
#include "basedatos/precuentas_nube.hpp"
#include "sistema/contadores.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta::pagos {

basedatos::cuentas::CierreCuenta lanzar_cerrar_desde_precuenta(
    const sistema::Contexto& ctx, const sistema::Parte<basedatos::cuentas::Cuenta>& cuenta,
    const basedatos::AccionesVentas& acciones) {
  if (sistema::es_servidor_local(ctx)) return basedatos::cuentas::cerrar_cuenta(ctx, cuenta, acciones);
  basedatos::cuentas::CierreCuenta r;
  // Writes through references to this frame's locals, so the synchronisation must run it before
  // returning, never keep it for later.
  auto cerrar = [&] { r = basedatos::cuentas::cerrar_cuenta(ctx, cuenta, acciones); };
  // With the default empty `acciones` the closing runs directly, without synchronising; calling an
  // unset function would throw.
  if (acciones.cambio_sincronizado) acciones.cambio_sincronizado(ctx, cerrar);
  else cerrar();
  return r;
}

bool lanzar_cierre_precuenta(const sistema::Contexto& ctx,
                             const sistema::Parte<basedatos::cuentas::Cuenta>& cuenta,
                             const basedatos::AccionesVentas& acciones) {
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 239),
                             [cuenta, acciones](const sistema::Contexto& c, sistema::Parte<std::string>) {
                               // Copies the account handle and the actions because the job can
                               // outlive this call.
                               basedatos::precuentas::cerrar_cuenta_de_precuenta(c, cuenta, acciones);
                             });
}

}  // namespace paneles::ventas::cuenta::pagos
