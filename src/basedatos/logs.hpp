#pragma once
// One entry of the audit log (`Log`): what happened, on which terminal, by
// which user, when, with a free detail text. The entry holds no id: its id
// is its record key and file name. Saved one per file (kind `Logs`), pushed
// to the local server with "post_log", backed up to the cloud; read only
// from bytes (data files, sync bodies). Every key is required; `trm` comes
// before `usu`, unlike in the who-and-when stamp.
#include <cstdint>
#include <string>

#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"

namespace basedatos::logs {

using modelo::EventoLog;

struct Log {
  librerias::tiempo::Fecha fecha;  // local date of the event
  librerias::tiempo::Hora hora;    // local time, fraction kept
  std::int32_t trm = 0;            // device id of the terminal
  std::int32_t usu = 0;            // logged-in user; 0 is the system
  EventoLog evento = EventoLog::InicioSistema;
  std::string detalle;             // empty for the events that compose none
  friend bool operator==(const Log&, const Log&) = default;
};

inline auto descriptor_json(const Log*) {
  return modelo::registro<Log>("Log",
      modelo::requerido("fecha", &Log::fecha),
      modelo::requerido("hora", &Log::hora),
      modelo::requerido("trm", &Log::trm),
      modelo::requerido("usu", &Log::usu),
      modelo::requerido("evento", &Log::evento),
      modelo::requerido("detalle", &Log::detalle));
}

}  // namespace basedatos::logs

// Their JSON reader and writer are compiled once, in logs.cpp.
QUOVI_JSON_EXTERNO(basedatos::logs::Log)
