// Decimal arithmetic against the same work on plain 128-bit integers.
//
// Each Decimal benchmark has an i128 twin doing the matching operation on
// fixed-scale integers (amounts in hundredths, rates in ten-thousandths).
// After the runs the reporter prints the ratio Decimal / i128 of each pair:
// absolute times move on a shared machine, the ratios hold.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/decimal.hpp"

namespace {

using librerias::Decimal;
using librerias::i128;

// A power of two, so i % N on an unsigned index reduces to a bit mask and adds little to the timed
// loops. Indices such as (i + 1) % N wrap from 63 back to 0.
constexpr std::size_t N = 64;

// Amounts with two decimals and tax rates with four, as a ticket holds them.
struct Datos {
  std::array<Decimal, N> montos;
  std::array<Decimal, N> tasas;
  std::array<Decimal, N> largos;  // results of a division: 20 or more decimals
  std::array<std::string, N> textos;
  std::array<i128, N> montos_i;  // the same amounts in hundredths
  std::array<i128, N> tasas_i;   // the same rates in ten-thousandths
  std::array<i128, N> largos_i;  // the long values at scale 20
  std::array<std::string, N> textos_i;
};

// Writes the digits from the end of the buffer backwards, lowest first. An i128 has at most 39
// digits plus a sign, so 48 characters are enough.
std::string texto_i128(i128 v) {
  char buf[48];
  char* fin = buf + sizeof buf;
  char* p = fin;
  const bool negativo = v < 0;
  // Negating the smallest i128 directly would overflow. Adding 1 first avoids it: -5 becomes -4,
  // then 4, and the final + 1 in unsigned arithmetic gives 5.
  librerias::u128 m = negativo ? static_cast<librerias::u128>(-(v + 1)) + 1 : static_cast<librerias::u128>(v);
  // The loop body runs at least once, so zero gives "0" and not an empty text.
  do {
    *--p = static_cast<char>('0' + static_cast<int>(m % 10));
    m /= 10;
  } while (m != 0);
  if (negativo) *--p = '-';
  return std::string(p, fin);
}

// Expects an optional '-' followed by digits only, as texto_i128 writes them; it checks neither
// the characters nor the range. An empty text gives 0.
i128 leer_i128(std::string_view s) {
  bool negativo = !s.empty() && s[0] == '-';
  i128 v = 0;
  for (std::size_t i = negativo ? 1 : 0; i < s.size(); ++i) v = v * 10 + (s[i] - '0');
  return negativo ? -v : v;
}

// Builds the operands once from a fixed seed, so runs are comparable and each twin works on the
// same amounts as its Decimal benchmark. The benchmarks call it before their timed loop, which
// keeps the setup out of the measurement.
const Datos& datos() {
  static const Datos d = [] {
    Datos r;
    // An xorshift generator maps zero to zero for ever, so the seed must not be zero.
    std::uint64_t semilla = 0x9E3779B97F4A7C15ULL;
    auto siguiente = [&] {
      semilla ^= semilla << 13;
      semilla ^= semilla >> 7;
      semilla ^= semilla << 17;
      return semilla;
    };
    for (std::size_t i = 0; i < N; ++i) {
      // Ranges from -2,000,000 to 7,999,999 hundredths, that is -20,000.00 to 79,999.99, so about
      // one amount in five is negative and the sign handling is measured too.
      const std::int64_t centavos = static_cast<std::int64_t>(siguiente() % 10'000'000) - 2'000'000;
      // Ranges from 1 to 3,000 ten-thousandths (0.0001 to 0.3000). The + 1 keeps out a zero rate.
      const std::int64_t tasa = static_cast<std::int64_t>(siguiente() % 3000) + 1;
      // desde_partes takes the magnitude, the number of decimals and the sign separately, hence
      // the absolute value: -12345 goes in as 12345, 2 and true, for -123.45.
      r.montos[i] = Decimal::desde_partes(static_cast<librerias::u128>(centavos < 0 ? -centavos : centavos), 2,
                                          centavos < 0)
                        .value();
      r.tasas[i] = Decimal::desde_partes(static_cast<librerias::u128>(tasa), 4, false).value();
      // Most amounts aren't multiples of 7, so the quotient doesn't terminate and fills the digits
      // that the rounding benchmark then has to drop.
      r.largos[i] = r.montos[i].dividir(Decimal(7)).value();
      r.textos[i] = r.montos[i].a_texto();
      r.montos_i[i] = centavos;
      r.tasas_i[i] = tasa;
      // The cast comes before the product because it can reach about 8 × 10^23, far beyond 64
      // bits.
      r.largos_i[i] = static_cast<i128>(centavos) * 100'000'000'000'000'000 / 7;
      r.textos_i[i] = texto_i128(centavos);
    }
    return r;
  }();
  return d;
}

// ---------------------------------------------------------------------------
// Sum
// ---------------------------------------------------------------------------

void Decimal_sumar(benchmark::State& st) {
  const auto& d = datos();
  std::size_t i = 0;
  for (auto _ : st) {
    auto r = d.montos[i % N].sumar(d.montos[(i + 1) % N]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(Decimal_sumar);

void I128_sumar(benchmark::State& st) {
  const auto& d = datos();
  std::size_t i = 0;
  for (auto _ : st) {
    // Both operands are in hundredths, so no scales need aligning before the sum.
    i128 r = d.montos_i[i % N] + d.montos_i[(i + 1) % N];
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(I128_sumar);

// ---------------------------------------------------------------------------
// Product: an amount by a rate
// ---------------------------------------------------------------------------

void Decimal_multiplicar(benchmark::State& st) {
  const auto& d = datos();
  std::size_t i = 0;
  for (auto _ : st) {
    auto r = d.montos[i % N].multiplicar(d.tasas[(i + 3) % N]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(Decimal_multiplicar);

void I128_multiplicar(benchmark::State& st) {
  const auto& d = datos();
  std::size_t i = 0;
  for (auto _ : st) {
    // The scales add up: 12345 hundredths by 1600 ten-thousandths is 19,752,000 millionths, which
    // is 123.45 × 0.16 = 19.752.
    i128 r = d.montos_i[i % N] * d.tasas_i[(i + 3) % N];
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(I128_multiplicar);

// ---------------------------------------------------------------------------
// Quotient: an amount over (1 + rate), the tax-included base
// ---------------------------------------------------------------------------

void Decimal_dividir(benchmark::State& st) {
  const auto& d = datos();
  std::array<Decimal, N> divisores;
  // The divisors are prepared outside the timed loop, so only the division is measured.
  for (std::size_t k = 0; k < N; ++k) divisores[k] = Decimal(1).sumar(d.tasas[k]).value();
  std::size_t i = 0;
  for (auto _ : st) {
    auto r = d.montos[i % N].dividir(divisores[(i + 5) % N]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(Decimal_dividir);

void I128_dividir(benchmark::State& st) {
  // The same quotient to 20 decimals: scale the dividend, one division.
  const auto& d = datos();
  std::array<i128, N> divisores;
  // 10,000 is 1 in ten-thousandths, so a rate of 0.1600 gives 11,600, or 1.16.
  for (std::size_t k = 0; k < N; ++k) divisores[k] = 10'000 + d.tasas_i[k];
  constexpr i128 ESCALA = static_cast<i128>(10'000'000'000'000'000'000ULL) * 100;  // 10^21
  std::size_t i = 0;
  for (auto _ : st) {
    // Multiplying before dividing keeps the decimals that integer division would drop. The product
    // stays below about 8 × 10^27, well inside an i128.
    i128 r = d.montos_i[i % N] * ESCALA / divisores[(i + 5) % N];
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(I128_dividir);

// ---------------------------------------------------------------------------
// Rounding a long value to 6 decimals, half to even
// ---------------------------------------------------------------------------

void Decimal_redondear(benchmark::State& st) {
  const auto& d = datos();
  std::size_t i = 0;
  for (auto _ : st) {
    auto r = d.largos[i % N].redondear(6);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(Decimal_redondear);

void I128_redondear(benchmark::State& st) {
  const auto& d = datos();
  constexpr i128 P = 100'000'000'000'000;  // 10^14: from scale 20 to 6
  std::size_t i = 0;
  for (auto _ : st) {
    const i128 v = d.largos_i[i % N];
    // Division truncates toward zero and the remainder takes the sign of v, so the rounding step
    // below moves q away from zero for either sign.
    i128 q = v / P, r = v % P;
    const i128 doble = 2 * (r < 0 ? -r : r);
    // Comparing twice the remainder with P finds the half without a fraction. With a P of 100, 250
    // is a tie on an even 2 and stays 2, 350 goes from 3 to 4, and -350 goes from -3 to -4.
    if (doble > P || (doble == P && (q & 1) != 0)) q += v < 0 ? -1 : 1;
    benchmark::DoNotOptimize(q);
    ++i;
  }
}
BENCHMARK(I128_redondear);

// ---------------------------------------------------------------------------
// Text round trip: read an amount and write it back
// ---------------------------------------------------------------------------

void Decimal_texto_ida_y_vuelta(benchmark::State& st) {
  const auto& d = datos();
  std::string salida;
  std::size_t i = 0;
  for (auto _ : st) {
    // Clearing normally keeps the string's capacity, so later iterations write into the same
    // buffer.
    salida.clear();
    auto r = Decimal::desde_texto(d.textos[i % N]);
    r->escribir(salida);
    benchmark::DoNotOptimize(salida.data());
    ++i;
  }
}
BENCHMARK(Decimal_texto_ida_y_vuelta);

void I128_texto_ida_y_vuelta(benchmark::State& st) {
  const auto& d = datos();
  std::string salida;
  std::size_t i = 0;
  for (auto _ : st) {
    salida.clear();
    const i128 v = leer_i128(d.textos_i[i % N]);
    salida += texto_i128(v);
    benchmark::DoNotOptimize(salida.data());
    ++i;
  }
}
BENCHMARK(I128_texto_ida_y_vuelta);

// ---------------------------------------------------------------------------
// Reporter: the usual console table, then one ratio line per pair
// ---------------------------------------------------------------------------

class ReporteConRazones : public benchmark::ConsoleReporter {
 public:
  // Prints the usual table, then stores the CPU time per iteration under the benchmark's name.
  // Aggregates and failed runs are left out; with repetitions, the last one replaces those before
  // it.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) tiempos_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
  }

  // Ratios wait until the runs have been reported, because a Decimal benchmark is reported before
  // its twin.
  void Finalize() override {
    ConsoleReporter::Finalize();
    constexpr std::string_view PREFIJO = "Decimal_";
    for (const auto& [nombre, t] : tiempos_) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      if (nombre.rfind(PREFIJO, 0) != 0) continue;
      const std::string operacion = nombre.substr(PREFIJO.size());
      const auto par = tiempos_.find("I128_" + operacion);
      // A filter may have left the twin out, and a zero time can't be a divisor; such pairs print
      // no ratio.
      if (par == tiempos_.end() || par->second <= 0) continue;
      std::printf("ratio Decimal/i128 %-20s %8.2f\n", operacion.c_str(), t / par->second);
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, double> tiempos_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Passing this reporter to the run replaces the default console one, so its ReportRuns calls the
  // base class to keep the table.
  ReporteConRazones reporte;
  benchmark::RunSpecifiedBenchmarks(&reporte);
  benchmark::Shutdown();
  return 0;
}
