#pragma once
// The fingerprint registration panel's state as the functions panel holds
// it. The fingerprint reader is not driven yet: the panel shows its title
// and "Regresar".
#include <cstdint>

#include "sistema/contexto.hpp"

namespace paneles::funciones::registrar_huellas {

struct RegistroHuellas {
  std::uint8_t tipo = 0;  // 0 users, 1 employees
  bool cerrar = false;    // "Regresar": the panel drops the state
};

/// A fresh registration of users (0) or employees (1).
RegistroHuellas nuevo(std::uint8_t tipo);

/// Draws the registration dialog.
void mostrar(RegistroHuellas& r, const ::sistema::Contexto& ctx);

}  // namespace paneles::funciones::registrar_huellas
