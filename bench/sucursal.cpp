// The whole branch in one process (tests/comun/sucursal.*): the demo
// branch's local server with the run's records, its second terminal and its
// kitchen display on their own loopback addresses, the real sync server and
// client between them, the day routine running on the server at the
// program's cadence (a pass every 2 s) and the virtual printer.
//
// Measured, first over the server as it is and then with 50,000 more entries
// in its local file index:
//  - kitchen send on the terminal (the program's job: pull, new account on
//    table 7, one portion of tacos, send, push) → the last byte of the
//    kitchen ticket at the printer's socket; target p99 < 2.3 s (the pass
//    period plus 300 ms);
//  - the day-routine pass that found the order, from its start to that last
//    byte; target < 300 ms;
//  - the push of a 300-line account → the server's answer; target < 50 ms;
//  - the display's pull of its 200 open orders from an empty display state.
// Yardstick, in the same run: one loopback TCP round trip of the bytes of
// the 300-line account's push (the peer reads the message and answers a
// version). Medians, p99 and the ratios to the yardstick are printed at the
// end.
//
// With --benchmark_min_time below 0.1 (the CI smoke run) every point takes
// one or two samples, the display 20 orders and the large case 2,000
// entries. A full run takes about five minutes: every kitchen send waits for
// the routine's next pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "comun/sucursal.hpp"
#include "librerias/impresion_escpos/comanda.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/cuerpo.hpp"
#include "librerias/vireon/estado.hpp"
#include "librerias/vireon/mensaje.hpp"
#include "modelo/archivos.hpp"
#include "plataforma/red.hpp"

namespace {

namespace vn = librerias::vireon;
namespace cli = librerias::vireon::cliente;
namespace cu = basedatos::cuentas;
using Reloj = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::int32_t MESA_RUTEADA = 7;  // its hot dishes go to the kitchen printer and the display
constexpr std::int32_t ART_TACOS = 10;
constexpr std::int32_t MODO_COMEDOR = 1;
constexpr std::size_t LINEAS_CUENTA = 300;

bool g_humo = false;
std::size_t total_kds() { return g_humo ? 20 : 200; }
std::size_t muestras_envio() { return g_humo ? 1 : 30; }
std::size_t muestras_rapidas() { return g_humo ? 2 : 200; }
std::size_t entradas_extra() { return g_humo ? 2000 : 50000; }

struct Cifras {
  double mediana = 0, p99 = 0;
  std::size_t n = 0;
};
std::map<std::string, Cifras> g_cifras;  // "name/case", in ms

Cifras cifras(std::vector<double> v) {
  Cifras c;
  c.n = v.size();
  if (v.empty()) return c;
  std::sort(v.begin(), v.end());
  c.mediana = v[v.size() / 2];
  c.p99 = v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * 0.99))];
  return c;
}

double ms(Reloj::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

[[noreturn]] void abortar(const std::string& t) {
  std::fprintf(stderr, "bench_sucursal: %s\n", t.c_str());
  std::abort();
}

// ---------------------------------------------------------------------------
// The branch
// ---------------------------------------------------------------------------

struct Banco {
  std::unique_ptr<prueba_sucursal::Sucursal> s;
  std::atomic<Reloj::rep> inicio_pasada{0};    // the current day-routine pass's start
  std::atomic<Reloj::rep> pasada_impresa{0};   // the start of the pass that printed last
  std::string id_cuenta_grande;
  std::string mensaje_cuenta;                  // its push's bytes
  std::set<std::string> ordenes_kds;           // the display's 200 orders
  bool grande = false;

  Banco() {
    auto b = prueba_sucursal::Sucursal::crear();
    if (!b) abortar(b.error());
    s = std::move(*b);
    basedatos::precuentas::AccionesRutina a;
    a.imprimir_comanda = [this](const sistema::Contexto& ctx, const modelo::impresoras::Impresora& imp,
                                const std::vector<std::string>& claves) {
      pasada_impresa = inicio_pasada.load();
      return librerias::impresion_escpos::imprimir_comanda(ctx, imp, claves);
    };
    // The terminal's first pull (its configuration, the server's records).
    cli::recibir_datos_reintentando(s->terminal->ctx);
    preparar_cuenta_grande();
    preparar_ordenes_kds();
    s->servidor->iniciar_rutina(std::move(a), [this] { inicio_pasada = Reloj::now().time_since_epoch().count(); });
  }

  /// A 300-line account on the terminal, pushed once.
  void preparar_cuenta_grande() {
    const auto& ctx = s->terminal->ctx;
    auto nueva = cu::nueva_cuenta(ctx, 0, 1);
    if (!nueva) abortar(nueva.error());
    id_cuenta_grande = nueva->id;
    {
      auto c = nueva->cuenta->bloquear();
      auto art = ctx.sistema.articulos->bloquear();
      for (std::size_t i = 0; i < LINEAS_CUENTA; ++i)
        if (auto r = cu::agregar_partida(*c, ctx, *art, ART_TACOS, librerias::Decimal(), MODO_COMEDOR, 1, 0); !r)
          abortar(r.error());
      if (auto g = cu::guardar_cuenta(ctx, *c); !g) abortar(g.error());
      auto cuerpo = modelo::serializar(vn::CuerpoPost<cu::Cuenta>{id_cuenta_grande, *c});
      mensaje_cuenta = vn::armar_mensaje("post_cuenta", cuerpo);
    }
    if (auto p = cli::enviar_datos(ctx, s->terminal->conexion()); !p) abortar(p.error());
  }

  /// 200 accounts sent to the kitchen on the server, each an order for the
  /// display (and one for the printer, marked printed here: the routine
  /// must print only what the benchmark sends).
  void preparar_ordenes_kds() {
    const auto& ctx = s->servidor->ctx;
    for (std::size_t i = 0; i < total_kds(); ++i) {
      auto nueva = cu::nueva_cuenta(ctx, MESA_RUTEADA, 1);
      if (!nueva) abortar(nueva.error());
      auto c = nueva->cuenta->bloquear();
      {
        auto art = ctx.sistema.articulos->bloquear();
        if (auto r = cu::agregar_partida(*c, ctx, *art, ART_TACOS, librerias::Decimal(), MODO_COMEDOR, 1, 0); !r)
          abortar(r.error());
      }
      // The routine has not started yet: no pass sees them unprinted.
      if (auto r = cu::comandar(*c, ctx); !r) abortar(r.error());
      auto o = ctx.sistema.ordenes->bloquear();
      for (auto& [k, orden] : *o) {
        if (orden.dispositivo.tipo == modelo::Dispositivo::Tipo::Imp) orden.fue_impreso = true;
        else if (!ordenes_kds.contains(k) && ordenes_kds.size() < total_kds()) ordenes_kds.insert(k);
      }
    }
  }

  /// The server's index grown by entries no pull or push lists (kitchen
  /// orders and day counters of other days), as a branch's history does.
  void crecer_indice() {
    if (grande) return;
    grande = true;
    auto i = s->servidor->ctx.sistema.indice_local->bloquear();
    const std::size_t base = i->size();
    for (std::size_t k = 0; k < entradas_extra(); ++k) {
      modelo::archivos::IndiceArchivoLocal e;
      e.tipo = k % 2 ? modelo::archivos::TipoArchivoLocal::Ordenes : modelo::archivos::TipoArchivoLocal::Logs;
      e.carp = "data\\d\\";
      e.version_local = 1 + k;
      i->insertar(fmt::format("HIST{:08}", base + k), std::move(e));
    }
  }
};

Banco& banco() {
  static Banco b;
  return b;
}

const char* caso(bool grande) { return grande ? "50k" : "demo"; }

void guardar(benchmark::State& st, const std::string& nombre, std::vector<double> v) {
  const Cifras c = cifras(std::move(v));
  st.counters["mediana_ms"] = c.mediana;
  st.counters["p99_ms"] = c.p99;
  st.counters["n"] = static_cast<double>(c.n);
  g_cifras[nombre] = c;
}

// ---------------------------------------------------------------------------
// The points
// ---------------------------------------------------------------------------

/// Kitchen send → last byte at the printer, and the pass that printed it.
void Envio(benchmark::State& st) {
  const bool grande = st.range(0) != 0;
  Banco& b = banco();
  if (grande) b.crecer_indice();
  auto& imp = *b.s->impresora;
  const auto& trm = b.s->terminal->ctx;
  std::vector<double> envio, pasada;
  std::string error;
  for (auto _ : st) {
    for (std::size_t n = 0; n < muestras_envio() && error.empty(); ++n) {
      const std::size_t antes = imp.flujos().size();
      const auto t0 = Reloj::now();
      cli::cambio_sincronizado(trm, [&] {
        auto nueva = cu::nueva_cuenta(trm, MESA_RUTEADA, 1);
        if (!nueva) {
          error = nueva.error();
          return;
        }
        auto c = nueva->cuenta->bloquear();
        {
          auto art = trm.sistema.articulos->bloquear();
          if (auto r = cu::agregar_partida(*c, trm, *art, ART_TACOS, librerias::Decimal(), MODO_COMEDOR, 1, 0); !r)
            error = r.error();
        }
        if (auto r = cu::comandar(*c, trm); !r) error = r.error();
      });
      if (!error.empty()) break;
      if (!imp.esperar_flujos(antes + 1, 10s)) {
        error = "the kitchen ticket never reached the printer";
        break;
      }
      const auto t1 = Reloj::now();
      envio.push_back(ms(t1 - t0));
      pasada.push_back(ms(t1 - Reloj::time_point(Reloj::duration(b.pasada_impresa.load()))));
      // Each send starts at another point of the routine's 2-s period.
      std::this_thread::sleep_for(std::chrono::milliseconds((n * 733) % 2000));
    }
  }
  if (!error.empty()) st.SkipWithError(error.c_str());
  if (imp.cuentas().errores) st.SkipWithError("the printer received a malformed stream");
  guardar(st, fmt::format("envio/{}", caso(grande)), envio);
  g_cifras[fmt::format("pasada/{}", caso(grande))] = cifras(pasada);
  st.counters["pasada_p99_ms"] = g_cifras[fmt::format("pasada/{}", caso(grande))].p99;
}

/// The push of the 300-line account → the server's answer.
void Push(benchmark::State& st) {
  const bool grande = st.range(0) != 0;
  Banco& b = banco();
  if (grande) b.crecer_indice();
  const auto& trm = b.s->terminal->ctx;
  const auto conexion = b.s->terminal->conexion();
  // An untimed pass first, which reconnects a link the server dropped.
  if (!cli::enviar_datos(trm, conexion)) (void)cli::enviar_datos(trm, conexion);
  std::vector<double> v;
  for (auto _ : st) {
    for (std::size_t n = 0; n < muestras_rapidas(); ++n) {
      // Saved again on the terminal: pending, as after any change.
      {
        std::optional<cu::Cuenta> c;
        {
          auto mapa = trm.sistema.cuentas->bloquear();
          if (const auto* h = mapa->buscar(b.id_cuenta_grande)) c = (*h)->copia();
        }
        if (!c || !cu::guardar_cuenta(trm, *c)) {
          st.SkipWithError("the account could not be saved again");
          return;
        }
      }
      const auto t0 = Reloj::now();
      auto r = cli::enviar_datos(trm, conexion);
      v.push_back(ms(Reloj::now() - t0));
      if (!r) {
        st.SkipWithError(r.error().c_str());
        return;
      }
    }
  }
  if (const auto e = b.s->terminal->entrada(b.id_cuenta_grande); !e || e->version_local == 0)
    st.SkipWithError("the account stayed pending");
  guardar(st, fmt::format("push300/{}", caso(grande)), v);
}

/// The display's pull of its 200 open orders, from an empty display state.
void Kds(benchmark::State& st) {
  const bool grande = st.range(0) != 0;
  Banco& b = banco();
  if (grande) b.crecer_indice();
  {
    // Only the 200 stay open on the server: the kitchen sends' own display
    // orders are taken out of its table.
    auto o = b.s->servidor->ctx.sistema.ordenes->bloquear();
    std::vector<std::string> fuera;
    for (const auto& [k, orden] : *o)
      if (orden.dispositivo.tipo == modelo::Dispositivo::Tipo::Vid && !b.ordenes_kds.contains(k)) fuera.push_back(k);
    for (const auto& k : fuera) o->quitar(k);
  }
  const auto& kds = b.s->kds->ctx;
  const auto conexion = b.s->kds->conexion();
  auto estado = kds.vireon->bloquear()->ordenes_kds;
  // The server drops a link left idle for long: one untimed pass first,
  // whose connection step reconnects when it must.
  if (!cli::recibir_ordenes_vid(kds, conexion)) (void)cli::recibir_ordenes_vid(kds, conexion);
  std::vector<double> v;
  for (auto _ : st) {
    for (std::size_t n = 0; n < muestras_rapidas() / 4 + 1; ++n) {
      estado->bloquear()->ordenes.clear();
      const auto t0 = Reloj::now();
      auto r = cli::recibir_ordenes_vid(kds, conexion);
      v.push_back(ms(Reloj::now() - t0));
      if (!r) {
        st.SkipWithError(r.error().c_str());
        return;
      }
    }
  }
  if (estado->copia().ordenes.size() != total_kds()) st.SkipWithError("the display did not hold all its orders");
  guardar(st, fmt::format("kds200/{}", caso(grande)), v);
}

/// One loopback round trip of the account push's bytes, answered by a peer
/// that reads the whole message.
void Vuelta(benchmark::State& st) {
  Banco& b = banco();
  auto escucha = plataforma::escuchar_tcp(prueba_sucursal::IP_SERVIDOR, 0);
  if (!escucha) {
    st.SkipWithError(escucha.error().c_str());
    return;
  }
  const std::uint16_t puerto = escucha->direccion_local()->puerto;
  std::thread par([&] {
    auto c = plataforma::aceptar(*escucha, 10s);
    if (!c) return;
    (void)plataforma::poner_sin_retardo(*c);
    for (;;) {
      auto m = vn::leer_mensaje(*c, vn::LIMITE_MENSAJE, 10s);
      if (!m) return;
      if (!vn::escribir_mensaje(*c, vn::armar_mensaje("1", "7"))) return;
    }
  });
  auto c = plataforma::conectar_tcp(prueba_sucursal::IP_SERVIDOR, puerto, 5s, prueba_sucursal::IP_TERMINAL);
  std::vector<double> v;
  if (c) {
    (void)plataforma::poner_sin_retardo(*c);
    for (auto _ : st) {
      for (std::size_t n = 0; n < muestras_rapidas(); ++n) {
        const auto t0 = Reloj::now();
        if (!vn::escribir_mensaje(*c, b.mensaje_cuenta) || !vn::leer_mensaje(*c)) {
          st.SkipWithError("the round trip failed");
          break;
        }
        v.push_back(ms(Reloj::now() - t0));
      }
    }
    c->cerrar_ambos();
  } else {
    st.SkipWithError(c.error().c_str());
  }
  par.join();
  st.counters["bytes"] = static_cast<double>(b.mensaje_cuenta.size());
  guardar(st, "vuelta", v);
}

void registrar() {
  benchmark::RegisterBenchmark("sucursal/vuelta_tcp", Vuelta)->Iterations(1)->Unit(benchmark::kMillisecond);
  for (int grande : {0, 1}) {
    const char* c = caso(grande != 0);
    benchmark::RegisterBenchmark(fmt::format("sucursal/kds200/{}", c).c_str(), Kds)
        ->Arg(grande)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("sucursal/push300/{}", c).c_str(), Push)
        ->Arg(grande)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("sucursal/envio_impresora/{}", c).c_str(), Envio)
        ->Arg(grande)->Iterations(1)->Unit(benchmark::kMillisecond);
  }
}

void imprimir() {
  const double vuelta = g_cifras["vuelta"].mediana;
  auto fila = [&](const char* titulo, const std::string& clave, double objetivo_p99) {
    const Cifras c = g_cifras[clave];
    const double razon = vuelta > 0 ? c.mediana / vuelta : 0;
    std::printf("  %-44s median %9.3f  p99 %9.3f  (n=%zu)  %8.1fx yardstick", titulo, c.mediana, c.p99, c.n, razon);
    if (objetivo_p99 > 0)
      std::printf("   target p99 < %.0f: %s", objetivo_p99, c.n && c.p99 < objetivo_p99 ? "met" : "MISSED");
    std::printf("\n");
  };
  std::printf("\nIn milliseconds (yardstick: one loopback TCP round trip of the %zu-byte account push, median %.3f, p99 %.3f):\n",
              banco().mensaje_cuenta.size(), vuelta, g_cifras["vuelta"].p99);
  for (bool grande : {false, true}) {
    const std::string c = caso(grande);
    std::printf(grande ? " server index + %zu entries:\n" : " server as it is (demo branch and this run's records):\n",
                entradas_extra());
    fila("kitchen send -> last byte at the printer", "envio/" + c, 2300);
    fila("day-routine pass -> last byte at the printer", "pasada/" + c, 300);
    fila("push of a 300-line account -> answer", "push300/" + c, 50);
    fila("display pull of 200 open orders", "kds200/" + c, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("--benchmark_min_time=")) g_humo = std::atof(argv[i] + 21) < 0.1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registrar();
  benchmark::RunSpecifiedBenchmarks();
  imprimir();
  benchmark::Shutdown();
  return 0;
}
