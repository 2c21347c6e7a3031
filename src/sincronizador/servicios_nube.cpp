/*
 * Turns settings with built-in defaults into the cloud addresses, HTTPS trust options and endpoint
 * ids.
 */
#include "sincronizador/servicios_nube.hpp"

#include "librerias/ajustes.hpp"

namespace sincronizador {

std::string url_celvo() {
  std::string base = librerias::ajustes::texto("QUOVI_CELVO_URL", "https://celvo.quovi.example");
  // Joined with no check: a setting ending in "/" would give "//_celvo".
  base += RUTA_CELVO;
  return base;
}

std::string url_repositorio() {
  return librerias::ajustes::texto("QUOVI_REPOSITORIO_URL", "https://repo.quovi.example");
}

std::string archivo_ca() { return librerias::ajustes::texto("QUOVI_CA_ARCHIVO", ""); }

bool http_loopback_permitido() { return librerias::ajustes::bandera("QUOVI_HTTP_LOOPBACK"); }

std::string id_punto(PuntoNube rol) {
  // Direct indexing works because `tabla_puntos_valida` proves at compile time that row i holds
  // role i.
  const auto& fila = TABLA_PUNTOS_NUBE[static_cast<std::size_t>(rol)];
  return librerias::ajustes::texto(fila.variable, fila.id);
}

}  // namespace sincronizador
