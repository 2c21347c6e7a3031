#pragma once
// Case tables for the JSON layer: each case is an input and what both
// readers must give for it: the value written back by the writer, or the
// exact error text.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "modelo/registro.hpp"

namespace casos {

/// What a reader gives for one input: the written form of the value read,
/// or the error text.
template <class T>
std::string leer_bytes(std::string_view entrada) {
  auto r = modelo::deserializar<T>(entrada);
  return r ? modelo::serializar(*r) : r.error();
}
template <class T>
std::string leer_texto(std::string_view entrada) {
  auto r = modelo::deserializar_txt<T>(entrada);
  return r ? modelo::serializar(*r) : r.error();
}

struct Caso {
  std::string_view entrada;
  std::string_view esperado;  // the value written back, or the error text
};

/// Both readers must give `esperado` for every case (inputs are valid UTF-8).
template <class T>
void comprobar(std::initializer_list<Caso> tabla) {
  for (const auto& c : tabla) {
    EXPECT_EQ(leer_bytes<T>(c.entrada), c.esperado) << "byte reader, input: " << c.entrada;
    EXPECT_EQ(leer_texto<T>(c.entrada), c.esperado) << "text reader, input: " << c.entrada;
  }
}

}  // namespace casos
