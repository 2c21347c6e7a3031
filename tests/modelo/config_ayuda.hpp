#pragma once
// Helpers of the configuration tests: fixture files and round trips.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "modelo/registro.hpp"

namespace config_prueba {

/// The content of tests/fixtures/config/<nombre>, without a final line break.
inline std::string fixture(const std::string& nombre) {
  std::ifstream f(std::string(QUOVI_FIXTURES) + "/config/" + nombre, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string s = ss.str();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

/// Reads `json` with both readers, checks they agree and that the writer
/// gives the same text back.
template <class T>
T ida_y_vuelta(const std::string& json) {
  auto b = modelo::deserializar<T>(json);
  EXPECT_TRUE(b) << b.error();
  if (!b) return T{};
  auto t = modelo::deserializar_txt<T>(json);
  EXPECT_TRUE(t) << t.error();
  if (t) {
    EXPECT_TRUE(*t == *b);
  }
  EXPECT_EQ(modelo::serializar(*b), json);
  return *b;
}

/// The error of reading `json` with the byte reader; the text reader must
/// give the same error.
template <class T>
std::string error_de(const std::string& json) {
  auto b = modelo::deserializar<T>(json);
  auto t = modelo::deserializar_txt<T>(json);
  EXPECT_FALSE(b) << json;
  EXPECT_FALSE(t) << json;
  if (b || t) return "";
  EXPECT_EQ(b.error(), t.error());
  return b.error();
}

}  // namespace config_prueba
