#pragma once
// The branch's terminals (`Terminal`) and the cloud synchronizer's reply
// about this device (`EstadoTerminal`).
#include <cstdint>
#include <string>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/registro.hpp"

namespace modelo::terminales {

struct Terminal {
  std::int32_t id = 0;  // the terminal's number (its installation's id_disp)
  bool activo = false;
  std::string nom;
  friend bool operator==(const Terminal&, const Terminal&) = default;
};

inline auto descriptor_json(const Terminal*) {
  return modelo::registro<Terminal>("Terminal", modelo::requerido("id", &Terminal::id),
                                    modelo::requerido("activo", &Terminal::activo),
                                    modelo::requerido("nom", &Terminal::nom));
}

/// The terminals by id.
using Terminales = librerias::MapaOrdenado<std::int32_t, Terminal>;

/// The synchronizer's status reply; only read, from cloud text.
struct EstadoTerminal {
  std::string v;  // the program version the cloud expects this device to run
  friend bool operator==(const EstadoTerminal&, const EstadoTerminal&) = default;
};

inline auto descriptor_json(const EstadoTerminal*) {
  return modelo::registro_por_defecto<EstadoTerminal>("EstadoTerminal",
                                                      modelo::con_defecto("v", &EstadoTerminal::v));
}

/// The name of the terminal with that id, or "???" when there is none.
std::string nombre_terminal(const Terminales& terminales, std::int32_t id);

}  // namespace modelo::terminales

// Their JSON reader and writer are compiled once, in terminales.cpp.
QUOVI_JSON_EXTERNO(modelo::terminales::Terminal)
QUOVI_JSON_EXTERNO(modelo::terminales::EstadoTerminal)
