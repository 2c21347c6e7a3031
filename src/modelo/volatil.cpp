#include "modelo/volatil.hpp"

namespace modelo::volatil {

SesionUsuario* sesion_de(std::span<SesionUsuario> sesiones, std::int32_t usu) {
  for (auto& s : sesiones)
    if (s.usu == usu) return &s;
  return nullptr;
}

}  // namespace modelo::volatil

// The JSON reader and writer of the records of volatil.hpp.
QUOVI_JSON_INSTANCIA(modelo::volatil::SesionUsuario)
QUOVI_JSON_INSTANCIA(modelo::volatil::Volatil)
