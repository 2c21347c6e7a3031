// Value kinds: what each reader accepts and refuses, and the written forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "casos.hpp"
#include "librerias/decimal.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/registro.hpp"

namespace valores_test {

using casos::comprobar;
using librerias::Decimal;
namespace tiempo = librerias::tiempo;

// Drives the JSON reader and writer with literal texts, grouped by kind of value. The tables hand
// comprobar pairs of an input and its expected outcome, which is either the text written back or
// the error message with its position. Checks that do not fit such a pair call modelo::serializar,
// modelo::deserializar or casos::leer_bytes directly, for instance to confirm that a written value
// reads back equal. Columns count from 1: a refused scalar is reported at its last character, a
// refused list or object at its opening bracket.
TEST(Valores, Booleanos) {
  // No coercion is expected: the number 1 and the quoted "true" are type errors, while blanks
  // around a bare false are skipped and do not reach the written form.
  comprobar<bool>({
      {"true", "true"},
      {" false ", "false"},
      {"1", "invalid type: integer `1`, expected a boolean at line 1 column 1"},
      {"\"true\"", "invalid type: string \"true\", expected a boolean at line 1 column 6"},
      {"null", "invalid type: null, expected a boolean at line 1 column 4"},
  });
}

// The limits of each width are tried on both sides, so a reader that wraps or clamps would fail
// here. "invalid type" marks a value of the wrong kind, "invalid value" an integer of the right
// kind that does not fit.
TEST(Valores, Enteros) {
  // A fraction, an exponent or a negative zero makes the number a floating point one, even when
  // its value is whole: 1e2 is refused as 100.0 and -0 as -0.0. 1e400 exceeds even a double, so it
  // fails as a number before the expected type matters and the message names no i32.
  comprobar<std::int32_t>({
      {"-2147483648", "-2147483648"},
      {"2147483647", "2147483647"},
      {"2147483648", "invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
      {"-2147483649", "invalid value: integer `-2147483649`, expected i32 at line 1 column 11"},
      {"1.0", "invalid type: floating point `1.0`, expected i32 at line 1 column 3"},
      {"1e2", "invalid type: floating point `100.0`, expected i32 at line 1 column 3"},
      {"-0", "invalid type: floating point `-0.0`, expected i32 at line 1 column 2"},
      {"0", "0"},
      {"\"5\"", "invalid type: string \"5\", expected i32 at line 1 column 3"},
      {"true", "invalid type: boolean `true`, expected i32 at line 1 column 4"},
      {"[1]", "invalid type: sequence, expected i32 at line 1 column 1"},
      {"{}", "invalid type: map, expected i32 at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 5"},
  });
  // A negative number is still an integer, so -1 gives a range error for u32 and not a type error.
  comprobar<std::uint32_t>({
      {"4294967295", "4294967295"},
      {"-1", "invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {"1.0", "invalid type: floating point `1.0`, expected u32 at line 1 column 3"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
  });
  // Integers beyond 64 bits must keep their digits for the message: the 30-digit input is quoted
  // in full instead of being rounded to a floating point form.
  comprobar<std::uint64_t>({
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 20"},
      {"123456789012345678901234567890", "invalid value: integer `123456789012345678901234567890`, expected u64 at line 1 column 30"},
  });
  comprobar<std::int64_t>({
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
  });
  comprobar<std::uint8_t>({
      {"255", "255"},
      {"256", "invalid value: integer `256`, expected u8 at line 1 column 3"},
  });
}

TEST(Valores, Flotantes32) {
  // Too small and too large are treated differently: 1e-50 underflows to 0 and is accepted, while
  // 1e39 fits a double but not a float, whose largest value is about 3.4e38, and is refused. Whole
  // floats are written without a fraction, so 3 stays 3.
  comprobar<float>({
      {"1.5", "1.5"},
      {"3", "3"},
      {"0.1", "0.1"},
      {"1e20", "1e20"},
      {"-2.5E-3", "-0.0025"},
      {"3.4028235e38", "3.4028235e38"},
      {"1e-50", "0"},
      {"1e39", "invalid value: floating point `1000000000000000000000000000000000000000.0`, expected f32 at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"1\"", "invalid type: string \"1\", expected f32 at line 1 column 3"},
      {"null", "invalid type: null, expected f32 at line 1 column 4"},
  });
  // What the writer makes of a value the reader would refuse still reads.
  for (float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    // Only the success of the reading is checked here, not the value, because NaN and infinity
    // have no JSON number to come back from.
    const std::string s = modelo::serializar(f);
    EXPECT_TRUE(modelo::deserializar<float>(s)) << s;
  }
  // Exact equality is required after the round trip, so the writer must give enough digits even at
  // the edges: the smallest normal float, a subnormal, and 16777217, which already rounds to
  // 16777216 when stored as a float.
  for (float f : {1.17549435e-38f, 1.0e-45f, 16777217.0f, 0.3f, -1.0f / 3.0f}) {
    auto r = modelo::deserializar<float>(modelo::serializar(f));
    // Must stop the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, f);
  }
}

TEST(Valores, Textos) {
  // An empty string is a value of its own and is written back as such; null does not stand in for
  // it.
  comprobar<std::string>({
      {"\"\"", "\"\""},
      {"null", "invalid type: null, expected a string at line 1 column 4"},
      {"5", "invalid type: integer `5`, expected a string at line 1 column 1"},
      {"1.5", "invalid type: floating point `1.5`, expected a string at line 1 column 3"},
  });
  // The writer's escapes: quotation mark, backslash, the five short forms,
  // other controls as \u00xx; "/" and non-ASCII as themselves.
  EXPECT_EQ(modelo::serializar(std::string("\"\\\b\t\n\f\r\x01\x1f\x7f/ñ😀")),
            "\"\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f\x7f/ñ😀\"");
  // The explicit length 3 keeps the embedded zero byte; built from the pointer alone, the string
  // would end after "a".
  EXPECT_EQ(modelo::serializar(std::string("a\0b", 3)), "\"a\\u0000b\"");
}

// Sample record whose integers travel as JSON strings. The initial values show in the output when
// a key is absent: reading only "i" writes "u" and "g" as "0" and "o" as null.
struct ConTexto {
  std::int32_t i = 0;
  std::uint8_t u = 0;
  std::uint64_t g = 0;
  std::optional<std::int32_t> o;
};
// The unnamed pointer carries no data; its type alone selects this descriptor for ConTexto. The
// order of the entries is also the order of the keys in the expected output.
inline auto descriptor_json(const ConTexto*) {
  return modelo::registro<ConTexto>("ConTexto",
      modelo::con_defecto("i", &ConTexto::i, modelo::entero_texto),
      modelo::con_defecto("u", &ConTexto::u, modelo::entero_texto),
      modelo::con_defecto("g", &ConTexto::g, modelo::entero_texto),
      modelo::opcional("o", &ConTexto::o, modelo::entero_texto));
}

TEST(Valores, EnterosLlevadosComoTexto) {
  // A leading plus is accepted and dropped on writing, so "+7" becomes "7". Blanks are not trimmed
  // inside the quotes. For the unsigned field a minus sign counts as an invalid digit, not as a
  // number too small. Errors in the text point at the closing quote: in {"i":"1.0"} that is column
  // 10.
  comprobar<ConTexto>({
      {R"({"i":"7","u":"+7","g":"18446744073709551615","o":"-7"})", R"({"i":"7","u":"7","g":"18446744073709551615","o":"-7"})"},
      {R"({"i":"+7","o":null})", R"({"i":"7","u":"0","g":"0","o":null})"},
      {R"({"i":"-2147483648"})", R"({"i":"-2147483648","u":"0","g":"0","o":null})"},
      {R"({"i":7})", "invalid type: integer `7`, expected a string at line 1 column 6"},
      {R"({"i":""})", "cannot parse integer from empty string at line 1 column 7"},
      {R"({"i":" 5"})", "invalid digit found in string at line 1 column 9"},
      {R"({"i":"5 "})", "invalid digit found in string at line 1 column 9"},
      {R"({"i":"+"})", "invalid digit found in string at line 1 column 8"},
      {R"({"i":"1.0"})", "invalid digit found in string at line 1 column 10"},
      {R"({"i":"2147483648"})", "number too large to fit in target type at line 1 column 17"},
      {R"({"i":"-2147483649"})", "number too small to fit in target type at line 1 column 18"},
      {R"({"u":"-1"})", "invalid digit found in string at line 1 column 9"},
      {R"({"u":"256"})", "number too large to fit in target type at line 1 column 10"},
      {R"({"o":7})", "invalid type: integer `7`, expected a string at line 1 column 6"},
  });
}

TEST(Valores, Decimales) {
  // Quoted decimals keep their scale, so "12.50" stays as it is, while the bare number 1.10 passes
  // through a double and loses its last zero. Bare integers must not take that path:
  // 79228162514264337593543950335, which is 2^96 - 1, comes back digit for digit and one more is
  // refused. 1e300 is a valid double but too large for a Decimal, hence a different error from
  // 1e400.
  comprobar<Decimal>({
      {"\"12.50\"", "\"12.50\""},
      {"12", "\"12\""},
      {"12.5", "\"12.5\""},
      {"1.10", "\"1.1\""},
      {"-0.000", "\"-0\""},  // through the double -0.0, whose shortest text is -0
      {"1e2", "\"100\""},
      {"\"1.5E3\"", "\"1500\""},
      {"\"1e2\"", "\"100\""},
      {"\"-2.5e-3\"", "\"-0.0025\""},
      {"79228162514264337593543950335", "\"79228162514264337593543950335\""},
      {"\"12,5\"", "invalid value: string \"12,5\", expected a Decimal type representing a fixed-point number at line 1 column 6"},
      {"\"abc\"", "invalid value: string \"abc\", expected a Decimal type representing a fixed-point number at line 1 column 5"},
      {"79228162514264337593543950336",
       "invalid value: integer `79228162514264337593543950336`, expected a Decimal type representing a fixed-point number at line 1 column 29"},
      {"1e300", "invalid value: floating point `1" + std::string(300, '0') + ".0`, expected a Decimal type representing a fixed-point number at line 1 column 5"},
      {"1e400", "number out of range at line 1 column 5"},
      {"true", "invalid type: boolean `true`, expected a Decimal type representing a fixed-point number at line 1 column 4"},
      {"null", "invalid type: null, expected a Decimal type representing a fixed-point number at line 1 column 4"},
      {"[]", "invalid type: sequence, expected a Decimal type representing a fixed-point number at line 1 column 1"},
      {"{}", "invalid type: map, expected a Decimal type representing a fixed-point number at line 1 column 1"},
  });
}

TEST(Valores, FechasYHoras) {
  // Reading is lenient about padding and blanks, writing is not: month and day always come out
  // with two digits.
  comprobar<tiempo::Fecha>({
      {"\"2025-08-12\"", "\"2025-08-12\""},
      {"\"2025-8-1\"", "\"2025-08-01\""},
      {"\" 2025 - 8 - 1 \"", "\"2025-08-01\""},
      {"5", "invalid type: integer `5`, expected a formatted date string at line 1 column 1"},
  });
  // Column 12 is the closing quote: ten characters of date plus two quotes. The wording before the
  // position is left unchecked.
  EXPECT_TRUE(casos::leer_bytes<tiempo::Fecha>("\"2025-02-30\"").ends_with(" at line 1 column 12"));
  // Days are checked against the calendar and not just against 31: 2023 is no leap year, so its 29
  // February is refused, while the next check accepts that of 2024.
  for (const char* fuera : {"\"2025-02-30\"", "\"2025-13-01\"", "\"2025-00-10\"", "\"2025-01-00\"", "\"2023-02-29\""})
    EXPECT_FALSE(modelo::deserializar<tiempo::Fecha>(fuera)) << fuera;
  EXPECT_EQ(modelo::deserializar<tiempo::Fecha>("\"2024-02-29\"").value(), (tiempo::Fecha{2024, 2, 29}));
  // The lenient reading does not extend to the separator; slashes are refused.
  EXPECT_FALSE(modelo::deserializar<tiempo::Fecha>("\"2025/02/03\""));
  // What the writer writes reads back, far years included.
  for (tiempo::Fecha f : {tiempo::Fecha{10000, 1, 1}, tiempo::Fecha{-1, 12, 31}, tiempo::Fecha{0, 2, 29}}) {
    // Covers years that do not have four plain digits: 10000, -1 and 0. Year 0 counts as a leap
    // year in the Gregorian rule, so its 29 February is a real date.
    auto r = modelo::deserializar<tiempo::Fecha>(modelo::serializar(f));
    // The streamed r.error() is evaluated only when the assertion fails, which is when there is an
    // error to read.
    ASSERT_TRUE(r) << modelo::serializar(f) << " " << r.error();
    EXPECT_EQ(*r, f);
  }

  // Seconds may be missing and are then written as 00. Fractions keep nanosecond precision, so the
  // tenth digit of .1234567891 is cut off. Second 60 is accepted as a leap second.
  comprobar<tiempo::Hora>({
      {"\"08:05\"", "\"08:05:00\""},
      {"\"08:05:07\"", "\"08:05:07\""},
      {"\"08:05:07.250\"", "\"08:05:07.250\""},
      {"\"08:05:07.000250\"", "\"08:05:07.000250\""},
      {"\"08:05:07.1234567891\"", "\"08:05:07.123456789\""},
      {"\"23:59:60\"", "\"23:59:60\""},
      {"null", "invalid type: null, expected a formatted time string at line 1 column 4"},
  });
  EXPECT_FALSE(modelo::deserializar<tiempo::Hora>("\"24:00\""));
  EXPECT_FALSE(modelo::deserializar<tiempo::Hora>("\"08:60\""));
  // Second 61 lies just past the accepted 60, so the two tables together fix the upper limit.
  for (const char* fuera : {"\"24:00:00\"", "\"08:60:00\"", "\"08:05:61\"", "\"99:99:99.5\""})
    EXPECT_FALSE(modelo::deserializar<tiempo::Hora>(fuera)) << fuera;

  comprobar<tiempo::FechaHora>({
      {"\"2025-01-05 14:03:09\"", "\"2025-01-05 14:03:09\""},
      {"5", "invalid type: integer `5`, expected a string at line 1 column 1"},
  });
  // The optional wrapper accepts null, and otherwise the text follows the same form as a plain
  // FechaHora.
  comprobar<std::optional<tiempo::FechaHora>>({
      {"null", "null"},
      {"\"2025-08-12 21:04:05\"", "\"2025-08-12 21:04:05\""},
  });
  // The writer drops a fraction of a second.
  EXPECT_EQ(modelo::serializar(tiempo::FechaHora{{2025, 1, 5}, {14, 3, 9, 999'999'999}}), "\"2025-01-05 14:03:09\"");
  // A "T" between date and time is refused; a blank is the accepted separator. Only the prefix and
  // the position of the message are checked, and column 21 is the 19 characters plus two quotes.
  const std::string err = casos::leer_bytes<tiempo::FechaHora>("\"2025-01-05T14:03:09\"");
  EXPECT_TRUE(err.starts_with("Formato DateTime incorrecto: ")) << err;
  EXPECT_TRUE(err.ends_with(" at line 1 column 21")) << err;
}

TEST(Valores, OpcionalesListasParesYTriples) {
  // Anything other than null goes to the inner reader, so the error names i32 and not an optional.
  comprobar<std::optional<std::int32_t>>({
      {"null", "null"},
      {" 5", "5"},
      {"\"5\"", "invalid type: string \"5\", expected i32 at line 1 column 3"},
  });
  // null is not taken for an empty list, and an element's error keeps its position in the whole
  // text: "2" ends at column 6.
  comprobar<std::vector<std::int32_t>>({
      {"[]", "[]"},
      {"[ 1 , 2 ]", "[1,2]"},
      {"null", "invalid type: null, expected a sequence at line 1 column 4"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 1"},
      {"[1,\"2\"]", "invalid type: string \"2\", expected i32 at line 1 column 6"},
  });
  // Too few elements are reported at the closing bracket with the number found. An extra element
  // is reported where it begins, at column 8, and a comma followed by the bracket has its own
  // message.
  comprobar<std::pair<std::int32_t, std::string>>({
      {"[1,\"a\"]", "[1,\"a\"]"},
      {"[1]", "invalid length 1, expected a tuple of size 2 at line 1 column 3"},
      {"[]", "invalid length 0, expected a tuple of size 2 at line 1 column 2"},
      {"[1,\"a\",3]", "trailing characters at line 1 column 8"},
      {"[1,\"a\",]", "trailing comma at line 1 column 8"},
      {"{}", "invalid type: map, expected a tuple of size 2 at line 1 column 1"},
  });
  comprobar<std::tuple<std::int32_t, std::string, bool>>({
      {"[1,\"a\",true]", "[1,\"a\",true]"},
      {"[1,\"a\"]", "invalid length 2, expected a tuple of size 3 at line 1 column 7"},
  });
}

TEST(Valores, CualquierValorSeConservaTalCual) {
  // The value keeps its source text: inner blanks, the zero in 2.50 and the escape \n stay as
  // written, and only the blanks outside the value go.
  comprobar<modelo::ValorJson>({
      {R"( {"a" : [1, 2.50, "x\n"]} )", R"({"a" : [1, 2.50, "x\n"]})"},
      {"null", "null"},
  });
}

}  // namespace
