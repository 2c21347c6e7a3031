#pragma once
// Closing an account that came from an external ordering app: the worker
// the payments dialog starts ("Cerrando"), and the closing itself as an
// account action (at once on the local server; elsewhere inside the sync
// client's pull, change and push).
#include "basedatos/acciones_ventas.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "sistema/contexto.hpp"

namespace paneles::ventas::cuenta::pagos {

/// Closes the account with `basedatos::cuentas::cerrar_cuenta`. On the
/// local server at once; on another terminal as the change of
/// `acciones.cambio_sincronizado` (the sync client's pull, change and push).
/// Runs on the caller's thread: its caller is a background job. What the
/// closing did (not closed when the change did not run).
basedatos::cuentas::CierreCuenta lanzar_cerrar_desde_precuenta(const sistema::Contexto& ctx,
                                   const sistema::Parte<basedatos::cuentas::Cuenta>& cuenta,
                                   const basedatos::AccionesVentas& acciones = {});

/// Starts `basedatos::precuentas::cerrar_cuenta_de_precuenta` in the
/// application's worker slot with the status text 239 "Cerrando"; dropped
/// when the slot is busy. False when it was not started.
bool lanzar_cierre_precuenta(const sistema::Contexto& ctx,
                             const sistema::Parte<basedatos::cuentas::Cuenta>& cuenta,
                             const basedatos::AccionesVentas& acciones = {});

}  // namespace paneles::ventas::cuenta::pagos
