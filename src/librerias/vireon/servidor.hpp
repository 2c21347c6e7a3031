#pragma once
// The local sync server: on the terminal that is the branch's local server
// it accepts the connections of the other terminals and kitchen displays,
// serves each on a thread of its own, reads one request at a time, answers
// it through the method handlers and keeps one status record per connection
// in `clientes` of the sync state.
//
//   servir(ctx, opciones)          one run of the supervised service: nothing
//                                  on another terminal; else binds, then
//                                  accepts until the stop handle (if any) stops it
//   atender_conexion(...)          the request loop of one connection
//   despachar(ctx, conexion, m)    one request: the handler's reply written
//   responder(ctx, m)              the same without a socket (the reply bytes)
//   metodo_…(ctx, cuerpo)          the handlers; payload JSON or a failure text
//
// Who is served: loopback peers, and peers in the /24 of the local address
// the connection arrived on (clients only search their own /24). Anyone else
// is closed at once, unread, and counted in `rechazadas`; so is a connection
// past the cap per peer address (8 by default). At the cap in all (128) one
// open connection is shut down to admit the new one: the idle one whose
// last complete request (or, if none, whose opening) is oldest; while every
// one is reading or answering a request, the one opened first. A connection
// quiet for 30 s (on the context's clock, and at most as long on the
// machine's) is closed. The accept loop sleeps in poll on the listener and
// the stop handle's wake-up; it looks again at whether this terminal is
// still the local server at each connection and every 10 s. `clientes` keeps the open connections and the 256
// most recently closed. Peer bytes quoted in a reply or a log line are cut
// to 200 bytes and "…" (`cortar_cita`).
//
// Memory: what the server holds for its peers (requests being read, their
// decoded copies, replies being written) has one budget (`presupuesto`,
// 64 MiB by default); each connection's first 64 KiB are outside it. A
// connection that would pass it waits unread; if the budget stays full for
// 1 s the connection holding the most is shut down. One frame larger than
// what is free is still taken once nothing else is held beyond the
// allowances, so a lawful request of the frame limit is never refused. A
// large "data" reply is made once per record version and shared by the
// connections that ask for it while it is being written. Large buffers are
// given back to the system once freed.
//
// A "post_" request changes the server's copy and saves it under one hold of
// the record's lock (the account's own, else the table's), so memory, file
// and answered version move together; "data" copies the record and re-reads
// its index entry under that same lock. Keys of the record kinds are checked
// (`basedatos::clave_de_guardado` and the index's kind) before anything
// changes; the whole-table kinds always use their fixed key.
//
// Lock order: the sync state, then `clientes`, then one connection record;
// a record is never locked across a read, a dispatch or a write, and no
// table lock is held while a reply is written.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "librerias/resultado.hpp"
#include "librerias/vireon/mensaje.hpp"
#include "plataforma/red.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace librerias::vireon {
struct ClienteServidor;
}

namespace librerias::vireon::servidor {

inline constexpr std::uint16_t PUERTO = 6453;
/// The memory budget for what the server holds for its peers, by default.
inline constexpr std::size_t PRESUPUESTO = std::size_t{64} << 20;

/// Stops a running server: closes its listener and shuts down its open
/// connections. For tests and tools; the program's server never stops.
class ControlServidor {
 public:
  void detener();
  bool detenido() const;
  /// Readable once `detener` has been called: the accept loop waits on it.
  int aviso() const { return aviso_.fd(); }

  // Used by the server: the open connections, so that `detener` reaches them.
  void registrar(int fd);
  void quitar(int fd);

 private:
  mutable std::mutex m_;
  bool detenido_ = false;
  std::unordered_map<int, int> abiertas_;  // descriptor → count (always 1)
  plataforma::Aviso aviso_;                 // wakes the accept loop for the stop
};

struct OpcionesServidor {
  std::string ip = "0.0.0.0";                          // address to listen on
  std::uint16_t puerto = PUERTO;                       // 0: any free port
  std::chrono::milliseconds tiempo_lectura = TIEMPO_RED;   // one request, from its first byte; and the idle cut
  std::chrono::milliseconds tiempo_escritura = TIEMPO_RED;  // one reply
  std::size_t max_por_par = 8;                         // open connections per peer address
  std::size_t max_total = 128;                         // open connections in all
  std::size_t max_cerrados = 256;                      // closed connections kept in `clientes`
  std::size_t limite_mensaje = LIMITE_MENSAJE;         // longest request read
  std::size_t presupuesto = PRESUPUESTO;               // bytes held for peers beyond 64 KiB each
  std::shared_ptr<ControlServidor> control;            // stop handle (tests, tools); null: none
  /// Called once the listener is bound, with its address (tools print it).
  std::function<void(const plataforma::DireccionIp&)> al_escuchar;
};

/// True when a peer is served: a loopback address, or an IPv4 address in the
/// same /24 as the local address the connection arrived on.
bool par_admitido(const plataforma::DireccionIp& par, const plataforma::DireccionIp& local);

/// One run of the service. On a terminal that is not the local server it
/// returns at once; a port that cannot be bound is the run's failure text.
/// Once bound it clears the server's failure flag and accepts until the stop
/// handle stops it (never, without one).
Resultado<void> servir(const sistema::Contexto& ctx, const OpcionesServidor& opciones = {});

/// The request loop of one accepted connection: reads, dispatches, records,
/// until a read fails; then sets `desconectado_en`.
void atender_conexion(plataforma::Socket& conexion, sistema::Compartido<ClienteServidor>& registro,
                      const sistema::Contexto& ctx, const OpcionesServidor& opciones = {});

/// What one request produces.
struct Respuesta {
  std::optional<std::string> mensaje;  // the reply to write (name, TAB, body); none: nothing is written
  std::optional<std::string> falla;    // a failure for the connection's log
};

/// The reply to one received message: a name that is not UTF-8 gives no
/// reply and its failure; a name that is not a method gives "0" with
/// "Metodo inválido: {name}" and the same failure; a handler's result gives
/// "1" with its payload or "0" with its text (not logged).
// The fuzz target of the sync wire answers frames through it, with no socket.
Respuesta responder(const sistema::Contexto& ctx, std::string mensaje);

/// `responder`, then the reply written: the bytes written, or the failure
/// text (nothing written, or the write failed).
Resultado<std::size_t> despachar(const sistema::Contexto& ctx, plataforma::Socket& conexion, std::string mensaje,
                                 std::chrono::milliseconds tiempo = TIEMPO_RED);

// ---------------------------------------------------------------------------
// The methods: (context, body) → payload JSON, or a failure text
// ---------------------------------------------------------------------------

Resultado<std::string> metodo_id(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_obt_tiempo(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_ivloc(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_data(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_post_volatil(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_post_vars(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_post_config_interf(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_post_dir_ordenes(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_post_cuenta(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_post_corte(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_post_orden(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_post_fin_de_dia(const sistema::Contexto& ctx, std::string cuerpo);
Resultado<std::string> metodo_post_log(const sistema::Contexto& ctx, std::string cuerpo);

/// The handler of a method name (exact, case-sensitive), or null.
using Metodo = Resultado<std::string> (*)(const sistema::Contexto&, std::string);
Metodo buscar_metodo(std::string_view nombre);

}  // namespace librerias::vireon::servidor
