/*
 * Checks the UTF-8 helpers by feeding literal byte strings and comparing exact results. Detection
 * returns an optional message about the first bad sequence, empty for good text; repair replaces
 * each bad sequence. Two different limits apply to cutting: `recortar` and `excede` count
 * characters, while `prefijo` counts bytes.
 */
#include "librerias/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // The literals are split because a hex escape swallows every hex digit after it: `\xFF` followed
  // by `b` would be read as one escape. The two bytes E2 82 give a single U+FFFD.
  EXPECT_EQ(librerias::utf8::reparar("a\xFF" "b\xE2\x82" "c\xC3"), "a\uFFFD" "b\uFFFD" "c\uFFFD");
  EXPECT_EQ(librerias::utf8::reparar("año"), "año");
}

TEST(Recortar, EnUnLimiteDeCaracterYConPuntos) {
  namespace u = librerias::utf8;
  struct Caso {
    std::string texto;
    std::size_t maximo;
    std::string esperado;
  };
  // The ellipsis comes on top of the limit: "ñañ" with 2 keeps "ña" and ends up three characters
  // long.
  const std::vector<Caso> casos = {
      {"abc", 3, "abc"},           {"abcd", 3, "abc…"},       {"ñañ", 2, "ña…"},
      {"€€€€", 3, "€€€…"},         {"😀😀", 1, "😀…"},        {"", 0, ""},
      {"a\xff\xfe", 2, "a\xff…"},  // invalid bytes count one each
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(u::recortar(c.texto, c.maximo), c.esperado) << c.texto;
    // `excede` must be true exactly when `recortar` changes the text.
    EXPECT_EQ(u::excede(c.texto, c.maximo), c.esperado != c.texto) << c.texto;
  }
  EXPECT_EQ(u::recortar(std::string(1000, 'x')), std::string(1000, 'x'));
  EXPECT_EQ(u::recortar(std::string(1001, 'x')), std::string(1000, 'x') + "…");
  // The ñ takes bytes 1 and 2, so a limit of 2 falls inside it and the cut backs up to 1.
  EXPECT_EQ(u::prefijo("añb", 2), "a");  // never half a character
  EXPECT_EQ(u::prefijo("añb", 3), "añ");
  EXPECT_EQ(u::prefijo("corto"), "corto");
}

}  // namespace
