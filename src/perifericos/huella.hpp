#pragma once
// The fingerprint reader's link state: five parts of the shared state, each
// behind its own lock, shared by every clone of it.
//
// Only the parts themselves are declared here; the fingerprint subsystem
// completes the service's input handle and the operations on them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sistema/compartido.hpp"

namespace perifericos::huella {

/// What the fingerprint service last reported of the reader.
struct EstadoLector {
  std::int32_t muestras = 0;  // samples still required
  bool conectado = false;     // a reader is present
  bool validando = false;     // a placed finger is being verified
};

/// The standard input of a running fingerprint service process; defined by
/// the subsystem that starts the process.
struct EntradaServicio;

struct Huella {
  sistema::Parte<bool> modo_registro;         // the service is in register mode
  sistema::Parte<EstadoLector> estado_lector;
  sistema::Parte<std::shared_ptr<EntradaServicio>> entrada;  // null: no service runs
  sistema::Parte<std::optional<std::string>> plantilla_capturada;  // template from register mode
  sistema::Parte<bool> asistencia_forzada;    // the login's attendance prompt is on

  /// The state with the reader not started: every part at its zero value.
  static Huella nuevo();
};

}  // namespace perifericos::huella
