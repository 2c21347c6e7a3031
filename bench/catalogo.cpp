// The catalogue download against bare libcurl.
//
// - A full download into an empty catalogue index of all 26 tables (20,000
//   articles, 5,000 customers, the rest demo-sized) and both shared lists,
//   from the stand-in cloud over TLS on 127.0.0.1.
// - An unchanged run over the installed catalogue: one change-list request.
// Yardsticks in the same run: the same 29 requests with bare libcurl (a new
// connection each) into memory, each reply enciphered with OpenSSL and
// written once atomically (transport and disk, no decoding); and one bare
// POST of the change list. At the end: the medians, the ratios (targets:
// full ≤ 3× its yardstick, unchanged ≤ 1.5× one bare POST) and peak memory.
//
// The CI smoke run (--benchmark_min_time=0.01) uses a small catalogue.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/catalogo_nube.hpp"
#include "basedatos/precuentas.hpp"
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

// main sets this before the first benchmark calls montaje(), because the fixture reads it once,
// while it is being built.
bool humo = false;  // the smoke run: a small catalogue

// One instance serves the four benchmarks, so they talk to the same server and the yardstick can
// replay what the download sent. catalogo and precuentas are declared before nube, so they are
// destroyed after it.
struct Montaje {
  fs::path carpeta;
  nube_local::CatalogoLocal catalogo;
  nube_local::PrecuentasLocal precuentas;
  std::unique_ptr<nube_local::NubeLocal> nube;
  std::string ca;
  std::vector<std::pair<std::string, std::string>> peticiones;  // path, body, as the download sends them
  // Numbers the data folders (datos0, datos1, ...), so that one context doesn't find the files of
  // another.
  int serie = 0;

  Montaje() {
    std::random_device rd;
    carpeta = fs::temp_directory_path() / fmt::format("quovi-bench-catalogo-{}-{}", ::getpid(), rd());
    auto n = nube_local::nube_de_prueba(carpeta / "certs");
    if (!n) throw std::runtime_error(n.error());
    nube = std::move(*n);
    // post_crudo hands this path to libcurl as its CA file, so the yardstick also verifies the
    // server's certificate.
    ca = std::getenv("QUOVI_CA_ARCHIVO");
    const fs::path fuente = carpeta / "fuente";
    fs::create_directories(fuente);
    auto cat = humo ? datos_demo::catalogo_grande(200, 50) : datos_demo::catalogo_grande(20000, 5000);
    if (auto r = datos_demo::escribir_catalogo(fuente, cat); !r) throw std::runtime_error(r.error());
    if (auto r = catalogo.cargar_carpeta(fuente); !r) throw std::runtime_error(r.error());
    // The versions the stand-in's lists carry: an unchanged run asks for neither.
    catalogo.poner("precuentas", fmt::format("v{}", precuentas.version()), "");
    catalogo.poner("prepagos", "p1", "");
    catalogo.instalar(*nube);
    precuentas.instalar(*nube);
  }
  // Runs when statics are destroyed, after main has returned. The server stops before its folder
  // is deleted, and the error_code overload keeps a failed removal from throwing out of a
  // destructor.
  ~Montaje() {
    nube->detener();
    std::error_code ec;
    fs::remove_all(carpeta, ec);
  }

  sistema::prueba::Prueba contexto() {
    auto p = sistema::prueba::contexto_de_prueba();
    p.ctx.carpeta = carpeta / fmt::format("datos{}", serie++);
    fs::create_directories(p.ctx.carpeta);
    auto pandora = datos_demo::pandora(datos_demo::Rol::servidor);
    pandora.host = nube->base();
    p.ctx.pandora->poner(pandora);
    return p;
  }
};

Montaje& montaje() {
  static Montaje m;
  return m;
}

// Each iteration downloads into a new context. Creating it, copying the request list and deleting
// the folder all happen with the timer paused, so only descargar_catalogo is measured.
void descarga_completa(benchmark::State& estado) {
  auto& m = montaje();
  for (auto _ : estado) {
    estado.PauseTiming();
    auto p = m.contexto();
    estado.ResumeTiming();
    auto r = basedatos::descargar_catalogo(p.ctx.sistema, p.ctx, false);
    if (!r) {
      estado.SkipWithError(r.error().c_str());
      break;
    }
    estado.PauseTiming();
    // Copied once, after the first download, while the server's record holds a single run's
    // requests. libcurl_completo replays this list, so a second copy would make its work larger
    // than one download.
    if (m.peticiones.empty())
      for (const auto& q : m.nube->peticiones()) m.peticiones.emplace_back(q.ruta, q.cuerpo);
    std::error_code ec;
    fs::remove_all(p.ctx.carpeta, ec);
    estado.ResumeTiming();
  }
}

// Keeps one context for the whole loop. The download before the loop installs the catalogue
// untimed, so the timed calls find the versions already in place.
void corrida_sin_cambios(benchmark::State& estado) {
  auto& m = montaje();
  auto p = m.contexto();
  if (auto r = basedatos::descargar_catalogo(p.ctx.sistema, p.ctx, false); !r) {
    estado.SkipWithError(r.error().c_str());
    return;
  }
  for (auto _ : estado) {
    auto r = basedatos::descargar_catalogo(p.ctx.sistema, p.ctx, false);
    if (!r) {
      estado.SkipWithError(r.error().c_str());
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Yardstick
// ---------------------------------------------------------------------------

std::size_t a_memoria(char* datos, std::size_t tam, std::size_t n, void* destino) {
  // libcurl treats a return value different from the number of bytes offered as a write error and
  // aborts the transfer, so the full count is returned.
  static_cast<std::string*>(destino)->append(datos, tam * n);
  return tam * n;
}

// Creates and destroys an easy handle per call, so no connection is reused and each request pays
// for its own TCP and TLS setup.
std::string post_crudo(const std::string& url, const std::string& cuerpo) {
  std::string respuesta;
  CURL* c = curl_easy_init();
  curl_slist* h = curl_slist_append(nullptr, "Content-Type: application/json; charset=UTF-8");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CAINFO, montaje().ca.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
  // Setting the fields also turns the request into a POST. libcurl keeps the pointer without
  // copying the text, so cuerpo has to live until curl_easy_perform returns; the header list has
  // the same requirement and is freed only afterwards.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, cuerpo.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, a_memoria);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &respuesta);
  curl_easy_perform(c);
  curl_slist_free_all(h);
  curl_easy_cleanup(c);
  return respuesta;
}

// Stands for the cost of enciphering a reply before it is stored. The result is written to disk
// and not read back here, so a fixed key and IV are enough for the measurement.
std::string cifrar(const std::string& claro) {
  static const unsigned char clave[32] = {1, 2, 3};
  static const unsigned char iv[16] = {4, 5, 6};
  // CBC padding adds 1 to 16 bytes, so 32 spare bytes leave room for the last block.
  std::string salida(claro.size() + 32, '\0');
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  int n1 = 0, n2 = 0;
  EVP_EncryptInit_ex(c, EVP_aes_256_cbc(), nullptr, clave, iv);
  EVP_EncryptUpdate(c, reinterpret_cast<unsigned char*>(salida.data()), &n1,
                    reinterpret_cast<const unsigned char*>(claro.data()), static_cast<int>(claro.size()));
  EVP_EncryptFinal_ex(c, reinterpret_cast<unsigned char*>(salida.data()) + n1, &n2);
  EVP_CIPHER_CTX_free(c);
  // Cuts the buffer to what was really written. For 100 bytes, the update step writes 96 (six
  // whole blocks) and the final step 16, giving 112.
  salida.resize(static_cast<std::size_t>(n1 + n2));
  return salida;
}

// Writes to a sibling ".tmp" file, flushes it with fsync and then renames it over the target. The
// rename replaces the old file in one step, and the flush comes first so that the data is sent to
// disk before the name changes.
void escribir_atomico(const fs::path& ruta, const std::string& bytes) {
  const fs::path tmp = ruta.string() + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror("write");
  ::fsync(fd);
  ::close(fd);
  ::rename(tmp.c_str(), ruta.c_str());
}

void libcurl_completo(benchmark::State& estado) {
  auto& m = montaje();
  // The list is filled by descarga_completa, so a filter that leaves that benchmark out ends here
  // with a message instead of timing an empty loop.
  if (m.peticiones.empty()) {
    estado.SkipWithError("la descarga completa no corrió");
    return;
  }
  const fs::path destino = m.carpeta / "crudo";
  fs::create_directories(destino);
  for (auto _ : estado) {
    // Restarts at zero in each iteration, so the same numbered files are replaced and the folder
    // doesn't grow.
    int i = 0;
    for (const auto& [ruta, cuerpo] : m.peticiones)
      escribir_atomico(destino / std::to_string(i++), cifrar(post_crudo(m.nube->base() + ruta, cuerpo)));
  }
}

void libcurl_un_post(benchmark::State& estado) {
  auto& m = montaje();
  const std::string url = m.nube->base() + nube_local::ruta_punto(PuntoNube::catalogo_cambios);
  for (auto _ : estado) benchmark::DoNotOptimize(post_crudo(url, "{}"));
}

}  // namespace

// Registration order matters: descarga_completa has to run before libcurl_completo, which needs
// its requests. Real time is used because much of the work is waiting for the network and the
// disk, which CPU time leaves out.
BENCHMARK(descarga_completa)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(libcurl_completo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(corrida_sin_cambios)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(libcurl_un_post)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // Matches on text, not on the number: 0.01 and 0.05 select the smoke run, while 0.1 and 0.5
  // don't.
  for (int i = 1; i < argc; ++i)
    if (std::strstr(argv[i], "min_time=0.0")) humo = true;
  std::vector<char*> args(argv, argv + argc);
  std::string rep = "--benchmark_repetitions=" + std::string(humo ? "1" : "5");
  // Random interleaving would shuffle the repetitions and could start libcurl_completo before the
  // request list exists.
  std::string agg = "--benchmark_enable_random_interleaving=false";
  // args holds pointers into rep and agg, so both strings must stay alive and unchanged while the
  // arguments are in use.
  args.push_back(rep.data());
  args.push_back(agg.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::ColectorMedianas colector;
  benchmark::RunSpecifiedBenchmarks(&colector);
  auto med = [&](const char* n) {
    const double v = colector.valor(n);
    return v;
  };
  const double completa = med("descarga_completa"), crudo = med("libcurl_completo");
  const double sin_cambios = med("corrida_sin_cambios"), post = med("libcurl_un_post");
  // Both yardsticks are divisors. If a filter leaves one without a positive time, neither ratio is
  // printed.
  if (crudo > 0 && post > 0) {
    fmt::print("completa {:.2f} ms / libcurl {:.2f} ms = {:.2f}× (objetivo ≤ 3)\n", completa, crudo, completa / crudo);
    fmt::print("sin cambios {:.2f} ms / un POST {:.2f} ms = {:.2f}× (objetivo ≤ 1.5)\n", sin_cambios, post,
               sin_cambios / post);
  }
  rusage uso{};
  ::getrusage(RUSAGE_SELF, &uso);
  // Linux gives ru_maxrss in KiB, so 204800 prints as 200 MiB. It is the peak of the whole
  // process, including the fixture and the yardsticks.
  fmt::print("memoria máxima {} MiB\n", uso.ru_maxrss / 1024);
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
