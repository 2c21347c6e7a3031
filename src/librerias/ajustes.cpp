/*
 * Looks up environment variables on each call, with flags read through the text lookup.
 */
#include "librerias/ajustes.hpp"

#include <cstdlib>

namespace librerias::ajustes {

std::string texto(const char* variable, std::string_view defecto) {
  const char* valor = std::getenv(variable);
  if (valor == nullptr || *valor == '\0') return std::string(defecto);
  return valor;
}

bool bandera(const char* variable) {
  const std::string v = texto(variable, "");
  // Matching is exact and case-sensitive: "TRUE" or "1 " gives false.
  return v == "1" || v == "si" || v == "sí" || v == "true" || v == "on";
}

}  // namespace librerias::ajustes
