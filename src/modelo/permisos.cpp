#include "modelo/permisos.hpp"

#include <charconv>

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
  if (valor == nullptr || valor->empty()) return 0;
  std::string_view t = *valor;
  if (t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+' || (t.front() == '-' && (*valor)[0] == '+')) return 0;
  std::int32_t n = 0;
  const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc{} || fin != t.data() + t.size()) return 0;
  return n;
}

}  // namespace modelo::permisos
