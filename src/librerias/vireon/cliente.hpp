#pragma once
// The sync client: how a terminal that is not the local server talks to it.
//
//   conectar / intercambiar      one TCP stream to the server; one message, one reply
//   asegurar_conexion            the connection step every exchange routine runs
//                                first: reconnect to the last address, or (after
//                                five failed tries, or with no address) search the
//                                network for the server (`buscar_servidor`)
//   solicitar / enviar_orden     a request with body "null"; "post_orden"
//   recibir_datos[_reintentando] the pull: "ivloc", then "data" for each record
//                                whose version differs; stored in memory only
//   enviar_datos[_reintentando]  the push of every pending index entry
//   cambio_sincronizado          a job's pull, change and push under the turn
//   recibir_ordenes_vid          a kitchen display's pass over its orders
//   ejecutar                     one run of the client service
//   modal_conexion               the connection window (drawn each frame)
//
// The retry loops try again at once three times, then every 5 s (on the
// context's clock), until a pass succeeds, this terminal becomes the local
// server or the sync layer stops. Failures are stored in the connection's
// `error`; nothing is thrown for them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "librerias/resultado.hpp"
#include "librerias/vireon/conexion.hpp"
#include "librerias/vireon/mensaje.hpp"
#include "plataforma/red_local.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::ordenes {
struct Orden;
}

namespace librerias::vireon::cliente {

/// Pause before the fifth and every later try of a retry loop.
inline constexpr std::chrono::seconds PAUSA_REINTENTO{5};
/// Tries of a retry loop that follow each other without a pause.
inline constexpr std::uint32_t INTENTOS_SIN_PAUSA = 4;

/// Opens a stream to the sync port of `ip` (connect time-out, then the
/// message time-out for reads and writes, no-delay). Failures:
/// "Conexión fallida 1: {}" (connect) … "Conexión fallida 4: {}" (no-delay).
Resultado<Flujo> conectar(std::string_view ip, const red::EntornoRed& entorno = red::entorno_real());

/// Writes the message (built by `armar_mensaje`) and reads its reply, with
/// the slot locked throughout, so exchanges on clones never interleave. The
/// reply without its end byte, or the failure: "No se ha establecido una
/// conexión para VN (3127)" with an empty slot, else the wire's texts.
/// Neither reads nor changes the status.
Resultado<std::string> intercambiar(sistema::Compartido<std::optional<Flujo>>& flujo, std::string mensaje,
                                    std::size_t limite = LIMITE_MENSAJE);

/// The connection step (see the file comment). Nothing to do when
/// `reconectar` is clear.
Resultado<void> asegurar_conexion(const sistema::Contexto& ctx, const Conexion& conexion);

/// Scans the local network for the host whose "id" is the identity this
/// terminal expects and connects to it; "Servidor {last 8} no encontrado".
Resultado<Flujo> buscar_servidor(const sistema::Contexto& ctx);

/// Sends `metodo` with the body "null"; the reply's payload as a JSON
/// string, or the failure (a transport failure marks the handle broken).
/// No connection step, and `error` is left alone.
Resultado<std::string> solicitar(const Conexion& conexion, std::string_view metodo);

/// "post_orden" of the order under its key, after a connection step: the
/// version the server stored it under, or the failure.
Resultado<std::uint64_t> enviar_orden(const sistema::Contexto& ctx, const Conexion& conexion,
                                      std::string_view clave, const basedatos::ordenes::Orden& orden);

/// One pull pass over the handle; the first failure's text.
Resultado<void> recibir_datos(const sistema::Contexto& ctx, const Conexion& conexion);
/// Pull passes over the sync state's handle until one succeeds or it must stop.
void recibir_datos_reintentando(const sistema::Contexto& ctx);

/// One push pass over the handle; the first failure's text.
Resultado<void> enviar_datos(const sistema::Contexto& ctx, const Conexion& conexion);
/// Push passes over the sync state's handle until one succeeds or it must stop.
void enviar_datos_reintentando(const sistema::Contexto& ctx);

/// A background job's shared-data change on a terminal that is not the
/// local server: marks the link busy, takes the turn, pulls with retry,
/// runs `cambio`, pushes with retry, releases the turn and lowers the busy
/// count, however the job ends (a throw from `cambio` passes on after both).
void cambio_sincronizado(const sistema::Contexto& ctx, const std::function<void()>& cambio);

/// The kitchen display's pass of the client service, with the turn held:
/// clears `error`, runs the connection step, reads the server's clock
/// ("obt_tiempo"; a text that is not "%Y-%m-%d %H:%M:%S" keeps the old
/// one), sends back every order finished here (version 0, in map order) and
/// takes the versions the server answers, asks "vid_obt_vers_ord" for this
/// display and "vid_obt_detalle_ord" for each listed order that is new or
/// whose version changed (never for one finished here and not yet sent),
/// then removes what the server no longer lists. When the list changed it
/// asks for the alert and recounts the counters. The first failure ends the
/// pass with its text, leaving what was done before it.
Resultado<void> recibir_ordenes_vid(const sistema::Contexto& ctx, const Conexion& conexion);

/// The kitchen display's pass of the client service.
using PasoKds = std::function<Resultado<void>(const sistema::Contexto&, const Conexion&)>;

/// One run of the client service: nothing on the local server or while a
/// job keeps the link busy; else, holding the turn, a sales terminal pulls
/// and pushes with retry, and a kitchen display runs `kds` once (a failure
/// is stored in `error`, then a 5-s pause). Without `kds` the display's pass
/// is `recibir_ordenes_vid`. Always succeeds.
Resultado<void> ejecutar(const sistema::Contexto& ctx, const PasoKds& kds = {});

/// The id of the connection window's status text: 260 "Procesando" when
/// only busy, 125 "Conectando" while reconnecting (`intentos` below 6),
/// 365 "Buscando servidor" from 6 on.
std::uint32_t texto_estado_conexion(const EstadoConexion& estado);

/// The connection window, each frame: nothing before the start-up load has
/// completed, on the local server, or while the link is up and idle.
void modal_conexion(const sistema::Contexto& ctx);
/// Its body: a spinner beside `columna_estado_conexion`.
void cuerpo_conexion(const sistema::Contexto& ctx, const EstadoConexion& estado);
/// The text column: 400 to 450 points wide, 15 points of space, the status
/// text and, when there is an error, "\nError: " and the error.
void columna_estado_conexion(const sistema::Contexto& ctx, const EstadoConexion& estado);

}  // namespace librerias::vireon::cliente
