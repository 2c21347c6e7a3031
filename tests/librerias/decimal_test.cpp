#include "librerias/decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using librerias::Decimal;
using librerias::u128;

Decimal D(std::string_view texto) {
  auto r = Decimal::desde_texto(texto);
  EXPECT_TRUE(r.has_value()) << "no lee " << texto << ": " << (r ? "" : r.error());
  return r.value_or(Decimal{});
}

std::string texto(const Resultado<Decimal>& r) { return r ? r->a_texto() : "ERROR: " + r.error(); }

const std::string DESBORDAMIENTO = "ERROR: Desbordamiento decimal";
const std::string DIVISION_CERO = "ERROR: División entre cero";

// ---------------------------------------------------------------------------
// Reading and writing texts
// ---------------------------------------------------------------------------

TEST(DecimalTexto, IdaYVueltaEnCadaEscala) {
  // A value at every scale 0..28, both signs, with its trailing zeros and
  // with the fraction starting in zeros: the text comes back unchanged and
  // the scale is the number of decimals.
  for (std::uint32_t escala = 0; escala <= Decimal::ESCALA_MAX; ++escala) {
    std::vector<std::string> casos;
    std::string frac(escala, '0');
    if (escala > 0) frac.back() = '7';
    std::string ceros(escala, '0');
    // 12345 with up to 24 decimals still fits the mantissa's 29 digits.
    const std::string largo = escala <= 24 ? "12345" : "7";
    for (const std::string& entero : {std::string("0"), std::string("1"), largo}) {
      casos.push_back(escala ? entero + "." + frac : entero);
      casos.push_back(escala ? "-" + entero + "." + frac : "-" + entero);
      if (escala) casos.push_back(entero + "." + ceros);
    }
    for (const auto& c : casos) {
      const auto d = Decimal::desde_texto(c);
      ASSERT_TRUE(d.has_value()) << c;
      EXPECT_EQ(d->a_texto(), c);
      EXPECT_EQ(d->escala(), escala) << c;
      EXPECT_EQ(texto(Decimal::desde_texto(d->a_texto())), c);
    }
  }
}

TEST(DecimalTexto, LimitesDeLaMantisa) {
  EXPECT_EQ(D("79228162514264337593543950335").a_texto(), "79228162514264337593543950335");
  EXPECT_EQ(D("-79228162514264337593543950335").mantisa(), Decimal::MANTISA_MAX);
  EXPECT_EQ(D("7.9228162514264337593543950335").escala(), 28u);
  EXPECT_EQ(D("0.0000000000000000000000000001").a_texto(), "0.0000000000000000000000000001");
  EXPECT_EQ(texto(Decimal::desde_texto("79228162514264337593543950336")), DESBORDAMIENTO);
  EXPECT_EQ(texto(Decimal::desde_texto("-100000000000000000000000000000")), DESBORDAMIENTO);
  // The largest integer part with a fraction that rounds it past the top.
  EXPECT_EQ(texto(Decimal::desde_texto("79228162514264337593543950335.5")), DESBORDAMIENTO);
  EXPECT_EQ(texto(Decimal::desde_texto("79228162514264337593543950335.4")),
            "79228162514264337593543950335");
}

TEST(DecimalTexto, MasDecimalesDeLosQueCabenSeRedondeanAlPar) {
  struct Caso {
    const char* entrada;
    const char* esperado;
  };
  const Caso casos[] = {
      // 29 and more decimals: half to even at the 28th.
      {"0.00000000000000000000000000005", "0.0000000000000000000000000000"},
      {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
      {"0.000000000000000000000000000050001", "0.0000000000000000000000000001"},
      {"-0.00000000000000000000000000025", "-0.0000000000000000000000000002"},
      {"0.33333333333333333333333333333333333333", "0.3333333333333333333333333333"},
      // A zero that rounding makes loses its sign.
      {"-0.00000000000000000000000000001", "0.0000000000000000000000000000"},
      // A long integer part leaves fewer decimals than 28.
      {"12345.000000000000000000000000000001", "12345.000000000000000000000000"},
      {"12345.67890123456789012345678905", "12345.678901234567890123456789"},
      {"12345.67890123456789012345678915", "12345.678901234567890123456789"},
      {"12345.678901234567890123456789151", "12345.678901234567890123456789"},
      {"7922816251426433759354395033.45", "7922816251426433759354395033.4"},
      {"7922816251426433759354395033.54", "7922816251426433759354395033.5"},
      // ...33.6 would pass the top mantissa: one decimal fewer.
      {"7922816251426433759354395033.55", "7922816251426433759354395034"},
      {"000000000000000000000000000000000001.5", "1.5"},
  };
  for (const auto& c : casos) EXPECT_EQ(texto(Decimal::desde_texto(c.entrada)), c.esperado) << c.entrada;
}

TEST(DecimalTexto, FormasAceptadasYRechazadas) {
  struct Caso {
    const char* entrada;
    const char* esperado;  // nullptr: refused
  };
  const Caso casos[] = {
      {"+5", "5"},      {"-5", "-5"},     {"007", "7"},       {".5", "0.5"},   {"5.", "5"},
      {"-.25", "-0.25"}, {"12.50", "12.50"}, {"-0.00", "-0.00"}, {"0", "0"},
      // Scientific notation, kept at the scale it gives.
      {"1.5E3", "1500"}, {"1.5e3", "1500"}, {"-2.5e-3", "-0.0025"}, {"1.50e1", "15.0"},
      {"15e+0", "15"},   {"1E-28", "0.0000000000000000000000000001"}, {"0e999999999999", "0"},
      {"1e-99999999999", "0.0000000000000000000000000000"}, {"7.9228162514264337593543950335E28",
                                                             "79228162514264337593543950335"},
      // Refused forms.
      {"", nullptr},   {"+", nullptr},    {"-", nullptr},    {".", nullptr},   {" 5", nullptr},
      {"5 ", nullptr}, {"1,5", nullptr},  {"12,5", nullptr}, {"1_000", nullptr}, {"--5", nullptr},
      {"+-5", nullptr}, {"0x10", nullptr}, {"1.2.3", nullptr}, {"1e", nullptr},  {"e5", nullptr},
      {"1e+", nullptr}, {"1e5.0", nullptr}, {"1e 5", nullptr}, {"NaN", nullptr}, {"inf", nullptr},
      {"١", nullptr},
  };
  for (const auto& c : casos) {
    const auto r = Decimal::desde_texto(c.entrada);
    if (c.esperado == nullptr) {
      EXPECT_FALSE(r.has_value()) << "'" << c.entrada << "' no debía leerse: " << texto(r);
    } else {
      EXPECT_EQ(texto(r), c.esperado) << "'" << c.entrada << "'";
    }
  }
  EXPECT_EQ(texto(Decimal::desde_texto("1e29")), DESBORDAMIENTO);
  EXPECT_EQ(texto(Decimal::desde_texto("12,5")), "ERROR: Número decimal no válido");
}

TEST(DecimalTexto, CadaLectorSoloSuNotacion) {
  EXPECT_FALSE(Decimal::desde_texto_plano("1.5E3").has_value());
  EXPECT_FALSE(Decimal::desde_texto_cientifico("1500").has_value());
  EXPECT_EQ(texto(Decimal::desde_texto_cientifico("1.5E3")), "1500");
  EXPECT_EQ(texto(Decimal::desde_texto_plano("1500")), "1500");
}

TEST(DecimalTexto, CeroConSignoLeidoSeConserva) {
  const Decimal d = D("-0.00");
  EXPECT_TRUE(d.signo());
  EXPECT_FALSE(d.es_negativo());
  EXPECT_TRUE(d.es_cero());
  EXPECT_EQ(d, Decimal(0));
  EXPECT_EQ(d.a_texto(), "-0.00");
  // What arithmetic makes of it carries no sign.
  EXPECT_EQ(texto(d.sumar(Decimal(0))), "0.00");
  EXPECT_EQ(texto(d.multiplicar(D("1.0"))), "0.000");
  EXPECT_EQ(d.negado().a_texto(), "0.00");
  EXPECT_EQ(d.absoluto().a_texto(), "0.00");
  EXPECT_EQ(Decimal(0).negado().a_texto(), "0");
}

TEST(DecimalTexto, EscribirAnexa) {
  std::string s = "total=";
  D("-1234.5600").escribir(s);
  EXPECT_EQ(s, "total=-1234.5600");
}

TEST(DecimalTexto, DesdePartes) {
  EXPECT_EQ(texto(Decimal::desde_partes(1250, 2, true)), "-12.50");
  EXPECT_EQ(texto(Decimal::desde_partes(Decimal::MANTISA_MAX, 28, false)), "7.9228162514264337593543950335");
  EXPECT_FALSE(Decimal::desde_partes(Decimal::MANTISA_MAX + 1, 0, false).has_value());
  EXPECT_FALSE(Decimal::desde_partes(1, 29, false).has_value());
}

// ---------------------------------------------------------------------------
// From integers and doubles
// ---------------------------------------------------------------------------

TEST(DecimalConversion, DesdeEnteros) {
  EXPECT_EQ(Decimal(0).a_texto(), "0");
  EXPECT_EQ(Decimal(-42).a_texto(), "-42");
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).a_texto(), "-9223372036854775808");
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::max()).a_texto(), "9223372036854775807");
}

TEST(DecimalConversion, DesdeDoublePorSuTextoMasCorto) {
  struct Caso {
    double valor;
    const char* esperado;
  };
  const Caso casos[] = {
      {1.10, "1.1"},   {12.5, "12.5"},         {0.1, "0.1"},     {-2.5e-3, "-0.0025"},
      {1e20, "100000000000000000000"},          {1.5e3, "1500"},  {0.3, "0.3"},
      {123456.789, "123456.789"}, {-0.0, "-0"},  {7.9e28, "79000000000000000000000000000"},
  };
  for (const auto& c : casos) EXPECT_EQ(texto(Decimal::desde_double(c.valor)), c.esperado) << c.valor;
  EXPECT_FALSE(Decimal::desde_double(std::nan("")).has_value());
  EXPECT_FALSE(Decimal::desde_double(std::numeric_limits<double>::infinity()).has_value());
  EXPECT_FALSE(Decimal::desde_double(-std::numeric_limits<double>::infinity()).has_value());
  EXPECT_EQ(texto(Decimal::desde_double(8e28)), DESBORDAMIENTO);
  EXPECT_EQ(texto(Decimal::desde_double(1e300)), DESBORDAMIENTO);
}

TEST(DecimalConversion, AEnteroYADouble) {
  EXPECT_EQ(D("-12.99").a_entero().value(), -12);
  EXPECT_EQ(D("12.99").a_entero().value(), 12);
  EXPECT_EQ(D("-9223372036854775808.5").a_entero().value(), std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(D("9223372036854775808").a_entero().has_value());
  EXPECT_FALSE(D("-9223372036854775809").a_entero().has_value());
  EXPECT_EQ(D("12.50").a_double(), 12.5);
  EXPECT_EQ(D("0.1").a_double(), 0.1);
}

// ---------------------------------------------------------------------------
// Comparison
// ---------------------------------------------------------------------------

TEST(DecimalComparacion, PorValorSinImportarLaEscala) {
  EXPECT_EQ(D("1.0"), D("1.00"));
  EXPECT_EQ(D("0"), D("-0.000"));
  EXPECT_NE(D("1.01"), D("1.1"));
  // Ordered list, with equal neighbours written at other scales.
  const std::vector<std::string> orden = {
      "-79228162514264337593543950335", "-1.5", "-1.4999999999999999999999999999", "-0.0000000000000000000000000001",
      "0", "0.0000000000000000000000000001", "7.9228162514264337593543950335", "12.5", "79228162514264337593543950335"};
  for (std::size_t i = 0; i < orden.size(); ++i) {
    for (std::size_t j = 0; j < orden.size(); ++j) {
      const auto a = D(orden[i]), b = D(orden[j]);
      EXPECT_EQ(a <=> b, i <=> j) << orden[i] << " vs " << orden[j];
    }
  }
  EXPECT_GT(D("-1.5"), D("-1.50000000000000000000000001"));
  EXPECT_EQ(D("12.50") <=> D("12.5"), std::strong_ordering::equal);
}

}  // namespace
