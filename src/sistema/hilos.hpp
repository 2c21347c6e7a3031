#pragma once
// The thread patterns of the application wired to the shared state: the
// four supervised services, jobs under the panic wrapper, and the panic
// toast. The patterns themselves live in `sistema::servicios`; here each
// thread receives its own clone of the context.
#include <functional>

#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"
#include "sistema/servicios.hpp"

namespace sistema {

/// One run of a supervised service with its clone of the context.
using TareaServicio = std::function<Resultado<void>(const Contexto&)>;

/// What a supervisor of this context looks at: `configurado` of the
/// installation record, the start-up flag and the stop flag of the sync
/// state, each read under its own lock; the context's clock for the ticks.
servicios::Condiciones condiciones_servicio(const Contexto& ctx);

/// Starts a supervisor for `tarea` over the status record `estado`, with a
/// clone of the context, and lets it run.
void lanzar_supervisado(const Contexto& ctx, Parte<servicios::EstadoServicio> estado,
                        TareaServicio tarea);

/// The four services, in the order they are started.
struct TareasServicios {
  TareaServicio sincronizar;  // the cloud synchronizer
  TareaServicio rutina_dia;   // the day routine
  TareaServicio servidor;     // the sync server
  TareaServicio cliente;      // the sync client
};

/// Starts the four supervisors over the status records of the sync state,
/// holding `vireon` while they are started. A missing task is not started.
void lanzar_servicios(const Contexto& ctx, const TareasServicios& tareas);

/// Shows a job's panic text as a red toast without lifetime in the
/// context's message queue.
servicios::ReportarPanico reportar_panico(const Contexto& ctx);

/// Runs `trabajo` with a clone of the context on a thread of its own under
/// the panic wrapper; false when the thread could not be created (reported
/// as a toast too).
bool lanzar_trabajo(const Contexto& ctx, std::function<void(const Contexto&)> trabajo);

}  // namespace sistema
