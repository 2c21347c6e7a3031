// The readers of amounts, dates and times take the forms stored files hold
// by a short path of their own: on every text, that path and the general
// readers of the date/time and decimal modules must give the same value, or
// the same error text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/registro.hpp"

namespace formas_comunes_test {

using librerias::Decimal;
namespace tiempo = librerias::tiempo;

std::string citar(std::string_view t) { return "\"" + std::string(t) + "\""; }

/// Reads `documento` and compares with the general reader's `esperado`: the
/// same value, or an error that begins with the general reader's text.
template <class T, class R, class Igual>
void comparar(std::string_view texto, const std::string& documento, const R& esperado, Igual igual) {
  SCOPED_TRACE(std::string(texto));
  const auto r = modelo::deserializar<T>(documento);
  ASSERT_EQ(r.has_value(), esperado.has_value()) << (r ? std::string("read") : r.error());
  if (r) {
    EXPECT_TRUE(igual(*r, *esperado));
  } else {
    EXPECT_EQ(r.error().rfind(esperado.error(), 0), 0u) << r.error();
  }
}

TEST(FormasComunes, ImportesComoTextoYComoNumero) {
  const std::vector<std::string_view> textos = {
      "0", "-0", "-0.00", "007", "12.50", "-45.5100", "1.", ".5", "+1", "-", "", "1.2.3", " 1", "1 ", "1e3",
      "-2.5E-3", "123456789012345678", "12345678901234567.8", "1234567890123456789", "0.000000000000000001",
      "1.0000000000000000000000000001", "1.00000000000000000000000000005", "79228162514264337593543950335",
      "79228162514264337593543950336", "9999999999999999999999999999.5", "1a", "--1", "0x10"};
  for (std::string_view t : textos) {
    const auto general = Decimal::desde_texto(t);
    // A string the general reader refuses is an invalid value, whose text
    // is the reader's own; both paths give it.
    const auto r = modelo::deserializar<Decimal>(citar(t));
    ASSERT_EQ(r.has_value(), general.has_value()) << t;
    if (r) EXPECT_EQ(r->a_texto(), general->a_texto()) << t;
    else EXPECT_EQ(r.error().rfind("invalid value: string", 0), 0u) << r.error();
  }
  // JSON integers: exact at scale 0, up to the mantissa's range.
  for (std::string_view t : {"0", "5", "-5", "18446744073709551615", "18446744073709551616",
                             "-9223372036854775808", "79228162514264337593543950335", "79228162514264337593543950336"}) {
    const auto general = Decimal::desde_texto_plano(t);
    const auto r = modelo::deserializar<Decimal>(t);
    ASSERT_EQ(r.has_value(), general.has_value()) << t;
    if (r) EXPECT_EQ(r->a_texto(), general->a_texto()) << t;
    else EXPECT_EQ(r.error().rfind("invalid value: integer", 0), 0u) << r.error();
  }
}

TEST(FormasComunes, Fechas) {
  const std::vector<std::string_view> textos = {
      "2025-08-12", "2024-02-29", "2023-02-29", "2000-02-29", "1900-02-29", "0000-01-01", "9999-12-31",
      "2025-13-01", "2025-00-10", "2025-04-31", "2025-04-00", "2025-1-05",  "2025-01-5",  " 2025-08-12",
      "2025-08-12 ", "+2025-08-12", "-0001-03-01", "20250-08-12", "2025/08/12", "2025-08-1a", "2025 -08-12"};
  for (std::string_view t : textos)
    comparar<tiempo::Fecha>(t, citar(t), tiempo::leer_fecha(t), [](const auto& a, const auto& b) { return a == b; });
}

TEST(FormasComunes, Horas) {
  const std::vector<std::string_view> textos = {
      "13:05:09",     "00:00:00",      "23:59:60",           "24:00:00",           "23:60:00",
      "13:05:61",     "13:05:09.250",  "13:05:09.5",         "13:05:09.123456789", "13:05:09.1234567891",
      "13:05:09.",    "13:05:09.12a",  "13:05",              "1:05:09",            "13:5:09",
      "13:05:09 ",    "13 :05:09",     "13:05:09.000000000", "13:05:09,250",       "13-05-09"};
  for (std::string_view t : textos)
    comparar<tiempo::Hora>(t, citar(t), tiempo::leer_hora(t), [](const auto& a, const auto& b) { return a == b; });
}

}  // namespace formas_comunes_test
