// The data store against SQLite.
//
// - A server save of an account (JSON, cipher, its journal frame with the
//   record's bytes and that frame's one flush, the record file renamed into
//   place) while the file index holds 1,000, 10,000 and 50,000 entries;
//   beside it SQLite (WAL, synchronous=FULL) storing the same record bytes
//   and updating the record's index row in one transaction per save, over an
//   index table of the same size. Target: at most 1.5 times SQLite at each
//   size, and flat (the save at 50,000 at most 1.2 times the save at 1,000).
// - The load of the local file index: 50,000 entries in "trn" and 10,000
//   journal frames after it, against reading the same entries from "trn"
//   alone.
// - The local catalogue load of a branch with 10,000 articles and 5,000
//   customers; beside it the same table bytes read out of SQLite, deciphered
//   and parsed the same way.
//
// Each operation is timed on its own (the saves of both in turns, so that a
// busy shared disk weighs on both alike); at the end the median of each and
// the ratio store / SQLite are printed (absolute times move on a shared machine,
// the ratios hold).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/carga.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/diario.hpp"
#include "basedatos/guardar.hpp"
#include "datos_demo/demo.hpp"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// Samples and the temporary folder
// ---------------------------------------------------------------------------

std::mutex muestras_mutex;
std::map<std::string, std::vector<double>> muestras;  // seconds per operation, by name

void anotar(const std::string& nombre, Reloj::time_point desde) {
  const double s = std::chrono::duration<double>(Reloj::now() - desde).count();
  std::lock_guard<std::mutex> g(muestras_mutex);
  muestras[nombre].push_back(s);
}

double mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

/// One temporary folder for the whole run, removed at exit.
const fs::path& carpeta() {
  struct Temporal {
    fs::path ruta;
    Temporal() {
      std::random_device rd;
      ruta = fs::temp_directory_path() / fmt::format("quovi-bench-almacen-{}-{}", ::getpid(), rd());
      fs::create_directories(ruta);
    }
    ~Temporal() {
      std::error_code ec;
      fs::remove_all(ruta, ec);
    }
  };
  static Temporal t;
  return t.ruta;
}

void ok(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

struct Sqlite {
  sqlite3* db = nullptr;
  explicit Sqlite(const fs::path& ruta) {
    ok(sqlite3_open(ruta.c_str(), &db), db);
    ok(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr), db);
  }
  ~Sqlite() { sqlite3_close(db); }
  void exec(const char* sql) { ok(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }
  sqlite3_stmt* preparar(const char* sql) {
    sqlite3_stmt* s = nullptr;
    ok(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
    return s;
  }
};

// ---------------------------------------------------------------------------
// Saves
// ---------------------------------------------------------------------------

basedatos::cuentas::Cuenta cuenta_tipica() {
  basedatos::cuentas::Cuenta c;
  c.id = "13D2MX4W03";
  c.nom = "C42";
  c.nom_ms = "M4";
  for (int i = 0; i < 6; ++i) {
    basedatos::cuentas::Partida p;
    p.id = fmt::format("13D2MX4W{:02}", 10 + i);
    p.id_art = 10 + i;
    p.cant = librerias::Decimal(1);
    p.pu = *librerias::Decimal::desde_texto("75.50");
    c.partidas.push_back(std::move(p));
  }
  return c;
}

/// A server store whose index holds `n` entries, on disk and in memory.
struct Almacen {
  fs::path raiz;
  basedatos::PartesAlmacen partes;
  explicit Almacen(std::size_t n)
      : raiz(carpeta() / fmt::format("guardar-{}", n)), partes(basedatos::partes_nuevas(raiz)) {
    fs::create_directories(raiz);
    partes.pandora->bloquear()->tipo_disp = modelo::TipoDisp::Trm;
    partes.pandora->bloquear()->id_disp = 1;
    partes.configuracion->bloquear()->servidor_local = 1;
    auto indice = partes.indice_local->bloquear();
    indice->reserve(n + 16);
    for (std::size_t i = 0; i < n; ++i) {
      basedatos::IndiceArchivoLocal e;
      e.tipo = basedatos::TipoArchivoLocal::Cuentas;
      e.carp = "data\\c\\";
      e.version_local = 1 + i % 5;
      indice->insertar(fmt::format("13D2MX{:05}", i), std::move(e));
    }
    (void)basedatos::diario::escribir_entero(raiz, *indice);
  }
};

Almacen& almacen(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<Almacen>> todos;
  auto& a = todos[n];
  if (!a) a = std::make_unique<Almacen>(n);
  return *a;
}

/// SQLite with the same index size and the same record bytes.
struct Yardstick {
  std::unique_ptr<Sqlite> db;
  sqlite3_stmt* registro = nullptr;
  sqlite3_stmt* indice = nullptr;
  explicit Yardstick(std::size_t n) {
    db = std::make_unique<Sqlite>(carpeta() / fmt::format("sqlite-{}.db", n));
    db->exec(
        "CREATE TABLE registros(clave TEXT PRIMARY KEY, bytes BLOB);"
        "CREATE TABLE indice(clave TEXT PRIMARY KEY, tipo INTEGER, carp TEXT, version_local INTEGER,"
        " version_nube INTEGER, borrar INTEGER, error TEXT, caducidad TEXT);");
    db->exec("BEGIN");
    sqlite3_stmt* ins = db->preparar("INSERT INTO indice VALUES(?, 4, 'data\\c\\', ?, 0, 0, NULL, NULL)");
    for (std::size_t i = 0; i < n; ++i) {
      const std::string clave = fmt::format("13D2MX{:05}", i);
      sqlite3_bind_text(ins, 1, clave.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins, 2, static_cast<sqlite3_int64>(1 + i % 5));
      ok(sqlite3_step(ins), db->db);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    db->exec("COMMIT");
    registro = db->preparar("INSERT OR REPLACE INTO registros VALUES(?, ?)");
    indice = db->preparar(
        "INSERT INTO indice VALUES(?, 4, 'data\\c\\', 1, 0, 0, NULL, NULL) "
        "ON CONFLICT(clave) DO UPDATE SET version_local = version_local + 1, borrar = 0, error = NULL, "
        "caducidad = NULL");
  }
  ~Yardstick() {
    sqlite3_finalize(registro);
    sqlite3_finalize(indice);
  }
};

/// One save of each, in turns, so that both meet the same moment of a
/// shared disk: the store's save of an account, then SQLite's.
void Almacen_guardar(benchmark::State& s) {
  const auto n = static_cast<std::size_t>(s.range(0));
  Almacen& a = almacen(n);
  static std::map<std::size_t, std::unique_ptr<Yardstick>> todos;
  auto& y = todos[n];
  if (!y) y = std::make_unique<Yardstick>(n);
  auto c = cuenta_tipica();
  const std::string nombre = fmt::format("guardar/{}", n);
  const std::string bytes = *basedatos::bytes_de_registro(c.id, c, true);
  std::size_t i = 0;
  for (auto _ : s) {
    c.id = fmt::format("B{}", i++ % 8);
    auto t0 = Reloj::now();
    auto r = basedatos::guardar(a.partes, basedatos::TipoArchivoLocal::Cuentas, c.id, c, std::nullopt);
    anotar(nombre, t0);
    if (!r) s.SkipWithError(r.error().c_str());

    t0 = Reloj::now();
    y->db->exec("BEGIN");
    sqlite3_bind_text(y->registro, 1, c.id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(y->registro, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    ok(sqlite3_step(y->registro), y->db->db);
    sqlite3_reset(y->registro);
    sqlite3_bind_text(y->indice, 1, c.id.c_str(), -1, SQLITE_TRANSIENT);
    ok(sqlite3_step(y->indice), y->db->db);
    sqlite3_reset(y->indice);
    y->db->exec("COMMIT");
    anotar("sqlite " + nombre, t0);
  }
}
BENCHMARK(Almacen_guardar)->Arg(1000)->Arg(10000)->Arg(50000)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The load of the index
// ---------------------------------------------------------------------------

/// The file calls without the device flushes, to build the load's folder
/// quickly (the load itself runs on the real calls).
class SinFlush : public basedatos::archivos::SistemaArchivosPosix {
 public:
  int sincronizar(int) override { return 0; }
  int sincronizar_datos(int) override { return 0; }
  int sincronizar_carpeta(const fs::path&) override { return 0; }
};

/// "trn" with 50,000 entries and a journal of 10,000 changes after it (saves
/// of 2,000 existing accounts, new accounts and closed ones with an expiry);
/// and beside it "trn" alone holding the same final entries.
struct CargaIndice {
  fs::path con_diario = carpeta() / "carga-diario";
  fs::path solo_trn = carpeta() / "carga-trn";
  CargaIndice() {
    fs::create_directories(con_diario);
    fs::create_directories(solo_trn);
    basedatos::archivos::poner_sistema_archivos(std::make_shared<SinFlush>());
    basedatos::IndiceLocal indice;
    indice.reserve(52000);
    for (std::size_t i = 0; i < 50000; ++i) {
      basedatos::IndiceArchivoLocal e;
      e.tipo = basedatos::TipoArchivoLocal::Cuentas;
      e.carp = "data\\c\\";
      e.version_local = 1 + i % 5;
      e.version_nube = i % 5;
      if (i % 3 == 0) e.caducidad = librerias::tiempo::Fecha{2025, 3, static_cast<std::uint8_t>(1 + i % 28)};
      indice.insertar(fmt::format("13D2MX{:05}", i), std::move(e));
    }
    (void)basedatos::diario::escribir_entero(con_diario, indice);
    for (std::size_t k = 0; k < 10000; ++k) {
      const std::string clave = k % 5 == 4 ? fmt::format("13D2NU{:05}", k) : fmt::format("13D2MX{:05}", (k * 7919) % 2000);
      basedatos::IndiceArchivoLocal e;
      if (auto* actual = indice.buscar(clave)) e = *actual;
      e.tipo = basedatos::TipoArchivoLocal::Cuentas;
      e.carp = "data\\c\\";
      ++e.version_local;
      e.caducidad = k % 2 ? std::optional(librerias::tiempo::Fecha{2025, 3, 15}) : std::nullopt;
      indice.insertar(clave, e);
      if (auto w = basedatos::diario::anotar(con_diario, indice, {clave}); !w) {
        std::fprintf(stderr, "%s\n", w.error().c_str());
        std::abort();
      }
    }
    (void)basedatos::diario::escribir_entero(solo_trn, indice);
    basedatos::archivos::poner_sistema_archivos(nullptr);
    std::printf("journal: %ju bytes for 10,000 frames; trn: %ju bytes\n",
                static_cast<std::uintmax_t>(fs::file_size(con_diario / "data" / "b" / "trnj")),
                static_cast<std::uintmax_t>(fs::file_size(con_diario / "data" / "b" / "trn")));
  }
};
CargaIndice& carga_indice() {
  static CargaIndice c;
  return c;
}

/// "trn" with its journal and "trn" alone, in turns. Each read's index is
/// freed before the other read starts, and the two take turns going first:
/// otherwise the first read of a round alone pays for faulting in fresh
/// pages (the entry vectors are large enough to be mapped and unmapped on
/// their own), which weighed more than the journal's replay itself.
void Almacen_cargar_indice(benchmark::State& s) {
  auto& c = carga_indice();
  auto con_diario = [&] {
    const auto t0 = Reloj::now();
    auto r = basedatos::diario::leer_indice(c.con_diario);
    anotar("cargar_indice 50k+10k", t0);
    if (!r || r->size() != 52000) s.SkipWithError("the index does not read");
    benchmark::DoNotOptimize(r);
  };
  auto solo_trn = [&] {
    const auto t0 = Reloj::now();
    auto t = basedatos::leer_archivo<basedatos::IndiceLocal>(c.solo_trn, basedatos::CARPETA_INDICES, "trn", true);
    anotar("trn cargar_indice 50k+10k", t0);
    if (!t || !*t || (*t)->size() != 52000) s.SkipWithError("trn does not read");
    benchmark::DoNotOptimize(t);
  };
  bool diario_primero = true;
  for (auto _ : s) {
    if (diario_primero) {
      con_diario();
      solo_trn();
    } else {
      solo_trn();
      con_diario();
    }
    diario_primero = !diario_primero;
  }
}
BENCHMARK(Almacen_cargar_indice)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The catalogue load
// ---------------------------------------------------------------------------

const fs::path& carpeta_catalogo() {
  static const fs::path ruta = [] {
    const fs::path r = carpeta() / "catalogo";
    fs::create_directories(r);
    if (auto w = datos_demo::escribir_catalogo(r, datos_demo::catalogo_grande(10000, 5000)); !w) {
      std::fprintf(stderr, "%s\n", w.error().c_str());
      std::abort();
    }
    return r;
  }();
  return ruta;
}

void Almacen_cargar_catalogo(benchmark::State& s) {
  for (auto _ : s) {
    auto tablas = basedatos::tablas_nuevas(carpeta_catalogo());
    const auto t0 = Reloj::now();
    auto r = basedatos::cargar_catalogo_local(tablas);
    anotar("cargar_catalogo", t0);
    if (!r) s.SkipWithError(r.error().c_str());
  }
}
BENCHMARK(Almacen_cargar_catalogo)->UseRealTime()->Unit(benchmark::kMillisecond);

/// The same table bytes kept in SQLite, read back, deciphered and parsed.
void Sqlite_cargar_catalogo(benchmark::State& s) {
  static std::unique_ptr<Sqlite> db;
  if (!db) {
    const fs::path base = carpeta_catalogo();
    db = std::make_unique<Sqlite>(carpeta() / "sqlite-catalogo.db");
    db->exec("CREATE TABLE tablas(tipo TEXT PRIMARY KEY, bytes BLOB)");
    sqlite3_stmt* ins = db->preparar("INSERT INTO tablas VALUES(?, ?)");
    for (const auto& e : fs::directory_iterator(base / "data" / "a")) {
      const std::string nombre = e.path().filename().string();
      auto bytes = basedatos::archivos::leer_archivo_local(base, "data\\a\\", nombre);
      sqlite3_bind_text(ins, 1, nombre.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_blob(ins, 2, (*bytes)->data(), static_cast<int>((*bytes)->size()), SQLITE_TRANSIENT);
      ok(sqlite3_step(ins), db->db);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
  }
  sqlite3_stmt* sel = db->preparar("SELECT tipo, bytes FROM tablas");
  for (auto _ : s) {
    auto t = basedatos::tablas_nuevas();
    const auto t0 = Reloj::now();
    while (sqlite3_step(sel) == SQLITE_ROW) {
      const std::string tipo(reinterpret_cast<const char*>(sqlite3_column_text(sel, 0)));
      std::string bytes(static_cast<const char*>(sqlite3_column_blob(sel, 1)),
                        static_cast<std::size_t>(sqlite3_column_bytes(sel, 1)));
      // The two biggest tables carry the cost; the rest are small.
      if (tipo == "articulos") {
        if (auto v = basedatos::deserializar_bytes<modelo::menus::TablaArticulos>(std::move(bytes), true))
          t.articulos->poner(std::move(*v));
      } else if (tipo == "clientes") {
        if (auto v = basedatos::deserializar_bytes<modelo::clientes::Clientes>(std::move(bytes), true))
          t.clientes->poner(std::move(*v));
      } else if (tipo == "menus") {
        if (auto v = basedatos::deserializar_bytes<modelo::menus::TablaMenus>(std::move(bytes), true))
          t.menus->poner(std::move(*v));
      } else if (tipo == "recetas") {
        if (auto v = basedatos::deserializar_bytes<modelo::recetas::Receta>(std::move(bytes), true))
          t.recetas->poner(std::move(*v));
      } else {
        benchmark::DoNotOptimize(basedatos::cifrado::desencriptar(std::move(bytes)));
      }
    }
    sqlite3_reset(sel);
    anotar("sqlite cargar_catalogo", t0);
  }
  sqlite3_finalize(sel);
}
BENCHMARK(Sqlite_cargar_catalogo)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Report: medians and ratios
// ---------------------------------------------------------------------------

/// The save's targets: its ratio to SQLite at each size, and 50,000 / 1,000.
constexpr double kRazonGuardar = 1.5;
constexpr double kPlano = 1.2;

void imprimir_medianas() {
  std::lock_guard<std::mutex> g(muestras_mutex);
  std::printf("\nMedians (ms) and ratios store / yardstick (SQLite; \"trn\" alone for the index load):\n");
  for (const auto& [nombre, v] : muestras) {
    if (nombre.starts_with("sqlite ") || nombre.starts_with("trn ")) continue;
    const double propia = mediana(v) * 1e3;
    const char* vara = "sqlite";
    auto par = muestras.find("sqlite " + nombre);
    if (par == muestras.end()) {
      par = muestras.find("trn " + nombre);
      vara = "trn";
    }
    if (par == muestras.end()) {
      std::printf("  %-22s %10.3f\n", nombre.c_str(), propia);
      continue;
    }
    const double otra = mediana(par->second) * 1e3;
    const double razon = otra > 0 ? propia / otra : 0.0;
    if (nombre.starts_with("guardar/"))
      std::printf("  %-22s %10.3f   %-6s %10.3f   ratio %7.2f   target <= %.1f: %s\n", nombre.c_str(), propia, vara,
                  otra, razon, kRazonGuardar, razon <= kRazonGuardar ? "met" : "MISSED");
    else
      std::printf("  %-22s %10.3f   %-6s %10.3f   ratio %7.2f\n", nombre.c_str(), propia, vara, otra, razon);
  }
  auto g1 = muestras.find("guardar/1000"), g50 = muestras.find("guardar/50000");
  if (g1 != muestras.end() && g50 != muestras.end() && mediana(g1->second) > 0) {
    const double plano = mediana(g50->second) / mediana(g1->second);
    std::printf("  save at 50,000 / save at 1,000: %.2f   target <= %.1f: %s\n", plano, kPlano,
                plano <= kPlano ? "met" : "MISSED");
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  imprimir_medianas();
  benchmark::Shutdown();
  return 0;
}
