#pragma once
// The branch's employees (`Empleado`), whose attendance is taken by
// fingerprint, and their fingerprint templates (`empleados::InfoHll`).
#include <cstdint>
#include <string>
#include <vector>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/registro.hpp"

namespace modelo::empleados {

struct Empleado {
  std::int32_t id = 0;
  std::string nom;
  friend bool operator==(const Empleado&, const Empleado&) = default;
};

inline auto descriptor_json(const Empleado*) {
  return modelo::registro<Empleado>("Empleado", modelo::requerido("id", &Empleado::id),
                                    modelo::requerido("nom", &Empleado::nom));
}

/// One fingerprint template of an employee.
struct InfoHll {
  std::int32_t id_emp = 0;
  std::string plant;  // the template as the fingerprint service gave it
  friend bool operator==(const InfoHll&, const InfoHll&) = default;
};

inline auto descriptor_json(const InfoHll*) {
  return modelo::registro<InfoHll>("InfoHll", modelo::requerido("id_emp", &InfoHll::id_emp),
                                   modelo::requerido("plant", &InfoHll::plant));
}

/// The employees by id.
using Empleados = librerias::MapaOrdenado<std::int32_t, Empleado>;
/// The employees' templates, tried in this order for attendance.
using EmpleadosHll = std::vector<InfoHll>;

}  // namespace modelo::empleados

// Their JSON reader and writer are compiled once, in empleados.cpp.
QUOVI_JSON_EXTERNO(modelo::empleados::Empleado)
QUOVI_JSON_EXTERNO(modelo::empleados::InfoHll)
