// The report aggregations over the accounts a terminal holds in memory.
//
//   vg/30dias, vg/dia    general sales of one day, over 30 business days of
//                        3,000 closed accounts each, and (yardstick) over a
//                        map of that day's 3,000 accounts only
//   vg/30dias/cambios    the same with 30 of the day's accounts changed
//                        before each aggregation (read again, the sum redone)
//   vg/30dias/sin_cache  a walk that reads every account and keeps nothing
//   pv/30dias, pv/dia    products sold, every category selected
//   cu/30dias, cu/dia    accounts by user
//   cc/30dias, cc/dia    the closed-accounts list's walk
//
// Each account has 8 lines (two with two priced sub-lines), 2 payments and
// one discount. The data lives in memory only, its closed accounts filed by
// date as after the load at start. After the medians, the p99
// wait of a thread that stores accounts as a client's pull does (map lock,
// then the account's) while the screen aggregates every 16 ms.
// Targets: each at most 2x its yardstick; vg/30dias under 4 ms (a quarter
// of a 60 Hz frame); the p99 wait below one 30-day aggregation.
// With --benchmark_min_time below 0.1 (the CI smoke run) the data is 3 days
// of 300 accounts.
#include <benchmark/benchmark.h>

#include "medianas.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "modelo/articulos.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/menus.hpp"
#include "modelo/pandora.hpp"
#include "modelo/usuarios.hpp"
#include "paneles/funciones/cuentas_cerradas/cuentas_cerradas.hpp"
#include "paneles/reportes/cuentas_por_usuario.hpp"
#include "paneles/reportes/productos_vendidos.hpp"
#include "paneles/reportes/ventas_generales.hpp"
#include "sistema/contexto.hpp"

namespace {

using basedatos::cuentas::Cuenta;
using librerias::Decimal;
using librerias::tiempo::Fecha;

int g_dias = 30;
int g_cuentas = 3000;
constexpr Fecha kDia{2026, 3, 15};

Decimal dec(const char* t) { return *Decimal::desde_texto(t); }

Fecha fecha_de(int d) { return Fecha{2026, 3, static_cast<std::uint8_t>(1 + d)}; }

void catalogo(const sistema::Contexto& ctx) {
  auto& s = ctx.sistema;
  {
    auto c = s.articulos_cat->bloquear();
    for (int i = 1; i <= 4; ++i) c->insertar(i, modelo::articulos::Categoria{true, i, "Cat " + std::to_string(i), true});
  }
  {
    auto a = s.articulos->bloquear();
    for (int i = 1; i <= 40; ++i) {
      modelo::menus::Articulo art;
      art.id_art = i;
      art.nom_art = "Artículo " + std::to_string(i);
      art.cat_art = 1 + i % 4;
      a->insertar(i, art);
    }
  }
  {
    auto u = s.usuarios->bloquear();
    for (int i = 1; i <= 8; ++i) {
      modelo::usuarios::Usuario us;
      us.id_usu = i;
      us.nom_usu = "Usuario " + std::to_string(i);
      u->insertar(i, us);
    }
  }
  {
    auto t = s.tipos_pago->bloquear();
    for (int i = 1; i <= 3; ++i) {
      modelo::catalogo::TipoPago tp;
      tp.id = i;
      tp.nom = "Tipo " + std::to_string(i);
      t->insertar(i, tp);
    }
  }
  auto p = ctx.pandora->bloquear();
  p->id_disp = 1;
}

Cuenta cuenta(int dia, int n) {
  Cuenta c;
  c.id = "C" + std::to_string(dia) + "-" + std::to_string(n);
  c.cerrado = true;
  c.dob = fecha_de(dia);
  c.num_comensales = 2;
  c.registro.usu = 1 + n % 8;
  c.total = dec("410.00");
  c.desc_glob = dec("10.00");
  c.monto_prop = dec("20.00");
  for (int l = 0; l < 8; ++l) {
    basedatos::cuentas::Partida p;
    p.activo = l != 7;
    if (!p.activo) p.anulacion = "A1";
    p.id_art = 1 + (n + l) % 40;
    p.dob = c.dob;
    p.cant = dec("1");
    p.montos.total = dec("50.00");
    p.registro.usu = 1 + (n + l) % 8;
    if (l < 2)
      for (int k = 0; k < 2; ++k) {
        basedatos::cuentas::SubPartida sp;
        sp.id_art = 1 + (n + l + k + 1) % 40;
        sp.cant = dec("1");
        sp.mu = dec("5.00");
        sp.montos.total = dec("5.00");
        p.sub_partidas.push_back(sp);
      }
    c.partidas.push_back(std::move(p));
  }
  for (int k = 0; k < 2; ++k) {
    basedatos::cuentas::Pago p;
    p.id = "P" + std::to_string(k);
    p.dob = c.dob;
    p.tipo = 1 + (n + k) % 3;
    p.venta = dec("205.00");
    p.prop = dec("10.00");
    c.pagos.insertar(p.id, p);
  }
  basedatos::cuentas::Descuento d;
  d.activo = true;
  d.id_trans = "D1";
  d.id_dsc = 1 + n % 3;
  d.nom = "Descuento";
  d.monto = dec("10.00");
  c.descuentos.insertar(d.id_trans, d);
  return c;
}

struct Datos {
  sistema::Contexto todo = sistema::Contexto::nuevo();  // every day
  sistema::Contexto dia = sistema::Contexto::nuevo();   // the report's day only
  int indice_dia = 14;
  Datos() {
    catalogo(todo);
    catalogo(dia);
    indice_dia = std::min(14, g_dias - 1);
    {
      auto m = todo.sistema.cuentas->bloquear();
      auto md = dia.sistema.cuentas->bloquear();
      for (int d = 0; d < g_dias; ++d)
        for (int n = 0; n < g_cuentas; ++n) {
          Cuenta c = cuenta(d, n);
          if (d == indice_dia) md->insertar(c.id, sistema::nueva_parte<Cuenta>(c));
          std::string id = c.id;
          m->insertar(std::move(id), sistema::nueva_parte<Cuenta>(std::move(c)));
        }
    }
    // As after the load at start: the closed accounts filed by date.
    basedatos::cuentas::reconstruir_indice_cerradas(todo);
    basedatos::cuentas::reconstruir_indice_cerradas(dia);
  }
  Fecha fecha() const { return fecha_de(indice_dia); }
};

Datos& datos() {
  static Datos d;
  return d;
}

template <class F>
void correr(benchmark::State& st, const sistema::Contexto& ctx, F f) {
  const Fecha fecha = datos().fecha();
  for (auto _ : st) benchmark::DoNotOptimize(f(ctx, fecha));
}

std::size_t recorrer(const sistema::Contexto& ctx, Fecha fecha) {
  std::size_t n = 0;
  paneles::funciones::cuentas_cerradas::recorrer_cerradas(
      ctx, fecha, [&](const auto&, const Cuenta& c) { n += c.id.size() + c.nom.size(); });
  return n;
}

void BM_vg_30(benchmark::State& s) { correr(s, datos().todo, paneles::reportes::ventas_generales::agregar); }
void BM_vg_30_sin_cache(benchmark::State& s) {
  correr(s, datos().todo, paneles::reportes::ventas_generales::agregar_sin_cache);
}
/// Between two aggregations, `kCambiadas` of the day's accounts change (as a
/// pull storing them does), so they are read again and the sum is redone.
constexpr int kCambiadas = 30;
void BM_vg_30_cambios(benchmark::State& st) {
  const sistema::Contexto& ctx = datos().todo;
  const Fecha fecha = datos().fecha();
  int n = 0;
  for (auto _ : st) {
    for (int k = 0; k < kCambiadas; ++k, n = (n + 97) % g_cuentas)
      basedatos::cuentas::tocar_cuenta(ctx, "C" + std::to_string(datos().indice_dia) + "-" + std::to_string(n));
    benchmark::DoNotOptimize(paneles::reportes::ventas_generales::agregar(ctx, fecha));
  }
}
void BM_vg_dia(benchmark::State& s) { correr(s, datos().dia, paneles::reportes::ventas_generales::agregar); }
void BM_pv_30(benchmark::State& s) { correr(s, datos().todo, paneles::reportes::productos_vendidos::agregar); }
void BM_pv_dia(benchmark::State& s) { correr(s, datos().dia, paneles::reportes::productos_vendidos::agregar); }
void BM_cu_30(benchmark::State& s) { correr(s, datos().todo, paneles::reportes::cuentas_por_usuario::agrupar); }
void BM_cu_dia(benchmark::State& s) { correr(s, datos().dia, paneles::reportes::cuentas_por_usuario::agrupar); }
void BM_cc_30(benchmark::State& s) { correr(s, datos().todo, recorrer); }
void BM_cc_dia(benchmark::State& s) { correr(s, datos().dia, recorrer); }

BENCHMARK(BM_vg_30)->Name("vg/30dias")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vg_dia)->Name("vg/dia")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vg_30_cambios)->Name("vg/30dias/cambios")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vg_30_sin_cache)->Name("vg/30dias/sin_cache")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pv_30)->Name("pv/30dias")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pv_dia)->Name("pv/dia")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cu_30)->Name("cu/30dias")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cu_dia)->Name("cu/dia")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cc_30)->Name("cc/30dias")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cc_dia)->Name("cc/dia")->Repetitions(5)->Unit(benchmark::kMicrosecond);

struct Espera {
  double p99 = 0;       // the writer's wait, microseconds
  double agregado = 0;  // the median aggregation meanwhile, microseconds
};

/// The p99 wait of a writer that stores accounts (map lock, then one
/// account's) while another thread aggregates every 16 ms, and how long
/// those aggregations took (each reads again what the writer stored).
Espera espera_p99(int ciclos) {
  const sistema::Contexto& ctx = datos().todo;
  std::atomic<bool> fin{false};
  std::vector<double> agregados;
  std::thread pantalla([&] {
    while (!fin.load()) {
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(paneles::reportes::ventas_generales::agregar(ctx, datos().fecha()));
      agregados.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  });
  std::vector<double> esperas;
  const auto fin_tiempo = std::chrono::steady_clock::now() + std::chrono::milliseconds(16 * ciclos);
  int n = 0;
  while (std::chrono::steady_clock::now() < fin_tiempo) {
    Cuenta c = cuenta(datos().indice_dia, n++ % g_cuentas);
    const auto t0 = std::chrono::steady_clock::now();
    (void)basedatos::cuentas::registrar_cuenta_abierta(ctx, std::move(c));
    esperas.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  fin = true;
  pantalla.join();
  Espera e;
  if (!esperas.empty()) {
    std::sort(esperas.begin(), esperas.end());
    e.p99 = esperas[std::min(esperas.size() - 1, esperas.size() * 99 / 100)];
  }
  if (!agregados.empty()) {
    std::sort(agregados.begin(), agregados.end());
    e.agregado = agregados[agregados.size() / 2];
  }
  return e;
}

class Medianas : public bench::ColectorMedianas {
 public:
  void imprimir(const Espera& e) const {
    std::printf("\n%d days x %d closed accounts; medians in microseconds, ratios (30 days / one day):\n", g_dias,
                g_cuentas);
    linea("general sales", "vg/30dias", "vg/dia", 4000.0);
    linea("products sold", "pv/30dias", "pv/dia", 0);
    linea("accounts by user", "cu/30dias", "cu/dia", 0);
    linea("closed-accounts walk", "cc/30dias", "cc/dia", 0);
    const double cambios = valor("vg/30dias/cambios");
    std::printf("  general sales, %d of the day's accounts changed before each: %.1f us (target < 4000: %s)\n",
                kCambiadas, cambios, cambios > 0 && cambios < 4000 ? "met" : "MISSED");
    std::printf("  general sales, nothing kept (a fresh walk of the 30-day map): %.1f us\n",
                valor("vg/30dias/sin_cache"));
    const double una = valor("vg/30dias");
    std::printf("  p99 wait of a pull's store while the screen aggregates: %.1f us\n", e.p99);
    std::printf("    vs one 30-day aggregation as it ran meanwhile (median, re-reading the stored accounts) %.1f us: %s\n",
                e.agregado, e.p99 < e.agregado ? "met" : "MISSED");
    std::printf("    vs one 30-day aggregation with nothing changed %.1f us: %s\n", una, e.p99 < una ? "met" : "MISSED");
  }

 private:
  void linea(const char* que, const std::string& nuestro, const std::string& vara, double objetivo) const {
    const double n = valor(nuestro), v = valor(vara);
    const double r = v > 0 ? n / v : 0.0;
    std::printf("  %-22s %10.1f   yardstick %10.1f   ratio %6.2fx (target <= 2: %s)", que, n, v, r,
                r <= 2.0 ? "met" : "MISSED");
    if (objetivo > 0) std::printf("   target < %.0f: %s", objetivo, n > 0 && n < objetivo ? "met" : "MISSED");
    std::printf("\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  bool humo = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0 && std::atof(argv[i] + 21) < 0.1) humo = true;
  if (humo) {
    g_dias = 3;
    g_cuentas = 300;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  datos();
  Medianas m;
  benchmark::RunSpecifiedBenchmarks(&m);
  m.imprimir(espera_p99(humo ? 3 : 60));
  benchmark::Shutdown();
  return 0;
}
