#pragma once
// Helpers shared by the account record tests: fixture files and small
// hand-built records.
#include <fstream>
#include <iterator>
#include <string>

#include "basedatos/cuentas.hpp"

namespace prueba_cuentas {

/// The bytes of tests/fixtures/cuentas/<nombre>.
inline std::string fixture(const std::string& nombre) {
  std::ifstream f(std::string(QUOVI_FIXTURES) + "/cuentas/" + nombre, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline librerias::Decimal dec(const char* texto) { return *librerias::Decimal::desde_texto(texto); }

inline basedatos::Responsable sello(std::uint8_t h, std::uint8_t m, std::uint8_t s, std::uint32_t nano = 0,
                                    std::int32_t usu = 9, std::int32_t trm = 3) {
  return basedatos::Responsable{{2025, 3, 7}, {h, m, s, nano}, usu, trm};
}

}  // namespace prueba_cuentas
