#include "modelo/terminales.hpp"

namespace modelo::terminales {

std::string nombre_terminal(const Terminales& terminales, std::int32_t id) {
  const Terminal* t = terminales.buscar(id);
  return t == nullptr ? "???" : t->nom;
}

}  // namespace modelo::terminales

// The JSON reader and writer of the records of terminales.hpp.
QUOVI_JSON_INSTANCIA(modelo::terminales::Terminal)
QUOVI_JSON_INSTANCIA(modelo::terminales::EstadoTerminal)
