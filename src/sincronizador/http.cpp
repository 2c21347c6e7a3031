/*
 * Runs HTTP exchanges over libcurl and builds a plain GET and a verified download on them.
 * `http::intercambiar` follows redirects itself, one new curl handle per hop, so that scheme, host
 * and headers are checked again before each request. The curl callbacks fill a `Transferencia`,
 * whose flags tell a stop made here from a network failure. A download streams its pieces into a
 * `Temporal` file and a running SHA-256, and the file takes its final name only after size and
 * digest agree.
 */
#include "sincronizador/http.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "basedatos/archivos.hpp"
#include "librerias/sgr.hpp"
#include "librerias/utf8.hpp"
#include "plataforma/red.hpp"
#include "sincronizador/servicios_nube.hpp"

namespace sincronizador {

namespace {

namespace fs = std::filesystem;

// The hundredth redirect is still followed and the next one fails, so a chain makes at most 101
// requests.
constexpr int MAXIMO_REDIRECCIONES = 100;

// Must run before other libcurl calls; `call_once` makes threads that arrive together wait until
// the one initialisation is done.
void iniciar_curl() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] { ::curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Line ends are cut only at the back, blanks at both ends.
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
  // `curl_url` gives null when memory runs out, so users test `h` before setting an address.
  std::unique_ptr<CURLU, decltype(&::curl_url_cleanup)> h{::curl_url(), &::curl_url_cleanup};

  // Copies the text and frees curl's own string. A part that is absent gives an empty string, the
  // same as a failure.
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

// With flags 0 curl refuses an address without a scheme or with one it does not support, so those
// give no origin.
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
  // Other 3xx codes, such as 304, are handed back as ordinary replies.
  return estado == 301 || estado == 302 || estado == 303 || estado == 307 || estado == 308;
}

/// What the callbacks of one transfer collect.
struct Transferencia {
  // The body callback asks this handle for the status while the transfer is still running.
  CURL* curl = nullptr;
  RespuestaHttp* respuesta = nullptr;
  std::string ubicacion;        // Location of the current reply
  bool leer_cuerpo_fallido = true;
  // Limit for the body of one reply, in bytes.
  std::size_t maximo = 0;
  bool descartado = false;      // we stopped reading a body we do not need
  bool demasiado_grande = false;
  std::size_t recibidos = 0;    // body bytes of the current reply
  const std::function<bool(std::string_view)>* al_recibir = nullptr;  // a 2xx body goes here
  bool detenido = false;        // `al_recibir` refused a piece
};

// Curl calls this once per header line. Returning anything but the full size would abort the
// transfer.
std::size_t al_recibir_encabezado(char* datos, std::size_t tam, std::size_t n, void* usuario) {
  auto& t = *static_cast<Transferencia*>(usuario);
  const std::size_t total = tam * n;
  std::string_view linea(datos, total);
  while (!linea.empty() && (linea.back() == '\n' || linea.back() == '\r')) linea.remove_suffix(1);
  if (linea.starts_with("HTTP/")) {
    // A new status line (after an interim reply, or of the final one).
    t.respuesta->razon.clear();
    // Without this reset the headers of an interim 100 reply would mix with those of the final
    // one.
    t.respuesta->encabezados.clear();
    t.ubicacion.clear();
    const auto esp1 = linea.find(' ');
    if (esp1 != std::string_view::npos) {
      // The reason is what follows the second space: "HTTP/1.1 404 Not Found" gives "Not Found".
      // Without a second space it stays empty.
      const auto esp2 = linea.find(' ', esp1 + 1);
      // Error texts are UTF-8: a reason phrase that is not keeps its readable part.
      if (esp2 != std::string_view::npos) t.respuesta->razon = librerias::utf8::reparar(linea.substr(esp2 + 1));
    }
    return total;
  }
  const auto dos_puntos = linea.find(':');
  // The blank line that closes the headers has no colon and is passed over here.
  if (dos_puntos != std::string_view::npos) {
    std::string nombre(recortar(linea.substr(0, dos_puntos)));
    std::string valor(recortar(linea.substr(dos_puntos + 1)));
    // Of several Location headers the last one counts.
    if (librerias::utf8::iguales_sin_caso(nombre, "Location")) t.ubicacion = valor;
    t.respuesta->encabezados.emplace_back(std::move(nombre), std::move(valor));
  }
  return total;
}

// Returning 0 makes curl end with CURLE_WRITE_ERROR, so a flag is set first to let `intercambiar`
// tell the reasons apart.
std::size_t al_recibir_cuerpo(char* datos, std::size_t tam, std::size_t n, void* usuario) {
  auto& t = *static_cast<Transferencia*>(usuario);
  const std::size_t total = tam * n;
  long estado = 0;
  ::curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &estado);
  const bool exito = estado >= 200 && estado <= 299;
  // A redirect with a Location loses its body even when the caller does not follow redirects; such
  // a reply comes back with status and headers only.
  if ((es_redireccion(estado) && !t.ubicacion.empty()) || (!exito && !t.leer_cuerpo_fallido)) {
    t.descartado = true;
    return 0;
  }
  // Compares with the room left instead of adding, so nothing can wrap. With a limit of 100 and 90
  // received, a piece of 10 passes and one of 11 is refused.
  if (total > t.maximo - std::min(t.maximo, t.recibidos)) {
    t.demasiado_grande = true;
    return 0;
  }
  t.recibidos += total;
  // Pieces given to `al_recibir` are not kept, so `cuerpo` stays empty for them. A failed reply
  // never goes there; its body, if wanted, is gathered in `cuerpo`.
  if (exito && t.al_recibir && *t.al_recibir) {
    if (!(*t.al_recibir)(std::string_view(datos, total))) {
      t.detenido = true;
      return 0;
    }
    return total;
  }
  t.respuesta->cuerpo.append(datos, total);
  return total;
}

// Time-outs, broken transfers and rejected certificates count as connection failures;
// `enviar_ws_crudo` gives all of these one fixed text without the cause.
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

// The explicit length 3 keeps the NUL in the search set. CR or LF would begin a new header line,
// and a NUL would cut the text where it is passed on as a C string.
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
  // Checked before anything is sent. A blank or colon inside a name would move the border between
  // name and value.
  for (const auto& [nombre, valor] : p.encabezados) {
    if (nombre.empty() || !valido_en_encabezado(nombre) || !valido_en_encabezado(valor) ||
        nombre.find_first_of(": \t") != std::string::npos)
      return falla_otra("encabezado no válido");
  }
  if (!valido_en_encabezado(p.tipo_contenido)) return falla_otra("encabezado no válido");

  using Reloj = std::chrono::steady_clock;
  // Beyond 100 days a limit means no limit; it must still fit every clock.
  const std::uint64_t segundos = std::min<std::uint64_t>(p.tiempo_seg, 100ull * 24 * 3600);
  // One deadline covers the whole chain, not each hop, and a steady clock keeps changes of the
  // system time out of it. A limit of 0 seconds fails as a time-out before the first request.
  const auto limite = Reloj::now() + std::chrono::seconds(static_cast<std::int64_t>(segundos));
  // Kept for the whole chain: later hops are compared with this origin, not with the hop before.
  const auto primer_origen = origen_de(p.url);
  const bool http_local = http_loopback_permitido();
  std::string url = p.url;

  for (int saltos = 0;; ++saltos) {
    // Each hop passes the same checks as the first address, so a redirect from https to plain http
    // is refused unless it goes to a permitted loopback host.
    const auto origen = origen_de(url);
    if (!origen) return falla_otra("dirección no válida");
    const bool https = librerias::utf8::iguales_sin_caso(origen->esquema, "https");
    const bool http_ok = librerias::utf8::iguales_sin_caso(origen->esquema, "http") && http_local &&
                         plataforma::es_loopback(origen->host);
    if (!https && !http_ok) return falla_otra("solo se admite https");
    if (auto ok = plataforma::verificar_host(origen->host); !ok) return falla_otra(ok.error());
    // The caller's headers never follow the chain to another origin.
    if (!primer_origen || !(*origen == *primer_origen)) p.encabezados.clear();

    // Rounded down to whole milliseconds. Less than one left must end here, because curl reads a
    // time-out of 0 as no limit.
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now());
    if (resta.count() <= 0)
      return std::unexpected(Falla{TipoFalla::conexion, ::curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)});

    // A new handle per hop carries no options or connection over from the previous one.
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
    // Empty after a POST has been turned into a GET, and then no Content-Type is sent.
    if (!p.tipo_contenido.empty()) agregar(linea_de("Content-Type", p.tipo_contenido));
    bool hay_expect = false;
    for (const auto& [nombre, valor] : p.encabezados) {
      agregar(linea_de(nombre, valor));
      hay_expect = hay_expect || librerias::utf8::iguales_sin_caso(nombre, "Expect");
    }
    // An "Expect:" line without a value removes the "100-continue" curl may add to a POST by
    // itself, which would delay the body. A caller's own Expect header is left in place.
    if (p.metodo == "POST" && !hay_expect) agregar("Expect:");
    // Curl does not copy the list, so it must live until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&::curl_slist_free_all)> guarda_lista(lista, &::curl_slist_free_all);

    // Made anew for each hop, so headers and reason returned to the caller belong to the last
    // reply alone.
    RespuestaHttp respuesta;
    respuesta.url_final = url;
    // The byte count starts at 0 for each hop; the limit applies to one reply, not to the sum of
    // the chain.
    Transferencia t{curl.get(), &respuesta, {}, p.leer_cuerpo_fallido, p.maximo_cuerpo, false, false, 0,
                    &p.al_recibir, false};
    // Curl may fail without writing here, so the buffer starts empty and its first character tells
    // whether there is a detail.
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    ::curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    ::curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    ::curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    ::curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    ::curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    ::curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    ::curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    // With a pin and no CA file, the chain and host name checks are off and the pinned key alone
    // identifies the server. With both given, all three must hold.
    const bool solo_pin = !p.pin.empty() && p.archivo_ca.empty();
    ::curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, solo_pin ? 0L : 1L);
    ::curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, solo_pin ? 0L : 2L);
    if (!p.pin.empty()) ::curl_easy_setopt(c, CURLOPT_PINNEDPUBLICKEY, p.pin.c_str());
    // The `||` binds before the `?`, so either condition selects the request's own file. If
    // `confianza_propia` is set and that file is empty, neither option below is set and curl's
    // built-in default applies.
    const std::string ca = p.confianza_propia || !p.archivo_ca.empty() ? p.archivo_ca : archivo_ca();
    if (!ca.empty()) {
      ::curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
      ::curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    ::curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(resta.count()));
    // The connect limit never exceeds the time left: 5000 ms asked with 3000 left gives 3000, and
    // 0 means all that is left.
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
    // Curl reads the POST body from `p.cuerpo` without copying it, so the string must not change
    // before the transfer ends. The explicit size lets it contain NUL bytes. A method other than
    // "POST" is sent as GET.
    if (p.metodo == "POST") {
      ::curl_easy_setopt(c, CURLOPT_POST, 1L);
      ::curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.cuerpo.size()));
      ::curl_easy_setopt(c, CURLOPT_POSTFIELDS, p.cuerpo.data());
    } else {
      ::curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    plataforma::conectar_curl_a_guardia(c);

    const CURLcode codigo = ::curl_easy_perform(c);
    // A write error after `descartado` is the expected end of an unwanted body; status and headers
    // are already in.
    if (codigo != CURLE_OK && !(codigo == CURLE_WRITE_ERROR && t.descartado)) {
      // Both stops made by the body callback are sorted out first; otherwise they would be
      // reported as curl's general write error.
      if (t.demasiado_grande)
        return falla_otra(fmt::format("respuesta de más de {} bytes", p.maximo_cuerpo));
      if (t.detenido) return falla_otra("descarga interrumpida");
      // Curl's detailed text can name the host, so it is used only when the caller allows that.
      // The fixed text for the code is the fallback.
      const bool detalle = p.describir_direccion && error[0] != '\0';
      return std::unexpected(Falla{tipo_de(codigo), detalle ? std::string(error)
                                                            : std::string(::curl_easy_strerror(codigo))});
    }
    long estado = 0;
    ::curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &estado);
    respuesta.estado = static_cast<std::int32_t>(std::clamp<long>(estado, INT32_MIN, INT32_MAX));

    // A redirect status without a Location is a final reply too.
    if (!es_redireccion(estado) || t.ubicacion.empty() || !p.seguir_redirecciones) return respuesta;
    if (saltos + 1 > MAXIMO_REDIRECCIONES)
      return falla_otra(fmt::format("más de {} redirecciones", MAXIMO_REDIRECCIONES));
    // Resolved against the current hop, since a relative Location refers to the address that sent
    // it.
    auto siguiente = resolver(url, t.ubicacion);
    if (!siguiente) return falla_otra("redirección a una dirección no válida");
    // 307 and 308 repeat the request as it was, body included: never to
    // another origin than the first.
    if (estado == 307 || estado == 308) {
      // An origin that cannot be read counts as a different one, so the body is not sent on.
      const auto destino = origen_de(*siguiente);
      if (!primer_origen || !destino || !(*destino == *primer_origen))
        return falla_otra(fmt::format("redirección {} a otro origen rechazada: la petición no se repite fuera de {}",
                                      estado, describir_origen(primer_origen)));
    }
    // A 303 turns any method into GET, a 301 or 302 only a POST. The content type goes with the
    // body, while the caller's other headers stay as long as the origin does.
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

namespace {

/// The GET under `obtener_http`; a 2xx body goes to `al_recibir` when given.
Resultado<RespuestaHttp> obtener(std::string_view url, std::uint64_t tiempo_seg,
                                 std::function<bool(std::string_view)> al_recibir = {}) {
  http::Peticion p;
  p.metodo = "GET";
  p.url = std::string(url);
  p.tiempo_seg = tiempo_seg;
  // Only status and reason go into the error text, so the body of a failed reply need not be
  // fetched.
  p.leer_cuerpo_fallido = false;
  p.maximo_cuerpo = MAXIMO_DESCARGA;
  p.describir_direccion = true;
  p.al_recibir = std::move(al_recibir);
  auto r = http::intercambiar(std::move(p));
  // This text holds the address in full, query included; a caller that must hide the query has to
  // cut it, as `descargar_archivo_verificado` does.
  if (!r) return falla(fmt::format("Error en \"{}\": {}", url, r.error().descripcion));
  if (r->estado < 200 || r->estado > 299)
    return falla(fmt::format("Respuesta HTTP {} {} en \"{}\"", r->estado, r->razon, url));
  return std::move(*r);
}

/// The Content-Length of a reply, when it gave one that reads as a number.
std::optional<std::uint64_t> largo_anunciado(const RespuestaHttp& r) {
  // The first Content-Length decides. The whole value must be digits that fit 64 bits: "120" gives
  // 120, while "120x", an empty value or an overflow gives none.
  for (const auto& [nombre, valor] : r.encabezados) {
    if (!librerias::utf8::iguales_sin_caso(nombre, "Content-Length")) continue;
    std::uint64_t v = 0;
    const auto [fin, ec] = std::from_chars(valor.data(), valor.data() + valor.size(), v);
    if (ec != std::errc{} || fin != valor.data() + valor.size()) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

/// A temporary file beside its target, removed unless it became the target.
class Temporal {
 public:
  // Shares ownership of the file system, so that it still exists when the destructor closes and
  // deletes.
  explicit Temporal(std::shared_ptr<basedatos::archivos::SistemaArchivos> sis) : sis_(std::move(sis)) {}
  // A copy would close the same descriptor and delete the same path a second time.
  Temporal(const Temporal&) = delete;
  Temporal& operator=(const Temporal&) = delete;
  // Works from whatever state was reached: after a failed write it closes and deletes, after a
  // failed rename it only deletes, and after the rename there is nothing left to do.
  ~Temporal() {
    if (fd_ >= 0) sis_->cerrar(fd_);
    if (!ruta_.empty()) sis_->borrar(ruta_);
  }

  Resultado<void> crear(const fs::path& destino) {
    // The temporary file sits in the target's folder because a rename cannot cross file systems. A
    // bare file name has no parent, so "." stands for it.
    const fs::path carpeta = destino.has_parent_path() ? destino.parent_path() : fs::path(".");
    const std::string nombre = destino.filename().string();
    // Repeats only while the chosen name is already taken; exclusive creation never opens a file
    // that was there before.
    for (;;) {
      const fs::path ruta = carpeta / basedatos::archivos::nombre_temporal(nombre);
      const int e = sis_->crear_exclusivo(ruta, fd_);
      if (e == 0) {
        ruta_ = ruta;
        return {};
      }
      // Keeps the destructor from closing a descriptor that was not opened.
      fd_ = -1;
      if (e != EEXIST) return falla("No se pudo crear el archivo, " + basedatos::archivos::descripcion_so(e));
    }
  }

  /// Every byte, or the failure's text.
  Resultado<void> escribir(std::string_view datos) {
    // One call may write less than asked: if 4 of 10 bytes are taken, the next round starts with
    // the remaining 6.
    std::span<const char> resto(datos.data(), datos.size());
    while (!resto.empty()) {
      std::size_t n = 0;
      int e = sis_->escribir(fd_, resto, n);
      if (e == 0 && n == 0) e = EIO;  // a write that makes no progress
      if (e != 0) return falla("No se pudo escribir el archivo, " + basedatos::archivos::descripcion_so(e));
      resto = resto.subspan(n);
    }
    return {};
  }

  /// Durable on disk, then in place of `destino`.
  Resultado<void> consolidar(const fs::path& destino) {
    auto no_consolidado = [](int e) {
      return falla("No se pudo consolidar el archivo, " + basedatos::archivos::descripcion_so(e));
    };
    // The contents reach the disk before the rename, so that after a crash the target name does
    // not lead to a half-written file.
    if (const int e = sis_->sincronizar(fd_); e != 0) return no_consolidado(e);
    // Given up before closing, so the destructor does not close the same number again if `cerrar`
    // fails.
    const int fd = std::exchange(fd_, -1);
    if (const int e = sis_->cerrar(fd); e != 0) return no_consolidado(e);
    if (const int e = sis_->renombrar(ruta_, destino); e != 0) return no_consolidado(e);
    // From here on the file belongs to `destino`, and the destructor has nothing to delete.
    ruta_.clear();
    const fs::path carpeta = destino.has_parent_path() ? destino.parent_path() : fs::path(".");
    // Makes the new name itself durable. A failure here is returned although the file is already
    // in place; a later download call then finds it and compares its digest.
    if (const int e = sis_->sincronizar_carpeta(carpeta); e != 0) return no_consolidado(e);
    return {};
  }

 private:
  std::shared_ptr<basedatos::archivos::SistemaArchivos> sis_;
  fs::path ruta_;  // empty: none, or already renamed
  int fd_ = -1;
};

}  // namespace

Resultado<RespuestaHttp> obtener_http(std::string_view url, std::uint64_t tiempo_seg) {
  // Without a receiver the whole body is gathered in memory, up to `MAXIMO_DESCARGA`.
  return obtener(url, tiempo_seg);
}

Resultado<void> descargar_archivo_verificado(std::string_view hash, std::string_view url,
                                             std::filesystem::path destino) {
  // The digest is compared as it is given: the file's is lower-case
  // hexadecimal, so a digest written any other way never matches.
  const std::string_view esperado = hash;
  std::error_code ec;
  // The error code form does not throw; a path that cannot be examined counts as absent and leads
  // to a download.
  if (fs::is_regular_file(destino, ec)) {
    // A file that cannot be read is fetched again and replaced.
    if (auto actual = librerias::sgr::sha256_archivo(destino); actual && *actual == esperado) return {};
  }
  // Progress goes to standard output, and an address only up to its query,
  // which may carry a signed token.
  const std::string visible = sin_consulta(url);
  fmt::print("Descargando {}\nDescargando {}\n", hash, visible);
  std::fflush(stdout);
  // Each return below that comes before the rename leaves the old `destino` untouched and removes
  // the temporary file.
  Temporal temporal(basedatos::archivos::sistema_archivos());
  if (auto ok = temporal.crear(destino); !ok) return falla(std::move(ok.error()));
  librerias::sgr::Sha256 suma;
  std::uint64_t recibidos = 0;
  // Keeps the real cause of a failed write, because the exchange reports a refused piece only as
  // an interrupted download.
  std::optional<std::string> error_escritura;
  // Only pieces of the final 2xx reply arrive here. File, digest and count advance together, so
  // all three describe the same bytes.
  auto r = obtener(url, 300, [&](std::string_view datos) {
    if (auto ok = temporal.escribir(datos); !ok) {
      error_escritura = std::move(ok.error());
      return false;
    }
    suma.agregar(datos);
    recibidos += datos.size();
    return true;
  });
  // Comes before the test of `r`, whose text would hide the disk error.
  if (error_escritura) return falla(std::move(*error_escritura));
  if (!r) {
    std::string e = std::move(r.error());
    if (visible.size() != url.size())
      for (std::size_t i = e.find(url); i != std::string::npos; i = e.find(url, i + visible.size()))
        e.replace(i, url.size(), visible);
    return falla(std::move(e));
  }
  // A reply without a usable length skips this test and relies on the digest alone. No content
  // encoding is asked of curl, so the bytes counted are the bytes of the body as sent.
  if (const auto anunciado = largo_anunciado(*r); anunciado && *anunciado != recibidos)
    return falla(fmt::format("El tamaño de lo descargado no coincide en \"{}\": {} bytes de {}", visible, recibidos,
                             *anunciado));
  if (suma.hex() != esperado)
    return falla(fmt::format("El SHA-256 de lo descargado no coincide en \"{}\"", visible));
  fmt::print("  Guardando {}\n", destino.string());
  std::fflush(stdout);
  // Reached only when the digest matches; this is the single step that replaces `destino`.
  return temporal.consolidar(destino);
}

}  // namespace sincronizador
