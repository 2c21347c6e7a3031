// The sync server against redis on loopback.
//
// The server runs in this process over the demo branch's server folder (its
// connection caps raised), listening on 127.0.0.1; 1, 8, 32 and 128 client
// threads, one connection each, send requests for at most 3 s or 200,000
// requests per point: "id", "ivloc" over a 1,000-entry index and
// "post_cuenta" of a 2 KB account. Beside it, in the same run,
// redis-benchmark PING_INLINE (-P 1, the same connection counts) against a
// redis-server started on 127.0.0.2 without persistence and stopped by its
// pid. "post_cuenta" at one connection is also set against its handler
// called in-process. The table at the end prints req/s, p99 and the ratios;
// targets: "id" ≥ 30 % of PING's req/s at every count, "post_cuenta" at one
// connection ≥ 70 % of the in-process handler.
//
// With --benchmark_min_time below 0.1 (the CI smoke run) every point runs
// for a few milliseconds with fewer entries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basedatos/cuentas.hpp"
#include "datos_demo/demo.hpp"
#include "interface/aplicacion.hpp"
#include "basedatos/arranque.hpp"
#include "librerias/vireon/cuerpo.hpp"
#include "librerias/vireon/mensaje.hpp"
#include "librerias/vireon/servidor.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/archivos.hpp"
#include "plataforma/red.hpp"

// The program has to declare this itself; lanzar passes it to posix_spawnp so that the redis
// programs inherit this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace vn = librerias::vireon;
using Reloj = std::chrono::steady_clock;

// main sets it before any benchmark runs. The server's index is sized from it once, at
// construction, so a later change would not reach that index.
bool g_humo = false;  // smoke run: tiny points
std::chrono::duration<double> duracion_punto() { return g_humo ? std::chrono::duration<double>(0.02) : std::chrono::seconds(3); }
// The cap is shared by all the threads of a point: at 128 connections, 200,000 requests come to
// about 1,560 per thread.
std::size_t max_peticiones() { return g_humo ? 2000 : 200000; }

// Zeros stand for a point that was not measured; the table then prints its ratio as 0.00.
struct Punto {
  double rps = 0;
  double p99_us = 0;
};
std::map<std::string, Punto> g_puntos;  // "método/N"
// Guards the writes in registrar; imprimir_tabla reads the map without it, once the benchmarks
// have ended.
std::mutex g_m;

// ---------------------------------------------------------------------------
// The server
// ---------------------------------------------------------------------------

struct Servidor {
  fs::path dir;
  sistema::Contexto ctx;
  std::shared_ptr<vn::servidor::ControlServidor> control = std::make_shared<vn::servidor::ControlServidor>();
  std::thread hilo;
  std::uint16_t puerto = 0;
  std::string cuenta_2k;  // the "post_cuenta" body

  // Returns only once the server is listening, so clients can connect at once. The folder, the
  // context, the index and the body are all ready before the server thread starts; a failure in
  // the first steps aborts the program.
  Servidor() {
    std::random_device rd;
    dir = fs::temp_directory_path() / fmt::format("quovi-bench-vireon-{}-{}", ::getpid(), rd());
    if (auto w = datos_demo::escribir_demo(dir, datos_demo::Rol::servidor); !w) {
      std::fprintf(stderr, "%s\n", w.error().c_str());
      std::abort();
    }
    interface::OpcionesAplicacion op;
    op.carpeta = dir;
    op.iconos = false;
    op.cargador = false;
    op.servicios = false;
    op.cola = sistema::nueva_parte<mensajes::Cola>();
    ctx = interface::Aplicacion::nuevo(op);
    if (auto r = basedatos::arranque(ctx.sistema, ctx); !r) {
      std::fprintf(stderr, "%s\n", r.error().c_str());
      std::abort();
    }
    {
      // The enclosing braces release this lock before the server thread starts.
      auto i = ctx.sistema.indice_local->bloquear();
      const std::size_t n = g_humo ? 50 : 1000;
      // Entries already loaded count towards the total: if the demo data left 30, k runs from 30
      // to 999.
      for (std::size_t k = i->size(); k < n; ++k) {
        modelo::archivos::IndiceArchivoLocal e;
        e.tipo = modelo::archivos::TipoArchivoLocal::Ordenes;  // listed in the index, left out of "ivloc"
        if (k % 2 == 0) e.tipo = modelo::archivos::TipoArchivoLocal::Vars;
        e.carp = "data\\d\\";
        e.version_local = k;
        // The zero padding keeps the added keys distinct and equally long: k = 42 gives
        // 13D2MX00042.
        i->insertar(fmt::format("13D2MX{:05}", k), std::move(e));
      }
    }
    basedatos::cuentas::Cuenta c;
    c.id = "BENCH1";
    c.nom = std::string(1900, 'n');
    // Serialized once here, so that no measured request pays for producing the JSON.
    cuenta_2k = modelo::serializar(vn::CuerpoPost<basedatos::cuentas::Cuenta>{"BENCH1", c});

    vn::servidor::OpcionesServidor so;
    so.ip = "127.0.0.1";
    // Port 0 lets the system choose a free one; al_escuchar reports which.
    so.puerto = 0;
    // All 128 client connections come from the same address, so the cap per peer has to exceed
    // that count as well as the total one.
    so.max_por_par = 1024;
    so.max_total = 1024;
    so.control = control;
    std::promise<std::uint16_t> listo;
    auto f = listo.get_future();
    // The promise is a local captured by reference, which holds because f.get() below keeps the
    // constructor waiting until this call. A promise accepts one value, so the callback may run
    // only once.
    so.al_escuchar = [&listo](const plataforma::DireccionIp& d) { listo.set_value(d.puerto); };
    // The options are copied because they are local to the constructor; ctx is used through this,
    // so the thread must end before the object does.
    hilo = std::thread([this, so] { (void)vn::servidor::servir(ctx, so); });
    puerto = f.get();
  }
  // The order matters: the server is told to stop, its thread is joined, and only then does the
  // folder it works on go. Destroying a thread that was not joined would terminate the program.
  ~Servidor() {
    control->detener();
    hilo.join();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Built on first use, hence after main has read the flags, and shared by every point until the
// process exits.
Servidor& servidor() {
  static Servidor s;
  return s;
}

// Reorders the vector it is given. 1,000 samples give k = 990; 50 give k = 49, the slowest one.
double p99(std::vector<double>& v) {
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * 0.99));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

/// One point: `n` threads, one connection each, the same request in a loop.
Punto medir(int n, const std::string& metodo, const std::string& cuerpo) {
  // Fetched before the clock starts, so that building the server on the first call is not counted
  // in the point.
  Servidor& s = servidor();
  std::atomic<std::size_t> total{0};
  std::atomic<bool> fallo{false};
  // Each thread appends to its own vector and the outer one is never resized while they run, so
  // the samples need no lock.
  std::vector<std::vector<double>> latencias(static_cast<std::size_t>(n));
  std::vector<std::thread> hilos;
  const auto inicio = Reloj::now();
  const auto fin = inicio + std::chrono::duration_cast<Reloj::duration>(duracion_punto());
  for (int t = 0; t < n; ++t) {
    hilos.emplace_back([&, t] {
      auto c = plataforma::conectar_tcp("127.0.0.1", s.puerto, std::chrono::seconds(10));
      if (!c) {
        fallo = true;
        return;
      }
      auto& lat = latencias[static_cast<std::size_t>(t)];
      // fetch_add returns the earlier value, so exactly max_peticiones() turns are handed out
      // among the threads. A request begun before the deadline is still finished and counted.
      while (Reloj::now() < fin && total.fetch_add(1) < max_peticiones()) {
        const auto t0 = Reloj::now();
        // One request is in flight per connection; the sample covers building the message, writing
        // it and waiting for the reply.
        if (!vn::escribir_mensaje(*c, vn::armar_mensaje(metodo, cuerpo)) || !vn::leer_mensaje(*c)) {
          fallo = true;
          return;
        }
        lat.push_back(std::chrono::duration<double, std::micro>(Reloj::now() - t0).count());
      }
    });
  }
  for (auto& h : hilos) h.join();
  // Taken after the joins, so the requests that finish past the deadline have their time counted
  // too. Connecting is also included.
  const double segundos = std::chrono::duration<double>(Reloj::now() - inicio).count();
  std::vector<double> todas;
  for (auto& l : latencias) todas.insert(todas.end(), l.begin(), l.end());
  if (fallo) std::fprintf(stderr, "%s/%d: a request failed\n", metodo.c_str(), n);
  return {static_cast<double>(todas.size()) / segundos, p99(todas)};
}

// Feeds both outputs: the counters go to the benchmark's own report, the map to the final table. A
// repeated key keeps the last result.
void registrar(benchmark::State& st, const std::string& clave, const Punto& p) {
  st.counters["req/s"] = p.rps;
  st.counters["p99_us"] = p.p99_us;
  std::lock_guard<std::mutex> g(g_m);
  g_puntos[clave] = p;
}

void Vireon(benchmark::State& st, const std::string& metodo) {
  const int n = static_cast<int>(st.range(0));
  const std::string cuerpo = metodo == "post_cuenta" ? servidor().cuenta_2k : "null";
  Punto p;
  for (auto _ : st) p = medir(n, metodo, cuerpo);
  registrar(st, fmt::format("{}/{}", metodo, n), p);
}

void Vireon_id(benchmark::State& st) { Vireon(st, "id"); }
void Vireon_ivloc(benchmark::State& st) { Vireon(st, "ivloc"); }
void Vireon_post_cuenta(benchmark::State& st) { Vireon(st, "post_cuenta"); }

/// The handler alone, in-process: what one connection's post costs without the wire.
void Vireon_post_cuenta_en_proceso(benchmark::State& st) {
  Servidor& s = servidor();
  std::vector<double> lat;
  std::size_t hechas = 0;
  const auto inicio = Reloj::now();
  const auto fin = inicio + std::chrono::duration_cast<Reloj::duration>(duracion_punto());
  for (auto _ : st) {
    // The benchmark runs a single iteration, so this loop does the repeating, under the same time
    // and request limits as medir.
    while (Reloj::now() < fin && hechas < max_peticiones()) {
      const auto t0 = Reloj::now();
      auto r = vn::servidor::metodo_post_cuenta(s.ctx, s.cuenta_2k);
      if (!r) st.SkipWithError(r.error().c_str());
      lat.push_back(std::chrono::duration<double, std::micro>(Reloj::now() - t0).count());
      ++hechas;
    }
  }
  const double segundos = std::chrono::duration<double>(Reloj::now() - inicio).count();
  registrar(st, "post_cuenta_en_proceso/1", {static_cast<double>(hechas) / segundos, p99(lat)});
}

// ---------------------------------------------------------------------------
// The yardstick: redis
// ---------------------------------------------------------------------------

/// Starts a program with its standard output into a pipe; the pid, or -1.
pid_t lanzar(const std::vector<std::string>& args, int* salida) {
  // These pointers refer to the strings in args, which must outlive the spawn; the list has to end
  // in a null pointer.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int tubo[2] = {-1, -1};
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  if (salida) {
    // With O_CLOEXEC the child does not inherit the two original pipe ends; the copy that dup2
    // puts on descriptor 1 does survive the exec.
    if (::pipe2(tubo, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  // posix_spawnp returns its error and may leave the pid unspecified, so it is set back to -1.
  if (posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&acciones);
  // The parent must close its write end, or leer_todo would never see the end of the output.
  if (salida) {
    ::close(tubo[1]);
    *salida = tubo[0];
  }
  return pid;
}

// Takes over the descriptor: reads until the writers have closed their end, then closes it.
std::string leer_todo(int fd) {
  std::string s;
  char b[4096];
  for (ssize_t n; (n = ::read(fd, b, sizeof b)) > 0;) s.append(b, static_cast<std::size_t>(n));
  ::close(fd);
  return s;
}

struct Redis {
  pid_t pid = -1;
  std::uint16_t puerto = 0;
  static constexpr const char* IP = "127.0.0.2";
  Redis() {
    // A free port on that address.
    if (auto l = plataforma::escuchar_tcp(IP, 0)) puerto = l->direccion_local()->puerto;
    // The probing listener lived only inside the if above, so the port is free again for
    // redis-server to bind.
    pid = lanzar({"redis-server", "--bind", IP, "--port", std::to_string(puerto), "--save", "", "--appendonly",
                  "no", "--daemonize", "no", "--protected-mode", "no"},
                 nullptr);
    // Polls until a connection is accepted: up to 200 tries with 25 ms pauses, about 5 s plus the
    // time of the attempts.
    for (int i = 0; pid > 0 && i < 200; ++i) {
      if (plataforma::conectar_tcp(IP, puerto, std::chrono::milliseconds(100))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::fprintf(stderr, "redis-server did not start; the yardstick is skipped\n");
  }
  ~Redis() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

void Redis_ping_inline(benchmark::State& st) {
  // Started at the first connection count and reused by the others; its destructor stops the
  // process at exit.
  static Redis redis;
  const int n = static_cast<int>(st.range(0));
  Punto p;
  for (auto _ : st) {
    if (redis.pid <= 0) {
      st.SkipWithError("redis-server missing");
      return;
    }
    // This count is the only limit here; the 3 s deadline does not apply to redis-benchmark.
    const std::size_t peticiones = g_humo ? 2000 : 200000;
    int fd = -1;
    const pid_t b = lanzar({"redis-benchmark", "-h", Redis::IP, "-p", std::to_string(redis.puerto), "-t",
                            "ping_inline", "-P", "1", "-c", std::to_string(n), "-n", std::to_string(peticiones),
                            "--csv"},
                           &fd);
    if (b <= 0) {
      st.SkipWithError("redis-benchmark missing");
      return;
    }
    // Read before waiting for the process: if it filled the pipe with nobody reading, it would
    // block and never exit.
    const std::string csv = leer_todo(fd);
    ::waitpid(b, nullptr, 0);
    // "PING_INLINE","rps","avg","min","p50","p95","p99","max"
    const auto linea = csv.find("\"PING_INLINE\"");
    if (linea == std::string::npos) {
      st.SkipWithError("redis-benchmark gave no result");
      return;
    }
    std::vector<double> campos;
    std::size_t i = csv.find(',', linea);
    // Each round goes from a comma to the next opening quote, and atof stops at the closing one.
    // From "PING_INLINE","81234.5","0.31" it takes 81234.5, then 0.31.
    while (i != std::string::npos && campos.size() < 7) {
      const std::size_t a = csv.find('"', i) + 1;
      campos.push_back(std::atof(csv.c_str() + a));
      i = csv.find(',', csv.find('"', a));
    }
    // Field 0 is the rate and field 5 the p99 in milliseconds: 0.5 becomes 500 us.
    if (campos.size() >= 6) p = {campos[0], campos[5] * 1000.0};
  }
  registrar(st, fmt::format("ping/{}", n), p);
}

// One iteration, because each point runs its own timed loop; real time, because the work happens
// in other threads and processes.
void argumentos(benchmark::internal::Benchmark* b) {
  for (int n : {1, 8, 32, 128}) b->Arg(n);
  b->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(Redis_ping_inline)->Apply(argumentos);
BENCHMARK(Vireon_id)->Apply(argumentos);
BENCHMARK(Vireon_ivloc)->Apply(argumentos);
BENCHMARK(Vireon_post_cuenta)->Apply(argumentos);
BENCHMARK(Vireon_post_cuenta_en_proceso)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void imprimir_tabla() {
  // Checks before indexing, since operator[] would insert an empty entry for a missing key.
  auto p = [](const std::string& k) { return g_puntos.count(k) ? g_puntos[k] : Punto{}; };
  std::printf("\n%-22s %6s %12s %10s %12s\n", "point", "conns", "req/s", "p99 us", "ratio");
  for (int n : {1, 8, 32, 128}) {
    const Punto ping = p(fmt::format("ping/{}", n));
    std::printf("%-22s %6d %12.0f %10.1f %12s\n", "redis PING_INLINE", n, ping.rps, ping.p99_us, "1.00");
    for (const char* m : {"id", "ivloc", "post_cuenta"}) {
      const Punto x = p(fmt::format("{}/{}", m, n));
      // 30,000 req/s against 100,000 for PING prints 0.30; without a PING result the division is
      // avoided.
      std::printf("%-22s %6d %12.0f %10.1f %12.2f\n", m, n, x.rps, x.p99_us, ping.rps > 0 ? x.rps / ping.rps : 0.0);
    }
  }
  const Punto local = p("post_cuenta_en_proceso/1");
  const Punto red = p("post_cuenta/1");
  std::printf("%-22s %6d %12.0f %10.1f %12s\n", "post_cuenta in-process", 1, local.rps, local.p99_us, "");
  std::printf("\nratios: \"id\" / PING_INLINE per count (target >= 0.30):");
  for (int n : {1, 8, 32, 128}) {
    const Punto ping = p(fmt::format("ping/{}", n));
    std::printf(" %d: %.2f", n, ping.rps > 0 ? p(fmt::format("id/{}", n)).rps / ping.rps : 0.0);
  }
  std::printf("\n        \"post_cuenta\" over one connection / in-process (target >= 0.70): %.2f\n",
              local.rps > 0 ? red.rps / local.rps : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  // Must come before Initialize, which removes the flags it recognizes from argv.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a(argv[i]);
    // 21 is the length of the flag with its equals sign; atof ignores a unit suffix, so 0.05s
    // reads as 0.05 and selects the smoke run.
    if (a.starts_with("--benchmark_min_time=")) g_humo = std::atof(argv[i] + 21) < 0.1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  imprimir_tabla();
  benchmark::Shutdown();
  return 0;
}
