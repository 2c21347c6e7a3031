#pragma once
// A table of results recorded before a change that must not alter them,
// compared line by line with the one computed now.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace prueba {

/// splitmix64: the same numbers on every platform and library, for the
/// tables' generated cases.
struct Azar {
  std::uint64_t estado;
  std::uint64_t siguiente() {
    std::uint64_t z = (estado += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  /// 0 .. n-1
  std::uint64_t hasta(std::uint64_t n) { return siguiente() % n; }
  /// One of the texts of `v`.
  template <std::size_t N>
  const char* de(const char* const (&v)[N]) {
    return v[hasta(N)];
  }
};

/// Compares `ahora` with the recorded file `ruta`, line by line (at most 20
/// differences reported, each under the last line that starts with
/// `seccion`, when given). QUOVI_TABLA_SALIDA=<file> writes `ahora` there,
/// to compare by hand; the recorded file is never overwritten.
inline void comparar_con_tabla(const std::string& ahora, const std::string& ruta, std::string_view seccion = {}) {
  if (const char* salida = std::getenv("QUOVI_TABLA_SALIDA")) std::ofstream(salida, std::ios::binary) << ahora;
  std::ifstream f(ruta, std::ios::binary);
  ASSERT_TRUE(f.good()) << "falta la tabla registrada " << ruta;
  const std::string registrada((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto lineas = [](const std::string& t) {
    std::vector<std::string> v;
    std::istringstream s(t);
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
  };
  const auto esperadas = lineas(registrada), obtenidas = lineas(ahora);
  EXPECT_EQ(obtenidas.size(), esperadas.size());
  std::string donde;
  int diferencias = 0;
  for (std::size_t i = 0; i < std::min(esperadas.size(), obtenidas.size()) && diferencias < 20; ++i) {
    if (!seccion.empty() && esperadas[i].starts_with(seccion)) donde = esperadas[i] + ", ";
    if (obtenidas[i] != esperadas[i]) {
      ++diferencias;
      ADD_FAILURE() << donde << "fila " << i + 1 << "\n registrada: " << esperadas[i]
                    << "\n ahora:      " << obtenidas[i];
    }
  }
}

}  // namespace prueba
