#pragma once
// Settings of the installation that replace built-in addresses, endpoint ids
// and secrets: `QUOVI_…` environment variables, each with its built-in
// default. They are read when used, so a test can set one for itself.
#include <string>
#include <string_view>

namespace librerias::ajustes {

/// The variable's text, or `defecto` when it is unset or empty.
std::string texto(const char* variable, std::string_view defecto);

/// True when the variable is set to "1", "si", "sí", "true" or "on".
bool bandera(const char* variable);

}  // namespace librerias::ajustes
