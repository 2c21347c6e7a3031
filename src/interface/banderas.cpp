/*
 * Options are first gathered as text in a map, then the two known names are converted, so unknown
 * options are accepted without effect.
 */
#include "interface/banderas.hpp"

#include <map>
#include <string>

namespace interface {

namespace {
std::optional<bool> como_bool(const std::map<std::string, std::string, std::less<>>& op,
                              std::string_view nombre) {
  auto it = op.find(nombre);
  if (it == op.end()) return std::nullopt;
  if (it->second == "true") return true;
  if (it->second == "false") return false;
  return std::nullopt;
}
}  // namespace

Banderas leer_banderas(std::span<const std::string_view> args) {
  std::map<std::string, std::string, std::less<>> opciones;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (!a.starts_with("--")) continue;  // free argument
    std::string_view nombre = a.substr(2);
    if (nombre.empty()) return {};
    // The negative form takes no value: in "--no-ventana true", the "true" is passed over as a
    // free argument.
    if (nombre.starts_with("no-")) {
      nombre.remove_prefix(3);
      if (nombre.empty()) return {};
      opciones[std::string(nombre)] = "false";
      continue;
    }
    // "--ventana false" stores "false" and skips that argument; in "--ventana --siempre_visible"
    // the next one is an option, so ventana becomes "true".
    if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      opciones[std::string(nombre)] = std::string(args[i + 1]);
      ++i;
    } else {
      opciones[std::string(nombre)] = "true";
    }
  }
  Banderas b;
  b.ventana = como_bool(opciones, "ventana");
  b.siempre_visible = como_bool(opciones, "siempre_visible");
  return b;
}

}  // namespace interface
