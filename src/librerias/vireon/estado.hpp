#pragma once
// The sync layer's part of the shared state (`EstadoVireon`): the status
// records of the four supervised services, the stop flag that ends them, the
// client's connection to the local server (with the turn that keeps one
// pull, change and push running at a time), the sync server's table of
// connections, the print log and the kitchen display's order state.
//
// Lock order: the sync state, then one shared part inside it (a service
// status record, `clientes`, `ordenes_kds`), then, for `clientes`, one
// connection record. A thread that needs one part for long takes a clone of
// its handle under the state's lock and releases the state first.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/videos.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/subhilo.hpp"
#include "librerias/vireon/conexion.hpp"
#include "librerias/tiempo.hpp"
#include "sistema/compartido.hpp"
#include "sistema/servicios.hpp"

namespace librerias::vireon {

using sistema::servicios::EstadoServicio;
using librerias::subhilo::Anotacion;

/// The status of one connection the sync server accepted, shared between
/// its thread and the status view.
struct ClienteServidor {
  std::string dir;                 // the peer, "ip:port" ("[ip]:port" for IPv6)
  std::vector<Anotacion> log;      // transport failures, oldest first, at most 11
  tiempo::FechaHora conectado_en;  // accepted at (local)
  tiempo::FechaHora ult_act;       // last request answered or failed
  std::optional<tiempo::FechaHora> desconectado_en;  // set when the request loop ends
  std::uint32_t bytes_rec = 0;     // request bytes read, without end bytes (wrapping)
  std::uint32_t bytes_env = 0;     // reply bytes written, with end bytes (wrapping)
  bool conectado = true;           // until the connection's thread has ended
};

/// The server's connections by id (`sistema::nuevo_id`, so in order of
/// acceptance): the open ones and the most recently closed.
using ClientesServidor = MapaOrdenado<std::string, sistema::Parte<ClienteServidor>>;

/// The kitchen display's order state.
struct EstadoKds {
  basedatos::videos::OrdenesVid ordenes;  // the orders routed to this display, by key
  tiempo::FechaHora reloj;  // 1970-01-01 00:00:00 until the first pull; the server's clock at the last pull
  bool sonar = false;    // the pull asked for the alert
  bool sonando = false;  // the alert is playing
};

struct EstadoVireon {
  // The four service status records, each behind its own lock.
  sistema::Parte<EstadoServicio> sincronizador;  // cloud synchronizer (interval 10); its
                                                 // `progreso` carries the start-up load's progress
  sistema::Parte<EstadoServicio> rutina_dia;     // day routine (interval 2)
  sistema::Parte<EstadoServicio> servidor;       // sync server (interval 10)
  sistema::Parte<EstadoServicio> cliente;        // sync client (interval 2)
  bool detener = false;          // set: every supervised service ends
  bool servidor_activo = false;  // the sync server is listening on this terminal
  /// This terminal's connection to the local server: its status (shown by
  /// the connection window), its stream and the exchange turn that a pass
  /// of the client service or a job holds for its whole run.
  cliente::Conexion conexion = cliente::Conexion::nueva();
  sistema::Parte<ClientesServidor> clientes;  // the sync server's connections
  std::uint64_t rechazadas = 0;   // connections the server closed unread (foreign peer, caps)
  /// The print log: one line per document sent and per kitchen-ticket step,
  /// the ten most recent, appended through `librerias::subhilo::anotar`.
  std::vector<librerias::subhilo::Anotacion> log;
  sistema::Parte<EstadoKds> ordenes_kds;  // the kitchen display's orders
};

/// Sets the stop flag and wakes the four services, so that each ends at
/// once (one running its task ends after it). Called with the state locked.
void detener_servicios(EstadoVireon& estado);

class Vireon {
 public:
  /// No connection, the server inactive, the stop flag clear and the four
  /// status records with an empty error, their interval and a counter of 0.
  static EstadoVireon nuevo();
};

}  // namespace librerias::vireon
