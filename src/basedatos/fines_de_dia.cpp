#include "basedatos/fines_de_dia.hpp"

#include <utility>

namespace basedatos::fines_de_dia {

std::optional<FinDeDia> nuevo_fin_de_dia(std::string id, const Fecha& dob, const FechaHora& ahora) {
  if (dob == Fecha{}) return std::nullopt;
  return FinDeDia{std::move(id), dob, ahora.fecha, ahora.hora};
}

std::string detalle_fin_de_dia(const Fecha& anterior, const Fecha& nueva) {
  std::string s = librerias::tiempo::texto_fecha(anterior);
  s += " -> ";
  librerias::tiempo::escribir_fecha(nueva, s);
  return s;
}

}  // namespace basedatos::fines_de_dia

// The JSON reader and writer of the records of fines_de_dia.hpp.
QUOVI_JSON_INSTANCIA(basedatos::fines_de_dia::FinDeDia)
