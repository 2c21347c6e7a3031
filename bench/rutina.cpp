// The day routine's pass on the local server: 5,000 kitchen orders, all
// printed already, and 8 active printers. The pass scans the order table
// once per printer under its lock; the figure is the whole pass divided by
// the printers, an upper bound of how long one printer's scan keeps the
// table locked.
//
// Yardstick, in the same run: one bare scan of the same map reading
// `dispositivo` and `fue_impreso`. Target: at most 1.5× that scan per
// printer. Each runs 5 repetitions; the medians and the ratio are printed
// at the end.
#include <benchmark/benchmark.h>

#include "medianas.hpp"

#include <cstdio>
#include <map>
#include <string>

#include <fmt/format.h>

#include "basedatos/ordenes.hpp"
#include "basedatos/rutina_dia.hpp"
#include "modelo/config.hpp"
#include "modelo/impresoras.hpp"
#include "sistema/prueba.hpp"

namespace {

constexpr int kOrdenes = 5000;
constexpr int kImpresoras = 8;

struct Datos {
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  basedatos::precuentas::AccionesRutina acciones;

  Datos() {
    for (int i = 1; i <= kImpresoras; ++i) {
      modelo::impresoras::Impresora imp;
      imp.id = i;
      imp.activo = true;
      imp.nom = fmt::format("Cocina {}", i);
      p.ctx.sistema.impresoras->bloquear()->insertar(i, std::move(imp));
    }
    auto tabla = p.ctx.sistema.ordenes->bloquear();
    tabla->reserve(kOrdenes);
    for (int n = 0; n < kOrdenes; ++n) {
      basedatos::ordenes::Orden o;
      // Most orders go to a printer, every tenth to a kitchen display.
      o.dispositivo = n % 10 == 9 ? modelo::Dispositivo::vid(1) : modelo::Dispositivo::imp(1 + n % kImpresoras);
      o.fue_impreso = true;
      tabla->insertar(fmt::format("{:016x}.{}.5.1", 0x1000 + n, o.dispositivo.id), std::move(o));
    }
    acciones.imprimir_comanda = [](const sistema::Contexto&, const modelo::impresoras::Impresora&,
                                   const std::vector<std::string>&) -> Resultado<void> { return {}; };
  }
};

Datos& datos() {
  static Datos d;
  return d;
}

void rutina_pasada(benchmark::State& state) {
  auto& d = datos();
  for (auto _ : state) {
    auto r = basedatos::precuentas::rutina_diaria(d.p.ctx, d.acciones);
    benchmark::DoNotOptimize(r);
  }
}

void rutina_escaneo(benchmark::State& state) {
  auto& d = datos();
  for (auto _ : state) {
    std::size_t n = 0;
    {
      auto tabla = d.p.ctx.sistema.ordenes->bloquear();
      for (const auto& [clave, orden] : *tabla)
        if (!orden.fue_impreso && orden.dispositivo == modelo::Dispositivo::imp(3)) ++n;
    }
    benchmark::DoNotOptimize(n);
  }
}

BENCHMARK(rutina_pasada)->Name("rutina/pasada_servidor")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(rutina_escaneo)->Name("rutina/escaneo")->Unit(benchmark::kMicrosecond)->Repetitions(5);

class Medianas : public bench::ColectorMedianas {
 public:
  void imprimir() const {
    const double pasada = valor("rutina/pasada_servidor");
    const double escaneo = valor("rutina/escaneo");
    const double por_impresora = pasada / kImpresoras;
    const double razon = escaneo > 0 ? por_impresora / escaneo : 0.0;
    std::printf("\nMedians in microseconds (5,000 printed orders, 8 active printers):\n");
    std::printf("  pass %.1f, per printer %.1f   yardstick (one bare scan) %.1f   ratio %.2fx   target <= 1.5x: %s\n",
                pasada, por_impresora, escaneo, razon, razon > 0 && razon <= 1.5 ? "met" : "MISSED");
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Medianas m;
  benchmark::RunSpecifiedBenchmarks(&m);
  m.imprimir();
  benchmark::Shutdown();
  return 0;
}
