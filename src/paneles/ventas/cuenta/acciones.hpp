#pragma once
// Background account actions: how a change that the other terminals must
// see is applied. On the local server the launcher applies it at once on
// the interface thread (an unexpected failure inside it is the red toast
// "Pánico: " and its text, without lifetime); the operations save the
// records themselves. On any other terminal the launcher starts a client
// job of the account actions' queue (paneles/ventas/trabajos_cliente.hpp):
// the change runs on a thread of its own between a pull and a push, the
// jobs one after another in launch order, the link busy meanwhile.
#include <chrono>
#include <cstddef>
#include <string>

#include "basedatos/cuentas.hpp"
#include "paneles/ventas/trabajos_cliente.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {

/// The change of an action, run with the context of the side that applies
/// it (the interface thread's, or the job's clone).
using CambioCuenta = TrabajoCliente;

/// Applies `cambio` now on the local server, else starts its job.
void lanzar_accion(const sistema::Contexto& ctx, CambioCuenta cambio);

/// Jobs started and not yet ended.
// Test seam: acciones_en_curso and esperar_acciones.
std::size_t acciones_en_curso();
/// Waits until no job runs, at most `limite`; true when none runs.
bool esperar_acciones(std::chrono::milliseconds limite);

/// Sends the account's unsent lines to the kitchen (`basedatos::cuentas::comandar`).
/// Refused on a closed account.
void lanzar_comandar(const sistema::Contexto& ctx, sistema::Parte<basedatos::cuentas::Cuenta> cuenta);

/// Renames the account; saved only when every line has been sent.
/// Refused on a closed account.
void lanzar_renombrar_cuenta(const sistema::Contexto& ctx, std::string nombre,
                             sistema::Parte<basedatos::cuentas::Cuenta> cuenta);

}  // namespace paneles::ventas::cuenta
