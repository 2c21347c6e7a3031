#pragma once
// The end-of-day record (`FinDeDia`): one change of the business date, which
// date it closed and when it ran. Saved once, one per file (kind
// `FinesDeDia`), pushed with "post_fin_de_dia", backed up to the cloud and
// not kept in memory afterwards; read only from bytes. Every key is required.
#include <optional>
#include <string>

#include "librerias/tiempo.hpp"
#include "modelo/registro.hpp"

namespace basedatos::fines_de_dia {

using librerias::tiempo::Fecha;
using librerias::tiempo::FechaHora;
using librerias::tiempo::Hora;

struct FinDeDia {
  std::string id;  // new unique id
  Fecha dob;       // the business date that was closed
  Fecha fecha;     // local date on which it ran
  Hora hora;       // local time at which it ran
  friend bool operator==(const FinDeDia&, const FinDeDia&) = default;
};

/// The record of an end of day that closes the business date `dob` at the
/// local date-time `ahora`; none when `dob` is the never-set date 1970-01-01.
std::optional<FinDeDia> nuevo_fin_de_dia(std::string id, const Fecha& dob, const FechaHora& ahora);

/// The detail of the audit entry of an end of day: "2025-08-11 -> 2025-08-12".
std::string detalle_fin_de_dia(const Fecha& anterior, const Fecha& nueva);

inline auto descriptor_json(const FinDeDia*) {
  return modelo::registro<FinDeDia>("FinDeDia",
      modelo::requerido("id", &FinDeDia::id),
      modelo::requerido("dob", &FinDeDia::dob),
      modelo::requerido("fecha", &FinDeDia::fecha),
      modelo::requerido("hora", &FinDeDia::hora));
}

}  // namespace basedatos::fines_de_dia

// Their JSON reader and writer are compiled once, in fines_de_dia.cpp.
QUOVI_JSON_EXTERNO(basedatos::fines_de_dia::FinDeDia)
