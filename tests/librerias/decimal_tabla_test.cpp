// A recorded table of Decimal results: a few thousand operand pairs of every
// size and scale, with what adding, subtracting, multiplying, dividing and
// rounding gave when the table was recorded, digit for digit and scale for
// scale (the text form). Any change in the arithmetic that moves one digit,
// one decimal place or one error text shows up here.
//
// QUOVI_TABLA_SALIDA=<file> writes the table as computed now to that file,
// to compare it with the recorded one by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "librerias/decimal.hpp"
#include "comun/tabla_registrada.hpp"

namespace decimal_tabla_test {

using librerias::Decimal;
using librerias::u128;

using prueba::Azar;

Decimal D(const char* t) { return *Decimal::desde_texto(t); }

std::string texto(const Resultado<Decimal>& r) { return r ? r->a_texto() : "ERROR " + r.error(); }

/// Any operand: a mantissa of 0 to 96 bits at any scale, either sign.
Decimal cualquiera(Azar& a) {
  static const std::uint32_t ESCALAS[] = {0, 0, 1, 2, 2, 2, 3, 4, 6, 6, 8, 10, 12, 15, 18, 20, 24, 27, 28, 28};
  const std::uint32_t bits = static_cast<std::uint32_t>(a.hasta(97));
  u128 m = (static_cast<u128>(a.siguiente()) << 64) | a.siguiente();
  m = bits == 0 ? 0 : m >> (128 - bits);
  const std::uint32_t escala = ESCALAS[a.hasta(std::size(ESCALAS))];
  return *Decimal::desde_partes(m, escala, a.hasta(3) == 0);
}

/// An amount as the sales arithmetic sees it: up to 7 integer digits and 0
/// to 3 decimals.
Decimal importe(Azar& a) {
  const std::uint32_t escala = static_cast<std::uint32_t>(a.hasta(4));
  static const u128 TOPES[] = {10'000'000ULL, 100'000'000ULL, 1'000'000'000ULL, 10'000'000'000ULL};
  const u128 m = a.hasta(4) == 0 ? a.hasta(1000) : a.siguiente() % TOPES[escala];
  return *Decimal::desde_partes(m, escala, a.hasta(10) == 0);
}

/// The factors and rates of the sales arithmetic: percentages over 100,
/// amount discounts over a base (28-digit quotients), 1 + a rate.
Decimal factor(Azar& a) {
  switch (a.hasta(5)) {
    case 0:
      return *importe(a).dividir(D("100"));
    case 1: {
      const Decimal base = importe(a);
      if (base.es_cero()) return D("0.16");
      return *importe(a).absoluto().dividir(base.absoluto());
    }
    case 2: {
      static const char* TASAS[] = {"1.16", "1.08", "1.265", "1.035", "1.0", "1.30", "1.003", "2"};
      return D(TASAS[a.hasta(std::size(TASAS))]);
    }
    case 3: {
      static const char* TASAS[] = {"0.16", "0.08", "0.265", "0.035", "0.0", "0.30", "0.003", "1"};
      return D(TASAS[a.hasta(std::size(TASAS))]);
    }
    default:
      return *importe(a).dividir(importe(a).sumar(D("0.01")).value_or(D("1")).absoluto());
  }
}

/// Values at the edges: zeros of several scales and a signed one, the
/// limits of 48, 64 and 96 bits, the largest and smallest scales.
std::vector<Decimal> bordes() {
  std::vector<Decimal> v;
  for (const char* t : {"0", "0.00", "-0.00", "0.0000000000000000000000000000", "1", "-1", "100", "0.01", "0.5",
                        "0.005", "0.125", "0.135", "1.16", "0.16", "116.00", "10.00", "123.45",
                        "79228162514264337593543950335", "-79228162514264337593543950335",
                        "7.9228162514264337593543950335", "0.0000000000000000000000000001",
                        "18446744073709551615", "18446744073709551616", "281474976710655", "281474976710656",
                        "10000000000000000000", "0.3333333333333333333333333333", "0.6666666666666666666666666667",
                        "86.20689655172413793103448276", "13.793103448275862068965517242"}) {
    v.push_back(D(t));
  }
  return v;
}

void fila(std::ostringstream& s, const Decimal& a, const Decimal& b) {
  s << a.a_texto() << ' ' << b.a_texto() << " | " << texto(a.sumar(b)) << ' ' << texto(a.restar(b)) << ' '
    << texto(a.multiplicar(b)) << ' ' << texto(a.dividir(b)) << ' ' << a.redondear(2).a_texto() << ' '
    << a.redondear(6).a_texto() << ' ' << a.redondear_lejos_de_cero(2).a_texto() << ' '
    << ((a <=> b) < 0 ? '<' : (a <=> b) > 0 ? '>' : '=') << '\n';
}

/// The chains of the sales arithmetic on one amount and one factor: a share
/// round2(x × f), the tax inside round6((x / r1) × r) and the percentage
/// round2(x × p / 100).
void cadena(std::ostringstream& s, const Decimal& x, const Decimal& f) {
  s << "c " << x.a_texto() << ' ' << f.a_texto() << " |";
  const auto p = x.multiplicar(f);
  s << ' ' << texto(p) << ' ' << (p ? p->redondear(2).a_texto() : "-");
  const auto uno_mas = f.sumar(D("1"));
  const auto q = uno_mas && !uno_mas->es_cero() ? x.dividir(*uno_mas) : Resultado<Decimal>(falla("sin cociente"));
  s << ' ' << texto(q);
  if (q) {
    const auto imp = q->multiplicar(f);
    s << ' ' << texto(imp) << ' ' << (imp ? imp->redondear(6).a_texto() : "-");
  }
  const auto pc = p ? p->dividir(D("100")) : p;
  s << ' ' << texto(pc) << ' ' << (pc ? pc->redondear(2).a_texto() : "-") << '\n';
}

std::string tabla() {
  std::ostringstream s;
  Azar a{20260817};
  const auto b = bordes();
  for (const auto& x : b)
    for (const auto& y : b) fila(s, x, y);
  for (int i = 0; i < 1500; ++i) {
    const Decimal x = cualquiera(a);
    fila(s, x, a.hasta(4) == 0 ? b[a.hasta(b.size())] : cualquiera(a));
  }
  for (int i = 0; i < 1500; ++i) {
    const Decimal x = importe(a);
    fila(s, x, a.hasta(2) == 0 ? importe(a) : factor(a));
  }
  for (int i = 0; i < 1500; ++i) cadena(s, importe(a), factor(a));
  return s.str();
}

TEST(DecimalTabla, CadaResultadoComoSeRegistro) {
  const std::string ahora = tabla();
  prueba::comparar_con_tabla(ahora, std::string(QUOVI_FIXTURES) + "/decimal/tabla.txt");
}

}  // namespace decimal_tabla_test
