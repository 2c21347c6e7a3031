/*
 * Issues the day's numbers by raising counters in a record its caller owns, and restarts some of
 * them when the business date changes.
 */
#include "modelo/vars.hpp"

#include <fmt/format.h>

namespace modelo::vars {

// Raised before it is returned, because the field holds the last number issued: 7 stored gives 8.
std::uint64_t siguiente_folio_cuenta(VarsLocal& vars) { return ++vars.folio_diario_cuentas; }

std::string nombre_cuenta(std::uint64_t folio) { return fmt::format("C{}", folio); }

std::string clave_folio(std::int32_t impresora, std::int32_t categoria) {
  return fmt::format("{}-{}", impresora, categoria);
}

std::uint64_t siguiente_folio_clave(VarsLocal& vars, std::int32_t impresora,
                                    std::int32_t categoria) {
  return ++vars.folio_diario_ordenes_imp[clave_folio(impresora, categoria)];
}

std::uint64_t siguiente_folio_terminal(VarsLocal& vars, std::int32_t id_disp) {
  return ++vars.folios_term_cuenta_cerrada[id_disp];
}

bool fin_de_dia(VarsLocal& vars, const librerias::tiempo::Fecha& hoy) {
  // A repeated call for the same date must not restart numbers already issued; a different date,
  // even an earlier one, does.
  if (vars.dob == hoy) return false;
  vars.dob = hoy;
  vars.folio_diario_cuentas = 0;
  vars.folio_diario_ordenes_imp.clear();
  return true;
}

bool dob_fijado(const VarsLocal& vars) { return vars.dob != DOB_SIN_FIJAR; }

}  // namespace modelo::vars

// The JSON reader and writer of the records of vars.hpp.
QUOVI_JSON_INSTANCIA(modelo::vars::VarsLocal)
