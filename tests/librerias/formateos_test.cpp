/*
 * Checks the text that amounts and identifiers take on paper by running tables of literal inputs
 * through three formatting functions. Amounts start as text and pass through D, so trailing zeros
 * and digits beyond double precision reach the formatter intact. One function groups thousands
 * without rounding, another rounds and swaps zero for dashes, and the third cuts a tail. The tests
 * share no state and can run in any order.
 */
#include "librerias/formateos.hpp"

#include <gtest/gtest.h>

#include <string>

namespace formateos_test {

using librerias::Decimal;
using librerias::formateos::monto_con_miles;
using librerias::formateos::monto_o_guiones;
using librerias::formateos::ultimos_ocho;

// value() makes a literal that does not parse fail the test instead of comparing some default
// amount.
Decimal D(std::string_view texto) { return Decimal::desde_texto(texto).value(); }

TEST(MontoConMiles, AgrupaSoloLosDigitosEnteros) {
  struct Caso {
    const char* valor;
    const char* esperado;
  };
  const Caso casos[] = {
      {"7654321", "7,654,321"},
      {"-7654321.891", "-7,654,321.891"},
      {"1000.00", "1,000.00"},
      {"-765432", "-765,432"},
      {"1000", "1,000"},
      {"-1000", "-1,000"},
      {"999.99", "999.99"},
      {"-999.999999", "-999.999999"},
      {"1000000", "1,000,000"},
      {"-100000", "-100,000"},
      {"-1000000", "-1,000,000"},
      {"1.23456789", "1.23456789"},
      {"76543.2109", "76,543.2109"},
      {"7650.50", "7,650.50"},
      {"0.000", "0.000"},
      {"-0.50", "-0.50"},
      {"79228162514264337593543950335", "79,228,162,514,264,337,593,543,950,335"},
      {"-7.9228162514264337593543950335", "-7.9228162514264337593543950335"},
  };
  for (const auto& c : casos) EXPECT_EQ(monto_con_miles(D(c.valor)), c.esperado) << c.valor;
}

// Ties go to the even digit: 7654.565 gives .56 and 7654.575 gives .58. The dashes depend on the
// value before rounding, so 0.004 prints 0.00, and a negative that rounds to zero loses its sign.
TEST(MontoOGuiones, CeroAntesDeRedondearYLuegoDosDecimales) {
  struct Caso {
    const char* valor;
    const char* esperado;
  };
  const Caso casos[] = {
      {"0", "--"},
      {"0.00", "--"},
      {"-0.000", "--"},
      {"7654.565", "7,654.56"},
      {"7654.575", "7,654.58"},
      {"0.004", "0.00"},
      {"-0.004", "0.00"},
      {"-0.005", "0.00"},
      {"-1500", "-1,500.00"},
      {"999.999", "1,000.00"},
      {"5", "5.00"},
      {"12.5", "12.50"},
      {"-12.345", "-12.34"},
      // No room in the mantissa for two more decimals: still written.
      {"79228162514264337593543950335", "79,228,162,514,264,337,593,543,950,335.00"},
  };
  for (const auto& c : casos) EXPECT_EQ(monto_o_guiones(D(c.valor), 2), c.esperado) << c.valor;
  // With no decimals the point goes too, and the tie in 1234.5 falls to the even 1234.
  EXPECT_EQ(monto_o_guiones(D("1234.5"), 0), "1,234");
  EXPECT_EQ(monto_o_guiones(D("1234.5"), 3), "1,234.500");
}

TEST(UltimosOcho, ColaDeLaIdentidad) {
  EXPECT_EQ(ultimos_ocho(""), "");
  EXPECT_EQ(ultimos_ocho("abc"), "abc");
  EXPECT_EQ(ultimos_ocho("12345678"), "12345678");
  EXPECT_EQ(ultimos_ocho("123456789"), "23456789");
  EXPECT_EQ(ultimos_ocho("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b"), "a3bf4f1b");
  // Characters, not bytes: a multi-byte letter stays whole.
  EXPECT_EQ(ultimos_ocho("xxñandúes1"), "ñandúes1");
}

}  // namespace
