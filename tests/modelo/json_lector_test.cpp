// The pull reader: syntax messages with their positions, the nesting limit,
// skipping of undeclared values and the UTF-8 check of the byte reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casos.hpp"
#include "modelo/registro.hpp"

namespace json_lector_test {

using casos::comprobar;
using modelo::ValorJson;

struct Uno {
  std::string a;
};
inline auto descriptor_json(const Uno*) { return modelo::registro<Uno>("Uno", modelo::requerido("a", &Uno::a)); }

TEST(LectorSintaxis, MensajesYPosiciones) {
  comprobar<ValorJson>({
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {" [1, {\"a\": [true, null]}] \r\n\t", "[1, {\"a\": [true, null]}]"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1,\n2,\n]", "trailing comma at line 3 column 1"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{'a':2}", "key must be a string at line 1 column 2"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"[1,2] x", "trailing characters at line 1 column 7"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{}{}", "trailing characters at line 1 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"[trux]", "expected ident at line 1 column 5"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"-0.5e-3", "-0.5e-3"},
      {"'a'", "expected value at line 1 column 1"},
      {"NaN", "expected value at line 1 column 1"},
      {"[Infinity]", "expected value at line 1 column 2"},
      {"/*c*/1", "expected value at line 1 column 1"},
      {"[,1]", "expected value at line 1 column 2"},
      {"\n\n  x", "expected value at line 3 column 3"},
  });
}

TEST(LectorSintaxis, Cadenas) {
  comprobar<std::string>({
      {R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\"b\\c/d\b\f\n\r\t")"},
      {R"("\u00f1\u20AC\ud83d\ude00")", "\"ñ€😀\""},
      {R"("\u0000")", R"("\u0000")"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12g4")", "invalid escape at line 1 column 6"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\uD800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\uD800\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\x7f\"", "\"\x7f\""},
  });
}

TEST(LectorSintaxis, ValoresSaltadosSoloSeRevisanEnSuForma) {
  // An undeclared key's value is skipped whatever it is, numbers beyond any
  // range and odd escapes included, but it must be well-formed.
  comprobar<Uno>({
      {R"({"x":{"y":[1,{"z":null}],"w":1e400},"a":"k","v":"\uDC00"})", R"({"a":"k"})"},
      {R"({"x":[1,],"a":"k"})", "trailing comma at line 1 column 9"},
      {R"({"x":"\q","a":"k"})", "invalid escape at line 1 column 8"},
      {R"({"x":tru,"a":"k"})", "expected ident at line 1 column 9"},
      {R"({"a":"k","x":})", "expected value at line 1 column 14"},
  });
}

std::string anidado(int niveles, std::string_view dentro = "") {
  std::string s;
  for (int i = 0; i < niveles; ++i) s += (i % 2) ? "{\"k\":" : "[";
  s += dentro;
  for (int i = niveles - 1; i >= 0; --i) s += (i % 2) ? "}" : "]";
  return s;
}

TEST(LectorProfundidad, CientoVeintisieteNivelesSiCientoVeintiochoNo) {
  const std::string ok = anidado(127, "1");
  EXPECT_EQ(casos::leer_bytes<ValorJson>(ok), ok);
  EXPECT_EQ(casos::leer_texto<ValorJson>(ok), ok);
  const std::string mal = anidado(128, "1");
  const auto err = casos::leer_bytes<ValorJson>(mal);
  EXPECT_TRUE(err.starts_with("recursion limit exceeded at line 1 column ")) << err;
  EXPECT_EQ(casos::leer_texto<ValorJson>(mal), err);

  // Levels under an undeclared key count as well: the record is level 1.
  const std::string en_clave_ok = "{\"x\":" + std::string(126, '[') + std::string(126, ']') + ",\"a\":\"v\"}";
  EXPECT_EQ(casos::leer_bytes<Uno>(en_clave_ok), R"({"a":"v"})");
  const std::string en_clave_mal = "{\"x\":" + std::string(127, '[') + std::string(127, ']') + ",\"a\":\"v\"}";
  EXPECT_EQ(casos::leer_bytes<Uno>(en_clave_mal), "recursion limit exceeded at line 1 column 132");

  // Typed containers count too: lists of lists.
  using L = std::vector<std::vector<std::vector<int>>>;
  EXPECT_EQ(casos::leer_bytes<std::vector<L>>("[[[[1]]]]"), "[[[[1]]]]");

  // A very deep document fails fast without exhausting the stack.
  const std::string enorme(1'000'000, '[');
  EXPECT_EQ(casos::leer_bytes<ValorJson>(enorme), "recursion limit exceeded at line 1 column 128");
}

TEST(LectorUtf8, ElLectorDeBytesRevisaLoQueConserva) {
  struct CasoUtf8 {
    std::string entrada;
    std::string error;  // of the byte reader; the text reader does not check
  };
  const std::vector<CasoUtf8> tabla = {
      {"\"a\xC3\"", "invalid unicode code point at line 1 column 4"},          // truncated, then the quote
      {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 2"},       // overlong
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 3"},   // encoded surrogate
      {"\"\xF4\x90\x80\x80\"", "invalid unicode code point at line 1 column 3"},  // beyond U+10FFFF
      {"\"\x80\"", "invalid unicode code point at line 1 column 2"},           // lone continuation
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xE2\x82", "EOF while parsing a string at line 1 column 3"},
  };
  for (const auto& c : tabla) {
    EXPECT_EQ(casos::leer_bytes<std::string>(c.entrada), c.error) << c.entrada;
    // The text reader takes text validated before; it never crashes on it.
    (void)casos::leer_texto<std::string>(c.entrada);
  }
  // Keys are checked too, declared or not; skipped values are not.
  EXPECT_EQ(casos::leer_bytes<Uno>("{\"\xFF\":1,\"a\":\"v\"}"), "invalid unicode code point at line 1 column 3");
  EXPECT_EQ(casos::leer_bytes<Uno>("{\"x\":\"\xFF\",\"a\":\"v\"}"), R"({"a":"v"})");
  EXPECT_EQ(casos::leer_bytes<Uno>("{\"a\":\"\xFF\"}"), "invalid unicode code point at line 1 column 7");
  // A value kept whole (any JSON value) is checked.
  EXPECT_EQ(casos::leer_bytes<ValorJson>("[\"\xFF\"]"), "invalid unicode code point at line 1 column 3");

  // On valid UTF-8 both readers give the same values.
  for (std::string_view v : {"\"ñandú €5 😀\"", "\"\\u00f1\"", "\"\xF4\x8F\xBF\xBF\"", "\"\xEF\xBF\xBF\""}) {
    EXPECT_EQ(casos::leer_bytes<std::string>(v), casos::leer_texto<std::string>(v));
    EXPECT_FALSE(casos::leer_bytes<std::string>(v).contains(" at line ")) << v;
  }
}

TEST(LectorNivelBajo, LecturaAnidadaConLector) {
  // A record with a form of its own reads its parts with the nested readers.
  modelo::Lector l = modelo::Lector::de_bytes(R"({"7":"a","8":"b"} [1,2] null "Vid")");
  using Mapa = librerias::MapaOrdenado<std::int32_t, std::string>;
  Mapa m;
  ASSERT_TRUE(modelo::Json<Mapa>::leer(l, m)) << l.error();
  EXPECT_EQ(m.size(), 2u);
  std::vector<int> v;
  ASSERT_TRUE(modelo::Json<std::vector<int>>::leer(l, v)) << l.error();
  EXPECT_EQ(v.size(), 2u);
  std::optional<int> o = 5;
  ASSERT_TRUE(modelo::Json<std::optional<int>>::leer(l, o)) << l.error();
  EXPECT_FALSE(o);
  std::string s;
  ASSERT_TRUE(l.leer_texto(s));
  EXPECT_EQ(s, "Vid");
  EXPECT_TRUE(l.terminar());
}

}  // namespace
