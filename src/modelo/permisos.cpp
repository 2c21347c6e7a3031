/*
 * Answers permission queries on one level: both lookups check `stat` before searching `mapas`, so
 * an inactive level gives a refusal or 0 whatever values it holds.
 */
#include "modelo/permisos.hpp"

#include <limits>

namespace modelo::permisos {

bool valor_concede(std::string_view valor) {
  return !valor.empty() && valor != "false" && valor != "0";
}

bool permite(const Permiso& nivel, std::string_view clave) {
  if (!nivel.stat) return false;
  const std::string* valor = nivel.mapas.buscar(std::string(clave));
  return valor != nullptr && valor_concede(*valor);
}

std::int32_t permiso_entero(const Permiso& nivel, std::string_view clave) {
  if (!nivel.stat) return 0;
  const std::string* valor = nivel.mapas.buscar(std::string(clave));
  if (valor == nullptr) return 0;
  // The 32-bit limits passed here keep the narrowing cast below lossless; a text that fails to
  // parse, such as "true", ends as 0.
  const auto n = modelo::entero_de_texto_con_signo(*valor, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max());
  return n ? static_cast<std::int32_t>(*n) : 0;
}

}  // namespace modelo::permisos

// The JSON reader and writer of the records of permisos.hpp.
QUOVI_JSON_INSTANCIA(modelo::permisos::Permiso)
