#pragma once
// Background account actions: how a change that the other terminals must
// see is applied. On the local server the launcher applies it at once on
// the interface thread; the operations save the records themselves. On any
// other terminal the launcher starts a job on a thread of its own that runs
// the change through the sync client's job routine
// (`librerias::vireon::cliente::cambio_sincronizado`: busy count raised,
// the exchange turn held, pull, change, push, turn released, count
// lowered), so the client's periodic pass stays idle meanwhile. Jobs run
// one after another in the order they were launched (each waits for its
// ticket), and the link counts as busy from a job's launch to its end.
//
// An unexpected failure inside a change is the red toast "Pánico: " and its
// text, without lifetime; a job whose change fails still pushes and lowers
// the busy count. Running jobs are counted in a registry that tests wait
// on; nobody joins a job, and the program does not wait at exit for a job
// still retrying its pull.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "basedatos/cuentas.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {

/// The change of an action, run with the context of the side that applies
/// it (the interface thread's, or the job's clone).
using CambioCuenta = std::function<void(const sistema::Contexto&)>;

/// Applies `cambio` now on the local server, else starts its job.
void lanzar_accion(const sistema::Contexto& ctx, CambioCuenta cambio);

/// Jobs started and not yet ended.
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
