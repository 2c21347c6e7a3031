// The limits of a discount definition: order modes, days and hours.
#include "modelo/descuentos.hpp"

#include <algorithm>

namespace modelo::descuentos {

bool ReglasAgrupacion::admite_modo(std::int32_t modo) const {
  // Tested first because the list may be dereferenced only when present.
  if (!modos_orden) return true;
  return std::find(modos_orden->begin(), modos_orden->end(), modo) != modos_orden->end();
}

// One matching range is enough, so ranges may overlap or come in any order, and a reversed one
// does not block the others.
bool Descuento::admite_fecha(const librerias::tiempo::Fecha& fecha) const {
  if (!fechas) return true;
  return std::any_of(fechas->begin(), fechas->end(), [&](const RangoFechas& r) { return r.contiene(fecha); });
}

bool Descuento::admite_hora(std::uint8_t dia_semana, const librerias::tiempo::Hora& hora) const {
  if (!horarios) return true;
  // Comes after the no-limit test: day 7 passes without `horarios` but is refused with them, even
  // if key 7 exists.
  if (dia_semana > 6) return false;
  const auto* ventanas = horarios->buscar(dia_semana);
  // A weekday without an entry is closed. Opening from 22:00 Friday to 02:00 Saturday takes two
  // windows, one under 5 and one under 6.
  if (!ventanas) return false;
  return std::any_of(ventanas->begin(), ventanas->end(), [&](const RangoHoras& r) { return r.contiene(hora); });
}

}  // namespace modelo::descuentos

// The JSON reader and writer of the records of descuentos.hpp.
QUOVI_JSON_INSTANCIA(modelo::descuentos::ModoAcumulacion)
QUOVI_JSON_INSTANCIA(modelo::descuentos::ReglaExtraAgrupacion)
QUOVI_JSON_INSTANCIA(modelo::descuentos::AccionAfectacion)
QUOVI_JSON_INSTANCIA(modelo::descuentos::Grupo)
QUOVI_JSON_INSTANCIA(modelo::descuentos::ReglasAgrupacion)
QUOVI_JSON_INSTANCIA(modelo::descuentos::RangoFechas)
QUOVI_JSON_INSTANCIA(modelo::descuentos::RangoHoras)
QUOVI_JSON_INSTANCIA(modelo::descuentos::ReglaEstandar)
QUOVI_JSON_INSTANCIA(modelo::descuentos::Descuento)
