#pragma once
// The cloud web-service client: one POST of a JSON body to "{base}/{id}",
// whose reply becomes the envelope's `contenido` or one Spanish error text.
//
// The client itself does not know JSON. It takes the body already written
// (or the writer's failure) and two readers of the reply envelope:
//   - `leer_contenido`: for a status 200 to 299, reads the whole body as the
//     envelope with the endpoint's payload and gives `contenido`, or the
//     reader's message;
//   - `leer_error`: for any other status, reads the body as the envelope with
//     a text payload and gives its `error`, or fails when the body is not such
//     an envelope.
// The typed `enviar_ws<T>` of the callers is these readers (the envelope
// `modelo::nube::WSRespuesta`) plus the compact writer.
//
// Failure texts, in the order they are checked:
//   the writer's message                       (nothing is sent)
//   "Error de conexión (Es)"                   name lookup, connect, handshake, send, receive, time-out
//   "Error en \"{id}\": {cause}"               any other failure of the exchange
//   "Respuesta \"{id}\" no esta en UTF-8, {cause}"   any status
//   "Formato del cuerpo WS recibido incorrecto en \"{id}\", {reader's message}"  2xx
//   the envelope's `error`, unchanged          other status, envelope with a text payload
//   "Respuesta HTTP {code} {reason} en \"{id}\""     other status, anything else
// No text names the base address, the whole URL or a header value.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "librerias/resultado.hpp"
#include "modelo/nube.hpp"
#include "modelo/registro.hpp"
#include "sincronizador/http.hpp"

namespace sincronizador {

/// The body of a call without a body value.
inline constexpr std::string_view CUERPO_NULO = "null";

/// The built-in "Content-Type" of every call.
inline constexpr std::string_view TIPO_JSON = "application/json; charset=UTF-8";

using LectorContenido = std::function<Resultado<void>(std::string_view cuerpo)>;
using LectorError = std::function<Resultado<std::string>(std::string_view cuerpo)>;

/// The address of a call: the base, "/" and the endpoint id, the base used
/// unchanged (a base ending in "/" gives two in a row).
std::string direccion_ws(std::string_view base, std::string_view id);

/// The call with the payload kept by `leer_contenido` itself.
Resultado<void> enviar_ws_crudo(std::string_view base, std::string_view id, Encabezados encabezados,
                                Resultado<std::string> cuerpo_json, std::uint64_t tiempo_seg,
                                const LectorContenido& leer_contenido, const LectorError& leer_error);

/// The call for a payload type T. `leer` takes the reply text and gives T or
/// the reader's message; `leer_error` as above.
template <class T, class Leer, class LeerError>
Resultado<T> enviar_ws_con(std::string_view base, std::string_view id, Encabezados encabezados,
                           Resultado<std::string> cuerpo_json, std::uint64_t tiempo_seg, Leer&& leer,
                           LeerError&& leer_error) {
  std::optional<T> contenido;
  auto r = enviar_ws_crudo(
      base, id, std::move(encabezados), std::move(cuerpo_json), tiempo_seg,
      [&](std::string_view cuerpo) -> Resultado<void> {
        Resultado<T> v = leer(cuerpo);
        if (!v) return falla(std::move(v.error()));
        contenido.emplace(std::move(*v));
        return {};
      },
      [&](std::string_view cuerpo) -> Resultado<std::string> { return leer_error(cuerpo); });
  if (!r) return falla(std::move(r.error()));
  return std::move(*contenido);
}

/// The body of a call that sends none: the four characters null.
struct SinCuerpo {};

/// A 2xx reply: the whole text as the envelope with payload T; gives
/// `contenido`, or the reader's message.
template <class T>
Resultado<T> leer_contenido_ws(std::string_view texto) {
  auto r = modelo::deserializar_txt<modelo::nube::WSRespuesta<T>>(texto);
  if (!r) return falla(std::move(r.error()));
  return std::move(r->contenido);
}

/// Any other reply: the envelope with a text payload; gives `error`, or
/// fails when the text is not such an envelope.
inline Resultado<std::string> leer_error_ws(std::string_view texto) {
  auto r = modelo::deserializar_txt<modelo::nube::WSRespuesta<std::string>>(texto);
  if (!r) return falla(std::move(r.error()));
  return std::move(r->error);
}

/// One call of the cloud web service: `cuerpo` (a record, a map, a list, a
/// `modelo::ValorJson`, or `SinCuerpo`) is written as compact JSON and posted
/// to "{base}/{id}"; the reply's `contenido` of type T or one error text
/// comes back. The call owns the headers and the body.
template <class T, class Cuerpo>
Resultado<T> enviar_ws(std::string_view base, std::string_view id, Encabezados encabezados, Cuerpo cuerpo,
                       std::uint64_t tiempo_seg) {
  Resultado<std::string> json;
  if constexpr (std::is_same_v<std::remove_cvref_t<Cuerpo>, SinCuerpo>) {
    json = std::string(CUERPO_NULO);
  } else {
    json = modelo::serializar(cuerpo);
  }
  return enviar_ws_con<T>(base, id, std::move(encabezados), std::move(json), tiempo_seg, &leer_contenido_ws<T>,
                          &leer_error_ws);
}

}  // namespace sincronizador
