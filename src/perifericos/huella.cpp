#include "perifericos/huella.hpp"

namespace perifericos::huella {

Huella Huella::nuevo() {
  Huella h;
  h.modo_registro = sistema::nueva_parte<bool>(false);
  h.estado_lector = sistema::nueva_parte<EstadoLector>();
  h.entrada = sistema::nueva_parte<std::shared_ptr<EntradaServicio>>();
  h.plantilla_capturada = sistema::nueva_parte<std::optional<std::string>>();
  h.asistencia_forzada = sistema::nueva_parte<bool>(false);
  return h;
}

}  // namespace perifericos::huella
