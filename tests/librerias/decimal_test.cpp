/*
 * Exercises the Decimal type from its text form outward: reading and writing, conversion from and
 * to integers and doubles, comparison, arithmetic, and finally rounding and scale. Expected
 * results are mostly written as text, because the text also shows the scale and the sign of a
 * zero, and equality ignores both: 1.0 equals 1.00. The tables hold operands and results as
 * literals, which pass through one helper that reads an operand and another that turns a result,
 * good or failed, into a string. The tests share only constants, so they can run in any order.
 */
#include "librerias/decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace decimal_test {

using librerias::Decimal;
using librerias::u128;

// Reads an operand for the tests below. A text that does not parse marks the test as failed but
// does not stop it: the default Decimal takes its place, so later messages of the same test may
// only follow from this one.
Decimal D(std::string_view texto) {
  auto r = Decimal::desde_texto(texto);
  EXPECT_TRUE(r.has_value()) << "no lee " << texto << ": " << (r ? "" : r.error());
  return r.value_or(Decimal{});
}

// Folds value and error into one string, so that a single table column can expect either a number
// or a failure.
std::string texto(const Resultado<Decimal>& r) { return r ? r->a_texto() : "ERROR: " + r.error(); }

// Both carry the prefix that texto() puts before an error, followed by the library's exact
// wording. Rewording an error in the library means changing it here too.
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
    // A fraction of zeros ending in 7: scale 3 gives "007", hence 0.007 and 12345.007. At scale 0
    // the string is empty and back() would be undefined, which is why the next line tests the
    // scale first.
    std::string frac(escala, '0');
    if (escala > 0) frac.back() = '7';
    std::string ceros(escala, '0');
    // 12345 with up to 24 decimals still fits the mantissa's 29 digits.
    const std::string largo = escala <= 24 ? "12345" : "7";
    for (const std::string& entero : {std::string("0"), std::string("1"), largo}) {
      casos.push_back(escala ? entero + "." + frac : entero);
      // With "0" at scale 0 this yields "-0", so a signed zero has to survive the round trip as
      // well.
      casos.push_back(escala ? "-" + entero + "." + frac : "-" + entero);
      if (escala) casos.push_back(entero + "." + ceros);
    }
    for (const auto& c : casos) {
      const auto d = Decimal::desde_texto(c);
      ASSERT_TRUE(d.has_value()) << c;
      EXPECT_EQ(d->a_texto(), c);
      EXPECT_EQ(d->escala(), escala) << c;
      // Reads back what was just written, so the writer's output is shown to be valid input for
      // the reader.
      EXPECT_EQ(texto(Decimal::desde_texto(d->a_texto())), c);
    }
  }
}

// The mantissa has 96 bits, so its top is 2^96 - 1 = 79228162514264337593543950335, at any scale
// and with either sign. One unit more is an error, not a wrapped or clamped value.
TEST(DecimalTexto, LimitesDeLaMantisa) {
  EXPECT_EQ(D("79228162514264337593543950335").a_texto(), "79228162514264337593543950335");
  EXPECT_EQ(D("-79228162514264337593543950335").mantisa(), Decimal::MANTISA_MAX);
  EXPECT_EQ(D("7.9228162514264337593543950335").escala(), 28u);
  EXPECT_EQ(D("0.0000000000000000000000000001").a_texto(), "0.0000000000000000000000000001");
  EXPECT_EQ(texto(Decimal::desde_texto("79228162514264337593543950336")), DESBORDAMIENTO);
  EXPECT_EQ(texto(Decimal::desde_texto("-100000000000000000000000000000")), DESBORDAMIENTO);
  // The largest integer part with a fraction that rounds it past the top.
  EXPECT_EQ(texto(Decimal::desde_texto("79228162514264337593543950335.5")), DESBORDAMIENTO);
  // .4 is below the half, so the fraction is dropped and the top mantissa still fits. With .5 the
  // tie goes to the even neighbour, ...336, which does not.
  EXPECT_EQ(texto(Decimal::desde_texto("79228162514264337593543950335.4")),
            "79228162514264337593543950335");
}

TEST(DecimalTexto, MasDecimalesDeLosQueCabenSeRedondeanAlPar) {
  struct Caso {
    const char* entrada;
    const char* esperado;
  };
  // Ties are judged on all the digits dropped. A 5 at the 29th decimal is half a unit of the 28th:
  // 0.5 units go to 0, 1.5 to 2 and 2.5 to 2, while 0.50001 is past the half and goes to 1. In
  // 12345.67890123456789012345678915 only 24 decimals fit; the rest, 15 hundredths of a unit, is
  // dropped. Leading zeros of the integer part use up no digits.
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
  // The exponent is taken off the scale: 1.50e1 is mantissa 150 at scale 2 - 1 = 1, so 15.0, and
  // 1.5E3 would have scale -2, so zeros are added to the mantissa instead. The two huge exponents
  // do not fit in 32 bits and must not wrap: zero stays zero, and a tiny value rounds to zero at
  // 28 decimals.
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
  // A well-formed number that is too large reports overflow, while a malformed one reports the
  // syntax error. Callers can tell the two apart by the text.
  EXPECT_EQ(texto(Decimal::desde_texto("1e29")), DESBORDAMIENTO);
  EXPECT_EQ(texto(Decimal::desde_texto("12,5")), "ERROR: Número decimal no válido");
}

// desde_texto takes both notations, but each of these readers refuses the other's: an exponent in
// the plain one, the lack of an exponent in the scientific one.
TEST(DecimalTexto, CadaLectorSoloSuNotacion) {
  EXPECT_FALSE(Decimal::desde_texto_plano("1.5E3").has_value());
  EXPECT_FALSE(Decimal::desde_texto_cientifico("1500").has_value());
  EXPECT_EQ(texto(Decimal::desde_texto_cientifico("1.5E3")), "1500");
  EXPECT_EQ(texto(Decimal::desde_texto_plano("1500")), "1500");
}

TEST(DecimalTexto, CeroConSignoLeidoSeConserva) {
  // signo() gives the stored sign and es_negativo() the sign of the value, so they differ for a
  // negative zero. Code that asks whether an amount is below zero needs the second.
  const Decimal d = D("-0.00");
  EXPECT_TRUE(d.signo());
  EXPECT_FALSE(d.es_negativo());
  EXPECT_TRUE(d.es_cero());
  EXPECT_EQ(d, Decimal(0));
  EXPECT_EQ(d.a_texto(), "-0.00");
  // What arithmetic makes of it carries no sign.
  EXPECT_EQ(texto(d.sumar(Decimal(0))), "0.00");
  // Scales add up even for a zero: 2 + 1 = 3 decimals.
  EXPECT_EQ(texto(d.multiplicar(D("1.0"))), "0.000");
  EXPECT_EQ(d.negado().a_texto(), "0.00");
  EXPECT_EQ(d.absoluto().a_texto(), "0.00");
  // Negating a plain zero must not create a signed one.
  EXPECT_EQ(Decimal(0).negado().a_texto(), "0");
}

TEST(DecimalTexto, EscribirAnexa) {
  std::string s = "total=";
  // The text goes after what the string already holds, with its trailing zeros.
  D("-1234.5600").escribir(s);
  EXPECT_EQ(s, "total=-1234.5600");
}

TEST(DecimalTexto, DesdePartes) {
  // The value is mantissa / 10^scale: 1250 at scale 2 is 12.50, and the flag makes it negative.
  // Parts out of range are refused below, not rounded to fit.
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
  // The magnitude of the smallest int64 is one more than the largest int64, so it cannot be had by
  // negating the value as a signed integer.
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).a_texto(), "-9223372036854775808");
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::max()).a_texto(), "9223372036854775807");
}

// The double goes through the shortest decimal text that identifies it, so 0.1 gives 0.1 and not
// the 0.1000000000000000055... that its bits hold. Trailing zeros are lost on the way: 1.10 comes
// out as 1.1. A negative zero keeps its sign.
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
  // 7.9e28 above fits under the top mantissa, about 7.92e28; 8e28 is just beyond it.
  EXPECT_EQ(texto(Decimal::desde_double(8e28)), DESBORDAMIENTO);
  EXPECT_EQ(texto(Decimal::desde_double(1e300)), DESBORDAMIENTO);
}

TEST(DecimalConversion, AEnteroYADouble) {
  // The fraction is cut toward zero, not rounded, and the range is judged after the cut: the
  // smallest int64 with .5 more below it still converts.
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
  // Mantissas cannot be compared as they stand: here they are 101 and 11, and only at a common
  // scale do they become 101 and 110.
  EXPECT_NE(D("1.01"), D("1.1"));
  // Ordered list, with equal neighbours written at other scales.
  const std::vector<std::string> orden = {
      "-79228162514264337593543950335", "-1.5", "-1.4999999999999999999999999999", "-0.0000000000000000000000000001",
      "0", "0.0000000000000000000000000001", "7.9228162514264337593543950335", "12.5", "79228162514264337593543950335"};
  // Compares every pair in both directions, and each value with itself. The positions supply the
  // expected answer, so the list must stay strictly ascending. Bringing its largest value to scale
  // 28 would need about 189 bits, so the pairs at the ends also test comparison beyond 128 bits.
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

namespace decimal_test {

// ---------------------------------------------------------------------------
// Arithmetic
// ---------------------------------------------------------------------------

const char* const MAXIMO = "79228162514264337593543950335";

// The expected result is a std::string, not a pointer like the operands, because it may be a
// literal or one of the error constants above.
struct CasoBinario {
  const char* a;
  const char* b;
  std::string esperado;
};

TEST(DecimalAritmetica, SumaYRestaTomanLaMayorEscala) {
  // The result takes the larger scale, then gives up decimals until the mantissa fits. 12 + 10^-28
  // would need 12 × 10^28 at scale 28, which is too large, so 27 decimals remain. With MAXIMO no
  // decimals are left to give up: adding 0.4 rounds back to it, adding 0.5 rounds up past it.
  const CasoBinario sumas[] = {
      {"1.5", "2.25", "3.75"},
      {"1.50", "1.5", "3.00"},
      {"0.1", "-0.3", "-0.2"},
      {"-1.5", "1.5", "0.0"},  // a zero from arithmetic has no sign
      {"-2", "-0.50", "-2.50"},
      {"12", "0.0000000000000000000000000001", "12.000000000000000000000000000"},  // rounded to fit
      {"7.9228162514264337593543950335", "1", "8.922816251426433759354395034"},
      {MAXIMO, "0.4", MAXIMO},
      {MAXIMO, "-79228162514264337593543950335", "0"},
      {MAXIMO, "0.5", DESBORDAMIENTO},
      {MAXIMO, "1", DESBORDAMIENTO},
      {"-79228162514264337593543950335", "-0.5", DESBORDAMIENTO},
  };
  for (const auto& c : sumas) {
    EXPECT_EQ(texto(D(c.a).sumar(D(c.b))), c.esperado) << c.a << " + " << c.b;
    EXPECT_EQ(texto(D(c.b).sumar(D(c.a))), c.esperado) << c.b << " + " << c.a;
    // Subtracting the negated operand must give the same text as adding it, scale included.
    EXPECT_EQ(texto(D(c.a).restar(D(c.b).negado())), c.esperado) << c.a << " - -" << c.b;
  }
  EXPECT_EQ(texto(D("5").restar(D("5.00"))), "0.00");
  EXPECT_EQ(texto(D("-79228162514264337593543950335").restar(D("1"))), DESBORDAMIENTO);
}

TEST(DecimalAritmetica, ProductoSumaEscalasYSeRedondeaHastaCaber) {
  // In the first row the scales 26 + 2 give 13.7931034482758620689655172416, whose 30 digits do
  // not fit; dropping one rounds ...2416 to ...242. The last row's 10^29 would fit in 128 bits but
  // not in 96, so the limit is that of the mantissa and not of the integer used to compute it.
  const CasoBinario productos[] = {
      {"86.20689655172413793103448276", "0.16", "13.793103448275862068965517242"},
      {"1.5", "1.5", "2.25"},
      {"1.00", "2.000", "2.00000"},
      {"-0.01", "0.01", "-0.0001"},
      {"-3", "0", "0"},
      // Scale 29 rounds half to even to 28.
      {"0.00000000000005", "0.000000000000001", "0.0000000000000000000000000000"},
      {"0.00000000000015", "0.000000000000001", "0.0000000000000000000000000002"},
      {"-0.00000000000001", "0.000000000000001", "0.0000000000000000000000000000"},
      {"1.0000000000000000000000000001", "1.0000000000000000000000000001", "1.0000000000000000000000000002"},
      // Mantissas beyond 64 bits: the product passes 128 bits.
      {"7.9228162514264337593543950335", "7.9228162514264337593543950335", "62.771017353866807638357894230"},
      {MAXIMO, "0.1", "7922816251426433759354395033.5"},
      {MAXIMO, "1", MAXIMO},
      {MAXIMO, "1.1", DESBORDAMIENTO},
      {MAXIMO, MAXIMO, DESBORDAMIENTO},
      {"-10000000000000000000", "10000000000", DESBORDAMIENTO},
  };
  for (const auto& c : productos) {
    EXPECT_EQ(texto(D(c.a).multiplicar(D(c.b))), c.esperado) << c.a << " × " << c.b;
    EXPECT_EQ(texto(D(c.b).multiplicar(D(c.a))), c.esperado) << c.b << " × " << c.a;
  }
}

TEST(DecimalAritmetica, CocienteTomaDecimalesMientrasQuedaResto) {
  // The quotient starts at the difference of the scales and gains a decimal while a remainder is
  // left: 1234.50 / 100 is 123450 / 100 = 1234 with 50 over at scale 2, then 12345 at scale 3. An
  // exact one gains none, so 1.00 / 1 stays 1.00. A zero divisor is an error even when the
  // dividend is zero.
  const CasoBinario cocientes[] = {
      {"1234.50", "100", "12.345"},
      {"1.00", "1", "1.00"},
      {"10", "4", "2.5"},
      {"1", "3", "0.3333333333333333333333333333"},
      {"2", "3", "0.6666666666666666666666666667"},
      {"-1", "3", "-0.3333333333333333333333333333"},
      {"100", "3", "33.333333333333333333333333333"},  // 29 digits fit
      {"22", "7", "3.1428571428571428571428571429"},
      {"1.0", "8", "0.125"},
      {"1", "0.5", "2"},
      {"-7.5", "-2.5", "3"},
      {"0.00", "5", "0.00"},
      {"-0.0", "5", "0.0"},
      {"1", "0.0000000000000000000000000001", "10000000000000000000000000000"},
      {"1", MAXIMO, "0.0000000000000000000000000000"},
      {"1", "7.9228162514264337593543950335", "0.1262177448353618888658765704"},
      {MAXIMO, "3", "26409387504754779197847983445"},
      {"7922816251426433759354395033.5", "0.1", MAXIMO},
      {MAXIMO, "0.1", DESBORDAMIENTO},
      {MAXIMO, "0.9999999999999999999999999999", DESBORDAMIENTO},
      {"1", "0", DIVISION_CERO},
      {"0", "0.00", DIVISION_CERO},
  };
  for (const auto& c : cocientes) EXPECT_EQ(texto(D(c.a).dividir(D(c.b))), c.esperado) << c.a << " / " << c.b;
}

TEST(DecimalAritmetica, ImpuestoIncluidoSiempreTermina) {
  // total / (1 + tasa) × tasa, rounded to 6 decimals, as the tax of a line.
  const Decimal total = D("100.00"), tasa = D("0.16");
  const auto base = total.dividir(D("1").sumar(tasa).value());
  ASSERT_TRUE(base.has_value());
  // 100 / 1.16 never ends in decimal, so the division stops when the mantissa is full: 28 digits
  // here, since a 29th would make it about 8.6 × 10^28, above the top.
  EXPECT_EQ(base->a_texto(), "86.20689655172413793103448276");
  const auto impuesto = base->multiplicar(tasa);
  ASSERT_TRUE(impuesto.has_value());
  EXPECT_EQ(impuesto->redondear(6).a_texto(), "13.793103");
}

// ---------------------------------------------------------------------------
// Rounding and scale
// ---------------------------------------------------------------------------

TEST(DecimalRedondeo, MitadAlParYMitadLejosDeCero) {
  struct Caso {
    const char* valor;
    std::uint32_t decimales;
    const char* par;
    const char* lejos;
  };
  // The two roundings differ only on an exact tie whose last kept digit is even: 2.345 gives 2.34
  // and 2.35, but 2.355 gives 2.36 both ways. Any digit past the 5, as in 2.3450001, breaks the
  // tie. A zero produced by rounding loses its sign, while -0.00 at 2 decimals has nothing to
  // round and comes back unchanged.
  const Caso casos[] = {
      {"2.345", 2, "2.34", "2.35"},
      {"2.355", 2, "2.36", "2.36"},
      {"-2.345", 2, "-2.34", "-2.35"},
      {"-2.355", 2, "-2.36", "-2.36"},
      {"2.3450001", 2, "2.35", "2.35"},
      {"2.3449999", 2, "2.34", "2.34"},
      {"9.995", 2, "10.00", "10.00"},
      {"-0.004", 2, "0.00", "0.00"},  // rounds to zero: no sign
      {"-0.005", 2, "0.00", "-0.01"},
      {"0.015", 2, "0.02", "0.02"},
      {"1.2345665", 6, "1.234566", "1.234567"},
      {"-1.2345675", 6, "-1.234568", "-1.234568"},
      {"0.0000005", 6, "0.000000", "0.000001"},
      {"-0.0000005", 6, "0.000000", "-0.000001"},
      {"0.00000050000000000000000001", 6, "0.000001", "0.000001"},
      {"2.5", 0, "2", "3"},
      {"-3.5", 0, "-4", "-4"},
      {"0.5", 0, "0", "1"},
      {"7.9228162514264337593543950335", 27, "7.922816251426433759354395034", "7.922816251426433759354395034"},
      // Never pads.
      {"5", 2, "5", "5"},
      {"1.5", 6, "1.5", "1.5"},
      {"-0.00", 2, "-0.00", "-0.00"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(D(c.valor).redondear(c.decimales).a_texto(), c.par) << c.valor << " a " << c.decimales;
    EXPECT_EQ(D(c.valor).redondear_lejos_de_cero(c.decimales).a_texto(), c.lejos)
        << c.valor << " a " << c.decimales;
  }
}

// Unlike redondear, con_escala gives exactly the scale asked for, padding with zeros if needed,
// and so it can fail: MAXIMO at scale 1 needs a mantissa ten times larger. When it shortens, a tie
// goes to the even digit, 12.345 to 12.34.
TEST(DecimalRedondeo, ConEscalaRellenaORedondea) {
  EXPECT_EQ(texto(D("5").con_escala(2)), "5.00");
  EXPECT_EQ(texto(D("-12.5").con_escala(2)), "-12.50");
  EXPECT_EQ(texto(D("12.345").con_escala(2)), "12.34");
  EXPECT_EQ(texto(D("0.1").con_escala(28)), "0.1000000000000000000000000000");
  EXPECT_EQ(texto(D(MAXIMO).con_escala(1)), DESBORDAMIENTO);
  EXPECT_FALSE(D("1").con_escala(29).has_value());
}

TEST(DecimalRedondeo, NormalizadoQuitaCerosFinales) {
  EXPECT_EQ(D("1.500").normalizado().a_texto(), "1.5");
  EXPECT_EQ(D("-1.10").normalizado().a_texto(), "-1.1");
  // Only zeros after the point go. The scale does not drop below 0, so the zeros of 100 stay.
  EXPECT_EQ(D("100").normalizado().a_texto(), "100");
  EXPECT_EQ(D("0.000").normalizado().a_texto(), "0");
  EXPECT_EQ(D("2.000").normalizado(), D("2"));
}

}  // namespace
