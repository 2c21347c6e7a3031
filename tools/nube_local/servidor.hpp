#pragma once
// The stand-in cloud: an HTTPS (or, for tests that allow it, plain HTTP)
// server on a loopback address and an ephemeral port that answers each path
// with a scripted role and records every request for later checks.
//
//   nube_local::NubeLocal nube({.certificado = c.servidor, .clave = c.servidor_clave});
//   nube.rol("/_celvo/abc", [](const Peticion&) { return sobre(true, "", "{\"v\":\"2.0.7\"}"); });
//   ... nube.base() + "/_celvo" ...  nube.peticiones()
//
// A role is a function from the request to the reply; `rol_prefijo` serves
// every path under a prefix (for chains such as "/r/3", "/r/2" …).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "librerias/resultado.hpp"

namespace httplib {
class Server;
}

namespace nube_local {

/// One request as the stand-in received it.
struct Peticion {
  std::string metodo;
  std::string ruta;     // path, decoded
  std::string destino;  // request target as sent (path and query)
  std::vector<std::pair<std::string, std::string>> encabezados;
  std::string cuerpo;
  std::string direccion_local;  // the address that received it (127.0.0.1, 127.0.0.2 …)

  /// The value of a header (any letter case), when present.
  std::optional<std::string> encabezado(std::string_view nombre) const;
};

/// The scripted reply of a role.
struct Respuesta {
  int estado = 200;
  std::string cuerpo;
  std::string tipo = "application/json";
  std::vector<std::pair<std::string, std::string>> encabezados;
  std::chrono::milliseconds demora{0};  // wait this long before answering (cut short when the server stops)
  bool cortar = false;                  // announce the whole body, send half, drop the connection
};

using Rol = std::function<Respuesta(const Peticion&)>;

/// A JSON string literal for `texto`.
std::string cadena_json(std::string_view texto);
/// A reply envelope {"ok":…,"error":…,"contenido":…}; `contenido_json` is
/// JSON text, put in as it is.
Respuesta sobre(bool ok, std::string_view error, std::string_view contenido_json, int estado = 200);
/// A redirect to `destino`.
Respuesta redireccion(std::string destino, int estado = 302);
/// Any status with any body.
Respuesta cruda(int estado, std::string cuerpo, std::string tipo = "application/octet-stream");

class NubeLocal {
 public:
  struct Opciones {
    std::string direccion = "127.0.0.1";  // a loopback address
    std::uint16_t puerto = 0;             // 0: any free port
    std::filesystem::path certificado;    // empty: plain HTTP
    std::filesystem::path clave;
  };

  /// Starts serving at once; `activo()` tells whether it could.
  explicit NubeLocal(Opciones opciones);
  ~NubeLocal();
  NubeLocal(const NubeLocal&) = delete;
  NubeLocal& operator=(const NubeLocal&) = delete;

  /// Empty when serving, else why not.
  const std::string& error_inicio() const { return error_; }
  bool activo() const { return error_.empty(); }

  std::uint16_t puerto() const { return puerto_; }
  /// "https://127.0.0.1:{port}" (or "http://…"), no "/" at the end.
  std::string base() const;

  /// Serves `ruta` (exact path, any method) with `rol`, replacing an earlier one.
  void rol(std::string ruta, Rol rol);
  /// Serves every path that starts with `prefijo` and has no exact role.
  void rol_prefijo(std::string prefijo, Rol rol);
  /// Serves every role under `ruta` as well, as a cloud host with a path
  /// names it ("/quovi": "/quovi/x" is served as "/x"); empty: none.
  void poner_ruta_base(std::string ruta);

  /// Every request received so far, in order of arrival.
  std::vector<Peticion> peticiones() const;
  /// Called with each request as it arrives, before its role answers, on
  /// the server's thread (one call at a time); empty: none.
  void al_recibir(std::function<void(const Peticion&)> aviso);
  void olvidar_peticiones();

  void detener();

 private:
  void atender(const Peticion& p, Respuesta& r);

  Opciones opciones_;
  std::string error_;            // why it is not serving
  std::uint16_t puerto_ = 0;
  std::unique_ptr<httplib::Server> servidor_;
  std::thread hilo_;
  mutable std::mutex mutex_;     // guards the roles, the record and `deteniendo_`
  std::condition_variable despertar_;  // wakes delayed replies when the server stops
  bool deteniendo_ = false;
  std::map<std::string, Rol> roles_;
  std::vector<std::pair<std::string, Rol>> prefijos_;
  std::string ruta_base_;
  std::vector<Peticion> recibidas_;
  std::mutex mutex_aviso_;  // one arrival notice at a time
  std::function<void(const Peticion&)> aviso_;
};

}  // namespace nube_local
