#pragma once
// A stand-in cash recycler: the machine's web interface on a loopback
// address over HTTPS, with scripted states, codes, bad data, dropped
// connections and delays, logging every raw query it receives.
//
//   auto c = nube_local::crear_certificados(dir);
//   reciclador_local::RecicladorLocal r({.certificado = c->servidor, .clave = c->servidor_clave});
//   r.guion().estados = {RecicladorLocal::estado("15050", "E", "10000"), RecicladorLocal::estado("15050", "F", "15050")};
//   ... perifericos::reciclador::cobrar(ctx, op, r.host(), …) ...  r.consultas()
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nube_local/servidor.hpp"

namespace reciclador_local {

class RecicladorLocal {
 public:
  struct Opciones {
    std::string direccion = "127.0.0.1";
    std::uint16_t puerto = 0;
    std::filesystem::path certificado;  // the server's PEM (empty: plain HTTP, tests only)
    std::filesystem::path clave;
  };

  /// What the machine does; change under `bloquear` while calls may arrive.
  struct Guion {
    std::string id_operacion = "4711";  // startOperation's data
    /// askOperation's data texts, in order from each startOperation; the last one repeats.
    std::vector<std::string> estados;
    /// operation → the whole reply body, replacing the normal one.
    std::map<std::string, std::string> cuerpos;
    /// operation → how many of its next calls are dropped mid-reply.
    std::map<std::string, int> cortes;
    std::chrono::milliseconds demora{0};  // every reply waits this long
  };

  explicit RecicladorLocal(Opciones opciones);

  bool activo() const { return nube_.activo(); }
  const std::string& error_inicio() const { return nube_.error_inicio(); }
  /// "127.0.0.1:{port}": the host a payment type would name.
  std::string host() const;

  Guion& guion() { return guion_; }
  std::unique_lock<std::mutex> bloquear() { return std::unique_lock<std::mutex>(*mutex_); }

  /// The raw request target (path and query) of every call, in order.
  std::vector<std::string> consultas() const;
  /// The operation names called, in order.
  std::vector<std::string> operaciones() const;

  /// A status data text: {"operation":{"total":…,"state":…,"totalin":…,"totalout":"0"},"withError":""}.
  static std::string estado(std::string_view total, std::string_view letra, std::string_view totalin);
  /// A reply body {"code":code,"data":"data"}.
  static std::string respuesta(int code, std::string_view data);

  /// The value of `clave` in a query, percent-decoded.
  static std::optional<std::string> parametro(std::string_view destino, std::string_view clave);

  void detener() { nube_.detener(); }

 private:
  nube_local::Respuesta atender(const nube_local::Peticion& p);

  std::unique_ptr<std::mutex> mutex_ = std::make_unique<std::mutex>();
  Guion guion_;
  std::size_t indice_estado_ = 0;
  std::vector<std::string> consultas_;
  std::vector<std::string> operaciones_;
  nube_local::NubeLocal nube_;  // last: it serves as soon as it is built
};

}  // namespace reciclador_local
