#pragma once
// Client jobs of the sales screens: how a change that the other terminals
// must see runs on a terminal that is not the local server. A queue starts
// each job on a thread of its own with a clone of the context; the job's
// body runs the change through the sync client's job routine
// (`librerias::vireon::cliente::cambio_sincronizado`: busy count raised,
// the exchange turn held, pull, change, push, turn released, count
// lowered), so the client's periodic pass stays idle meanwhile.
//
// Jobs of one queue run one after another in the order they were launched
// (each waits for its ticket), and the link counts as busy from a job's
// launch to its end. A failure inside a change is the red toast "Pánico: "
// and its text, without lifetime, and the job still pushes and lowers the
// busy count; a job thread that cannot be created is the red toast of
// `sistema::servicios::lanzar_tarea`, and its ticket is given up so the
// later jobs are not kept waiting. Running jobs are counted for tests to
// wait on; nobody joins a job, and the program does not wait at exit for a
// job still retrying its pull.
//
// The account actions (cuenta/acciones.hpp) and the floor's table clicks
// (modo_restaurante/abrir_mesa.hpp) each keep a queue of their own.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

namespace sistema {
struct Contexto;
}

namespace paneles::ventas {

/// A change or a job's body, run with the context of the side that runs it
/// (the interface thread's, or the job's clone).
using TrabajoCliente = std::function<void(const sistema::Contexto&)>;

/// Runs `cambio`; whatever escapes it is the panic toast.
void aplicar_vigilado(const sistema::Contexto& ctx, const TrabajoCliente& cambio);

/// A client job's body: `cambio`, guarded, between a pull and a push under
/// the turn (`cambio_sincronizado`), so a failing change still pushes.
void sincronizar_cambio(const sistema::Contexto& ctx, const TrabajoCliente& cambio);

/// One queue of client jobs. Kept alive for the whole process (jobs may
/// outlive exit): make it with `new` and never delete it.
class ColaTrabajos {
 public:
  /// Starts `trabajo` on a thread of its own with a clone of `ctx` once the
  /// jobs launched before it have ended; the link counts as busy from now.
  void lanzar(const sistema::Contexto& ctx, TrabajoCliente trabajo);

  /// Jobs launched and not yet ended.
  std::size_t en_curso();
  /// Waits until no job runs, at most `limite`; true when none runs.
  bool esperar(std::chrono::milliseconds limite);

 private:
  // Passes the turn to the next ticket whose job exists (under `m_`).
  void avanzar();
  // A job's end, or its thread's failure to start: the count, the turn.
  void terminar(std::uint64_t boleto);

  std::mutex m_;
  std::condition_variable cv_;
  std::size_t en_curso_ = 0;
  std::uint64_t emitidos_ = 0;   // tickets handed out by the launcher
  std::uint64_t siguiente_ = 0;  // the ticket whose job may run now
  std::set<std::uint64_t> abandonados_;  // tickets of jobs that never started
};

}  // namespace paneles::ventas
