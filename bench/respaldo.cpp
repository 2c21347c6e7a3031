// The backup run against its floors.
//
// - A run over 1,000 and over 10,000 pending log entries: each file read,
//   deciphered, decoded and posted over TLS to the stand-in on 127.0.0.1
//   (echo mode: it answers the version sent), "trn" written after every
//   entry, then every log deleted with "trn" written after each deletion.
// Yardsticks in the same run: the same 1,000 POSTs (same bodies and
// headers, a new connection each, as the client makes them) by bare libcurl
// with no files and no index (the network floor); and one plain write +
// fsync + rename of a buffer of the size of "trn" at 1,000 entries.
// At the end: 1,000 entries against (floor + 2,000 plain writes), target
// ≤ 2×; the mean "trn" write of that run against one plain write, target
// ≤ 2×; one "trn" write at 10,000 entries against a plain write of that
// size; and the share of the 10,000 run spent writing "trn" (the disk's
// flushes of a file of about 1 MB, 20,000 times, dominate it).
//
// The CI smoke run (--benchmark_min_time=0.01) uses 20 and 200 entries.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/cifrado.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/respaldo.hpp"
#include "datos_demo/demo.hpp"
#include "medianas.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/catalogo.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "sistema/prueba.hpp"

namespace {

namespace fs = std::filesystem;
using sincronizador::PuntoNube;

bool humo = false;
std::size_t pequeno() { return humo ? 20 : 1000; }
std::size_t grande() { return humo ? 200 : 10000; }

struct Montaje {
  fs::path carpeta;
  nube_local::CatalogoLocal catalogo;
  nube_local::RespaldoLocal respaldo;
  std::unique_ptr<nube_local::NubeLocal> nube;
  std::string ca;
  std::string log_json;     // one log record, as uploaded
  std::string log_cifrado;  // its file
  std::size_t tam_trn = 0;  // bytes of "trn" at the small size
  std::size_t tam_trn_grande = 0;  // and at the large one
  int serie = 0;

  Montaje() {
    std::random_device rd;
    carpeta = fs::temp_directory_path() / fmt::format("quovi-bench-respaldo-{}-{}", ::getpid(), rd());
    auto n = nube_local::nube_de_prueba(carpeta / "certs");
    if (!n) throw std::runtime_error(n.error());
    nube = std::move(*n);
    ca = std::getenv("QUOVI_CA_ARCHIVO");
    respaldo.guion().guardar = false;  // echo, nothing kept
    catalogo.instalar(*nube);
    respaldo.instalar(*nube);
    basedatos::logs::Log l;
    l.trm = 1;
    l.usu = 7;
    l.detalle = "Apertura de cuenta de la mesa 12 por el usuario 7";
    log_json = modelo::serializar(l);
    log_cifrado = *basedatos::cifrado::encriptar(log_json);
  }
  ~Montaje() {
    nube->detener();
    std::error_code ec;
    fs::remove_all(carpeta, ec);
  }

  static std::string clave(std::size_t i) { return fmt::format("{:016}", 1000000 + i); }

  /// A local server with `n` pending logs, their files and "trn" on disk.
  sistema::prueba::Prueba contexto(std::size_t n) {
    auto p = sistema::prueba::contexto_de_prueba();
    p.ctx.carpeta = carpeta / fmt::format("datos{}", serie++);
    fs::create_directories(p.ctx.carpeta / "data" / "l");
    auto pandora = datos_demo::pandora(datos_demo::Rol::servidor);
    pandora.host = nube->base();
    p.ctx.pandora->poner(pandora);
    p.ctx.sistema.info_sistema_enviada->poner(true);
    auto indice = p.ctx.sistema.indice_local->bloquear();
    for (std::size_t i = 0; i < n; ++i) {
      modelo::archivos::IndiceArchivoLocal e;
      e.tipo = modelo::TipoArchivoLocal::Logs;
      e.carp = "data\\l\\";
      e.version_local = 1;
      indice->insertar(clave(i), e);
      std::ofstream(p.ctx.carpeta / "data" / "l" / clave(i), std::ios::binary) << log_cifrado;
    }
    (void)basedatos::escribir(p.ctx.carpeta, "data\\b\\", "trn", *indice, true);
    if (n == pequeno()) tam_trn = fs::file_size(p.ctx.carpeta / "data" / "b" / "trn");
    if (n == grande()) tam_trn_grande = fs::file_size(p.ctx.carpeta / "data" / "b" / "trn");
    return p;
  }
};

Montaje& montaje() {
  static Montaje m;
  return m;
}

struct MedidaCorrida {
  double trn_ms = 0;
  double total_ms = 0;
  std::uint64_t escrituras = 0;
};
MedidaCorrida corrida_pequena, corrida_grande;

void correr(benchmark::State& estado, std::size_t n, MedidaCorrida& medida) {
  auto& m = montaje();
  for (auto _ : estado) {
    estado.PauseTiming();
    auto p = m.contexto(n);
    auto& trn = basedatos::medida_trn();
    const auto ns0 = trn.nanosegundos.load(), w0 = trn.escrituras.load();
    const auto inicio = std::chrono::steady_clock::now();
    estado.ResumeTiming();
    auto r = basedatos::respaldar_y_actualizar(p.ctx.sistema, p.ctx);
    estado.PauseTiming();
    medida.total_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    medida.trn_ms = static_cast<double>(trn.nanosegundos.load() - ns0) / 1e6;
    medida.escrituras = trn.escrituras.load() - w0;
    if (!r) {
      estado.SkipWithError(r.error().c_str());
      break;
    }
    if (!p.ctx.sistema.indice_local->bloquear()->empty()) {
      estado.SkipWithError("quedaron entradas en el índice");
      break;
    }
    std::error_code ec;
    fs::remove_all(p.ctx.carpeta, ec);
    estado.ResumeTiming();
  }
}

void respaldo_pequeno(benchmark::State& estado) { correr(estado, pequeno(), corrida_pequena); }
void respaldo_grande(benchmark::State& estado) { correr(estado, grande(), corrida_grande); }

// ---------------------------------------------------------------------------
// Yardsticks
// ---------------------------------------------------------------------------

std::size_t a_memoria(char* datos, std::size_t tam, std::size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(datos, tam * n);
  return tam * n;
}

void piso_red(benchmark::State& estado) {
  auto& m = montaje();
  const std::string url = m.nube->base() + nube_local::ruta_punto(PuntoNube::respaldo_logs);
  for (auto _ : estado) {
    for (std::size_t i = 0; i < pequeno(); ++i) {
      std::string respuesta;
      CURL* c = curl_easy_init();
      curl_slist* h = nullptr;
      for (const std::string& linea :
           {std::string("Content-Type: application/json; charset=UTF-8"), std::string("Disp-Tip: Trm"),
            std::string("Disp-Id: 1"), std::string("Hll: h"), std::string("Tkn: t"), std::string("Usu: 0"),
            "Trn-Local-Id: " + Montaje::clave(i), std::string("Trn-Local-Tip: Logs"), std::string("Trn-Local-Ver: 1"),
            std::string("Expect:")})
        h = curl_slist_append(h, linea.c_str());
      curl_easy_setopt(c, CURLOPT_URL, url.c_str());
      curl_easy_setopt(c, CURLOPT_CAINFO, m.ca.c_str());
      curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
      curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, m.log_json.c_str());
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, a_memoria);
      curl_easy_setopt(c, CURLOPT_WRITEDATA, &respuesta);
      curl_easy_perform(c);
      curl_slist_free_all(h);
      curl_easy_cleanup(c);
      benchmark::DoNotOptimize(respuesta);
    }
  }
}

void plana(benchmark::State& estado, std::size_t tam) {
  auto& m = montaje();
  const std::string bytes(tam, 'x');
  const fs::path dir = m.carpeta / "plana";
  fs::create_directories(dir);
  const fs::path destino = dir / "trn", tmp = dir / ".trn.tmp";
  for (auto _ : estado) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) break;
    if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror("write");
    ::fsync(fd);
    ::close(fd);
    ::rename(tmp.c_str(), destino.c_str());
  }
}

/// The size of "trn" at `n` entries, measured once on a folder removed after.
std::size_t tam_trn_de(std::size_t n) {
  auto& m = montaje();
  std::size_t& tam = n == pequeno() ? m.tam_trn : m.tam_trn_grande;
  if (tam == 0) {
    auto p = m.contexto(n);
    std::error_code ec;
    fs::remove_all(p.ctx.carpeta, ec);
  }
  return tam;
}

void escritura_plana(benchmark::State& estado) { plana(estado, tam_trn_de(pequeno())); }
void escritura_plana_grande(benchmark::State& estado) { plana(estado, tam_trn_de(grande())); }

/// One "trn" write of the large index as the run makes it: one entry
/// changed since the last write.
void escritura_trn_grande(benchmark::State& estado) {
  auto& m = montaje();
  auto p = m.contexto(grande());
  basedatos::EscritorTrn escritor;
  auto indice = p.ctx.sistema.indice_local->copia();
  std::uint64_t v = 1;
  for (auto _ : estado) {
    indice.buscar(Montaje::clave(0))->version_nube = v++;
    if (auto r = escritor.escribir(p.ctx.carpeta, indice); !r) {
      estado.SkipWithError(r.error().c_str());
      break;
    }
  }
  std::error_code ec;
  fs::remove_all(p.ctx.carpeta, ec);
}

}  // namespace

BENCHMARK(respaldo_pequeno)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(piso_red)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(escritura_plana)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(escritura_plana_grande)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(escritura_trn_grande)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(respaldo_grande)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  bool repeticiones = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strstr(argv[i], "min_time=0.0")) humo = true;
    if (std::strstr(argv[i], "--benchmark_repetitions")) repeticiones = true;
  }
  std::vector<char*> args(argv, argv + argc);
  std::string rep = "--benchmark_repetitions=" + std::string(humo ? "1" : "3");
  std::string agg = "--benchmark_enable_random_interleaving=false";
  if (!repeticiones) args.push_back(rep.data());
  args.push_back(agg.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::ColectorMedianas colector;
  benchmark::RunSpecifiedBenchmarks(&colector);
  const double pequeno_ms = colector.valor("respaldo_pequeno"), piso = colector.valor("piso_red");
  const double plana = colector.valor("escritura_plana");
  if (pequeno_ms > 0 && piso > 0 && plana > 0) {
    const double suelo = piso + 2.0 * static_cast<double>(pequeno()) * plana;
    fmt::print("{} entradas {:.1f} ms / (red {:.1f} ms + {} escrituras planas {:.1f} ms) = {:.2f}× (objetivo ≤ 2)\n",
               pequeno(), pequeno_ms, piso, 2 * pequeno(), 2.0 * static_cast<double>(pequeno()) * plana,
               pequeno_ms / suelo);
    if (corrida_pequena.escrituras > 0) {
      const double una = corrida_pequena.trn_ms / static_cast<double>(corrida_pequena.escrituras);
      fmt::print("escritura de trn {:.3f} ms / escritura plana {:.3f} ms = {:.2f}× (objetivo ≤ 2)\n", una, plana,
                 una / plana);
    }
  }
  const double plana_g = colector.valor("escritura_plana_grande"), trn_g = colector.valor("escritura_trn_grande");
  if (plana_g > 0 && trn_g > 0)
    fmt::print("a {} entradas: escritura de trn {:.2f} ms / escritura plana {:.2f} ms = {:.2f}×\n", grande(), trn_g,
               plana_g, trn_g / plana_g);
  if (corrida_grande.total_ms > 0)
    fmt::print("{} entradas: {:.0f} ms, de ellos {:.0f} ms escribiendo trn ({} escrituras) = {:.0f}%\n", grande(),
               corrida_grande.total_ms, corrida_grande.trn_ms, corrida_grande.escrituras,
               100.0 * corrida_grande.trn_ms / corrida_grande.total_ms);
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
