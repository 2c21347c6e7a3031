/*
 * Looks up an order mode by id and returns it by value, a placeholder standing in when the table
 * has none, so a caller needs no null check before asking for the header colours.
 */
#include "modelo/modos_orden.hpp"

namespace modelo::modos_orden {

ambitos::ModoOrden marcador_kds() { return ambitos::ModoOrden{0, true, "S/M", "#5F5F5F", "#FFFFFF", false}; }

ambitos::ModoOrden modo_kds(const ambitos::TablaModosOrden& tabla, std::int32_t id) {
  const ambitos::ModoOrden* m = tabla.buscar(id);
  return m == nullptr ? marcador_kds() : *m;
}

ambitos::ModoOrden modo_cuenta(const ambitos::TablaModosOrden& tabla, std::int32_t id) {
  const ambitos::ModoOrden* m = tabla.buscar(id);
  return m == nullptr ? ambitos::ModoOrden::marcador() : *m;
}

colores::Color color_fondo(const ambitos::ModoOrden& modo) {
  // The fallback covers a colour text that fails to parse.
  return colores::color_o(modo.col_fnd, colores::BLANCO);
}

colores::Color color_texto(const ambitos::ModoOrden& modo) {
  return colores::color_o(modo.col_txt, colores::BLANCO);
}

}  // namespace modelo::modos_orden
