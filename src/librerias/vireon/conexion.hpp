#pragma once
// The sync client's connection handle, kept in the sync state: its status
// record, the stream slot and the exchange turn, each shared by every clone.
//
// Lock order: `turno` outermost (a service pass or a job holds it whole);
// below it `flujo`, then `estado` inside it; or the sync state, then
// `estado` inside it. Nothing locks `flujo` while it holds `estado`.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "plataforma/red.hpp"
#include "sistema/compartido.hpp"

namespace librerias::vireon::cliente {

/// `intentos` of a handle made without a connection.
inline constexpr std::uint32_t INTENTOS_SIN_CONEXION = 6;
/// From this many reconnection tries on, a failed one drops the address.
inline constexpr std::uint32_t INTENTOS_SOLTAR_DIRECCION = 5;

/// How the link to the local server stands.
struct EstadoConexion {
  std::optional<std::string> error;  // the last failure of the client
  /// Connection steps that tried to reconnect since the last transport
  /// failure (which sets it to 0).
  std::uint32_t intentos = INTENTOS_SIN_CONEXION;
  bool reconectar = true;  // the connection must be opened again before the next message
  /// Background jobs running their pull, change and push; the link counts
  /// as busy while it is above 0.
  std::uint32_t ocupado = 0;
};

/// An open stream to the server and the server's address.
struct Flujo {
  plataforma::Socket socket;
  std::string ip;
  std::chrono::milliseconds tiempo{30000};  // read and write time-out of one message
};

struct Conexion {
  sistema::Parte<EstadoConexion> estado;
  sistema::Parte<std::optional<Flujo>> flujo;  // empty: no stream
  /// Held by the service for a whole pass and by a job for its whole pull,
  /// change and push: two such runs never overlap.
  std::shared_ptr<std::mutex> turno;

  /// With a stream: connected (no error, `intentos` 0, nothing to do).
  /// Without: searching (`intentos` 6, `reconectar` set).
  static Conexion nueva(std::optional<Flujo> flujo = std::nullopt);
};

}  // namespace librerias::vireon::cliente
