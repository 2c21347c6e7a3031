#pragma once
// The business date and the day counters of the branch (`VarsLocal`): the
// date the day's sales belong to, the daily account number, the kitchen
// ticket numbers per printer and category, the closed-account numbers per
// terminal and the grouping of tables.
//
// The functions here change one record in memory. The shared copy lives
// behind the day-counter lock; its holder calls them and saves the record
// before it lets the lock go, so two threads never take the same number.
#include <cstdint>
#include <string>

#include "librerias/mapa_ordenado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/registro.hpp"

namespace modelo::vars {

/// The business date of a fresh installation: it stands for "never set".
inline constexpr librerias::tiempo::Fecha DOB_SIN_FIJAR{1970, 1, 1};

struct VarsLocal {
  /// The business date the day's records are attributed to.
  librerias::tiempo::Fecha dob = DOB_SIN_FIJAR;
  /// The last daily account number issued.
  std::uint64_t folio_diario_cuentas = 0;
  /// The last kitchen-ticket number per "printer-category" key.
  librerias::MapaOrdenado<std::string, std::uint64_t> folio_diario_ordenes_imp;
  /// The last closed-account number per terminal.
  librerias::MapaOrdenado<std::int32_t, std::uint64_t> folios_term_cuenta_cerrada;
  /// Grouped tables: table id -> the table it is grouped with.
  librerias::MapaOrdenado<std::int32_t, std::int32_t> agrupacion_mesas;

  friend bool operator==(const VarsLocal&, const VarsLocal&) = default;
};

/// Every key may be missing: an empty object is a fresh installation's.
inline auto descriptor_json(const VarsLocal*) {
  return modelo::registro_por_defecto<VarsLocal>(
      "VarsLocal",
      modelo::con_defecto("dob", &VarsLocal::dob),
      modelo::con_defecto("folio_diario_cuentas", &VarsLocal::folio_diario_cuentas),
      modelo::con_defecto("folio_diario_ordenes_imp", &VarsLocal::folio_diario_ordenes_imp),
      modelo::con_defecto("folios_term_cuenta_cerrada", &VarsLocal::folios_term_cuenta_cerrada),
      modelo::con_defecto("agrupacion_mesas", &VarsLocal::agrupacion_mesas));
}

/// Raises the daily account number by one and returns it.
std::uint64_t siguiente_folio_cuenta(VarsLocal& vars);

/// The name of a new account with that daily number: "C" and the number.
std::string nombre_cuenta(std::uint64_t folio);

/// The kitchen-ticket counter key: the printer's id and the kitchen
/// category's id in decimal, joined by "-" ("3-12", "-1-4").
std::string clave_folio(std::int32_t impresora, std::int32_t categoria);

/// Raises the kitchen-ticket number of the printer and category (a key seen
/// for the first time is appended and starts at 1) and returns it.
std::uint64_t siguiente_folio_clave(VarsLocal& vars, std::int32_t impresora,
                                    std::int32_t categoria);

/// Raises the closed-account number of the terminal (a terminal seen for the
/// first time is appended and starts at 1) and returns it.
std::uint64_t siguiente_folio_terminal(VarsLocal& vars, std::int32_t id_disp);

/// The day-counter part of the end of day. When the business date already is
/// `hoy` nothing changes and the result is false. Otherwise the business
/// date becomes `hoy`, the daily account number goes back to 0 and the
/// kitchen-ticket numbers are emptied; the closed-account numbers and the
/// table groups stay. The result is then true.
bool fin_de_dia(VarsLocal& vars, const librerias::tiempo::Fecha& hoy);

/// Whether the business date was ever set (it is not 1970-01-01).
bool dob_fijado(const VarsLocal& vars);

}  // namespace modelo::vars

// Their JSON reader and writer are compiled once, in vars.cpp.
QUOVI_JSON_EXTERNO(modelo::vars::VarsLocal)
