#pragma once
// The cloud request with this installation's device headers: every request
// to the cloud's data service goes through `peticion_ws`, except the
// synchronizer's own report and the device link.
//
// One call, in this order: the installation record is locked (refused with
// "Sin configuración", nothing sent, when it is not configured); "Disp-Tip",
// "Disp-Id", "Hll" and "Tkn" are copied from it and, nested inside that lock,
// "Usu" from the logged-in user (0 while nobody is); the caller's own headers
// follow, a repeated name taking the caller's value; the base address `host`
// is copied; every lock is released; then the JSON client posts the body to
// "{host}/{endpoint id}" with a time-out of 30 s. The reply's `contenido`, or
// the client's error text, comes back unchanged: the routine never retries,
// shows or logs anything. Only background threads call it.
#include <optional>
#include <string>
#include <utility>

#include "librerias/resultado.hpp"
#include "modelo/valores.hpp"
#include "sincronizador/cliente_ws.hpp"
#include "sincronizador/servicios_nube.hpp"
#include "sistema/contexto.hpp"

namespace basedatos {

/// The time-out of every request with device headers, in seconds.
inline constexpr std::uint64_t TIEMPO_PETICION_WS = 30;

/// What a request needs of the shared state: the base address and the
/// device headers, copied under one holding of the installation record.
struct DestinoWs {
  std::string host;
  sincronizador::Encabezados encabezados;
};

/// The base address and the five device headers, followed by `extra` (a
/// repeated name takes the extra value); "Sin configuración" when the
/// installation is not configured.
Resultado<DestinoWs> destino_ws(const sistema::Contexto& ctx,
                                std::optional<sincronizador::Encabezados> extra = std::nullopt);

/// One request with device headers to the endpoint of `rol`; T is the
/// reply's `contenido`. `cuerpo` is anything the JSON writer takes, or
/// `sincronizador::SinCuerpo` for the literal null.
template <class T, class Cuerpo>
Resultado<T> peticion_ws(const sistema::Contexto& ctx, sincronizador::PuntoNube rol, Cuerpo cuerpo,
                         std::optional<sincronizador::Encabezados> extra = std::nullopt) {
  auto destino = destino_ws(ctx, std::move(extra));
  if (!destino) return falla(std::move(destino.error()));
  return sincronizador::enviar_ws<T>(destino->host, sincronizador::id_punto(rol), std::move(destino->encabezados),
                                     std::move(cuerpo), TIEMPO_PETICION_WS);
}

/// The reply of the requests whose reply is a text, shown or stored as it
/// came: the `contenido` must be a JSON string; anything else fails as an
/// undecodable reply ("Formato del cuerpo WS recibido incorrecto…").
using RespuestaWs = std::string;

/// The reply as the operator reads it: the text itself.
inline const std::string& texto_respuesta(const RespuestaWs& respuesta) { return respuesta; }

}  // namespace basedatos
