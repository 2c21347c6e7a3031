#pragma once
// The sync wire: how one message travels between a terminal and the local
// server (TCP, port 6453 by default).
//
//   message = name, TAB (0x09), body;  on the wire followed by one 0x17
//
// The name is a method name in a request and the status "1" (success) or
// "0" (failure) in a reply; the body is a JSON document (a failure's body is
// its text as a JSON string). One request, one reply: a side never writes a
// second message before it has read the answer to the first.
//
// Reading is bounded: a message longer than its limit is refused, and the
// read time-out bounds the whole message from its first byte, so a peer that
// trickles bytes cannot hold a connection forever. Bytes that end without
// the end byte are a failure, never a message. Every read or write failure
// shuts the connection down in both directions, so its next use fails at once.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "librerias/resultado.hpp"
#include "plataforma/red.hpp"

namespace librerias::vireon {

inline constexpr char SEPARADOR = '\x09';
inline constexpr char FIN_MENSAJE = '\x17';
/// The largest message read by default: whole tables travel as one body.
inline constexpr std::size_t LIMITE_MENSAJE = std::size_t{32} << 20;
/// The largest reply to "id" and "obt_tiempo" (discovery asks any host).
inline constexpr std::size_t LIMITE_RESPUESTA_CORTA = std::size_t{4} << 10;
/// The time-out of one read or write on a sync connection.
inline constexpr std::chrono::milliseconds TIEMPO_RED{30000};

/// The longest quote of a peer's bytes in a reply, a log line or a
/// connection record.
inline constexpr std::size_t MAX_CITA = 200;

/// A peer's bytes as quoted: whole up to `MAX_CITA` bytes, else their first
/// `MAX_CITA` bytes (never a split UTF-8 sequence) followed by "…".
std::string cortar_cita(std::string_view texto);

/// A message taken apart.
struct Mensaje {
  std::string nombre;  // method name, or the status of a reply
  std::string cuerpo;  // the body bytes
};

/// Name, TAB, body.
std::string armar_mensaje(std::string_view nombre, std::string cuerpo);

/// Writes the message and its end byte; the result is the bytes written (the
/// message's length plus one). On failure the connection is shut down and
/// the text is "Escritura TCP fallida: " and the cause.
Resultado<std::size_t> escribir_mensaje(plataforma::Socket& conexion, std::string mensaje,
                                        std::chrono::milliseconds tiempo = TIEMPO_RED);
/// The same for a frame that already ends with its end byte (a reply made
/// once and written to several connections).
Resultado<std::size_t> escribir_trama(plataforma::Socket& conexion, std::string_view trama,
                                      std::chrono::milliseconds tiempo = TIEMPO_RED);

/// Asked by a reader before it holds `n` more bytes of a message; false
/// ends the read (the reader's memory is wanted elsewhere).
using TomaMemoria = std::function<bool(std::size_t n)>;

/// Reads one message up to its end byte, which is removed. Failures (the
/// connection is shut down on each):
///  - nothing at all arrived (the peer closed): "Ya no se recibirá ningun mensaje";
///  - more than `limite` bytes before the end byte:
///    "Lectura TCP fallida: mensaje de más de {limite} bytes";
///  - the stream ended before the end byte:
///    "Lectura TCP fallida: conexión cerrada antes del fin del mensaje";
///  - the time-out passed (counted for the whole message from its first byte)
///    or the read failed: "Lectura TCP fallida: " and the cause;
///  - `tomar` refused more memory: "Lectura TCP fallida: memoria del servidor
///    llena".
/// The first byte is awaited for `tiempo` as well. The message is held in
/// pieces while it arrives (16 KiB first, doubling up to 1 MiB), each asked
/// of `tomar` first, and joined once whole, so a long message never needs
/// twice its size.
Resultado<std::string> leer_mensaje(plataforma::Socket& conexion, std::size_t limite = LIMITE_MENSAJE,
                                    std::chrono::milliseconds tiempo = TIEMPO_RED, const TomaMemoria& tomar = {});

/// Takes a message apart, in its own bytes: the bytes before the first TAB
/// are the name, the rest the body; every TAB is dropped (so TABs inside the
/// body are lost).
/// A name that is not UTF-8 fails with "Error en mensaje rec VN: " and the
/// fault.
Resultado<Mensaje> separar_mensaje(std::string mensaje);

/// Splits a buffer that holds several frames (each ending with 0x17) into the
/// messages; what follows the last end byte is returned in `resto` (the
/// sync wire's fuzz target).
std::vector<std::string> partir_tramas(std::string_view bytes, std::string& resto);

}  // namespace librerias::vireon
