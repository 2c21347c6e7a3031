#pragma once
// Shared by the record tests of the sales records: the fixture files and
// what a reader gives for an input (the value written back, or the error).
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "modelo/registro.hpp"

namespace fixturas {

/// The bytes of tests/fixtures/<ruta>.
inline std::string leer(std::string_view ruta) {
  std::ifstream f(std::string(QUOVI_FIXTURES) + "/" + std::string(ruta), std::ios::binary);
  EXPECT_TRUE(f.good()) << "fixture missing: " << ruta;
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

/// The value read by the byte reader, written back; or the error text.
template <class T>
std::string bytes(std::string_view entrada) {
  auto r = modelo::deserializar<T>(entrada);
  return r ? modelo::serializar(*r) : r.error();
}
/// The same with the text reader.
template <class T>
std::string texto(std::string_view entrada) {
  auto r = modelo::deserializar_txt<T>(entrada);
  return r ? modelo::serializar(*r) : r.error();
}

struct Caso {
  std::string entrada;
  std::string esperado;  // the value written back, or the error text
};

enum class Lectores { bytes, texto, ambos };

/// Every case must give `esperado` with the readers named.
template <class T>
void comprobar(Lectores cuales, std::initializer_list<Caso> tabla) {
  for (const auto& c : tabla) {
    if (cuales != Lectores::texto) {
      EXPECT_EQ(bytes<T>(c.entrada), c.esperado) << "byte reader, input: " << c.entrada;
    }
    if (cuales != Lectores::bytes) {
      EXPECT_EQ(texto<T>(c.entrada), c.esperado) << "text reader, input: " << c.entrada;
    }
  }
}

/// `s` with the first `de` replaced by `a` (the test fails when absent).
inline std::string cambiar(std::string s, std::string_view de, std::string_view a) {
  const auto p = s.find(de);
  EXPECT_NE(p, std::string::npos) << "not in the text: " << de;
  if (p != std::string::npos) s.replace(p, de.size(), a);
  return s;
}

}  // namespace fixturas
