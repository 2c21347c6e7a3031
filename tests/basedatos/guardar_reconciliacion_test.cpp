// Crash safety: the start-up reconciliation of the index with the folders,
// faults and cuts injected at every step of a save, and child processes
// killed in the middle of saves. Afterwards every record file reads and the
// index matches the folders.
//
// Then the journal of the index: saves killed at random moments with a
// large index, a journal damaged in each way that matters, and the index
// read back from the disk after any mix of saves, compactions and restarts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "almacen_partes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/diario.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/guardar_fijos.hpp"
#include "basedatos/ordenes.hpp"

namespace guardar_reconciliacion_test {

namespace fs = std::filesystem;
using basedatos::IndiceArchivoLocal;
using basedatos::TipoArchivoLocal;
using prueba::Llamada;

class Reconciliar : public prueba::ConPartes {
 protected:
  void poner_cifrado(const fs::path& ruta, const std::string& json) {
    prueba::escribir_crudo(ruta, *basedatos::cifrado::encriptar(json));
  }

  /// The checks after a crash: no temporary file anywhere, every record
  /// file reads as its kind, every record file has its entry, every entry of
  /// a record kind has its file.
  void revisar_consistencia() {
    const auto idx = indice();
    std::set<std::string> con_archivo;
    struct Carpeta {
      const char* texto;
      const char* nativa;
      TipoArchivoLocal tipo;
    };
    for (const Carpeta& c : {Carpeta{"data\\c\\", "data/c", TipoArchivoLocal::Cuentas},
                             Carpeta{"data\\d\\", "data/d", TipoArchivoLocal::Ordenes},
                             Carpeta{"data\\l\\", "data/l", TipoArchivoLocal::Logs}}) {
      for (const std::string& n : prueba::nombres_en(base() / c.nativa)) {
        ASSERT_FALSE(basedatos::archivos::es_nombre_temporal(n)) << n;
        auto bytes = basedatos::archivos::leer_archivo_local(base(), c.texto, n);
        ASSERT_TRUE(bytes && *bytes) << n;
        if (c.tipo == TipoArchivoLocal::Cuentas) {
          auto r = basedatos::deserializar_bytes<basedatos::cuentas::Cuenta>(**bytes, true);
          ASSERT_TRUE(r) << n << ": " << r.error();
        } else if (c.tipo == TipoArchivoLocal::Logs) {
          auto r = basedatos::deserializar_bytes<basedatos::logs::Log>(**bytes, true);
          ASSERT_TRUE(r) << n << ": " << r.error();
        } else {
          auto r = basedatos::deserializar_bytes<basedatos::ordenes::Orden>(**bytes, true);
          ASSERT_TRUE(r) << n << ": " << r.error();
        }
        const IndiceArchivoLocal* e = idx.buscar(n);
        ASSERT_TRUE(e) << n;
        EXPECT_EQ(e->tipo, c.tipo) << n;
        EXPECT_EQ(e->carp, c.texto) << n;
        con_archivo.insert(n);
      }
    }
    for (const std::string& n : prueba::nombres_en(base() / "data" / "b"))
      ASSERT_FALSE(basedatos::archivos::es_nombre_temporal(n)) << n;
    for (const auto& [clave, e] : idx) {
      if (e.tipo == TipoArchivoLocal::Cuentas || e.tipo == TipoArchivoLocal::Ordenes ||
          e.tipo == TipoArchivoLocal::Logs) {
        EXPECT_TRUE(con_archivo.contains(clave)) << clave;
      }
    }
    EXPECT_TRUE(idx.contiene("000"));
    EXPECT_EQ(*trn_en_disco(), idx);
  }
};

TEST_F(Reconciliar, ArchivosSinEntradaYTemporales) {
  // trn knows one account, at version 7.
  IndiceArchivoLocal conocida;
  conocida.tipo = TipoArchivoLocal::Cuentas;
  conocida.carp = "data\\c\\";
  conocida.version_local = 7;
  conocida.version_nube = 6;
  basedatos::IndiceLocal trn;
  trn.insertar("A1", conocida);
  ASSERT_TRUE(basedatos::escribir(base(), "data\\b\\", "trn", trn, true));
  for (const char* n : {"A1", "A2"}) poner_cifrado(base() / "data/c" / n, "{}");
  poner_cifrado(base() / "data/d" / "13D2MX4W03.Vid(5).2.1", "{}");
  poner_cifrado(base() / "data/e" / "K1", "{}");
  poner_cifrado(base() / "data/f" / "F1", "{}");
  poner_cifrado(base() / "data/l" / "L1", "{}");
  for (const char* n : {"00vl", "01vl", "dirord", "02vl", "cat"}) poner_cifrado(base() / "data/b" / n, "{}");
  // Left-overs of replacements that never finished, and names that only
  // look like them.
  for (const char* n : {"data/c/.A1.Ab12cZ", "data/b/.trn.000000", "data/a/.menus.zzzzzz", ".pandora.QQQQQQ"})
    prueba::escribir_crudo(base() / n, "medio");
  for (const char* n : {"data/c/.A1.Ab12c", "data/c/.notas", ".bashrc.ABCDEF", "data/c/a b"})
    prueba::escribir_crudo(base() / n, "ajeno");

  auto r = basedatos::reconciliar(partes_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->apartado);
  EXPECT_EQ(r->agregadas, (std::vector<std::string>{"A2", "13D2MX4W03.Vid(5).2.1", "K1", "F1", "L1", "00vl", "01vl",
                                                    "dirord", "000"}));
  EXPECT_EQ(std::set<std::string>(r->borrados.begin(), r->borrados.end()),
            (std::set<std::string>{"data\\c\\.A1.Ab12cZ", "data\\b\\.trn.000000", "data\\a\\.menus.zzzzzz",
                                   ".pandora.QQQQQQ"}));
  for (const char* n : {"data/c/.A1.Ab12c", "data/c/.notas", ".bashrc.ABCDEF", "data/c/a b"})
    EXPECT_TRUE(fs::exists(base() / n)) << n;

  const auto idx = indice();
  EXPECT_EQ(*idx.buscar("A1"), conocida);
  const IndiceArchivoLocal k1 = *idx.buscar("K1");
  EXPECT_EQ(k1.tipo, TipoArchivoLocal::Cortes);
  EXPECT_EQ(k1.carp, "data\\e\\");
  EXPECT_EQ(k1.version_local, 1u);
  EXPECT_EQ(k1.version_nube, 0u);
  EXPECT_FALSE(k1.borrar);
  EXPECT_FALSE(k1.error);
  EXPECT_FALSE(k1.caducidad);
  EXPECT_EQ(idx.buscar("00vl")->tipo, TipoArchivoLocal::Vars);
  EXPECT_EQ(idx.buscar("01vl")->tipo, TipoArchivoLocal::ConfigInterface);
  EXPECT_EQ(idx.buscar("dirord")->tipo, TipoArchivoLocal::DirOrdenes);
  EXPECT_EQ(idx.buscar("000")->tipo, TipoArchivoLocal::Volatil);
  EXPECT_FALSE(idx.contiene("02vl"));
  EXPECT_FALSE(idx.contiene("cat"));
  EXPECT_EQ(*trn_en_disco(), idx);

  // A second run finds nothing more to do.
  auto otra = basedatos::reconciliar(partes_);
  ASSERT_TRUE(otra);
  EXPECT_TRUE(otra->agregadas.empty());
  EXPECT_TRUE(otra->borrados.empty());
}

TEST_F(Reconciliar, TrnIlegibleSeApartaYSeReconstruye) {
  partes_.reloj = std::make_shared<librerias::RelojFijo>(librerias::Instante(std::chrono::seconds(1741600000)));
  poner_cifrado(base() / "data/c/A1", "{}");
  prueba::escribir_crudo(base() / "data/b/trn", "no es un índice");
  testing::internal::CaptureStderr();
  auto r = basedatos::reconciliar(partes_);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->apartado);
  EXPECT_EQ(*r->apartado, "data\\b\\trn.roto.20250310094640");
  EXPECT_EQ(prueba::leer_crudo(base() / "data/b/trn.roto.20250310094640"), "no es un índice");
  EXPECT_NE(err.find("trn.roto.20250310094640"), std::string::npos) << err;
  EXPECT_NE(err.find("Error 1129772"), std::string::npos) << err;
  EXPECT_EQ(r->agregadas, (std::vector<std::string>{"A1", "000"}));
  EXPECT_EQ(*trn_en_disco(), indice());
}

// An empty "trn" was rebuilt as if absent: no copy kept, no line on stderr.
TEST_F(Reconciliar, TrnVacioEsDanoComoCualquierOtro) {
  partes_.reloj = std::make_shared<librerias::RelojFijo>(librerias::Instante(std::chrono::seconds(1741600000)));
  prueba::escribir_crudo(base() / "data/b/trn", "");
  testing::internal::CaptureStderr();
  auto r = basedatos::reconciliar(partes_);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->apartado);
  EXPECT_EQ(*r->apartado, "data\\b\\trn.roto.20250310094640");
  EXPECT_TRUE(fs::exists(base() / "data/b/trn.roto.20250310094640"));
  EXPECT_NE(err.find("el archivo está vacío"), std::string::npos) << err;
}

// Records were written through a record folder that is a symbolic link, to
// wherever it pointed.
TEST_F(Reconciliar, UnaCarpetaDeRegistrosQueEsEnlaceSeRechaza) {
  const fs::path fuera = base().parent_path() / (base().filename().string() + "_fuera");
  fs::create_directories(fuera);
  fs::create_directories(base() / "data");
  fs::create_directory_symlink(fuera, base() / "data/l");
  auto r = basedatos::reconciliar(partes_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "La carpeta \"data\\l\\\" es un enlace simbólico: se rechaza, los registros no se guardan fuera de la "
            "carpeta de datos");
  auto w = basedatos::archivos::escribir_archivo(base(), "data\\l\\", "L1", "x");
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(),
            "La carpeta \"data\\l\\\" pasa por un enlace simbólico (l); no se escribe fuera de la carpeta de datos");
  EXPECT_TRUE(fs::is_empty(fuera));
  fs::remove_all(fuera);
}

// ---------------------------------------------------------------------------
// Faults and cuts at every step of a save
// ---------------------------------------------------------------------------

class Cortes : public Reconciliar {
 protected:
  /// A store with some history, and the save that the test interrupts.
  void preparar() {
    for (int i = 0; i < 3; ++i) {
      basedatos::cuentas::Cuenta c;
      c.id = fmt::format("C{}", i);
      c.nom = "antes";
      ASSERT_TRUE(basedatos::guardar(partes_, TipoArchivoLocal::Cuentas, c.id, c, std::nullopt));
    }
    ASSERT_TRUE(basedatos::registrar_log(partes_, modelo::EventoLog::InicioSistema, ""));
  }
  Resultado<std::uint64_t> el_guardado() {
    basedatos::cuentas::Cuenta c;
    c.id = "C1";
    c.nom = "despues";
    c.cerrado = true;
    return basedatos::guardar(partes_, TipoArchivoLocal::Cuentas, c.id, c, 5);
  }
  std::string nom_en_disco() {
    auto r = basedatos::leer_archivo<basedatos::cuentas::Cuenta>(base(), "data\\c\\", "C1", true);
    EXPECT_TRUE(r && *r);
    return r && *r ? (*r)->nom : "";
  }
  /// As after a restart: fresh parts over the same folder, reconciled.
  void reiniciar() {
    basedatos::archivos::poner_sistema_archivos(nullptr);
    partes_ = basedatos::partes_nuevas(base());
    partes_.configuracion->bloquear()->servidor_local = 1;
    ser_servidor(true);
    auto r = basedatos::reconciliar(partes_);
    ASSERT_TRUE(r) << r.error();
  }
};

TEST_F(Cortes, CadaPasoDeUnGuardado) {
  preparar();
  // How many disk-changing calls one save makes.
  auto contar = prueba::instalar_fallas();
  ASSERT_TRUE(el_guardado());
  const int pasos = contar->cuenta(Llamada::mutacion);
  ASSERT_GE(pasos, 6);  // the record's temporary file: create, write; the journal: open, write, flush; the rename
  basedatos::archivos::poner_sistema_archivos(nullptr);

  for (bool corte : {false, true}) {
    for (int paso = 1; paso <= pasos; ++paso) {
      SCOPED_TRACE(fmt::format("{} en el paso {}", corte ? "corte" : "falla", paso));
      for (const std::string& n : prueba::nombres_en(base())) fs::remove_all(base() / n);
      partes_ = basedatos::partes_nuevas(base());
      partes_.configuracion->bloquear()->servidor_local = 1;
      ser_servidor(true);
      preparar();
      const auto antes = trn_en_disco();

      auto f = prueba::instalar_fallas();
      f->agregar({Llamada::mutacion, paso, EIO, corte});
      auto r = el_guardado();
      basedatos::archivos::poner_sistema_archivos(nullptr);  // the machine is back
      const std::string nom = nom_en_disco();
      EXPECT_TRUE(nom == "antes" || nom == "despues") << nom;
      if (!r) {
        EXPECT_TRUE(r.error().starts_with("No se pudo ")) << r.error();
      }
      if (!corte && !r && nom == "antes") {
        EXPECT_EQ(indice().buscar("C1")->version_local, 1u);
      }

      reiniciar();
      revisar_consistencia();
      EXPECT_EQ(nom_en_disco(), nom);  // the restart changes no record
      const std::uint64_t v = indice().buscar("C1")->version_local;
      EXPECT_TRUE(v == 1 || v == 2) << v;
      if (v == 2) {
        EXPECT_EQ(nom, "despues");
      }
    }
  }
}

TEST_F(Cortes, ProcesosMatadosEnMedioDeGuardados) {
  std::mt19937 azar(12345);
  for (int ronda = 0; ronda < 12; ++ronda) {
    SCOPED_TRACE(ronda);
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      // The child saves without end; one byte through the pipe per save.
      ::close(tubo[0]);
      for (int i = 0;; ++i) {
        basedatos::cuentas::Cuenta c;
        c.id = fmt::format("R{}", i % 7);
        c.nom = std::string(static_cast<std::size_t>(50 + i % 300), 'n');
        if (!basedatos::guardar(partes_, TipoArchivoLocal::Cuentas, c.id, c, std::nullopt)) ::_exit(3);
        if (i % 5 == 0 && !basedatos::registrar_log(partes_, modelo::EventoLog::Cuenta, c.nom)) ::_exit(4);
        const char b = 1;
        if (::write(tubo[1], &b, 1) != 1) ::_exit(5);
      }
    }
    ::close(tubo[1]);
    const int esperar = std::uniform_int_distribution<int>(1, 40)(azar);
    char b;
    for (int k = 0; k < esperar; ++k) ASSERT_EQ(::read(tubo[0], &b, 1), 1);
    ::kill(hijo, SIGKILL);
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    EXPECT_TRUE(WIFSIGNALED(estado)) << estado;
    ::close(tubo[0]);

    reiniciar();
    revisar_consistencia();
  }
}

}  // namespace

namespace guardar_diario_test {

namespace fs = std::filesystem;
using prueba::Llamada;
using basedatos::IndiceArchivoLocal;
using basedatos::IndiceLocal;
using basedatos::TipoArchivoLocal;

// Under a sanitizer every save costs several times more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int RONDAS = 30;
#else
constexpr int RONDAS = 200;
#endif

class Diario : public prueba::ConPartes {
 protected:
  ~Diario() override { basedatos::diario::detalle::poner_limite(std::nullopt); }

  Resultado<std::uint64_t> guardar(const std::string& id, const std::string& nom = "n") {
    basedatos::cuentas::Cuenta c;
    c.id = id;
    c.nom = nom;
    return basedatos::guardar(partes_, TipoArchivoLocal::Cuentas, c.id, c, std::nullopt);
  }
  /// As after a crash: fresh parts over the same folder, then the start-up
  /// reconciliation (on the file calls installed).
  basedatos::Reconciliacion reiniciar() {
    partes_ = basedatos::partes_nuevas(base());
    partes_.configuracion->bloquear()->servidor_local = 1;
    partes_.reloj = std::make_shared<librerias::RelojFijo>(librerias::Instante(std::chrono::seconds(1741600000)));
    ser_servidor(true);
    auto r = basedatos::reconciliar(partes_);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : basedatos::Reconciliacion{};
  }
  fs::path diario() const { return base() / "data/b/trnj"; }
  /// The journal's size; 0 when there is none.
  std::uintmax_t tam_diario() const {
    std::error_code ec;
    const auto t = fs::file_size(diario(), ec);
    return ec ? 0 : t;
  }
  /// Where each frame of the journal starts, and its end (the room of zeros
  /// written ahead starts there).
  std::vector<std::size_t> marcos() {
    const std::string j = prueba::leer_crudo(diario());
    std::vector<std::size_t> inicios;
    std::size_t p = 0;
    while (p + 4 <= j.size()) {
      std::uint32_t n = 0;
      for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(j[p + i])) << (8 * i);
      if (n == 0) break;
      inicios.push_back(p);
      p += 4 + n;
    }
    inicios.push_back(std::min(p, j.size()));
    return inicios;
  }
};

// ---------------------------------------------------------------------------
// A child saving without pause, killed at random moments
// ---------------------------------------------------------------------------

struct Informe {
  std::uint32_t n;        // the save's number in the child's run
  std::uint64_t version;  // what it returned
};

/// The key of the child's n-th save in round `r`: keys come back and new
/// ones appear.
std::string clave_hija(int r, std::uint32_t n) { return fmt::format("R{}", (r * 7 + n) % 300); }

/// The model's index after the save of `clave` (new: appended at version 1).
void aplicar(IndiceLocal& m, const std::string& clave) {
  if (IndiceArchivoLocal* e = m.buscar(clave)) {
    ++e->version_local;
    return;
  }
  IndiceArchivoLocal e;
  e.tipo = TipoArchivoLocal::Cuentas;
  e.carp = "data\\c\\";
  e.version_local = 1;
  m.insertar(clave, e);
}

/// The real file calls without the device flushes: a killed process loses
/// nothing the kernel holds, so the flushes only cost time here.
class SinFlush : public basedatos::archivos::SistemaArchivosPosix {
 public:
  int sincronizar(int) override { return 0; }
  int sincronizar_datos(int) override { return 0; }
  int sincronizar_carpeta(const fs::path&) override { return 0; }
};

class Matar : public Diario, public ::testing::WithParamInterface<bool> {};

TEST_P(Matar, CadaGuardadoDevueltoSobreviveAlSigkill) {
  const bool compactar = GetParam();
  basedatos::archivos::poner_sistema_archivos(std::make_shared<SinFlush>());
  // A branch with 10,000 entries, written whole.
  {
    auto indice = partes_.indice_local->bloquear();
    for (int i = 0; i < 10000; ++i) {
      IndiceArchivoLocal e;
      e.tipo = TipoArchivoLocal::Cuentas;
      e.carp = "data\\c\\";
      e.version_local = 1 + i % 5;
      e.version_nube = i % 3;
      indice->insertar(fmt::format("13D2MX{:05}", i), e);
    }
    ASSERT_TRUE(basedatos::diario::escribir_entero(base(), *indice));
  }
  reiniciar();
  // Forced compaction: the journal is written into "trn" every few saves.
  if (compactar) basedatos::diario::detalle::poner_limite(300);

  std::mt19937 azar(compactar ? 777 : 4242);
  // The model: the index as loaded after the last restart, which each round
  // checks it equals (one copy for the whole run, not two per round).
  IndiceLocal esperado = partes_.indice_local->copia();
  for (int ronda = 0; ronda < RONDAS; ++ronda) {
    SCOPED_TRACE(ronda);
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      ::close(tubo[0]);
      for (std::uint32_t n = 0;; ++n) {
        auto v = guardar(clave_hija(ronda, n), std::string(20 + n % 50, 'x'));
        if (!v) ::_exit(3);
        const Informe inf{n, *v};
        if (::write(tubo[1], &inf, sizeof inf) != static_cast<ssize_t>(sizeof inf)) ::_exit(4);
      }
    }
    ::close(tubo[1]);
    const int esperar = std::uniform_int_distribution<int>(0, 30)(azar);
    std::vector<Informe> informes;
    Informe inf{};
    while (static_cast<int>(informes.size()) < esperar && ::read(tubo[0], &inf, sizeof inf) == sizeof inf)
      informes.push_back(inf);
    // A random moment inside the next save: a spin on the clock, not yields,
    // which on a busy core hand it over for a whole time slice each.
    const auto hasta = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(azar));
    while (std::chrono::steady_clock::now() < hasta) {
    }
    ::kill(hijo, SIGKILL);
    while (::read(tubo[0], &inf, sizeof inf) == sizeof inf) informes.push_back(inf);
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFSIGNALED(estado)) << "the child ended by itself: " << estado;
    ::close(tubo[0]);

    // Every returned save, with its version.
    for (std::size_t k = 0; k < informes.size(); ++k) {
      ASSERT_EQ(informes[k].n, k);
      const std::string clave = clave_hija(ronda, informes[k].n);
      aplicar(esperado, clave);
      ASSERT_EQ(esperado.buscar(clave)->version_local, informes[k].version) << clave;
    }
    const std::string en_vuelo = clave_hija(ronda, static_cast<std::uint32_t>(informes.size()));
    testing::internal::CaptureStderr();
    reiniciar();
    (void)testing::internal::GetCapturedStderr();
    {
      // Compared in place, and released before the next child is forked.
      auto cargado = partes_.indice_local->bloquear();
      // The save under way when the kill came may have reached the disk too;
      // nothing else may be there.
      if (!(*cargado == esperado)) aplicar(esperado, en_vuelo);
      ASSERT_EQ(*cargado, esperado) << "after " << informes.size() << " returned saves";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Diario, Matar, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "CompactandoCadaPocos" : "SinCompactar"; });

// ---------------------------------------------------------------------------
// One flush per save
// ---------------------------------------------------------------------------

// A save flushed the device three times (the record file, its folder, the
// journal). Its one flush is now the journal's frame, which carries the
// record's bytes; the record file ends byte for byte as the record, and a
// compaction flushes every record file written since before it empties the
// journal.
TEST_F(Diario, UnGuardadoEsUnFlushYLaCompactacionConsolidaLosArchivos) {
  reiniciar();
  ASSERT_TRUE(guardar("A"));  // the journal's first frame: its folder is flushed once
  auto flushes = [](prueba::FallasArchivos& f) {
    return f.cuenta(Llamada::sincronizar) + f.cuenta(Llamada::sincronizar_datos) +
           f.cuenta(Llamada::sincronizar_carpeta);
  };
  for (const char* clave : {"A", "B", "C", "A"}) {
    SCOPED_TRACE(clave);
    auto f = prueba::instalar_fallas();
    const std::string nom = fmt::format("de {} {}", clave, tam_diario());
    ASSERT_TRUE(guardar(clave, nom));
    EXPECT_EQ(flushes(*f), 1);
    EXPECT_EQ(f->cuenta(Llamada::sincronizar_datos), 1);
    basedatos::cuentas::Cuenta c;
    c.id = clave;
    c.nom = nom;
    EXPECT_EQ(prueba::leer_crudo(base() / "data/c" / clave), *basedatos::bytes_de_registro(clave, c, true));
  }
  auto f = prueba::instalar_fallas();
  basedatos::diario::compactar_al_cerrar();
  EXPECT_EQ(tam_diario(), 0u);
  // A, B and C (each once), "trn"'s temporary file; "data\c\" and "data\b\".
  EXPECT_EQ(f->cuenta(Llamada::sincronizar), 4);
  EXPECT_EQ(f->cuenta(Llamada::sincronizar_carpeta), 2);
  f = prueba::instalar_fallas();
  basedatos::diario::compactar_al_cerrar();
  EXPECT_EQ(f->cuenta(Llamada::sincronizar), 1);  // nothing written since: "trn" alone
}

// The frame is durable and the rename of the record file fails: the save
// says so, but its frame holds it, so every reader gets the frame's bytes, a
// compaction writes them into the file, and so does a restart.
TEST_F(Diario, UnArchivoQueNoSePusoSeLeeDelDiario) {
  reiniciar();
  ASSERT_TRUE(guardar("A", "antes"));
  const std::string antes = prueba::leer_crudo(base() / "data/c/A");
  auto nom_leido = [&] {
    auto r = basedatos::leer_archivo<basedatos::cuentas::Cuenta>(base(), "data\\c\\", "A", true);
    EXPECT_TRUE(r && *r);
    return r && *r ? (*r)->nom : "";
  };
  for (bool compactar : {true, false}) {
    SCOPED_TRACE(compactar ? "compactación" : "reinicio");
    auto f = prueba::instalar_fallas();
    f->agregar({Llamada::renombrar, 1, EIO});
    const std::uint64_t antes_v = indice().buscar("A")->version_local;
    auto r = guardar("A", "despues");
    basedatos::archivos::poner_sistema_archivos(nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No se pudo consolidar el archivo, " + basedatos::archivos::descripcion_so(EIO));
    const std::optional<std::uint64_t> v = antes_v + 1;
    EXPECT_EQ(indice().buscar("A")->version_local, *v);
    EXPECT_EQ(prueba::leer_crudo(base() / "data/c/A"), antes);
    EXPECT_EQ(nom_leido(), "despues");
    for (const auto& n : prueba::nombres_en(base() / "data/c")) EXPECT_FALSE(basedatos::archivos::es_nombre_temporal(n));
    if (compactar) basedatos::diario::compactar_al_cerrar();
    else reiniciar();
    EXPECT_NE(prueba::leer_crudo(base() / "data/c/A"), antes);
    EXPECT_EQ(nom_leido(), "despues");
    EXPECT_EQ(indice().buscar("A")->version_local, *v);
    EXPECT_EQ(*trn_en_disco(), indice());
    // Back as it was for the next round.
    ASSERT_TRUE(guardar("A", "antes"));
    ASSERT_EQ(prueba::leer_crudo(base() / "data/c/A"), antes);
  }
}

// A power cut can leave a record file empty: its rename reached the disk,
// its bytes (flushed only at a compaction) did not. The frame holds them:
// the next start writes them back, for a key saved before and a new one.
TEST_F(Diario, UnArchivoVacioTrasUnCorteDeLuzSeReponeDelDiario) {
  reiniciar();
  ASSERT_TRUE(guardar("A", "antes"));
  reiniciar();
  ASSERT_TRUE(guardar("A", "despues"));
  ASSERT_TRUE(guardar("B", "nueva"));
  for (const char* clave : {"A", "B"}) prueba::escribir_crudo(base() / "data/c" / clave, "");
  reiniciar();
  for (const auto& [clave, nom] : {std::pair{"A", "despues"}, std::pair{"B", "nueva"}}) {
    auto r = basedatos::leer_archivo<basedatos::cuentas::Cuenta>(base(), "data\\c\\", clave, true);
    ASSERT_TRUE(r && *r) << clave;
    EXPECT_EQ((*r)->nom, nom);
  }
}

// A journal as the earlier saves wrote it, entry frames alone with the
// record files written beside them, still loads.
TEST_F(Diario, UnDiarioDeEntradasSolasSeCarga) {
  reiniciar();
  {
    auto indice = partes_.indice_local->bloquear();
    for (const char* clave : {"V1", "V2", "V1"}) {
      basedatos::cuentas::Cuenta c;
      c.id = clave;
      ASSERT_TRUE(basedatos::escribir(base(), "data\\c\\", clave, c, true));
      IndiceArchivoLocal e;
      if (const IndiceArchivoLocal* a = indice->buscar(clave)) e = *a;
      e.tipo = TipoArchivoLocal::Cuentas;
      e.carp = "data\\c\\";
      ++e.version_local;
      indice->insertar(clave, e);
      ASSERT_TRUE(basedatos::diario::anotar(base(), *indice, {clave}));
    }
  }
  const IndiceLocal antes = indice();
  ASSERT_GT(tam_diario(), 0u);
  const auto r = reiniciar();
  EXPECT_EQ(r.marcos, 3u);
  EXPECT_FALSE(r.diario_apartado);
  EXPECT_EQ(indice(), antes);
  EXPECT_EQ(indice().buscar("V1")->version_local, 2u);
}

// ---------------------------------------------------------------------------
// Damage
// ---------------------------------------------------------------------------

TEST_F(Diario, DanosDelDiario) {
  using Lista = std::vector<std::pair<std::string, std::uint64_t>>;
  struct Caso {
    std::string nombre;
    std::function<void()> danar;     // after: trn {000, A, B}, then C1 v1, C2 v1, C1 v2 journaled
    Lista queda;                         // the index after the load, in order
    bool aparte;                         // the journal is set aside
    std::string linea;                   // in the line on stderr
  };
  auto preparar = [&] {
    for (const std::string& n : prueba::nombres_en(base())) fs::remove_all(base() / n);
    reiniciar();
    ASSERT_TRUE(guardar("A"));
    ASSERT_TRUE(guardar("B"));
    reiniciar();  // trn {000, A, B}, the journal empty
    ASSERT_EQ(tam_diario(), 0u);
    ASSERT_TRUE(guardar("C1"));
    ASSERT_TRUE(guardar("C2"));
    ASSERT_TRUE(guardar("C1"));
    ASSERT_EQ(marcos().size(), 5u);  // base, 3 frames, end
  };
  preparar();
  const auto m = marcos();
  const std::size_t ultimo = m[4] - m[3], medio = m[3] - m[2];
  const Lista sin_ultimo{{"000", 1}, {"A", 1}, {"B", 1}, {"C1", 1}, {"C2", 1}};
  const Lista todo{{"000", 1}, {"A", 1}, {"B", 1}, {"C1", 2}, {"C2", 1}};
  auto voltear = [](const fs::path& ruta, std::size_t pos) {
    std::string j = prueba::leer_crudo(ruta);
    j[pos] = static_cast<char>(j[pos] ^ 0xFF);
    prueba::escribir_crudo(ruta, j);
  };
  std::vector<Caso> casos;
  for (std::size_t k = 0; k < ultimo; ++k)
    casos.push_back({fmt::format("último marco cortado a {} bytes", k),
                     [this, k] { fs::resize_file(diario(), marcos()[3] + k); }, sin_ultimo, false,
                     k == 0 ? "" : "se cortó el último marco"});
  for (std::size_t k = 0; k < ultimo; ++k)
    casos.push_back({fmt::format("byte {} del último marco volteado", k),
                     [this, k, voltear] { voltear(diario(), marcos()[3] + k); }, sin_ultimo, false,
                     "se cortó el último marco"});
  // The middle frame (C2) damaged, its length included: the frames after it
  // cannot be trusted. C1 keeps its first frame; C2 comes back from its file.
  for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{5}, medio - 1})
    casos.push_back({fmt::format("byte {} del marco del medio volteado", k),
                     [this, k, voltear] { voltear(diario(), marcos()[2] + k); }, sin_ultimo, true,
                     "marco dañado en el byte"});
  // A compaction that stopped before the journal was emptied: "trn" holds
  // every frame already.
  casos.push_back({"diario cuyo trn ya tiene sus marcos",
                   [this] {
                     const std::string j = prueba::leer_crudo(diario());
                     auto indice = partes_.indice_local->bloquear();
                     ASSERT_TRUE(basedatos::diario::escribir_entero(base(), *indice));
                     prueba::escribir_crudo(diario(), j);
                   },
                   todo, true, "no corresponde al \"trn\" actual"});
  casos.push_back({"diario sano", [] {}, todo, false, ""});

  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    preparar();
    c.danar();

    testing::internal::CaptureStderr();
    const auto r = reiniciar();
    const std::string err = testing::internal::GetCapturedStderr();
    Lista queda;
    for (const auto& [k, e] : indice()) queda.emplace_back(k, e.version_local);
    EXPECT_EQ(queda, c.queda);
    EXPECT_EQ(r.diario_apartado.has_value(), c.aparte);
    if (c.aparte) {
      EXPECT_EQ(r.diario_apartado.value_or(""), "data\\b\\trnj.roto.20250310094640");
      EXPECT_TRUE(fs::exists(base() / "data/b/trnj.roto.20250310094640"));
    }
    if (c.linea.empty()) EXPECT_EQ(err, "");
    else EXPECT_NE(err.find(c.linea), std::string::npos) << err;
    // The load compacted: the disk holds the loaded index, the journal empty.
    EXPECT_EQ(*trn_en_disco(), indice());
    EXPECT_EQ(tam_diario(), 0u);
  }
}

// ---------------------------------------------------------------------------
// Same index
// ---------------------------------------------------------------------------

TEST_F(Diario, ElIndiceCargadoEsElDeMemoria) {
  reiniciar();
  std::mt19937 azar(99);
  bool volatil_pendiente = false;
  auto sin_volatil = [](IndiceLocal i) {
    i.quitar("000");
    return i;
  };
  for (int paso = 0; paso < 400; ++paso) {
    const int op = std::uniform_int_distribution<int>(0, 99)(azar);
    SCOPED_TRACE(fmt::format("paso {}, operación {}", paso, op));
    if (op < 45) {
      ASSERT_TRUE(guardar(fmt::format("K{}", std::uniform_int_distribution<int>(0, 30)(azar))));
    } else if (op < 52) {
      basedatos::cuentas::Cuenta c;
      c.id = fmt::format("K{}", std::uniform_int_distribution<int>(0, 30)(azar));
      c.cerrado = true;
      ASSERT_TRUE(basedatos::guardar(partes_, TipoArchivoLocal::Cuentas, c.id, c, 5));  // with an expiry
    } else if (op < 60) {
      ASSERT_TRUE(basedatos::guardar_vars(modelo::vars::VarsLocal{}, partes_));
    } else if (op < 65) {
      ASSERT_TRUE(basedatos::guardar_config_interf(partes_, false));
    } else if (op < 72) {
      ASSERT_TRUE(basedatos::registrar_log(partes_, modelo::EventoLog::Cuenta, "x"));
    } else if (op < 82) {
      ASSERT_TRUE(basedatos::guardar_volatil(partes_));
      volatil_pendiente = true;
      continue;
    } else if (op < 86) {
      // The backup marks and removes entries; it writes the index whole.
      auto indice = partes_.indice_local->bloquear();
      if (!indice->empty()) indice->en(0).second.version_nube = 9;
      if (indice->size() > 3) indice->quitar(indice->en(2).first);
      ASSERT_TRUE(basedatos::diario::escribir_entero(base(), *indice));
    } else if (op < 90) {
      if (paso % 2) basedatos::diario::detalle::poner_limite(200);
      else basedatos::diario::detalle::poner_limite(std::nullopt);
    } else if (op < 95) {
      basedatos::diario::compactar_al_cerrar();
    } else {
      const IndiceLocal antes = indice();
      const auto r = reiniciar();
      // Less what the reconciliation added (files whose entry the backup
      // removed), the load gives the index memory had.
      IndiceLocal cargado = indice();
      for (const auto& k : r.agregadas) cargado.quitar(k);
      if (volatil_pendiente) EXPECT_EQ(sin_volatil(cargado), sin_volatil(antes));
      else EXPECT_EQ(cargado, antes);
    }
    // A save of another kind carries the volatile change; so does every
    // write of the whole index.
    if (op < 86 || op >= 90) volatil_pendiente = false;
    if (volatil_pendiente) ASSERT_EQ(sin_volatil(*trn_en_disco()), sin_volatil(indice()));
    else ASSERT_EQ(*trn_en_disco(), indice());
  }
}

// The volatile state's change reaches the disk with the next save of
// another kind, and a normal close writes everything whole.
TEST_F(Diario, ElCierreCompactaYElVolatilViajaConElSiguiente) {
  reiniciar();
  ASSERT_TRUE(guardar("A"));
  ASSERT_EQ(*basedatos::guardar_volatil(partes_), 2u);
  EXPECT_EQ(trn_en_disco()->buscar("000")->version_local, 1u);
  ASSERT_TRUE(guardar("B"));
  EXPECT_EQ(trn_en_disco()->buscar("000")->version_local, 2u);
  EXPECT_GT(tam_diario(), 0u);
  basedatos::diario::compactar_al_cerrar();
  EXPECT_EQ(tam_diario(), 0u);
  auto trn = basedatos::leer_archivo<IndiceLocal>(base(), "data\\b\\", "trn", true);
  ASSERT_TRUE(trn && *trn);
  EXPECT_EQ(**trn, indice());
}

}  // namespace guardar_diario_test
