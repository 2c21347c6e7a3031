// Crash safety: the start-up reconciliation of the index with the folders,
// faults and cuts injected at every step of a save, and child processes
// killed in the middle of saves. Afterwards every record file reads and the
// index matches the folders.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "almacen_partes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/guardar_fijos.hpp"
#include "basedatos/ordenes.hpp"

namespace {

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
  ASSERT_GE(pasos, 8);  // record file and trn: create, write, flush, rename, folder flush each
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
