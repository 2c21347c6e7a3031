#pragma once
// Supervised services and the job wrapper: the two ways a thread of this
// program runs code that may fail unexpectedly without ever reaching
// std::terminate.
//
// A supervised service is a task that runs over and over on a runner that
// sleeps until the task's next run; a supervisor waits until the installation is
// configured and the start-up load has completed, runs the runner, records an
// unexpected failure in the service's status record and starts it again 5 s
// later. A job is one background action started from a screen; its wrapper
// turns an unexpected failure into a "Pánico: " text handed to the caller's
// reporter (the application shows it as a red toast without lifetime).
//
// What an unexpected failure carries:
//  - a fixed text: `throw FallaFija("...")` (the constructor is consteval, so
//    the text can only be a literal), a bare literal `throw "..."` (a thrown
//    `const char*` is always taken to point at a literal: this code base
//    throws no other pointer), or `CerrojoRoto`, whose text is fixed too;
//  - a text built at run time: any other `std::exception` (its `what()`), or
//    a thrown `std::string`;
//  - no text: a throw of anything else.
// A service's status record keeps "Pánico: " + the fixed text, and
// "Pánico: SIN MOTIVO" for the other two kinds. A job reports "Pánico: " + the
// text of the first two kinds, and "Pánico: SIN MOTIVO" for the third.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "librerias/reloj.hpp"
#include "librerias/resultado.hpp"
#include "sistema/compartido.hpp"

namespace sistema::servicios {

/// An unexpected failure whose text is fixed at compile time.
class FallaFija {
 public:
  consteval explicit FallaFija(const char* texto) noexcept : texto_(texto) {}
  const char* texto() const noexcept { return texto_; }

 private:
  const char* texto_;  // a string literal
};

inline constexpr std::string_view PANICO = "Pánico: ";
inline constexpr std::string_view SIN_MOTIVO = "SIN MOTIVO";

enum class ClaseFalla {
  Fija,      // the text is fixed (see the file comment)
  Dinamica,  // the text was built at run time
  SinTexto,  // the failure carries no text
};

struct Falla {
  ClaseFalla clase = ClaseFalla::SinTexto;
  std::string texto;  // empty for SinTexto
};

/// What a caught failure carries. Never throws.
Falla clasificar(std::exception_ptr falla) noexcept;

/// The status-record text of a failed service run: "Pánico: " + a fixed
/// text, else "Pánico: SIN MOTIVO".
std::string texto_panico_servicio(const Falla& falla);

/// The toast text of a failed job: "Pánico: " + its text, fixed or built at
/// run time, else "Pánico: SIN MOTIVO".
std::string texto_panico_trabajo(const Falla& falla);

/// The status record of one supervised service. It lives in the sync layer's
/// state, one per service, each in a shared part of its own.
struct EstadoServicio {
  std::string progreso;         // progress text of the start-up and catalogue loads
                                // (cloud synchronizer's record); never touched here
  std::string error;            // last failure; empty after a run without failure
  bool con_error = false;       // the last run failed
  std::uint32_t intervalo = 0;  // seconds from the end of one run to the start of the next
  /// Whole seconds left before the next run, less one (0 in the last second
  /// and during a run); 0 when the runner starts runs at once. The runner
  /// keeps it while a screen draws it (`Condiciones::cuenta_visible`), else
  /// writes it when a run starts. A writer from outside rings `timbre`
  /// (`despertar`) so that the runner takes the new value at once.
  std::uint32_t contador = 0;
  /// Ends the runner's wait: a change of `contador`, or the stop flag.
  std::shared_ptr<librerias::Timbre> timbre;
};

inline constexpr std::uint32_t INTERVALO_SINCRONIZADOR = 10;
inline constexpr std::uint32_t INTERVALO_RUTINA_DIA = 2;
inline constexpr std::uint32_t INTERVALO_SERVIDOR = 10;
inline constexpr std::uint32_t INTERVALO_CLIENTE = 2;

/// A fresh record: no failure, the given interval, first run at once.
EstadoServicio nuevo_estado(std::uint32_t intervalo);

/// Wakes the record's runner from its wait, so that it looks at the stop flag
/// and at `contador` at once (a ring while it runs the task is kept for its
/// next wait).
void despertar(Compartido<EstadoServicio>& estado);

/// One run of a service: nothing, or the error text of an expected failure.
/// It reaches the shared state through what it captured (a clone of it).
using Tarea = std::function<Resultado<void>()>;

/// What a supervisor looks at in the shared state, each callable locking one
/// part by itself. The supervisor never holds two of them at once.
struct Condiciones {
  std::function<bool()> configurado;        // the installation is configured
  std::function<bool()> arranque_completo;  // the start-up load has completed
  std::function<bool()> detener;            // the stop flag of the services; who sets it
                                            // rings the record (`despertar`)
  std::shared_ptr<librerias::Reloj> reloj;  // time and waits; the process clock when empty
  /// Called when the status record changed in a way a screen draws: a run
  /// that changed its failure, and, with `cuenta_visible`, every second of
  /// the countdown. Empty: nobody is told.
  std::function<void()> al_cambiar;
  bool cuenta_visible = false;  // a screen draws `contador`
};

/// The runner: runs the task `contador` seconds after it starts (at once for
/// 0) and then `intervalo` seconds (at least one) after the end of each run,
/// until `detener` holds. Between runs it sleeps until the next one, or,
/// with `cuenta_visible`, until the next second `contador` changes; the
/// record's bell ends the sleep early. A failure that escapes the task or a
/// condition leaves this function.
void repetir_tarea(Compartido<EstadoServicio>& estado, const Condiciones& condiciones,
                   const Tarea& tarea);

/// The supervisor: waits in 5-second steps for a configured installation and
/// a completed start-up load, then runs the runner; records an unexpected
/// failure of it in the status record and runs it again 5 s later. Ends when
/// `detener` holds at the start of a cycle. Nothing escapes it.
void supervisar(Parte<EstadoServicio> estado, Condiciones condiciones, Tarea tarea) noexcept;

/// Starts a supervisor on a thread of its own and lets it run. When the
/// thread cannot be created the failure is written to the status record.
void lanzar_supervisado(Parte<EstadoServicio> estado, Condiciones condiciones, Tarea tarea);

/// Receives the whole text to show for a failed job (or for a job thread
/// that could not be created).
using ReportarPanico = std::function<void(std::string)>;

/// Runs a job on the calling thread, catching everything that escapes it and
/// handing "Pánico: " + its text to `reportar`.
void vigilar_tarea(const std::function<void()>& trabajo, const ReportarPanico& reportar) noexcept;

/// Runs a job under `vigilar_tarea` on a thread of its own and lets it run.
/// False, after reporting "No se pudo crear un hilo: " + the cause, when the
/// thread could not be created.
bool lanzar_tarea(std::function<void()> trabajo, ReportarPanico reportar);

}  // namespace sistema::servicios
