/*
 * Reads and updates a printer's run-time status through the shared holder inside the record. The
 * functions that write take a const record because only the pointed-to value changes, and every
 * copy of the record sees it.
 */
#include "modelo/impresoras.hpp"

namespace modelo::impresoras {

colores::Color color_fondo(const Impresora& impresora) {
  return colores::color_o(impresora.color_fnd, colores::BLANCO);
}

colores::Color color_texto(const Impresora& impresora) {
  return colores::color_o(impresora.color_txt, colores::NEGRO);
}

EstadoImpresora estado(const Impresora& impresora) { return impresora.estado->copia(); }

bool disponible(const Impresora& impresora) {
  // An inactive printer is answered without taking the lock.
  return impresora.activo && !impresora.estado->bloquear()->retenida;
}

void poner_en_cola(const Impresora& impresora, std::uint32_t en_cola) {
  impresora.estado->bloquear()->en_cola = en_cola;
}

void registrar_impresion(const Impresora& impresora, std::optional<std::string> error) {
  impresora.estado->bloquear()->error = std::move(error);
}

}  // namespace modelo::impresoras

// The JSON reader and writer of the records of impresoras.hpp.
QUOVI_JSON_INSTANCIA(modelo::impresoras::Impresora)
