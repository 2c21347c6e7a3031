// Cut recomputation and kitchen-order creation.
//
//   cortes/recalcular       this terminal's open cut recomputed over a day of
//                           3,000 open accounts (two payments each, a third of
//                           them tied to other cuts) and 20 movements, saved
//                           through a store that writes the cut's JSON
//   cortes/vector           yardstick: the same payments summed from a plain
//                           vector, no map, no locks, no save
//   ordenes/comandar        a 50-line send (two sub-lines each, one routed to
//                           another destination) of a table account: routing,
//                           merging, storing the orders, recomputing and
//                           saving the account, each on a fresh copy
//   ordenes/serializar      yardstick: writing that account's JSON once
//
// Each runs 5 repetitions; the medians and the ratios are printed at the end.
// Target: the recomputation over 3,000 accounts below 10 ms.
#include <benchmark/benchmark.h>

#include "medianas.hpp"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basedatos/cortes.hpp"
#include "basedatos/cortes_logica.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "modelo/config.hpp"
#include "modelo/menus.hpp"
#include "modelo/pandora.hpp"
#include "modelo/registro.hpp"
#include "sistema/contexto.hpp"
#include "sistema/enlaces.hpp"

namespace {

using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Pago;
using librerias::Decimal;

constexpr int CUENTAS = 3000;
constexpr int LINEAS = 50;
constexpr const char* CORTE = "CORTE-DEL-DIA";

Decimal dec(const char* t) { return *Decimal::desde_texto(t); }

/// A context on the process clock, terminal 1 as the local server, and a
/// store that produces each record's JSON and drops it.
sistema::Contexto contexto() {
  auto enlaces = std::make_shared<sistema::Enlaces>();
  enlaces->guardar_registro = [](const sistema::Contexto&, modelo::TipoArchivoLocal, std::string_view,
                                 std::optional<std::uint64_t>,
                                 const std::function<Resultado<std::string>()>& json) -> Resultado<std::uint64_t> {
    auto t = json();
    if (!t) return falla(t.error());
    benchmark::DoNotOptimize(t->data());
    return 1;
  };
  auto ctx = sistema::Contexto::nuevo(librerias::reloj_actual(), nullptr, enlaces);
  {
    auto p = ctx.pandora->bloquear();
    p->id_disp = 1;
    p->configurado = true;
  }
  ctx.sistema.configuracion->bloquear()->servidor_local = 1;
  return ctx;
}

Pago pago(int n, modelo::ClasePago nat, const char* corte) {
  Pago p;
  p.id = "P" + std::to_string(n);
  p.estado = modelo::EstadoPago::A;
  p.nat = nat;
  p.tipo = nat == modelo::ClasePago::F ? 1 : 2 + n % 3;
  p.corte = corte;
  p.venta = dec("123.45");
  p.prop = dec("10.00");
  return p;
}

struct DiaDeCuentas {
  sistema::Contexto ctx = contexto();
  std::vector<Pago> pagos;  // the same payments, for the yardstick

  DiaDeCuentas() {
    basedatos::cortes::Corte c;
    c.id = CORTE;
    c.trm = 1;
    c.saldo_fs_ini = dec("500.00");
    for (int i = 0; i < 20; ++i)
      c.movimientos_fs.push_back(basedatos::cortes::nuevo_movimiento(
          "M" + std::to_string(i), i % 2 ? modelo::TipoMovimiento::E : modelo::TipoMovimiento::S, dec("12.00"),
          "Movimiento", {}));
    ctx.sistema.cortes->bloquear()->insertar(c.id, c);
    auto mapa = ctx.sistema.cuentas->bloquear();
    for (int i = 0; i < CUENTAS; ++i) {
      Cuenta cuenta;
      cuenta.id = "C" + std::to_string(i);
      const char* corte = i % 3 == 0 ? "OTRO" : CORTE;
      for (int k = 0; k < 2; ++k) {
        Pago p = pago(2 * i + k, k == 0 ? modelo::ClasePago::F : modelo::ClasePago::L, corte);
        pagos.push_back(p);
        cuenta.pagos.insertar(p.id, p);
      }
      std::string id = cuenta.id;
      mapa->insertar(std::move(id), sistema::nueva_parte<Cuenta>(std::move(cuenta)));
    }
  }
};

DiaDeCuentas& dia() {
  static DiaDeCuentas d;
  return d;
}

void cortes_recalcular(benchmark::State& s) {
  auto& d = dia();
  for (auto _ : s) {
    auto r = basedatos::cortes::recalc_cortes_abiertos(d.ctx);
    if (!r) s.SkipWithError(r.error().c_str());
  }
}

void cortes_vector(benchmark::State& s) {
  auto& d = dia();
  const auto tabla = d.ctx.sistema.cortes->copia();
  const basedatos::cortes::Corte* corte = tabla.buscar(CORTE);
  for (auto _ : s) {
    basedatos::cortes::RecalculoCorte r(*corte);
    for (const auto& p : d.pagos) (void)r.sumar(p);
    basedatos::cortes::Corte c = *corte;
    (void)r.aplicar(c);
    benchmark::DoNotOptimize(c.saldo_fs_fin);
  }
}

struct Envio {
  sistema::Contexto ctx = contexto();
  Cuenta cuenta;

  Envio() {
    {
      auto arts = ctx.sistema.articulos->bloquear();
      for (std::int32_t id = 1; id <= 20; ++id) {
        modelo::menus::Articulo a;
        a.id_art = id;
        a.cat_comandas = {id <= 15 ? modelo::Dispositivo::imp(1 + id % 3) : modelo::Dispositivo::vid(7)};
        arts->insertar(id, a);
      }
      auto reglas = ctx.sistema.dir_ordenes->bloquear();
      for (std::int32_t mesa = 1; mesa <= 10; ++mesa) {
        for (std::int32_t cat = 1; cat <= 3; ++cat)
          reglas->push_back({modelo::Origen::mesa(mesa), cat, modelo::Dispositivo::imp(cat)});
        reglas->push_back({modelo::Origen::mesa(mesa), 7, modelo::Dispositivo::vid(2)});
      }
    }
    cuenta.id = "CUENTA";
    cuenta.nom = "C1";
    cuenta.ms = 10;
    for (int i = 0; i < LINEAS; ++i) {
      basedatos::cuentas::Partida p;
      p.id = "L" + std::to_string(i);
      p.activo = true;
      p.id_art = 1 + i % 15;
      p.mult = Decimal(1 + i % 2);
      p.cant = dec("1");
      p.pu = dec("45.50");
      p.mod_ord = 1 + i % 2;
      p.notas = {{modelo::TipoNota::Manual, "", "sin cebolla"}, {modelo::TipoNota::Manual, "", "bien cocido"}};
      for (int k = 0; k < 2; ++k) {
        basedatos::cuentas::SubPartida sp;
        sp.id = p.id + "." + std::to_string(k);
        sp.id_art = k == 0 ? 16 + i % 5 : 1 + (i + 1) % 15;  // the first goes to the display
        sp.cant = dec("1");
        sp.mu = dec("5.00");
        p.sub_partidas.push_back(sp);
      }
      cuenta.partidas.push_back(std::move(p));
    }
    (void)basedatos::cuentas::calcular_montos(cuenta, ctx);
  }
};

Envio& envio() {
  static Envio e;
  return e;
}

void ordenes_comandar(benchmark::State& s) {
  auto& e = envio();
  for (auto _ : s) {
    Cuenta c = e.cuenta;
    auto r = basedatos::cuentas::comandar(c, e.ctx);
    if (!r) s.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(c.partidas.data());
  }
  e.ctx.sistema.ordenes->bloquear()->clear();
}

void ordenes_serializar(benchmark::State& s) {
  auto& e = envio();
  for (auto _ : s) {
    Cuenta c = e.cuenta;
    auto t = modelo::serializar(c);
    benchmark::DoNotOptimize(t.data());
  }
}

BENCHMARK(cortes_recalcular)->Name("cortes/recalcular")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(cortes_vector)->Name("cortes/vector")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(ordenes_comandar)->Name("ordenes/comandar")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(ordenes_serializar)->Name("ordenes/serializar")->Unit(benchmark::kMicrosecond)->Repetitions(5);

/// Keeps the median of every benchmark and prints them with the ratios.
class Medianas : public bench::ColectorMedianas {
 public:
  void imprimir() const {
    std::printf("\nMedians in microseconds and ratios (ours / yardstick):\n");
    linea("cut recomputation, 3,000 accounts", "cortes/recalcular", "cortes/vector", 10000.0);
    linea("kitchen send, 50 lines", "ordenes/comandar", "ordenes/serializar", 0.0);
  }

 private:
  void linea(const char* que, const std::string& nuestro, const std::string& vara, double objetivo) const {
    const double n = valor(nuestro), v = valor(vara);
    std::printf("  %-36s %10.1f   yardstick %10.1f   ratio %6.2fx", que, n, v, v > 0 ? n / v : 0.0);
    if (objetivo > 0) std::printf("   target < %.0f: %s", objetivo, n > 0 && n < objetivo ? "met" : "MISSED");
    std::printf("\n");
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
