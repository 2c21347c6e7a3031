// The account computation on a large account: 300 lines with two levels
// of sub-lines, 5 account discounts and 30 automatic promotions of 4 groups
// each in the catalogue.
//
// Yardsticks in the same run: a plain copy of the account (the computation
// works on a copy and commits it, so this is its floor) and the bare
// decimal arithmetic of the line and sub-line subtotals. The reporter prints
// the median of each and the ratios of the computation to its yardsticks,
// and whether the ratio to the copy meets its target (at most 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "librerias/decimal.hpp"
#include "modelo/descuentos.hpp"
#include "sistema/prueba.hpp"

namespace {

using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Partida;
using basedatos::cuentas::SubPartida;
using librerias::Decimal;
namespace md = modelo::descuentos;

Decimal D(const char* t) { return *Decimal::desde_texto(t); }

constexpr int LINEAS = 300;
/// The computation's target: at most twice a copy of the account.
constexpr double OBJETIVO_COPIA = 2.0;
constexpr int ARTICULOS = 40;

struct Escena {
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  Cuenta cuenta;

  Escena() {
    // 30 promotions of 4 groups over the 40 articles, various actions.
    auto tabla = p.ctx.sistema.descuentos->copia();
    for (int i = 0; i < 30; ++i) {
      md::Descuento d;
      d.id = 100 + i;
      d.activo = true;
      d.tipo = modelo::TipoDescuento::G;
      d.nom = "Promo " + std::to_string(i);
      md::ReglasAgrupacion r;
      r.es_automatico = true;
      r.modo_acumulacion.arts_iguales = i % 3 == 0;
      for (int g = 0; g < 4; ++g) {
        md::Grupo gr;
        for (int a = 0; a < 3; ++a) gr.arts.push_back(1 + (i * 7 + g * 5 + a) % ARTICULOS);
        gr.acumular = Decimal(1 + (g % 2));
        gr.afectar = Decimal(g == 3 ? 1 : 0);
        if (g == 3) {
          const auto tipo = static_cast<modelo::TipoAfectacion>(i % 3);
          gr.accion = md::AccionAfectacion{tipo, tipo == modelo::TipoAfectacion::DescPorc ? D("15") : D("2.50")};
        }
        r.grupos.push_back(gr);
      }
      d.reglas_agrupacion = r;
      tabla.insertar(d.id, d);
    }
    p.ctx.sistema.descuentos->poner(std::move(tabla));

    for (int i = 0; i < LINEAS; ++i) {
      Partida p;
      p.id = "L" + std::to_string(i);
      p.activo = i % 50 != 7;
      p.id_art = 1 + i % ARTICULOS;
      p.mult = Decimal(1 + i % 3);
      p.cant = i % 10 == 0 ? D("0.750") : D("1");
      p.pu = *Decimal::desde_texto(std::to_string(20 + i % 17) + ".50");
      p.tasas_imp.imp1 = D("0.16");
      p.tasas_imp.imp2 = i % 4 == 0 ? D("0.08") : Decimal();
      p.registro.fecha = {2025, 8, 12};
      p.registro.hora = {12, 0, 0, 0};
      for (int s = 0; s < 2; ++s) {
        SubPartida sp;
        sp.id = p.id + "." + std::to_string(s);
        sp.id_art = 60 + s;
        sp.cant = D("1");
        sp.mu = s == 0 ? D("5.25") : Decimal();
        sp.tasas_imp.imp1 = D("0.16");
        SubPartida hija = sp;
        hija.id = sp.id + ".0";
        hija.mu = D("1.10");
        sp.sub_partidas.push_back(hija);
        p.sub_partidas.push_back(sp);
      }
      cuenta.partidas.push_back(p);
    }
    for (int i = 0; i < 5; ++i) {
      basedatos::cuentas::Descuento d;
      d.activo = true;
      d.id_trans = "C" + std::to_string(i);
      d.id_dsc = 10 + i;
      d.tipo = modelo::TipoDescuento::C;
      d.persp = i % 2 == 0 ? modelo::Perspectiva::Porc : modelo::Perspectiva::Monto;
      d.valor_persp = i % 2 == 0 ? D("5") : D("37.25");
      cuenta.descuentos.insertar(d.id_trans, d);
    }
    // The first computation creates every share and promotion entry; the
    // benchmark measures the recomputations that follow every change.
    (void)basedatos::cuentas::calcular_montos(cuenta, p.ctx);
  }
};

Escena& escena() {
  static Escena e;
  return e;
}

void Ventas_calcular_montos(benchmark::State& state) {
  Escena& e = escena();
  Cuenta c = e.cuenta;
  for (auto _ : state) {
    auto r = basedatos::cuentas::calcular_montos(c, e.p.ctx);
    benchmark::DoNotOptimize(r);
  }
  if (c.total != e.cuenta.total) state.SkipWithError("the recomputation changed the total");
}
BENCHMARK(Ventas_calcular_montos)->Unit(benchmark::kMicrosecond)->Repetitions(8)->ReportAggregatesOnly(true);

void Vara_copia_cuenta(benchmark::State& state) {
  Escena& e = escena();
  for (auto _ : state) {
    Cuenta c = e.cuenta;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(Vara_copia_cuenta)->Unit(benchmark::kMicrosecond)->Repetitions(8)->ReportAggregatesOnly(true);

Decimal suma_subs(const std::vector<SubPartida>& subs, const Decimal& m) {
  Decimal s;
  for (const auto& sp : subs) {
    if (sp.mu.es_cero()) continue;
    s = *s.sumar(sp.mu.multiplicar(m)->redondear(2));
    s = *s.sumar(suma_subs(sp.sub_partidas, m));
  }
  return s;
}

void Vara_subtotales(benchmark::State& state) {
  Escena& e = escena();
  for (auto _ : state) {
    Decimal s;
    for (const auto& p : e.cuenta.partidas) {
      s = *s.sumar(p.mult.multiplicar(p.cant)->multiplicar(p.pu)->redondear(2));
      s = *s.sumar(suma_subs(p.sub_partidas, p.mult));
    }
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(Vara_subtotales)->Unit(benchmark::kMicrosecond)->Repetitions(8)->ReportAggregatesOnly(true);

class ReporteMedianas : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
        medianas_[r.run_name.function_name] = r.GetAdjustedCPUTime();  // CPU time, in the run's unit (µs)
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto calc = medianas_.find("Ventas_calcular_montos");
    if (calc == medianas_.end()) return;
    std::printf("median calcular_montos (300 lines): %.1f us of CPU\n", calc->second);
    for (const char* vara : {"Vara_copia_cuenta", "Vara_subtotales"}) {
      const auto v = medianas_.find(vara);
      if (v == medianas_.end() || v->second <= 0) continue;
      const double razon = calc->second / v->second;
      if (std::string_view(vara) == "Vara_copia_cuenta") {
        std::printf("ratio calcular_montos/%s %8.2f  target <= %.1f: %s\n", vara + 5, razon, OBJETIVO_COPIA,
                    razon <= OBJETIVO_COPIA ? "met" : "MISSED");
      } else {
        std::printf("ratio calcular_montos/%s %8.2f\n", vara + 5, razon);
      }
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, double> medianas_;
};

}  // namespace

int main(int argc, char** argv) {
  // The repetitions of the computation and of its yardsticks run
  // interleaved in random order, so that a load that comes and goes on a
  // shared machine weighs on both alike and the ratio holds; a flag given on
  // the command line still decides.
  std::vector<char*> args(argv, argv + argc);
  char intercalar[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, intercalar);
  int n = static_cast<int>(args.size());
  argv = args.data();
  argc = n;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ReporteMedianas reporte;
  benchmark::RunSpecifiedBenchmarks(&reporte);
  benchmark::Shutdown();
  return 0;
}
