#pragma once
// The cloud synchronizer: the supervised service that, every 10 s, reports
// this installation to the cloud's terminal-state endpoint, records the
// program version the cloud publishes for it (fetching the updater and the
// program packages first when that version is new), and then runs the
// backup and catalogue refresh. Its clock glyph is the status line's.
//
// One run:
//   1-2  device type and numbers, read under the installation's lock
//        ("None": "Dispositivo no soportado para Celvo", nothing sent)
//   3    POST {"b":id_panel,"i":id_disp} to "{celvo}/{terminal or display id}",
//        15 s; a failure ends the run with the client's text
//   4    a reported version that differs from `version_aplicacion`: the
//        packages (unless it is this program's own version), then the new
//        version stored and "pandora" saved under the lock. A failed package
//        update keeps the old version and does not stop the backup: the run
//        goes on and returns that text at its end. A failed save ends it.
//   5    `basedatos::respaldar_y_actualizar`
#include <cstdint>
#include <string>

#include "librerias/resultado.hpp"
#include "modelo/version.hpp"

namespace sistema {
struct Contexto;
}

namespace sincronizador {

/// The program's own version, compared byte for byte with the cloud's.
inline constexpr const char* VERSION_PROGRAMA = modelo::VERSION.data();
/// The request's time-out, in seconds.
inline constexpr std::uint64_t TIEMPO_CELVO = 15;

inline constexpr const char* kDispositivoNoSoportado = "Dispositivo no soportado para Celvo";

/// One run of the synchronizer.
Resultado<void> sincronizar(const sistema::Contexto& ctx);

/// The status line's clock: the glyph of the countdown (🕛 at 9 down to 🕚
/// at 0), then "  ⚠" after a failed run, and with `detalle` a space and the
/// failure text.
std::string reloj(const sistema::Contexto& ctx, bool detalle);

}  // namespace sincronizador
