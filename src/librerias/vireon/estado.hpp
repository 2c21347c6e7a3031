#pragma once
// The sync layer's part of the shared state (`EstadoVireon`): the status
// records of the four supervised services, the stop flag that ends them, the
// client's connection status and the guard that keeps one client operation
// (pull, change, push) running at a time.
//
// Only what the application core reads and writes is here; the sync layer
// completes this record with its connection and server state when it lands.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "librerias/subhilo.hpp"
#include "sistema/compartido.hpp"
#include "sistema/servicios.hpp"

namespace librerias::vireon {

using sistema::servicios::EstadoServicio;

/// How this terminal's link to the local server stands.
struct EstadoCliente {
  bool conectado = false;  // a connection to the local server is up
  bool ocupado = false;    // a client operation is running over it
  std::string error;       // the last failed attempt's text; empty after a success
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
  EstadoCliente estado_cliente;  // this terminal's link to the local server
  /// Held by a client job for its whole pull, change and push sequence.
  std::shared_ptr<std::mutex> operacion = std::make_shared<std::mutex>();
  /// The print log: one line per document sent and per kitchen-ticket step,
  /// the ten most recent, appended through `librerias::subhilo::anotar`.
  std::vector<librerias::subhilo::Anotacion> log;
};

class Vireon {
 public:
  /// No connection, the server inactive, the stop flag clear and the four
  /// status records with an empty error, their interval and a counter of 0.
  static EstadoVireon nuevo();
};

}  // namespace librerias::vireon
