#include "librerias/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using librerias::utf8::primer_error;

TEST(Utf8, AceptaTextoBienFormado) {
  for (const std::string t : {"", "hola", "año €", "\xF0\x9F\x95\x9B", "\xEF\xBB\xBF{}",
                              "\xF4\x8F\xBF\xBF"})
    EXPECT_FALSE(primer_error(t)) << t;
}

TEST(Utf8, DescribeLaPrimeraSecuenciaMala) {
  struct Caso {
    std::string bytes;
    std::string texto;
  };
  const Caso casos[] = {
      {"a\xFF", "byte UTF-8 no válido en el índice 1"},
      {"\xC0\x80", "byte UTF-8 no válido en el índice 0"},           // overlong
      {"\xED\xA0\x80", "byte UTF-8 no válido en el índice 0"},       // surrogate
      {"\xF4\x90\x80\x80", "byte UTF-8 no válido en el índice 0"},   // above U+10FFFF
      {"ab\xE2\x82x", "secuencia UTF-8 no válida de 2 bytes desde el índice 2"},
      {"\xC3", "secuencia UTF-8 incompleta desde el índice 0"},
      {"ok \xE2\x82", "secuencia UTF-8 incompleta desde el índice 3"},
      {"\x80 y \xFF", "byte UTF-8 no válido en el índice 0"},        // first one wins
  };
  for (const auto& c : casos) {
    auto e = primer_error(c.bytes);
    ASSERT_TRUE(e) << c.texto;
    EXPECT_EQ(*e, c.texto);
  }
}

TEST(Utf8, RepararCambiaLoMaloPorElCaracterDeReemplazo) {
  EXPECT_EQ(librerias::utf8::reparar("Ocupado"), "Ocupado");
  EXPECT_EQ(librerias::utf8::reparar("a\xFF" "b\xE2\x82" "c\xC3"), "a\uFFFD" "b\uFFFD" "c\uFFFD");
  EXPECT_EQ(librerias::utf8::reparar("año"), "año");
}

}  // namespace
