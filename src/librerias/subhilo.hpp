#pragma once
// The background-worker slot and the thread helpers of the application.
//
// `SubHilo` runs at most one job at a time off the interface thread while the
// operator waits: a start is refused (silently) while a worker is present,
// the job changes its status text as it goes, and the interface thread calls
// `revisar` once per frame to draw the status dialog while the worker runs
// and to collect it, without blocking, once it has finished.
//
// The supervised services and the job wrapper live in `sistema::servicios`;
// their names are also reachable from here.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "librerias/reloj.hpp"
#include "librerias/tiempo.hpp"
#include "sistema/compartido.hpp"
#include "sistema/servicios.hpp"

namespace sistema {
struct Contexto;
}

namespace librerias::subhilo {

using sistema::servicios::lanzar_supervisado;
using sistema::servicios::lanzar_tarea;
using sistema::servicios::repetir_tarea;
using sistema::servicios::ReportarPanico;
using sistema::servicios::supervisar;
using sistema::servicios::vigilar_tarea;

/// The worker thread of a slot, from its start until `revisar` collects it.
class Trabajo {
 public:
  Trabajo(std::thread hilo, std::shared_ptr<const std::atomic<bool>> terminado) noexcept;
  Trabajo(const Trabajo&) = delete;
  Trabajo& operator=(const Trabajo&) = delete;
  /// A thread that was never collected is let go, never aborted on.
  ~Trabajo();

  /// The job's body has returned and released what it held.
  bool terminado() const noexcept;
  /// The thread's identifier as text (the status dialog's id).
  const std::string& id() const noexcept { return id_; }
  /// Joins the thread; only waits for its last instructions once finished.
  void unir();

 private:
  std::thread hilo_;
  std::shared_ptr<const std::atomic<bool>> terminado_;  // set by the thread as its last act
  std::string id_;                                      // the thread's identifier as text
};

/// What `revisar` found.
enum class Revision {
  Vacio,      // no worker
  Terminado,  // the worker had finished and was collected: the slot is empty now
  EnCurso,    // the worker runs; the status dialog was drawn
};

class SubHilo {
 public:
  /// A job: receives its own reference to the status text.
  using Cuerpo = std::function<void(sistema::Parte<std::string> estado)>;
  /// Draws the status dialog: its id and the status text (lock it to read).
  using DibujarEstado =
      std::function<void(const std::string& id_dialogo, sistema::Compartido<std::string>& estado)>;

  /// An empty slot: no worker, empty status text.
  static SubHilo nuevo();

  /// Starts `cuerpo` under the job wrapper on a thread of its own, with the
  /// status text set to `texto` + "...". Refused (false, the job dropped
  /// unrun, nothing changed) while a worker is present, also a finished one
  /// that `revisar` has not collected yet. A thread that cannot be created is
  /// reported through `reportar` and leaves the slot empty.
  bool iniciar(std::string_view texto, Cuerpo cuerpo, ReportarPanico reportar) const;

  /// Once per frame on the interface thread: collects a finished worker, or
  /// draws the status dialog of a running one with `dibujar`. The status
  /// text is kept when a worker is collected.
  Revision revisar(const DibujarEstado& dibujar) const;

  /// A job of the application: receives a clone of the context and its own
  /// reference to the status text.
  using CuerpoContexto =
      std::function<void(const sistema::Contexto& ctx, sistema::Parte<std::string> estado)>;

  /// `iniciar` with a clone of `ctx` for the job and the panic text shown as
  /// a red toast without lifetime in the context's message queue.
  bool iniciar(const sistema::Contexto& ctx, std::string_view texto, CuerpoContexto cuerpo) const;

  /// `revisar` drawing the status dialog through the modal routine with the
  /// context's modal layers (inside a GUI frame).
  Revision revisar(const sistema::Contexto& ctx) const;

  /// Sets the status text to `texto` + "...". Callable from any thread.
  static void poner_estado(sistema::Compartido<std::string>& estado, std::string_view texto);
  static void poner_estado_texto(sistema::Compartido<std::string>& estado, std::string texto);

  sistema::Parte<std::optional<Trabajo>> hilo;  // the worker, until collected
  sistema::Parte<std::string> estado;           // the status text shown while it runs
};

/// A timestamped line: local date and time (no offset) and a text.
using Anotacion = std::pair<tiempo::FechaHora, std::string>;

/// Lines a log keeps: the oldest is dropped before an eleventh.
inline constexpr std::size_t kLineasLog = 10;

/// Appends (the current local date and time, `texto`) to `log`, keeping the
/// newest `kLineasLog` lines. It takes no lock: callers hold the one of the
/// state that owns the log.
void anotar(std::vector<Anotacion>& log, std::string texto);
void anotar(std::vector<Anotacion>& log, std::string texto, const Reloj& reloj);

}  // namespace librerias::subhilo
