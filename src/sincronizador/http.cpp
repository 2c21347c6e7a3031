#include "sincronizador/http.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "basedatos/archivos.hpp"
#include "librerias/sgr.hpp"
#include "librerias/utf8.hpp"
#include "plataforma/red.hpp"
#include "sincronizador/servicios_nube.hpp"

namespace sincronizador {

namespace {

namespace fs = std::filesystem;

constexpr int MAXIMO_REDIRECCIONES = 100;

void iniciar_curl() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] { ::curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view recortar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// ---------------------------------------------------------------------------
// Addresses
// ---------------------------------------------------------------------------

struct UrlCurl {
  std::unique_ptr<CURLU, decltype(&::curl_url_cleanup)> h{::curl_url(), &::curl_url_cleanup};

  std::string parte(CURLUPart parte, unsigned banderas = 0) const {
    char* valor = nullptr;
    if (::curl_url_get(h.get(), parte, &valor, banderas) != CURLUE_OK || valor == nullptr) return {};
    std::string s(valor);
    ::curl_free(valor);
    return s;
  }
};

/// Scheme, host and port of an address: what decides where it goes.
struct Origen {
  std::string esquema;
  std::string host;
  std::string puerto;
  bool operator==(const Origen& o) const {
    return librerias::utf8::iguales_sin_caso(esquema, o.esquema) && librerias::utf8::iguales_sin_caso(host, o.host) &&
           puerto == o.puerto;
  }
};

std::optional<Origen> origen_de(const std::string& url) {
  UrlCurl u;
  if (!u.h || ::curl_url_set(u.h.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  Origen o{u.parte(CURLUPART_SCHEME), u.parte(CURLUPART_HOST),
           u.parte(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  if (o.esquema.empty() || o.host.empty()) return std::nullopt;
  return o;
}

/// "scheme://host:port", for error texts (no path, no query).
std::string describir_origen(const std::optional<Origen>& o) {
  if (!o) return "la dirección pedida";
  return fmt::format("{}://{}:{}", o->esquema, o->host, o->puerto);
}

/// The address without its query and fragment: what may be printed.
std::string sin_consulta(std::string_view url) {
  const std::size_t fin = url.find_first_of("?#");
  return std::string(url.substr(0, fin));
}

/// The absolute address of a redirect target given relative to `base`.
std::optional<std::string> resolver(const std::string& base, const std::string& destino) {
  UrlCurl u;
  if (!u.h || ::curl_url_set(u.h.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      ::curl_url_set(u.h.get(), CURLUPART_URL, destino.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  std::string s = u.parte(CURLUPART_URL);
  if (s.empty()) return std::nullopt;
  return s;
}

// ---------------------------------------------------------------------------
// One request of the chain
// ---------------------------------------------------------------------------

bool es_redireccion(long estado) {
  return estado == 301 || estado == 302 || estado == 303 || estado == 307 || estado == 308;
}

/// What the callbacks of one transfer collect.
struct Transferencia {
  CURL* curl = nullptr;
  RespuestaHttp* respuesta = nullptr;
  std::string ubicacion;        // Location of the current reply
  bool leer_cuerpo_fallido = true;
  std::size_t maximo = 0;
  bool descartado = false;      // we stopped reading a body we do not need
  bool demasiado_grande = false;
};

std::size_t al_recibir_encabezado(char* datos, std::size_t tam, std::size_t n, void* usuario) {
  auto& t = *static_cast<Transferencia*>(usuario);
  const std::size_t total = tam * n;
  std::string_view linea(datos, total);
  while (!linea.empty() && (linea.back() == '\n' || linea.back() == '\r')) linea.remove_suffix(1);
  if (linea.starts_with("HTTP/")) {
    // A new status line (after an interim reply, or of the final one).
    t.respuesta->razon.clear();
    t.respuesta->encabezados.clear();
    t.ubicacion.clear();
    const auto esp1 = linea.find(' ');
    if (esp1 != std::string_view::npos) {
      const auto esp2 = linea.find(' ', esp1 + 1);
      // Error texts are UTF-8: a reason phrase that is not keeps its readable part.
      if (esp2 != std::string_view::npos) t.respuesta->razon = librerias::utf8::reparar(linea.substr(esp2 + 1));
    }
    return total;
  }
  const auto dos_puntos = linea.find(':');
  if (dos_puntos != std::string_view::npos) {
    std::string nombre(recortar(linea.substr(0, dos_puntos)));
    std::string valor(recortar(linea.substr(dos_puntos + 1)));
    if (librerias::utf8::iguales_sin_caso(nombre, "Location")) t.ubicacion = valor;
    t.respuesta->encabezados.emplace_back(std::move(nombre), std::move(valor));
  }
  return total;
}

std::size_t al_recibir_cuerpo(char* datos, std::size_t tam, std::size_t n, void* usuario) {
  auto& t = *static_cast<Transferencia*>(usuario);
  const std::size_t total = tam * n;
  long estado = 0;
  ::curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &estado);
  const bool exito = estado >= 200 && estado <= 299;
  if ((es_redireccion(estado) && !t.ubicacion.empty()) || (!exito && !t.leer_cuerpo_fallido)) {
    t.descartado = true;
    return 0;
  }
  if (total > t.maximo - std::min(t.maximo, t.respuesta->cuerpo.size())) {
    t.demasiado_grande = true;
    return 0;
  }
  t.respuesta->cuerpo.append(datos, total);
  return total;
}

http::TipoFalla tipo_de(CURLcode codigo) {
  switch (codigo) {
    // A failed lookup cannot be told from a name without an address: both
    // are the connection's failure.
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      return http::TipoFalla::conexion;
    default:
      return http::TipoFalla::otra;
  }
}

bool valido_en_encabezado(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::unexpected<http::Falla> falla_otra(std::string descripcion) {
  return std::unexpected(http::Falla{http::TipoFalla::otra, std::move(descripcion)});
}

}  // namespace

// ---------------------------------------------------------------------------
// The exchange
// ---------------------------------------------------------------------------

std::expected<RespuestaHttp, http::Falla> http::intercambiar(Peticion p) {
  iniciar_curl();
  for (const auto& [nombre, valor] : p.encabezados) {
    if (nombre.empty() || !valido_en_encabezado(nombre) || !valido_en_encabezado(valor) ||
        nombre.find_first_of(": \t") != std::string::npos)
      return falla_otra("encabezado no válido");
  }
  if (!valido_en_encabezado(p.tipo_contenido)) return falla_otra("encabezado no válido");

  using Reloj = std::chrono::steady_clock;
  // Beyond 100 days a limit means no limit; it must still fit every clock.
  const std::uint64_t segundos = std::min<std::uint64_t>(p.tiempo_seg, 100ull * 24 * 3600);
  const auto limite = Reloj::now() + std::chrono::seconds(static_cast<std::int64_t>(segundos));
  const auto primer_origen = origen_de(p.url);
  const bool http_local = http_loopback_permitido();
  std::string url = p.url;

  for (int saltos = 0;; ++saltos) {
    const auto origen = origen_de(url);
    if (!origen) return falla_otra("dirección no válida");
    const bool https = librerias::utf8::iguales_sin_caso(origen->esquema, "https");
    const bool http_ok = librerias::utf8::iguales_sin_caso(origen->esquema, "http") && http_local &&
                         plataforma::es_loopback(origen->host);
    if (!https && !http_ok) return falla_otra("solo se admite https");
    if (auto ok = plataforma::verificar_host(origen->host); !ok) return falla_otra(ok.error());
    // The caller's headers never follow the chain to another origin.
    if (!primer_origen || !(*origen == *primer_origen)) p.encabezados.clear();

    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now());
    if (resta.count() <= 0)
      return std::unexpected(Falla{TipoFalla::conexion, ::curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)});

    std::unique_ptr<CURL, decltype(&::curl_easy_cleanup)> curl(::curl_easy_init(), &::curl_easy_cleanup);
    if (!curl) return falla_otra("no se pudo iniciar el cliente HTTP");
    curl_slist* lista = nullptr;
    auto agregar = [&](const std::string& linea) {
      if (curl_slist* nueva = ::curl_slist_append(lista, linea.c_str())) lista = nueva;
    };
    auto linea_de = [](const std::string& nombre, const std::string& valor) {
      // libcurl drops "Name:" with no value; "Name;" sends it empty.
      return valor.empty() ? nombre + ";" : nombre + ": " + valor;
    };
    if (!p.tipo_contenido.empty()) agregar(linea_de("Content-Type", p.tipo_contenido));
    bool hay_expect = false;
    for (const auto& [nombre, valor] : p.encabezados) {
      agregar(linea_de(nombre, valor));
      hay_expect = hay_expect || librerias::utf8::iguales_sin_caso(nombre, "Expect");
    }
    if (p.metodo == "POST" && !hay_expect) agregar("Expect:");
    std::unique_ptr<curl_slist, decltype(&::curl_slist_free_all)> guarda_lista(lista, &::curl_slist_free_all);

    RespuestaHttp respuesta;
    respuesta.url_final = url;
    Transferencia t{curl.get(), &respuesta, {}, p.leer_cuerpo_fallido, p.maximo_cuerpo, false, false};
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    ::curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    ::curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    ::curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    ::curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    ::curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    ::curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    ::curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    const bool solo_pin = !p.pin.empty() && p.archivo_ca.empty();
    ::curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, solo_pin ? 0L : 1L);
    ::curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, solo_pin ? 0L : 2L);
    if (!p.pin.empty()) ::curl_easy_setopt(c, CURLOPT_PINNEDPUBLICKEY, p.pin.c_str());
    const std::string ca = p.confianza_propia || !p.archivo_ca.empty() ? p.archivo_ca : archivo_ca();
    if (!ca.empty()) {
      ::curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
      ::curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    ::curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(resta.count()));
    const long conexion = p.conexion_ms > 0 ? static_cast<long>(std::min<std::uint64_t>(
                                                  p.conexion_ms, static_cast<std::uint64_t>(resta.count())))
                                            : static_cast<long>(resta.count());
    ::curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, conexion);
    ::curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    ::curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &al_recibir_encabezado);
    ::curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    ::curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &al_recibir_cuerpo);
    ::curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    ::curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista);
    if (p.metodo == "POST") {
      ::curl_easy_setopt(c, CURLOPT_POST, 1L);
      ::curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.cuerpo.size()));
      ::curl_easy_setopt(c, CURLOPT_POSTFIELDS, p.cuerpo.data());
    } else {
      ::curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    plataforma::conectar_curl_a_guardia(c);

    const CURLcode codigo = ::curl_easy_perform(c);
    if (codigo != CURLE_OK && !(codigo == CURLE_WRITE_ERROR && t.descartado)) {
      if (t.demasiado_grande)
        return falla_otra(fmt::format("respuesta de más de {} bytes", p.maximo_cuerpo));
      const bool detalle = p.describir_direccion && error[0] != '\0';
      return std::unexpected(Falla{tipo_de(codigo), detalle ? std::string(error)
                                                            : std::string(::curl_easy_strerror(codigo))});
    }
    long estado = 0;
    ::curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &estado);
    respuesta.estado = static_cast<std::int32_t>(std::clamp<long>(estado, INT32_MIN, INT32_MAX));

    if (!es_redireccion(estado) || t.ubicacion.empty() || !p.seguir_redirecciones) return respuesta;
    if (saltos + 1 > MAXIMO_REDIRECCIONES)
      return falla_otra(fmt::format("más de {} redirecciones", MAXIMO_REDIRECCIONES));
    auto siguiente = resolver(url, t.ubicacion);
    if (!siguiente) return falla_otra("redirección a una dirección no válida");
    // 307 and 308 repeat the request as it was, body included: never to
    // another origin than the first.
    if (estado == 307 || estado == 308) {
      const auto destino = origen_de(*siguiente);
      if (!primer_origen || !destino || !(*destino == *primer_origen))
        return falla_otra(fmt::format("redirección {} a otro origen rechazada: la petición no se repite fuera de {}",
                                      estado, describir_origen(primer_origen)));
    }
    if (estado == 303 || ((estado == 301 || estado == 302) && p.metodo == "POST")) {
      p.metodo = "GET";
      p.cuerpo.clear();
      p.tipo_contenido.clear();
    }
    url = std::move(*siguiente);
  }
}

// ---------------------------------------------------------------------------
// Plain GET and the verified download
// ---------------------------------------------------------------------------

Resultado<RespuestaHttp> obtener_http(std::string_view url, std::uint64_t tiempo_seg) {
  http::Peticion p;
  p.metodo = "GET";
  p.url = std::string(url);
  p.tiempo_seg = tiempo_seg;
  p.leer_cuerpo_fallido = false;
  p.maximo_cuerpo = std::size_t{1} << 30;
  p.describir_direccion = true;
  auto r = http::intercambiar(std::move(p));
  if (!r) return falla(fmt::format("Error en \"{}\": {}", url, r.error().descripcion));
  if (r->estado < 200 || r->estado > 299)
    return falla(fmt::format("Respuesta HTTP {} {} en \"{}\"", r->estado, r->razon, url));
  return std::move(*r);
}

Resultado<void> descargar_archivo_verificado(std::string_view hash, std::string_view url,
                                             std::filesystem::path destino) {
  // The digest is compared as it is given: the file's is lower-case
  // hexadecimal, so a digest written any other way never matches.
  const std::string_view esperado = hash;
  std::error_code ec;
  if (fs::is_regular_file(destino, ec)) {
    // A file that cannot be read is fetched again and replaced.
    if (auto actual = librerias::sgr::sha256_archivo(destino); actual && *actual == esperado) return {};
  }
  // Progress goes to standard output, and an address only up to its query,
  // which may carry a signed token.
  const std::string visible = sin_consulta(url);
  fmt::print("Descargando {}\nDescargando {}\n", hash, visible);
  std::fflush(stdout);
  auto r = obtener_http(url, 300);
  if (!r) {
    std::string e = std::move(r.error());
    if (visible.size() != url.size())
      for (std::size_t i = e.find(url); i != std::string::npos; i = e.find(url, i + visible.size()))
        e.replace(i, url.size(), visible);
    return falla(std::move(e));
  }
  if (librerias::sgr::sha256_bytes(r->cuerpo) != esperado)
    return falla(fmt::format("El SHA-256 de lo descargado no coincide en \"{}\"", visible));
  fmt::print("  Guardando {}\n", destino.string());
  std::fflush(stdout);
  return basedatos::archivos::escribir_archivo_atomico(destino, std::move(r->cuerpo));
}

}  // namespace sincronizador
