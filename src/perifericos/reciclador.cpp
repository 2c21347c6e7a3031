/*
 * Runs a cash payment on a recycler over HTTPS. Password and host are checked first; then come a
 * test, a start, an acknowledgement and a polling loop, each request a GET built by direccion,
 * sent by llamar and decoded by leer_respuesta. llamar keeps failures without a reply apart from
 * refusals inside a reply, and cobrar relies on that to choose what to retry and when to name the
 * operation. While polling, cobrar writes the shared status text and reads the shared cancel flag.
 * It blocks its thread until the conversation ends.
 */
#include "perifericos/reciclador.hpp"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "controles_ui/redibujo.hpp"
#include "librerias/formateos.hpp"
#include "librerias/subhilo.hpp"
#include "modelo/pandora.hpp"
#include "modelo/valores.hpp"
#include "sincronizador/http.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace perifericos::reciclador {

/// The reply of every call: "code" and "data" of any JSON type.
struct RespuestaReciclador {
  modelo::ValorJson code;
  modelo::ValorJson data;
};
inline auto descriptor_json(const RespuestaReciclador*) {
  return modelo::registro<RespuestaReciclador>("RespuestaReciclador",
                                               modelo::con_defecto("code", &RespuestaReciclador::code),
                                               modelo::con_defecto("data", &RespuestaReciclador::data));
}

}  // namespace perifericos::reciclador

// This reply type has no header, so its declaration macro stands here beside the instantiation;
// the other two have theirs in the header.
QUOVI_JSON_EXTERNO(perifericos::reciclador::RespuestaReciclador)
QUOVI_JSON_INSTANCIA(perifericos::reciclador::RespuestaReciclador)
QUOVI_JSON_INSTANCIA(perifericos::reciclador::EstadoOperacion)
QUOVI_JSON_INSTANCIA(perifericos::reciclador::Status)

namespace perifericos::reciclador {

namespace {

// The default applies only to an unset variable; one set to an empty text stays empty.
std::string entorno_reciclador(const char* nombre, std::string defecto = {}) {
  const char* v = std::getenv(nombre);
  return v != nullptr ? std::string(v) : std::move(defecto);
}

bool es_no_reservado(unsigned char c) {
  return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

bool es_ipv4(std::string_view s) {
  int partes = 0;
  std::size_t i = 0;
  // The bound is <= so that a trailing dot yields one more, empty part, which is refused: "1.2.3."
  // fails, and so does an empty text.
  while (i <= s.size()) {
    const std::size_t j = std::min(s.find('.', i), s.size());
    const std::string_view p = s.substr(i, j - i);
    // Three digits at most also keep v at 999 or less, so the sum below cannot overflow.
    if (p.empty() || p.size() > 3) return false;
    int v = 0;
    for (char c : p) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v > 255) return false;
    ++partes;
    i = j + 1;
  }
  return partes == 4;
}

bool es_nombre(std::string_view s) {
  if (s.empty() || s.size() > 253) return false;
  std::size_t i = 0;
  while (i <= s.size()) {
    // Without a further dot the label runs to the end; i then becomes size + 1 and the loop stops.
    const std::size_t j = std::min(s.find('.', i), s.size());
    const std::string_view e = s.substr(i, j - i);
    if (e.empty() || e.size() > 63 || e.front() == '-' || e.back() == '-') return false;
    for (char c : e)
      if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-') return false;
    i = j + 1;
  }
  return true;
}

// Checks the shape only: hexadecimal digits, dots and at least two colons, so "::1" passes. The
// groups are neither counted against eight nor measured.
bool es_ipv6(std::string_view s) {
  if (s.empty() || s.size() > 45) return false;
  int grupos = 0;
  for (char c : s) {
    if (c == ':') ++grupos;
    else if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != '.') return false;
  }
  return grupos >= 2;
}

bool es_puerto(std::string_view s) {
  // Five digits cap v at 99999, which fits an int; the range test at the end then refuses 0 and
  // anything above 65535.
  if (s.empty() || s.size() > 5) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= 65535;
}

/// The text of a JSON string value, when it is one.
std::optional<std::string> cadena_de(const modelo::ValorJson& v) {
  // The first character tells the JSON type, so a number, null or object gives no text and is not
  // an error by itself.
  if (v.texto.empty() || v.texto.front() != '"') return std::nullopt;
  auto t = modelo::deserializar_txt<std::string>(v.texto);
  if (!t) return std::nullopt;
  return std::move(*t);
}

}  // namespace

Opciones opciones_entorno() {
  Opciones op;
  op.usuario = entorno_reciclador("QUOVI_RECICLADOR_USUARIO", "quovi");
  // An empty password counts as none, so cobrar stops before it calls the machine.
  if (const char* c = std::getenv("QUOVI_RECICLADOR_CLAVE"); c != nullptr && *c != '\0') op.clave = std::string(c);
  op.archivo_ca = entorno_reciclador("QUOVI_RECICLADOR_CA");
  op.pin = entorno_reciclador("QUOVI_RECICLADOR_PIN");
  return op;
}

std::string codificar(std::string_view texto) {
  std::string r;
  // Worst case: every byte becomes three characters.
  r.reserve(texto.size() * 3);
  for (char ch : texto) {
    // The byte must be unsigned: isalnum is undefined for negative values, and "ñ" in UTF-8 has to
    // give "%C3%B1".
    const auto c = static_cast<unsigned char>(ch);
    if (es_no_reservado(c)) r += ch;
    else r += fmt::format("%{:02X}", c);
  }
  return r;
}

Resultado<void> validar_host(std::string_view host) {
  const Resultado<void> malo = falla(std::string("Host del reciclador inválido"));
  if (host.empty()) return malo;
  std::string_view nombre = host;
  // Brackets are handled first because the colons of an IPv6 address would otherwise be taken for
  // the port's. In "[::1]:8443" the address is "::1" and resto is ":8443".
  if (host.front() == '[') {
    const auto cierre = host.find(']');
    if (cierre == std::string_view::npos) return malo;
    const std::string_view resto = host.substr(cierre + 1);
    if (!resto.empty() && (resto.front() != ':' || !es_puerto(resto.substr(1)))) return malo;
    return es_ipv6(host.substr(1, cierre - 1)) ? Resultado<void>{} : malo;
  }
  // The first colon starts the port, so a bare "::1" is refused: what follows that colon, ":1", is
  // not a number.
  if (const auto dp = host.find(':'); dp != std::string_view::npos) {
    if (!es_puerto(host.substr(dp + 1))) return malo;
    nombre = host.substr(0, dp);
  }
  return es_ipv4(nombre) || es_nombre(nombre) ? Resultado<void>{} : malo;
}

std::string direccion(const Opciones& op, std::string_view host, std::string_view operacion, const Parametros& p) {
  // Host and path go in unencoded, so the host must have passed validar_host before; user,
  // password, operation and parameters are encoded here and must arrive raw.
  std::string url = fmt::format("https://{}{}?name={}&password={}&operation={}", host, op.ruta, codificar(op.usuario),
                                codificar(op.clave.value_or("")), codificar(operacion));
  for (const auto& [k, v] : p) url += fmt::format("&{}={}", codificar(k), codificar(v));
  return url;
}

Resultado<std::string> leer_respuesta(std::string_view cuerpo) {
  auto r = modelo::deserializar_txt<RespuestaReciclador>(cuerpo);
  if (!r) return falla("Respuesta del reciclador no válida: " + r.error());
  auto data = cadena_de(r->data);
  // The comparison is on the JSON text, so the number 1 means success and the string "1", with its
  // quotes, does not.
  if (r->code.texto == "1") {
    if (!data) return falla(std::string("Data no es una cadena"));
    return std::move(*data);
  }
  // For any other code the machine's own text becomes the error; it is empty when data is not a
  // string.
  return falla(data.value_or(std::string()));
}

Resultado<std::string> centesimos(const librerias::Decimal& monto) {
  // Multiplying comes before rounding, so 150.505 becomes 15050.5 and only a fraction of a
  // hundredth is rounded.
  auto por_cien = monto.multiplicar(librerias::Decimal(100));
  if (!por_cien) return falla(std::move(por_cien.error()));
  return por_cien->redondear(0).a_texto();
}

std::expected<std::string, FallaLlamada> llamar(const Opciones& op, std::string_view host, std::string_view operacion,
                                                const Parametros& p) {
  sincronizador::http::Peticion pet;
  pet.metodo = "GET";
  pet.url = direccion(op, host, operacion, p);
  // The division drops the rest: 15000 ms give 15 s and 1500 ms give 1 s. The minimum of 1 keeps a
  // shorter limit from becoming zero.
  pet.tiempo_seg = static_cast<std::uint64_t>(std::max<std::int64_t>(1, op.llamada.count() / 1000));
  pet.conexion_ms = static_cast<std::uint64_t>(op.conexion.count());
  pet.archivo_ca = op.archivo_ca;
  pet.confianza_propia = true;
  pet.pin = op.pin;
  pet.seguir_redirecciones = false;
  pet.maximo_cuerpo = 1u << 20;
  pet.describir_direccion = false;  // the address holds the password
  auto r = sincronizador::http::intercambiar(std::move(pet));
  // No reply arrived, so whether the machine acted on the request is unknown; the true flag tells
  // cobrar so.
  if (!r) return std::unexpected(FallaLlamada{true, "Reciclador: " + r.error().descripcion});
  auto d = leer_respuesta(r->cuerpo);
  if (!d) {
    // This prefix must match the text built in leer_respuesta. It picks out bodies that could not
    // be read, where the HTTP status helps; the machine's own error texts pass on unchanged.
    if (d.error().starts_with("Respuesta del reciclador no válida"))
      return std::unexpected(FallaLlamada{false, fmt::format("{} (HTTP {})", d.error(), r->estado)});
    return std::unexpected(FallaLlamada{false, std::move(d.error())});
  }
  return std::move(*d);
}

// Drops the transport flag, so it suits calls whose failures are all handled alike, as cobrar's
// first two are.
Resultado<std::string> solicitar(const Opciones& op, std::string_view host, std::string_view operacion,
                                 const Parametros& p) {
  auto r = llamar(op, host, operacion, p);
  if (!r) return falla(std::move(r.error().texto));
  return std::move(*r);
}

std::string texto_progreso(const sistema::Contexto& ctx, const librerias::Decimal& pendiente) {
  const std::string moneda = ctx.sistema.identidad->bloquear()->moneda;
  // Zero or a negative amount means nothing is left to insert. With 150 to collect and 200
  // inserted, pendiente is -50 and the line shows 50 as change.
  const bool falta = !pendiente.es_cero() && !pendiente.es_negativo();
  return fmt::format("{}:      {} {}", sistema::texto(ctx, falta ? 391 : 121),
                     librerias::formateos::monto_o_guiones(pendiente.absoluto(), 2), moneda);
}

Resultado<std::string> cobrar(const sistema::Contexto& ctx, std::string_view host, const librerias::Decimal& monto,
                              sistema::Compartido<std::string>& estado, sistema::Compartido<bool>& cancelar) {
  // The environment is read again for each payment.
  return cobrar(ctx, opciones_entorno(), host, monto, estado, cancelar);
}

Resultado<std::string> cobrar(const sistema::Contexto& ctx, const Opciones& op, std::string_view host,
                              const librerias::Decimal& monto, sistema::Compartido<std::string>& estado,
                              sistema::Compartido<bool>& cancelar) {
  using librerias::subhilo::SubHilo;
  if (!op.clave) return falla(std::string("Contraseña del reciclador no configurada"));
  if (auto h = validar_host(host); !h) return falla(std::move(h.error()));
  SubHilo::poner_estado(estado, sistema::texto(ctx, 114));
  auto importe = centesimos(monto);
  if (!importe) return falla(std::move(importe.error()));
  const std::int32_t posid = ctx.pandora->bloquear()->id_disp;
  // The value of "parameters" is itself a JSON text, such as {"amount":"15050"}; the doubled
  // braces are fmt's escape for single ones, and direccion encodes the whole.
  const Parametros inicio{{"type", "4"},
                          {"posid", std::to_string(posid)},
                          {"posuser", "Quovi"},
                          {"parameters", fmt::format("{{\"amount\":\"{}\"}}", *importe)}};
  // A machine that is unreachable or refuses the test ends the payment here, before any operation
  // exists.
  if (auto r = solicitar(op, host, "doTest", {}); !r) return falla(std::move(r.error()));
  auto id = solicitar(op, host, "startOperation", inicio);
  if (!id) return id;
  const Parametros de_operacion{{"operationId", *id}};
  // From here on every failure names the operation, so that the operator
  // can find it on the machine.
  const auto con_id = [&](std::string texto) { return falla(fmt::format("{} (operación {})", texto, *id)); };
  if (auto r = llamar(op, host, "acknowledgeOperationId", de_operacion); !r) {
    // After a transport failure the operation may still be open on the machine, so the text
    // carries its id; a refusal in a reply goes out as it came.
    if (r.error().transporte) return con_id(std::move(r.error().texto));
    return falla(std::move(r.error().texto));
  }
  SubHilo::poner_estado(estado, sistema::texto(ctx, 260));
  const librerias::Decimal cien(100);
  std::optional<Status> anterior;
  librerias::Instante desde = ctx.reloj->ahora();

  for (;;) {
    // This error is only a starting value; the first try below replaces it.
    std::expected<std::string, FallaLlamada> datos = std::unexpected(FallaLlamada{});
    for (int intento = 0;; ++intento) {
      datos = llamar(op, host, "askOperation", de_operacion);
      // Only transport failures are retried. With reintentos at 3, intento runs from 0 to 3: four
      // calls with three pauses between them.
      if (datos || !datos.error().transporte || intento >= op.reintentos) break;
      ctx.reloj->dormir(op.pausa_reintento);
    }
    if (!datos) {
      if (datos.error().transporte) return con_id(std::move(datos.error().texto));
      return falla(std::move(datos.error().texto));
    }
    auto st = modelo::deserializar_txt<Status>(*datos);
    if (!st) return falla("Error en el json de status: " + st.error());
    const std::string& letra = st->operation.state;
    if (letra == "I") return falla(std::string(sistema::texto(ctx, 394)));
    if (letra == "Q") return falla(std::string(sistema::texto(ctx, 395)));
    // Final states are tested before the cancel flag, so a payment that has finished counts as
    // collected even if the operator has just cancelled.
    if (letra == "F") return id;
    if (letra != "E") return con_id(fmt::format("{} ({})", sistema::texto(ctx, 392), letra));
    // Both amounts are in hundredths: 15050 less 10000 leaves 5050, which divided by 100 shows as
    // 50.50.
    auto resta = st->operation.total.restar(st->operation.totalin);
    if (!resta) return falla(std::move(resta.error()));
    auto pendiente = resta->dividir(cien);
    if (!pendiente) return falla(std::move(pendiente.error()));
    // Text and redraw are touched only when the line changes, not at every poll.
    if (std::string t = texto_progreso(ctx, *pendiente); t != estado.copia()) {
      estado.poner(std::move(t));
      controles_ui::redibujo::pedir(std::chrono::milliseconds(0));  // the payment dialog shows it
    }
    // The operator may cancel at any time before the machine ends.
    if (cancelar.copia()) {
      // The cancel text is returned only once the machine has accepted the end; if this call
      // fails, its own error is returned instead.
      if (auto r = llamar(op, host, "finishOperation", {{"operationId", *id}, {"type", "2"}}); !r) {
        if (r.error().transporte) return con_id(std::move(r.error().texto));
        return falla(std::move(r.error().texto));
      }
      return falla(std::string(sistema::texto(ctx, 393)));
    }
    const librerias::Instante ahora = ctx.reloj->ahora();
    // The whole status is compared, so each inserted note restarts the wait. On the first pass
    // anterior is empty, which differs from any status and starts the count.
    if (anterior != *st) {
      anterior = *st;
      desde = ahora;
    } else if (ahora - desde >= op.sin_cambio) {
      return con_id(fmt::format("El reciclador no cambió de estado en {} s (estado {})",
                                std::chrono::duration_cast<std::chrono::seconds>(op.sin_cambio).count(), letra));
    }
    // The pause comes last, so the first query goes out at once. Waits and time readings use the
    // same ctx.reloj and must stay on one clock.
    ctx.reloj->dormir(op.sondeo);
  }
}

}  // namespace perifericos::reciclador
