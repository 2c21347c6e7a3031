#pragma once
// Service-extra definitions (table "servicios_extras", by id): what an
// applied extra (`cuentas::ServExtra`) is made from.
#include <cstdint>

#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"

namespace modelo::servicios {

/// The definition of a service extra.
struct ServExtra {
  bool activo = false;
  std::int32_t id_art = 0;                    // article standing for the extra (its tax rates)
  bool editable = false;                      // the operator may change the value first
  Perspectiva persp = Perspectiva::Monto;     // amount or percentage
  librerias::Decimal valor_persp;             // the amount, or percentage points (10: ten per cent)
  friend bool operator==(const ServExtra&, const ServExtra&) = default;
};
inline auto descriptor_json(const ServExtra*) {
  return modelo::registro<ServExtra>("ServExtra",
      modelo::requerido("activo", &ServExtra::activo),
      modelo::requerido("id_art", &ServExtra::id_art),
      modelo::requerido("editable", &ServExtra::editable),
      modelo::requerido("persp", &ServExtra::persp),
      modelo::requerido("valor_persp", &ServExtra::valor_persp));
}

using TablaServExtras = librerias::MapaOrdenado<std::int32_t, ServExtra>;

}  // namespace modelo::servicios

// Their JSON reader and writer are compiled once, in servicios.cpp.
QUOVI_JSON_EXTERNO(modelo::servicios::ServExtra)
