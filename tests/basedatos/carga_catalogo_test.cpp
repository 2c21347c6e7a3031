// The local catalogue load: progress texts, tables that are missing, corrupt
// or filed under another kind, the set-aside kinds, the picture-list
// version, and an index that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basedatos/almacen.hpp"
#include "basedatos/carga.hpp"
#include "basedatos/guardar.hpp"
#include "entorno.hpp"
#include "modelo/demo_config.hpp"

namespace carga_catalogo_test {

namespace fs = std::filesystem;
using basedatos::IndiceCatalogo;
using basedatos::TipoArchivoNube;
using modelo::archivos::IndiceArchivoNube;
using prueba::Llamada;

// Each test fills indice_, writes it to disk as "cat" and then runs the load on tablas_. The two
// indexes are separate objects, so an entry reaches tablas_ only through the load or an explicit
// poner. textos_ keeps growing across the loads of one test.
class Carga : public prueba::ConCarpeta {
 protected:
  // The callback captures this and runs during a load, when all members exist. aperturas_ stays
  // empty until a test installs fallas_, so tests that don't count opens need no setup.
  Carga() : tablas_(basedatos::tablas_nuevas(base())) {
    tablas_.texto_arranque = [this](const std::string& t) {
      textos_.push_back(t);
      if (fallas_) aperturas_.push_back(fallas_->cuenta(Llamada::abrir_lectura));
    };
  }
  // Key and kind are separate arguments so that a test can file an entry under a kind other than
  // its own.
  void entrada(TipoArchivoNube clave, TipoArchivoNube tipo, std::string version, std::string nom_arch) {
    indice_.insertar(clave, IndiceArchivoNube{tipo, std::move(version), "2.0.7", std::move(nom_arch)});
  }
  // The assertion inside returns from this helper only; the calling test goes on after a failed
  // write.
  template <class T>
  void tabla(const std::string& nom_arch, const T& valor) {
    ASSERT_TRUE(basedatos::escribir(base(), "data\\a\\", nom_arch, valor, true));
  }
  void escribir_indice() { ASSERT_TRUE(basedatos::escribir(base(), "data\\b\\", "cat", indice_, true)); }
  // Unwraps two levels unchecked, the read result and the optional inside it, so "cat" must exist
  // and be readable when this is called.
  IndiceCatalogo cat_en_disco() {
    return **basedatos::leer_archivo<IndiceCatalogo>(base(), "data\\b\\", "cat", true);
  }

  basedatos::TablasCatalogo tablas_;
  IndiceCatalogo indice_;
  std::vector<std::string> textos_;
  std::vector<int> aperturas_;  // files opened when each text was set
  std::shared_ptr<prueba::FallasArchivos> fallas_;
};

TEST_F(Carga, ProgresoAntesDeCadaArchivo) {
  // Done over total as a percentage with one decimal: 2 of 3 is 66.67, shown as 66.7, and 1 of 7
  // is 14.29, shown as 14.3. The spacing is the same for one and two integer digits.
  EXPECT_EQ(basedatos::texto_progreso(0, 3), "🌔   0.0%");
  EXPECT_EQ(basedatos::texto_progreso(2, 3), "🌔   66.7%");
  EXPECT_EQ(basedatos::texto_progreso(1, 7), "🌔   14.3%");

  entrada(TipoArchivoNube::identidad, TipoArchivoNube::identidad, "v1", "identidad");
  entrada(TipoArchivoNube::usuarios, TipoArchivoNube::usuarios, "v2", "usuarios");
  entrada(TipoArchivoNube::permisos, TipoArchivoNube::permisos, "v3", "permisos");
  entrada(TipoArchivoNube::clientes, TipoArchivoNube::clientes, "v4", "clientes");
  escribir_indice();
  tabla("identidad", modelo::demo_config::identidad());
  tabla("usuarios", modelo::demo_config::usuarios());
  tabla("permisos", modelo::demo_config::permisos());
  tabla("clientes", modelo::demo_config::clientes());

  // Installed after the setup writes, so the count starts with the load itself. At "25.0%", one of
  // four entries is done and two files have been opened: "cat" and "identidad".
  fallas_ = prueba::instalar_fallas();
  ASSERT_TRUE(basedatos::cargar_catalogo_local(tablas_));
  EXPECT_EQ(textos_, (std::vector<std::string>{"🌔   0.0%", "🌔   25.0%", "🌔   50.0%", "🌔   75.0%"}));
  EXPECT_EQ(aperturas_, (std::vector<int>{1, 2, 3, 4}));  // "cat", then one table before each text
  EXPECT_EQ(tablas_.identidad->copia(), modelo::demo_config::identidad());
  EXPECT_EQ(tablas_.usuarios->copia(), modelo::demo_config::usuarios());
  EXPECT_EQ(tablas_.permisos->copia(), modelo::demo_config::permisos());
  EXPECT_EQ(tablas_.clientes->copia(), modelo::demo_config::clientes());
  EXPECT_EQ(cat_en_disco(), indice_);
  EXPECT_EQ(tablas_.indice_catalogo->copia(), indice_);
}

TEST_F(Carga, TablasAusentesCorruptasYDeOtroTipo) {
  // Content put in beforehand tells a table that was left alone from one that was emptied.
  const auto usuarios_previos = modelo::demo_config::usuarios();
  tablas_.usuarios->poner(usuarios_previos);
  tablas_.version_imagenes->poner("previa");

  entrada(TipoArchivoNube::terminales, TipoArchivoNube::terminales, "t1", "terminales");   // missing file
  entrada(TipoArchivoNube::usuarios, TipoArchivoNube::usuarios, "u1", "usuarios");         // corrupt
  // Filed under pisos but of kind clientes: the rows must land in clientes, and the entry keeps
  // version "c1".
  entrada(TipoArchivoNube::pisos, TipoArchivoNube::clientes, "c1", "clientes");            // other kind
  entrada(TipoArchivoNube::precuentas, TipoArchivoNube::precuentas, "p1", "precuentas");   // readable
  entrada(TipoArchivoNube::prepagos, TipoArchivoNube::prepagos, "q1", "prepagos");         // missing
  entrada(TipoArchivoNube::impresoras, TipoArchivoNube::impresoras, "i1", "../../pandora");  // outside name
  entrada(TipoArchivoNube::arbol_imagenes, TipoArchivoNube::arbol_imagenes, "a7", "arbol");
  entrada(TipoArchivoNube::identidad, TipoArchivoNube::identidad, "d1", "vacia");          // empty file
  escribir_indice();
  // Encrypted correctly, so decryption succeeds and the failure has to come from the content.
  prueba::escribir_crudo(base() / "data/a/usuarios", *basedatos::cifrado::encriptar(R"({"1":{"id_usu":"x"}})"));
  tabla("clientes", modelo::demo_config::clientes());
  // Neither encrypted nor JSON, yet the entry keeps its version: for this kind the load does not
  // require the content to parse. The missing prepagos file does lose its version.
  prueba::escribir_crudo(base() / "data/a/precuentas", "lo que sea");
  prueba::escribir_crudo(base() / "data/a/vacia", "");
  // From data/a, "../../pandora" resolves to this file. Because it exists and decrypts, the
  // cleared version of impresoras cannot be blamed on a missing file.
  prueba::escribir_crudo(base() / "pandora", *basedatos::cifrado::encriptar("{}"));
  const modelo::archivos::ArbolImagenes arbol = {{"tick", "logo.png", "https://127.0.0.1/logo.png", "ab"}};
  tabla("arbol", arbol);

  testing::internal::CaptureStderr();
  ASSERT_TRUE(basedatos::cargar_catalogo_local(tablas_));
  testing::internal::GetCapturedStderr();
  // Failed entries count towards progress too: eight entries give eight texts, the last at 7 of 8,
  // or 87.5%.
  EXPECT_EQ(textos_.size(), 8u);
  EXPECT_EQ(textos_.back(), "🌔   87.5%");

  IndiceCatalogo esperado = indice_;
  // Just the version is blanked for these five; kind, program version and file name stay. The
  // entries under pisos, precuentas and arbol_imagenes are expected unchanged.
  for (auto t : {TipoArchivoNube::terminales, TipoArchivoNube::usuarios, TipoArchivoNube::prepagos,
                 TipoArchivoNube::impresoras, TipoArchivoNube::identidad})
    esperado.buscar(t)->version.clear();
  EXPECT_EQ(tablas_.indice_catalogo->copia(), esperado);
  EXPECT_EQ(cat_en_disco(), esperado);
  EXPECT_EQ(cat_en_disco().buscar(TipoArchivoNube::terminales)->nom_arch, "terminales");

  EXPECT_EQ(tablas_.usuarios->copia(), usuarios_previos);  // keeps its content
  EXPECT_EQ(tablas_.clientes->copia(), modelo::demo_config::clientes());  // the entry's own kind decides
  EXPECT_TRUE(tablas_.pisos->copia().empty());
  EXPECT_TRUE(tablas_.impresoras->copia().empty());
  EXPECT_EQ(tablas_.arbol_imagenes->copia(), arbol);
  EXPECT_EQ(tablas_.version_imagenes->copia(), "a7");
}

TEST_F(Carga, ListaDeImagenesFallidaNoTocaSuVersion) {
  tablas_.version_imagenes->poner("previa");
  entrada(TipoArchivoNube::arbol_imagenes, TipoArchivoNube::arbol_imagenes, "a8", "arbol");
  escribir_indice();
  // Decrypts to an object where the picture list is expected, so this one table fails while the
  // load as a whole still succeeds.
  prueba::escribir_crudo(base() / "data/a/arbol", *basedatos::cifrado::encriptar("{}"));
  ASSERT_TRUE(basedatos::cargar_catalogo_local(tablas_));
  // The version in memory describes the pictures in memory, so it must not move to "a8" when the
  // new list was not taken.
  EXPECT_EQ(tablas_.version_imagenes->copia(), "previa");
  EXPECT_EQ(cat_en_disco().buscar(TipoArchivoNube::arbol_imagenes)->version, "");
}

TEST_F(Carga, IndiceVacioOAusente) {
  escribir_indice();  // {}
  ASSERT_TRUE(basedatos::cargar_catalogo_local(tablas_));
  EXPECT_TRUE(textos_.empty());
  EXPECT_EQ(*basedatos::cifrado::desencriptar(prueba::leer_crudo(base() / "data/b/cat")), "{}");

  // A missing index is no error: the load succeeds and creates "cat" again from the empty index in
  // memory.
  fs::remove(base() / "data/b/cat");
  ASSERT_TRUE(basedatos::cargar_catalogo_local(tablas_));
  EXPECT_EQ(*basedatos::cifrado::desencriptar(prueba::leer_crudo(base() / "data/b/cat")), "{}");

  // Without "cat", what an earlier attempt left in memory is used.
  fs::remove(base() / "data/b/cat");
  entrada(TipoArchivoNube::clientes, TipoArchivoNube::clientes, "c1", "clientes");
  // Set directly in memory with no "cat" on disk, so the clientes entry can come from nowhere
  // else; the load then writes it out.
  tablas_.indice_catalogo->poner(indice_);
  tabla("clientes", modelo::demo_config::clientes());
  ASSERT_TRUE(basedatos::cargar_catalogo_local(tablas_));
  EXPECT_EQ(tablas_.clientes->copia(), modelo::demo_config::clientes());
  EXPECT_EQ(cat_en_disco(), indice_);
}

TEST_F(Carga, IndiceIlegibleTerminaSinTocarNada) {
  tablas_.clientes->poner(modelo::demo_config::clientes());
  // The fixed clock makes the set-aside name predictable: this instant is 35200 seconds past
  // midnight UTC, 09:46:40, hence the ending 094640.
  tablas_.reloj = std::make_shared<librerias::RelojFijo>(librerias::Instante(std::chrono::seconds(1741600000)));
  struct Caso {
    std::string bytes;
    std::string error;
    std::string aparte;  // where the damaged index is kept
  };
  // Order matters: the clock stands still and the folder is shared, so the second and third copies
  // take -2 and -3. The cases fail at decryption, at an unknown key, and at an unknown kind under
  // a valid key.
  const std::vector<Caso> casos = {
      {"quince bytes...", std::string(basedatos::kNoDescifrado), "cat.roto.20250310094640"},
      {*basedatos::cifrado::encriptar(R"({"mesas":{"tipo":"identidad","version":"","version_app":"","nom_arch":"x"}})"),
       "No se pudo deserealizar bytes json, unknown variant `mesas`", "cat.roto.20250310094640-2"},
      {*basedatos::cifrado::encriptar(R"({"identidad":{"tipo":"otra","version":"","version_app":"","nom_arch":"x"}})"),
       "No se pudo deserealizar bytes json, unknown variant `otra`", "cat.roto.20250310094640-3"},
  };
  for (const Caso& c : casos) {
    // Written anew each round, since the previous load moved "cat" away.
    prueba::escribir_crudo(base() / "data/b/cat", c.bytes);
    testing::internal::CaptureStderr();
    // The result is held until the capture has ended, so a failing assertion cannot leave stderr
    // redirected.
    auto r = basedatos::cargar_catalogo_local(tablas_);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
    EXPECT_FALSE(fs::exists(base() / "data/b/cat"));  // not rewritten
    EXPECT_EQ(prueba::leer_crudo(base() / "data/b" / c.aparte), c.bytes);  // kept aside
    EXPECT_TRUE(textos_.empty());
    EXPECT_TRUE(tablas_.indice_catalogo->copia().empty());
    EXPECT_EQ(tablas_.clientes->copia(), modelo::demo_config::clientes());
  }
}

}  // namespace
