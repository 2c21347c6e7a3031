#pragma once
// The result of every fallible operation: its value, or a Spanish error text.
// Each layer puts its own prefix before the cause it passes on.
#include <expected>
#include <string>
#include <utility>

template <class T>
using Resultado = std::expected<T, std::string>;

/// Shorthand for returning a failure: `return falla("Sin configuración");`.
inline std::unexpected<std::string> falla(std::string texto) {
  return std::unexpected<std::string>(std::move(texto));
}
