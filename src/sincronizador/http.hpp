#pragma once
// The HTTPS client of the cloud conversations (libcurl), the plain GET and the
// verified download.
//
// Every exchange: certificate verification on (trust from the system, or
// only the QUOVI_CA_ARCHIVO file when set); https only, redirects included,
// plain http only to loopback addresses and only with QUOVI_HTTP_LOOPBACK;
// HTTP/1.1; one overall time-out for the whole chain; redirects followed by
// us, at most 100, so that the caller's headers are dropped for good as soon
// as the chain leaves the first origin (scheme, host and port); sockets
// through the network guard of `plataforma`.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "librerias/mapa_ordenado.hpp"
#include "librerias/resultado.hpp"

namespace sincronizador {

/// Extra request headers, name → value. A name is matched without regard to
/// case when it replaces a header already set.
using Encabezados = librerias::MapaOrdenado<std::string, std::string>;

/// A reply with its status line, headers and whole body.
struct RespuestaHttp {
  std::int32_t estado = 0;
  std::string razon;  // reason phrase as received on the status line (may be empty)
  std::vector<std::pair<std::string, std::string>> encabezados;  // of the last reply
  std::string url_final;  // address of the last request of the redirect chain
  std::string cuerpo;
};

/// The largest body a GET takes, in memory or into a file.
inline constexpr std::uint64_t MAXIMO_DESCARGA = std::uint64_t{1} << 30;

/// GET of `url` (used unchanged), bounded by `tiempo_seg` seconds. Returns a
/// reply with status 200 to 299, or "Error en \"{url}\": {cause}" for any
/// failure of the exchange, or "Respuesta HTTP {code} {reason} en \"{url}\""
/// for any other status (whose body is never read).
Resultado<RespuestaHttp> obtener_http(std::string_view url, std::uint64_t tiempo_seg);

/// Makes `destino` hold the file at `url` whose SHA-256 is `hash` (hex, any
/// letter case). A file already there with that digest is left alone and
/// nothing is fetched; otherwise the file is fetched (300 s, at most 1 GiB)
/// into a temporary file beside `destino` as it arrives, so that a download
/// of any size holds only a small buffer in memory; its size (against the
/// reply's Content-Length) and digest are checked, and only then it replaces
/// the old one atomically. Any failure leaves the old file as it was and
/// removes the temporary one. The caller creates the folder.
Resultado<void> descargar_archivo_verificado(std::string_view hash, std::string_view url,
                                             std::filesystem::path destino);

// ---------------------------------------------------------------------------
// The exchange under both clients
// ---------------------------------------------------------------------------
namespace http {

enum class TipoFalla {
  conexion,  // input/output of the connection: name lookup, connect, handshake, send, receive, time-out
  otra,      // everything else: address, protocol, malformed reply, redirects …
};

struct Falla {
  TipoFalla tipo = TipoFalla::otra;
  std::string descripcion;  // the client's description; never names a header value
};

struct Peticion {
  std::string metodo = "GET";  // "GET" or "POST"
  std::string url;
  std::string tipo_contenido;  // "Content-Type" value, kept across origins; empty: none
  std::vector<std::pair<std::string, std::string>> encabezados;  // the caller's, sent in this order
  std::string cuerpo;          // POST only
  std::uint64_t tiempo_seg = 30;
  bool leer_cuerpo_fallido = true;       // false: the body of a non-2xx reply is not read
  std::size_t maximo_cuerpo = 64u << 20;  // larger replies fail
  bool describir_direccion = false;       // the description may name the host and port
  std::uint64_t conexion_ms = 0;          // connect time-out; 0: the whole time-out
  std::string archivo_ca;                 // trust only this PEM file (empty: the common setting)
  bool confianza_propia = false;          // true: `archivo_ca` alone decides (empty: the system's roots)
  /// The server's public key pin ("sha256//…" in base64, libcurl's form).
  /// Set alone (no `archivo_ca`), the key is the whole trust: the chain is
  /// not checked against any authority, the pin is.
  std::string pin;
  bool seguir_redirecciones = true;       // false: a redirect reply is returned as it came
  /// When set, the body of a 2xx reply is handed here piece by piece as it
  /// arrives (never kept in `cuerpo`); false from it stops the transfer.
  std::function<bool(std::string_view)> al_recibir;
};

/// One request and its redirects. A reply of any status is a success here.
std::expected<RespuestaHttp, Falla> intercambiar(Peticion peticion);

}  // namespace http

}  // namespace sincronizador
