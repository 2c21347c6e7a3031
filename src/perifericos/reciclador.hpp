#pragma once
// The cash recycler's client: one call of its web interface and the whole
// collection conversation of a cash payment.
//
// A call is an HTTPS GET of
//   https://{host}/Cashdro3WS/index.php?name={user}&password={password}&operation={op}&{key}={value}…
// with every user, password, key and value percent-encoded (RFC 3986's
// unreserved bytes kept). The address holds the password: it appears in no
// log, toast or error text. TLS is always verified: against the system's
// roots, the QUOVI_RECICLADOR_CA file, or, when QUOVI_RECICLADOR_PIN is set
// (and no CA file), that public key alone. 5 s to connect, 15 s per call;
// redirects are not followed.
//
// The conversation (`cobrar`): doTest, startOperation (the amount × 100,
// half to even, no decimals), acknowledgeOperationId, then askOperation
// every 250 ms until "F" (the operation id), "I" or "Q" (their texts). While
// the machine reports "E" the status text shows what is left to insert or
// the change; the cancel flag, read at each "E", ends the operation with
// finishOperation type 2 and "Operación cancelada". Any other state ends it
// with "Sin status ({state})", and a status that stays the same for 120 s
// with a text naming its state; both add " (operación {id})". Once started,
// an askOperation that fails in transport is tried again, 3 times 1 s apart;
// a transport failure of any call after the start ends with its text and
// " (operación {id})".
//
// The payments dialog runs `cobrar` in the application's worker slot:
//   perifericos::reciclador::cobrar(ctx, host, monto, estado, cancelar)
// where `host` is the payment type's `user_token`, `monto` the amount plus
// tip, `estado` the worker's status text and `cancelar` a flag it creates
// clear; the result is the machine's operation id or the error to show.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/resultado.hpp"
#include "modelo/registro.hpp"
#include "modelo/valores.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace perifericos::reciclador {

/// Ordered (key, value) pairs of one call.
using Parametros = std::vector<std::pair<std::string, std::string>>;

/// The account, the trust and the pacing of the conversation.
struct Opciones {
  std::string usuario = "quovi";  // QUOVI_RECICLADOR_USUARIO
  std::optional<std::string> clave;  // QUOVI_RECICLADOR_CLAVE; none: nothing is called
  std::string archivo_ca;         // QUOVI_RECICLADOR_CA
  std::string pin;                // QUOVI_RECICLADOR_PIN
  std::chrono::milliseconds conexion{5000};
  std::chrono::milliseconds llamada{15000};
  std::chrono::milliseconds sondeo{250};   // between two askOperation calls
  std::chrono::milliseconds pausa_reintento{1000};
  int reintentos = 3;             // further tries of a failed askOperation
  std::chrono::milliseconds sin_cambio{120000};  // longest time one status may last
  std::string ruta = "/Cashdro3WS/index.php";
};

/// The settings from the environment, with their defaults.
Opciones opciones_entorno();

/// RFC 3986 percent-encoding: A–Z a–z 0–9 - . _ ~ kept, every other byte
/// "%XX" in upper case.
std::string codificar(std::string_view texto);

/// A host as the payment type gives it: a name, an IPv4 address or a
/// bracketed IPv6 address, each with an optional ":port"; anything else is
/// "Host del reciclador inválido".
Resultado<void> validar_host(std::string_view host);

/// The address of one call (holds the password: never log it).
std::string direccion(const Opciones& op, std::string_view host, std::string_view operacion, const Parametros& p);

/// The reply body: data when "code" is 1 and "data" a string; "Data no es
/// una cadena" when "code" is 1 otherwise; else "data" when it is a string,
/// or an empty text.
Resultado<std::string> leer_respuesta(std::string_view cuerpo);

/// The amount value of startOperation: `monto` × 100, half to even, no
/// decimals (150.505 → "15050").
Resultado<std::string> centesimos(const librerias::Decimal& monto);

/// The status of an operation, as "askOperation" gives it.
struct EstadoOperacion {
  librerias::Decimal total;    // to collect, in hundredths
  std::string state;           // "I", "Q", "E", "F" or another letter
  librerias::Decimal totalin;  // inserted so far, in hundredths
  librerias::Decimal totalout;
  friend bool operator==(const EstadoOperacion&, const EstadoOperacion&) = default;
};
struct Status {
  EstadoOperacion operation;
  std::string withError;
  friend bool operator==(const Status&, const Status&) = default;
};

inline auto descriptor_json(const EstadoOperacion*) {
  return modelo::registro<EstadoOperacion>("StatusOperation", modelo::requerido("total", &EstadoOperacion::total),
                                           modelo::requerido("state", &EstadoOperacion::state),
                                           modelo::requerido("totalin", &EstadoOperacion::totalin),
                                           modelo::requerido("totalout", &EstadoOperacion::totalout));
}
inline auto descriptor_json(const Status*) {
  return modelo::registro<Status>("Status", modelo::requerido("operation", &Status::operation),
                                  modelo::requerido("withError", &Status::withError));
}

/// How a failed call failed: in transport (no reply) or by its reply.
struct FallaLlamada {
  bool transporte = false;
  std::string texto;
};

/// One call of operation `operacion` on `host`: the reply's data text.
std::expected<std::string, FallaLlamada> llamar(const Opciones& op, std::string_view host,
                                                std::string_view operacion, const Parametros& p);

/// `llamar` with its error as text: what the payments dialog's neighbours use.
Resultado<std::string> solicitar(const Opciones& op, std::string_view host, std::string_view operacion,
                                 const Parametros& p);

/// The status line while the machine reports "E": "Inserte" or "Cambio",
/// ":", six blanks, the amount left (two decimals, thousands separated, two
/// hyphens at zero) and the currency. `pendiente` is in currency units.
std::string texto_progreso(const sistema::Contexto& ctx, const librerias::Decimal& pendiente);

/// The collection conversation (see the file comment). Ends at once with
/// "Contraseña del reciclador no configurada" without a password, and with
/// "Host del reciclador inválido" for a bad host, before any call.
Resultado<std::string> cobrar(const sistema::Contexto& ctx, std::string_view host, const librerias::Decimal& monto,
                              sistema::Compartido<std::string>& estado, sistema::Compartido<bool>& cancelar);
/// The same with explicit options (tests).
Resultado<std::string> cobrar(const sistema::Contexto& ctx, const Opciones& op, std::string_view host,
                              const librerias::Decimal& monto, sistema::Compartido<std::string>& estado,
                              sistema::Compartido<bool>& cancelar);

}  // namespace perifericos::reciclador

QUOVI_JSON_EXTERNO(perifericos::reciclador::EstadoOperacion)
QUOVI_JSON_EXTERNO(perifericos::reciclador::Status)
