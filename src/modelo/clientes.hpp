#pragma once
// The branch's customers (`Cliente`), kept in a table keyed by the
// customer's id exactly as written: "0012" and "12" are two customers.
#include <string>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/registro.hpp"

namespace modelo::clientes {

struct Cliente {
  std::string id;  // any text; never read as a number
  bool activo = false;
  std::string nom;
  std::string codigo;
  std::string notas;  // free notes, printed on the ticket when asked
  friend bool operator==(const Cliente&, const Cliente&) = default;
};

inline auto descriptor_json(const Cliente*) {
  return modelo::registro<Cliente>(
      "Cliente", modelo::requerido("id", &Cliente::id), modelo::requerido("activo", &Cliente::activo),
      modelo::requerido("nom", &Cliente::nom), modelo::requerido("codigo", &Cliente::codigo),
      modelo::requerido("notas", &Cliente::notas));
}

/// The customers by their text id.
using Clientes = librerias::MapaOrdenado<std::string, Cliente>;

}  // namespace modelo::clientes

// Their JSON reader and writer are compiled once, in clientes.cpp.
QUOVI_JSON_EXTERNO(modelo::clientes::Cliente)
