#pragma once
// A raw-socket responder for replies a real HTTP server cannot send: a status
// line without a reason phrase, garbage, a connection dropped before or in
// the middle of the reply. Plain TCP on a loopback address (the client under
// test allows plain http to loopback through its test setting).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plataforma/red.hpp"

namespace nube_local {

class RespondedorCrudo {
 public:
  /// For every connection: reads the request (head and announced body),
  /// writes `respuesta` byte for byte and closes. An empty `respuesta`
  /// closes without a word.
  explicit RespondedorCrudo(std::string respuesta, std::string direccion = "127.0.0.1");
  ~RespondedorCrudo();
  RespondedorCrudo(const RespondedorCrudo&) = delete;
  RespondedorCrudo& operator=(const RespondedorCrudo&) = delete;

  const std::string& error_inicio() const { return error_; }
  bool activo() const { return error_.empty(); }
  std::uint16_t puerto() const { return puerto_; }
  /// "http://{address}:{port}".
  std::string base() const;
  /// Every request received, as raw text.
  std::vector<std::string> peticiones() const;

 private:
  void atender(plataforma::Socket conexion);

  std::string respuesta_;
  std::string direccion_;
  std::string error_;  // why it is not serving
  std::uint16_t puerto_ = 0;
  plataforma::Socket escucha_;
  std::atomic<bool> parar_{false};
  std::thread hilo_;
  mutable std::mutex mutex_;  // guards `recibidas_`
  std::vector<std::string> recibidas_;
};

}  // namespace nube_local
