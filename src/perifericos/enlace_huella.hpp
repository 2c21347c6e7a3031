#pragma once
// The fingerprint reader's link: the thread that runs the fingerprint
// service program and speaks its line protocol over the link state of
// huella.hpp.
//
// The service is `compl/hll/qhll.exe` under the installation folder, started
// by its absolute path with its standard input and output piped. It is
// unpacked from the update package "pos_windows_compl_hll" when missing
// (every entry kept inside `compl/hll/`, only the program made executable).
// A copy left running by an earlier run is ended only when the pid and
// start time recorded in `compl/hll/qhll.pid` still name it; processes are
// never ended by name. The link thread is the only reader of the service's
// output; a command is written whole under the lock of `entrada`.
//
// A verify-mode sample ("OK:") logs its user in or marks an employee's
// attendance: the stored templates are offered one by one with
// "VALIDAR_PLANTILLA:"; while a reply is awaited, reader and sample-count
// lines are dispatched as usual and "OK:" lines dropped, so that every reply
// belongs to its own template; a service silent for `espera_respuesta()`
// ends the search. Templates are never shown or logged.
//
// Every change the login screen or the registration panel shows (reader
// sign, sample count, captured template, the "validando" prompt) asks the
// frame loop for a frame from the link thread: no screen polls the link.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "librerias/resultado.hpp"
#include "perifericos/huella.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}
namespace plataforma::procesos {
class LectorLineas;
}

namespace perifericos::huella {

/// The standard input of the running service. Present in `entrada` from the
/// moment a start is requested (descriptor -1 while the service is being
/// installed or launched) until the link has ended its child.
struct EntradaServicio {
  int fd = -1;   // write end of the service's standard input; -1: none yet
  int pid = -1;  // the service process
  EntradaServicio() = default;
  EntradaServicio(const EntradaServicio&) = delete;
  EntradaServicio& operator=(const EntradaServicio&) = delete;
  ~EntradaServicio();
  /// Closes the descriptor (commands are dropped from then on).
  void cerrar();
};

/// The service's folder under the installation folder, its program, and the
/// record of the running copy.
inline constexpr std::string_view CARPETA_HLL = "compl/hll/";
inline constexpr std::string_view PROGRAMA_HLL = "qhll.exe";
inline constexpr std::string_view PID_HLL = "qhll.pid";

/// How long a template search waits for each reply (5 s unless changed).
std::chrono::milliseconds espera_respuesta();
// Test seam: poner_espera_respuesta.
void poner_espera_respuesta(std::chrono::milliseconds espera);

/// Ends every service this process started that still runs: SIGTERM, then
/// SIGKILL after 2 s, collected, its `qhll.pid` removed. The program calls it
/// once its window has closed; the links then end on their own.
void terminar_al_salir();

/// Starts the link thread unless a link is present (running or starting):
/// two requests never give two processes or two readers.
void iniciar_servicio(const Huella& h, const sistema::Contexto& ctx);

/// Writes `comando` and a line feed under the lock of `entrada`. Without a
/// running service the command is dropped and counts as sent. A failure is
/// "Failed to send command {keyword}: {system error}", the keyword being the
/// command up to its first ":" (a template never appears in it).
Resultado<void> enviar_comando(const sistema::Parte<std::shared_ptr<EntradaServicio>>& entrada,
                               std::string_view comando);

/// "MODO_REGISTRAR" (true) or "MODO_VERIFICAR"; a send error changes
/// nothing. In register mode it then empties the captured template and sets
/// the required samples to 4; either way `modo_registro` follows.
Resultado<void> cambiar_modo(const Huella& h, bool registrar);

/// The "validando huella colocada" dialog, drawn this frame while
/// `validando` is set (the application's update, after the worker status).
void mostrar_validando(const Huella& h, const sistema::Contexto& ctx);

/// What one line of the service does (the dispatch table). `ok_verificacion`
/// comes back true for an "OK:" line in verify mode, which the caller
/// verifies; every other line is fully handled here.
struct Despacho {
  bool ok_verificacion = false;
};
Despacho despachar(const Huella& h, const sistema::Contexto& ctx, std::string_view linea);

/// The count of a "MUESTRAS_REQUERIDAS" line: none without ":", else the
/// trimmed text after the first ":" as a 32-bit number, 0 when it is none.
std::optional<std::int32_t> leer_muestras(std::string_view linea);

/// The template of a register-mode "OK:" line: from its fifth byte, every
/// line feed removed.
std::string plantilla_de(std::string_view linea);

/// Login by the placed finger over the users' templates: 307 when none
/// matches, else the session is opened (`iniciar_sesion_huella`).
Resultado<void> validar_acceso(const Huella& h, const sistema::Contexto& ctx, plataforma::procesos::LectorLineas& salida);

/// Attendance by the placed finger over the employees' templates: 136 when
/// none matches; else the mark is sent to the cloud and its reply shown in
/// green.
Resultado<void> validar_asistencia(const Huella& h, const sistema::Contexto& ctx,
                                   plataforma::procesos::LectorLineas& salida);

/// Opens the session of `usuario` with the access-code login's checks (an
/// unknown or inactive user: 307); every refusal is a red toast.
void iniciar_sesion_huella(const sistema::Contexto& ctx, std::int32_t usuario);

/// The attendance mark's body: {"id_emp":…,"id_trm":…,"dob":"YYYY-MM-DD"}.
std::string cuerpo_asistencia(std::int32_t id_emp, std::int32_t id_trm, std::string_view dob);

}  // namespace perifericos::huella
