// The start-up data load and the restore of the backed-up records against
// the stand-in cloud, on a data folder of the test's own: the first start
// (download, restore, records), later starts (no request), the local
// records' marks, and the confinement of what the backup list names.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "basedatos/arranque.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/almacen_contexto.hpp"
#include "basedatos/respaldo.hpp"
#include "catalogo_entorno.hpp"
#include "interface/arranque.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/enums.hpp"
#include "modelo/demo_config.hpp"
#include "modelo/vars.hpp"
#include "paneles/bienvenida.hpp"

namespace arranque_nube_test {

using basedatos::IndiceLocal;
using basedatos::TipoArchivoLocal;
using catalogo_entorno::EntornoCatalogo;
namespace fs = std::filesystem;

std::string cuenta_json(const std::string& id) {
  basedatos::cuentas::Cuenta c;
  c.id = id;
  c.nom = "C1";
  return modelo::serializar(c);
}

class Arranque : public EntornoCatalogo {
 protected:
  void primera_vez(bool servidor = true) {
    auto pandora = p.ctx.pandora->copia();
    pandora.primera_vez = true;
    if (!servidor) pandora.id_disp = 2;
    p.ctx.pandora->poner(pandora);
  }
  Resultado<void> arrancar() { return basedatos::arranque(tablas, p.ctx.sistema, p.ctx); }
  Resultado<void> restaurar() { return basedatos::restaurar_respaldo(tablas, p.ctx.sistema, p.ctx); }
  void cargar() { (void)basedatos::cargar_registros_locales(tablas, p.ctx.sistema, p.ctx); }
  IndiceLocal trn() {
    auto r = basedatos::leer_archivo<IndiceLocal>(datos(), "data\\b\\", "trn", true);
    EXPECT_TRUE(r && *r);
    return r && *r ? **r : IndiceLocal{};
  }
  void escribir_trn(const IndiceLocal& i) { ASSERT_TRUE(basedatos::escribir(datos(), "data\\b\\", "trn", i, true)); }
  void escribir_registro(std::string_view carpeta, const std::string& nombre, const std::string& json) {
    auto w = basedatos::escribir(datos(), carpeta, nombre, modelo::ValorJson{json}, true);
    ASSERT_TRUE(w) << w.error();
  }
  static modelo::archivos::IndiceArchivoLocal entrada(TipoArchivoLocal tipo) {
    modelo::archivos::IndiceArchivoLocal e;
    e.tipo = tipo;
    e.carp = std::string(modelo::archivos::carpeta_local(tipo));
    e.version_local = 1;
    return e;
  }
  std::size_t num_cuentas() { return p.ctx.sistema.cuentas->bloquear()->size(); }
};

// -----------------------------------------------------------------------------
// Start-up
// -----------------------------------------------------------------------------

TEST_F(Arranque, PrimerArranqueDelServidorDescargaRestauraYCarga) {
  catalogo_demo();
  respaldo_.agregar({.id = "c1", .tip = "Cuentas", .contenido_json = cuenta_json("c1")});
  primera_vez();
  auto r = arrancar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_FALSE(p.ctx.pandora->copia().primera_vez);
  auto guardada = basedatos::leer_archivo<modelo::pandora::Pandora>(datos(), "", "pandora", true);
  ASSERT_TRUE(guardada && *guardada);
  EXPECT_FALSE((*guardada)->primera_vez);
  EXPECT_FALSE(p.ctx.sistema.articulos->bloquear()->empty());
  EXPECT_EQ(num_cuentas(), 1u);
  EXPECT_TRUE(trn().contiene("c1"));
  const auto t = textos();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.front(), "🌕   0%");
  EXPECT_TRUE(std::ranges::count(t, std::string("🌓   0.0%")) == 1);
  EXPECT_EQ(t.back(), "");

  // Restarted with the cloud gone, it comes up with the same state.
  nube_->detener();
  auto p2 = sistema::prueba::contexto_de_prueba();
  p2.ctx.carpeta = datos();
  p2.ctx.pandora->poner(p.ctx.pandora->copia());
  p2.ctx.sistema.arranque_completo->poner(false);
  r = basedatos::arranque(p2.ctx.sistema, p2.ctx);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(p2.ctx.sistema.arranque_completo->copia());
  EXPECT_EQ(p2.ctx.sistema.articulos->copia(), p.ctx.sistema.articulos->copia());
  EXPECT_EQ(p2.ctx.sistema.cuentas->bloquear()->size(), 1u);
}

TEST_F(Arranque, PrimerArranqueDeOtraTerminalNoRestauraNiLeeTrn) {
  catalogo_demo();
  primera_vez(false);
  auto r = arrancar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_FALSE(p.ctx.pandora->copia().primera_vez);
  EXPECT_EQ(respaldo_.peticiones_lista(), 0u);
  EXPECT_FALSE(fs::exists(datos() / "data" / "b" / "trn"));
}

TEST_F(Arranque, UnArranquePosteriorNoPideNadaAunConUnaTablaDanada) {
  ASSERT_TRUE(datos_demo::escribir_demo(datos(), datos_demo::Rol::servidor));
  const auto cat = **basedatos::leer_archivo<modelo::archivos::IndiceCatalogo>(datos(), "data\\b\\", "cat", true);
  prueba::escribir_crudo(datos() / "data" / "a" / cat.buscar(basedatos::TipoArchivoNube::articulos)->nom_arch,
                         "dañado");
  testing::internal::CaptureStderr();
  auto r = arrancar();
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_TRUE(nube_->peticiones().empty());
}

TEST_F(Arranque, UnaDescargaFallidaAvisaYSeRepite) {
  catalogo_demo();
  primera_vez();
  catalogo_.guion().rechazar_tabla = 3;
  interface::carga_inicial(p.ctx);
  const auto m = p.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m[0].texto.starts_with("Error de arranque: Tabla \"")) << m[0].texto;
  EXPECT_EQ(m[0].duracion_ms, 6000.0f);
  EXPECT_TRUE(p.ctx.pandora->copia().primera_vez);
  EXPECT_FALSE(p.ctx.sistema.arranque_completo->copia());
  catalogo_.guion().rechazar_tabla = 0;
  interface::carga_inicial(p.ctx);
  EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_FALSE(p.ctx.pandora->copia().primera_vez);
}

// The loader itself, on its own thread: a table dropped halfway fails the
// first attempt with its toast; the loader sleeps 7 s on the clock and the
// second attempt completes the start, recorded once.
TEST_F(Arranque, ElCargadorRepiteSieteSegundosDespuesDeUnaTablaCortada) {
  catalogo_demo();
  primera_vez();
  catalogo_.guion().cortar_tabla = 2;
  const auto inicio = p.reloj->ahora();
  std::thread cargador([c = p.ctx] { interface::cargador_inicial(c); });
  cargador.join();
  EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_FALSE(p.ctx.pandora->copia().primera_vez);
  const auto m = p.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m[0].texto.starts_with("Error de arranque: ")) << m[0].texto;
  // 2 s before the first attempt, 7 s before the second.
  EXPECT_GE(p.reloj->ahora() - inicio, std::chrono::seconds(9));
  EXPECT_LT(p.reloj->ahora() - inicio, std::chrono::seconds(16));
  const auto logs = p.almacen->registro->copia().logs;
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].first, modelo::EventoLog::InicioSistema);
}

// Replies that arrive late still make a whole download.
TEST_F(Arranque, UnaNubeLentaCompletaLaDescarga) {
  catalogo_demo();
  primera_vez();
  catalogo_.guion().demora = std::chrono::milliseconds(20);
  auto r = arrancar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_FALSE(p.ctx.sistema.articulos->bloquear()->empty());
}

// "pandora" cannot be saved: the run fails, the flag stays false in memory
// and the next run takes the later-start path.
TEST_F(Arranque, SiPandoraNoSeGuardaElSiguienteEsPosterior) {
  catalogo_.poner("pisos", "1", R"({})");
  primera_vez(false);
  auto fallas = std::make_shared<prueba::FallasArchivos>();
  fallas->agregar({prueba::Llamada::renombrar, 3});  // the table, "cat", then "pandora"
  basedatos::archivos::poner_sistema_archivos(fallas);
  auto r = arrancar();
  basedatos::archivos::poner_sistema_archivos(nullptr);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Pandora: G: ")) << r.error();
  EXPECT_FALSE(fs::exists(datos() / "pandora"));
  EXPECT_FALSE(p.ctx.pandora->copia().primera_vez);
  nube_->olvidar_peticiones();
  r = arrancar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(nube_->peticiones().empty());
}

// -----------------------------------------------------------------------------
// Local records
// -----------------------------------------------------------------------------

// With no "trn" the store's reconciliation leaves the index with "000"
// alone, and that is what is written.
TEST_F(Arranque, SinTrnQuedaSoloLaEntradaVolatil) {
  cargar();
  const auto i = trn();
  ASSERT_EQ(i.size(), 1u);
  EXPECT_TRUE(i.contiene("000"));
  EXPECT_EQ(textos(), std::vector<std::string>{"🌒   0.0%"});
}

TEST_F(Arranque, CargaLosRegistrosYMarcaLosQueFaltan) {
  IndiceLocal i;
  i.insertar("000", entrada(TipoArchivoLocal::Volatil));
  i.insertar("c1", entrada(TipoArchivoLocal::Cuentas));
  i.insertar("l1", entrada(TipoArchivoLocal::Logs));
  escribir_trn(i);
  escribir_registro("data\\c\\", "c1", cuenta_json("c1"));
  cargar();
  EXPECT_EQ(textos(), (std::vector<std::string>{"🌒   0.0%", "🌒   33.3%", "🌒   66.7%"}));
  EXPECT_EQ(num_cuentas(), 1u);
  auto d = trn();
  EXPECT_FALSE(d.buscar("000")->borrar);  // never read
  EXPECT_FALSE(d.buscar("c1")->borrar);
  EXPECT_TRUE(d.buscar("l1")->borrar);

  // A file that is there leaves its entry unchanged.
  d.insertar("f1", entrada(TipoArchivoLocal::FinesDeDia));
  escribir_trn(d);
  escribir_registro("data\\f\\", "f1", "{}");
  cargar();
  EXPECT_EQ(*trn().buscar("f1"), *d.buscar("f1"));
}

// An account that does not decode is not loaded and keeps the decoder's
// text in its entry until it reads again.
TEST_F(Arranque, UnaCuentaIlegibleGuardaSuErrorHastaQueSeLea) {
  IndiceLocal i;
  i.insertar("c1", entrada(TipoArchivoLocal::Cuentas));
  escribir_trn(i);
  escribir_registro("data\\c\\", "c1", R"({"id":5})");
  cargar();
  EXPECT_EQ(num_cuentas(), 0u);
  ASSERT_TRUE(trn().buscar("c1")->error);
  EXPECT_TRUE(trn().buscar("c1")->error->starts_with("No se pudo deserealizar bytes json, "));
  escribir_registro("data\\c\\", "c1", cuenta_json("c1"));
  cargar();
  EXPECT_EQ(num_cuentas(), 1u);
  EXPECT_FALSE(trn().buscar("c1")->error);
}

TEST_F(Arranque, UnTrnIlegibleSeApartaYLosRegistrosSeCargan) {
  prueba::escribir_crudo(datos() / "data" / "b" / "trn", "no es un índice");
  escribir_registro("data\\c\\", "c1", cuenta_json("c1"));
  testing::internal::CaptureStderr();
  cargar();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("trn"), std::string::npos) << err;
  EXPECT_EQ(num_cuentas(), 1u);
  EXPECT_TRUE(trn().contiene("c1"));
  const auto nombres = prueba::nombres_en(datos() / "data" / "b");
  EXPECT_TRUE(std::ranges::any_of(nombres, [](const std::string& n) { return n.starts_with("trn.roto."); }));
}

// -----------------------------------------------------------------------------
// Restore
// -----------------------------------------------------------------------------

TEST_F(Arranque, UnaListaVaciaDejaElIndiceVacio) {
  ASSERT_TRUE(restaurar());
  EXPECT_TRUE(trn().empty());
  EXPECT_TRUE(textos().empty());
}

TEST_F(Arranque, RestauraCadaArchivoEnSuCarpeta) {
  respaldo_.agregar({.id = "x", .tip = "Logs", .ver = "4", .cad = "2025-08-31", .contenido_json = R"({"a":1})"});
  respaldo_.agregar({.id = "00vl", .tip = "Vars", .cad = "", .contenido_json = "{}"});
  respaldo_.agregar({.id = "c1", .tip = "Cuentas", .cad = "2025-13-40", .contenido_json = cuenta_json("c1")});
  respaldo_.agregar({.id = "e1", .tip = "Cortes", .cad = "0000-00-00"});
  auto r = restaurar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(textos(), (std::vector<std::string>{"🌓   0.0%", "🌓   25.0%", "🌓   50.0%", "🌓   75.0%"}));
  ASSERT_EQ(respaldo_.pedidos().size(), 4u);
  EXPECT_EQ(respaldo_.pedidos()[0], R"({"id":"x","tipo":"Logs"})");
  auto x = basedatos::leer_archivo<modelo::ValorJson>(datos(), "data\\l\\", "x", true);
  ASSERT_TRUE(x && *x);
  EXPECT_EQ((*x)->texto, R"({"a":1})");
  EXPECT_TRUE(fs::exists(datos() / "data" / "b" / "00vl"));
  EXPECT_TRUE(fs::exists(datos() / "data" / "c" / "c1"));
  const auto i = trn();
  ASSERT_EQ(i.size(), 4u);
  EXPECT_EQ(i.buscar("x")->carp, "data\\l\\");
  EXPECT_EQ(i.buscar("x")->version_local, 4u);
  EXPECT_EQ(i.buscar("x")->version_nube, 4u);
  EXPECT_EQ(i.buscar("x")->caducidad, (librerias::tiempo::Fecha{2025, 8, 31}));
  for (const char* id : {"00vl", "c1", "e1"}) EXPECT_FALSE(i.buscar(id)->caducidad) << id;
  EXPECT_EQ(i.buscar("00vl")->carp, "data\\b\\");
}

// A version given as a bare number, or a refused list, ends the restore
// before any file is asked for; "trn" stays as it was.
TEST_F(Arranque, UnaListaQueNoSeLeeNoRestauraNada) {
  respaldo_.guion().lista_json = R"([{"id":"a","tip":"Logs","ver":3,"cad":""}])";
  auto r = restaurar();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Formato del cuerpo WS recibido incorrecto en")) << r.error();
  respaldo_.guion().lista_json.reset();
  respaldo_.guion().rechazar_lista = "Sin respaldo";
  r = restaurar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Sin respaldo");
  EXPECT_TRUE(respaldo_.pedidos().empty());
  EXPECT_FALSE(fs::exists(datos() / "data"));
}

TEST_F(Arranque, UnIdListadoDosVecesGanaLaSegundaCopiaEnSuPrimerLugar) {
  respaldo_.agregar({.id = "a", .tip = "Logs", .contenido_json = "1"});
  respaldo_.agregar({.id = "b", .tip = "Logs", .contenido_json = "2"});
  respaldo_.agregar({.id = "a", .tip = "Logs", .ver = "9", .contenido_json = "3"});
  ASSERT_TRUE(restaurar());
  EXPECT_EQ(respaldo_.pedidos().size(), 3u);
  const auto i = trn();
  ASSERT_EQ(i.size(), 2u);
  EXPECT_EQ(i.begin()->first, "a");
  EXPECT_EQ(i.buscar("a")->version_local, 9u);
  EXPECT_EQ((**basedatos::leer_archivo<modelo::ValorJson>(datos(), "data\\l\\", "a", true)).texto, "3");
}

TEST_F(Arranque, ElTerceroDeCincoFallaYTrnNoCambia) {
  for (int k = 0; k < 5; ++k) respaldo_.agregar({.id = fmt::format("l{}", k), .tip = "Logs"});
  respaldo_.guion().rechazar_archivo = 3;
  auto r = restaurar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Archivo no disponible");
  EXPECT_EQ(prueba::nombres_en(datos() / "data" / "l"), (std::vector<std::string>{"l0", "l1"}));
  EXPECT_EQ(p.ctx.sistema.indice_local->bloquear()->size(), 2u);
  EXPECT_FALSE(fs::exists(datos() / "data" / "b" / "trn"));
}

// Ids from the cloud never steer a path: a refused entry is skipped, named on
// stderr, and the rest are restored; nothing is written outside "data".
TEST_F(Arranque, LosIdsHostilesSeOmitenYElRestoSeRestaura) {
  struct Caso {
    const char* id;
    const char* tip;
  };
  const Caso hostiles[] = {{"../pandora", "Cuentas"}, {"/etc/x", "Logs"},  {"a\\b", "Ordenes"},
                           {"", "Cortes"},            {".", "FinesDeDia"}, {"00vl", "Cuentas"},
                           {"trn", "Logs"},           {"x", "Vars"},       {"pandora", "ConfigInterface"}};
  for (const Caso& c : hostiles) respaldo_.agregar({.id = c.id, .tip = c.tip});
  respaldo_.agregar({.id = "quovi-pos", .tip = "Cuentas", .contenido_json = cuenta_json("quovi-pos")});
  respaldo_.agregar({.id = "dirord", .tip = "DirOrdenes", .contenido_json = "[]"});
  respaldo_.agregar({.id = "pandora", .tip = "Volatil"});
  testing::internal::CaptureStderr();
  auto r = restaurar();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error();
  for (const Caso& c : hostiles) EXPECT_NE(err.find(fmt::format("\"{}\"", c.id)), std::string::npos) << c.id;
  EXPECT_EQ(prueba::nombres_en(datos()), std::vector<std::string>{"data"});
  EXPECT_EQ(prueba::nombres_en(datos() / "data"), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(prueba::nombres_en(datos() / "data" / "c"), std::vector<std::string>{"quovi-pos"});
  EXPECT_EQ(prueba::nombres_en(datos() / "data" / "b"), (std::vector<std::string>{"dirord", "trn"}));
  const auto i = trn();
  EXPECT_EQ(i.size(), 3u);
  // A Volatil entry is indexed as "000" and asks for no file.
  ASSERT_TRUE(i.contiene("000"));
  EXPECT_EQ(i.buscar("000")->carp, "");
  EXPECT_EQ(respaldo_.pedidos().size(), 2u);
}

// Local records are never dropped for the backup's; an index of "000" alone
// holds none and is restored over.
TEST_F(Arranque, UnTrnConRegistrosNoSeRestaura) {
  respaldo_.agregar({.id = "c1", .tip = "Cuentas", .contenido_json = cuenta_json("c1")});
  IndiceLocal i;
  i.insertar("000", entrada(TipoArchivoLocal::Volatil));
  escribir_trn(i);
  ASSERT_TRUE(restaurar());
  EXPECT_TRUE(trn().contiene("c1"));

  i.insertar("c2", entrada(TipoArchivoLocal::Cuentas));
  escribir_trn(i);
  escribir_registro("data\\c\\", "c1", cuenta_json("local"));
  const std::string antes = prueba::leer_crudo(datos() / "data" / "c" / "c1");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(restaurar());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("omitida"), std::string::npos);
  EXPECT_EQ(respaldo_.peticiones_lista(), 1u);
  EXPECT_EQ(trn(), i);
  EXPECT_EQ(prueba::leer_crudo(datos() / "data" / "c" / "c1"), antes);
}

// -----------------------------------------------------------------------------
// Damaged files at start
// -----------------------------------------------------------------------------

/// The demo server's folder with garbage in one of its files.
class ArranqueDanado : public Arranque {
 protected:
  void SetUp() override {
    Arranque::SetUp();
    ASSERT_TRUE(datos_demo::escribir_demo(datos(), datos_demo::Rol::servidor));
  }
  /// One start-up attempt of the loader; the red toasts it left.
  std::vector<std::string> intento() {
    p.ctx.mensajes->bloquear()->mensajes.clear();
    testing::internal::CaptureStderr();
    interface::carga_inicial(p.ctx);
    testing::internal::GetCapturedStderr();
    std::vector<std::string> r;
    for (const auto& m : p.ctx.mensajes->copia().mensajes)
      if (m.color == mensajes::kRojo) r.push_back(m.texto);
    return r;
  }
  std::vector<std::string> apartados(const std::string& nombre) const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(datos() / "data" / "b"))
      if (e.path().filename().string().starts_with(nombre + ".roto.")) r.push_back(e.path().filename().string());
    return r;
  }
};

// A damaged "00vl" used to be set aside on the first attempt and taken for
// absent on the next: default counters, an end of day from 1970 and folios
// starting again. Every attempt now refuses with the same named error until
// a good copy is written, which linking again brings from the backup.
TEST_F(ArranqueDanado, UnContadorDelDiaApartadoSeRehusaEnCadaIntentoHastaQueSeRestaura) {
  prueba::escribir_crudo(datos() / "data" / "b" / "00vl", "basura que no se descifra");
  const auto vars_antes = p.ctx.sistema.vars->copia();
  const auto primero = intento();
  ASSERT_EQ(primero.size(), 1u);
  EXPECT_TRUE(primero[0].starts_with("Error de arranque: 00vl: no se pudo descifrar")) << primero[0];
  EXPECT_NE(primero[0].find("se apartó como \"00vl.roto."), std::string::npos) << primero[0];
  ASSERT_EQ(apartados("00vl").size(), 1u);
  EXPECT_FALSE(fs::exists(datos() / "data" / "b" / "00vl"));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(intento(), primero);
  EXPECT_FALSE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_EQ(p.ctx.sistema.vars->copia(), vars_antes);  // nothing read, nothing to run on
  EXPECT_FALSE(fs::exists(datos() / "data" / "b" / "00vl"));          // and nothing saved over the gap
  ASSERT_TRUE(trn().contiene("00vl"));
  EXPECT_FALSE(trn().buscar("00vl")->borrar);
  EXPECT_EQ(apartados("00vl").size(), 1u);

  // Linked again: the first start brings "00vl" back from the backup, keeps
  // the local records, and the day goes on with the kept counters.
  modelo::vars::VarsLocal respaldada = modelo::demo_config::vars_local();
  respaldada.folio_diario_cuentas = 77;
  catalogo_demo();
  respaldo_.agregar({.id = "00vl", .tip = "Vars", .ver = "3", .contenido_json = modelo::serializar(respaldada)});
  respaldo_.agregar({.id = "c9", .tip = "Cuentas", .contenido_json = cuenta_json("c9")});
  primera_vez();
  const auto cuentas_antes = trn().size();
  intento();
  ASSERT_TRUE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_EQ(p.ctx.sistema.vars->copia(), respaldada);
  EXPECT_EQ(trn().size(), cuentas_antes);  // only the set-aside file came back
  EXPECT_FALSE(trn().buscar("00vl")->error);
  EXPECT_FALSE(fs::exists(datos() / "data" / "c" / "c9"));
}

// A link in a file's place was followed: account A answered with B's record
// under A's key, and "00vl", "cat", "trn" … linked to copies outside the
// folder were used. A link is now its kind's unreadable file, and what it
// points to is never touched.
TEST_F(ArranqueDanado, UnEnlaceEsUnArchivoIlegibleDeSuTipo) {
  const fs::path fuera = base() / "fuera";
  auto nombre_tabla = [&](basedatos::TipoArchivoNube tipo) {
    const auto cat = **basedatos::leer_archivo<modelo::archivos::IndiceCatalogo>(datos(), "data\\b\\", "cat", true);
    return "data/a/" + cat.buscar(tipo)->nom_arch;
  };
  struct Caso {
    std::string ruta;     // the file replaced by a link, below the data folder
    std::string destino;  // below the data folder; empty: a copy of the file outside it
    std::string rojo;     // the red toast's start; empty: none
    bool apartado;        // the link is set aside as "{name}.roto.{date}"
  };
  const std::string ilegible = "No se pudo abrir el archivo local, Too many levels of symbolic links (os error 40)";
  const std::vector<Caso> casos = {
      {"data/c/A", "data/c/B", "", false},
      {"data/c/A", "", "", false},
      {"pandora", "", "", true},
      {"data/b/00vl", "", "Error de arranque: 00vl: " + ilegible, true},
      {"data/b/cat", "", "Catálogo: no se pudo leer ", true},
      {"usuarios", "", "Catálogo: no se pudo leer ", true},
      {"configuracion", "", "Catálogo: no se pudo leer ", true},
      {"data/b/trn", "", "", true},
      {"data/b/trnj", "", "", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ruta + " -> " + (c.destino.empty() ? "fuera" : c.destino));
    fs::remove_all(datos());
    fs::remove_all(fuera);
    fs::create_directories(fuera);
    ASSERT_TRUE(datos_demo::escribir_demo(datos(), datos_demo::Rol::servidor));
    for (const char* id : {"A", "B"}) {
      basedatos::cuentas::Cuenta cuenta;
      cuenta.id = id;
      cuenta.nom = std::string("de ") + id;
      ASSERT_TRUE(basedatos::escribir(datos(), "data\\c\\", id, cuenta, true));
    }
    ASSERT_TRUE(intento().empty());
    // A journal with frames after "trn": B saved twice more.
    for (int i = 0; i < 2; ++i) {
      basedatos::cuentas::Cuenta b;
      b.id = "B";
      b.nom = "de B";
      ASSERT_TRUE(basedatos::guardar(basedatos::partes_almacen(p.ctx), TipoArchivoLocal::Cuentas, "B", b, std::nullopt));
    }
    p.ctx.sistema.cuentas->bloquear()->clear();

    std::string ruta = c.ruta;
    if (ruta == "usuarios") ruta = nombre_tabla(basedatos::TipoArchivoNube::usuarios);
    if (ruta == "configuracion") ruta = nombre_tabla(basedatos::TipoArchivoNube::configuracion);
    const fs::path enlace = datos() / ruta;
    fs::path destino = datos() / c.destino;
    if (c.destino.empty()) {
      destino = fuera / enlace.filename();
      fs::copy_file(enlace, destino);
    }
    const std::string bytes_destino = prueba::leer_crudo(destino);
    ASSERT_FALSE(bytes_destino.empty());
    fs::remove(enlace);
    fs::create_symlink(destino, enlace);

    std::vector<std::string> rojos;
    if (c.ruta == "pandora") {
      testing::internal::CaptureStderr();
      auto r = basedatos::leer_fijo<modelo::pandora::Pandora>(datos(), "", "pandora", *p.ctx.reloj);
      testing::internal::GetCapturedStderr();
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().starts_with(ilegible + "; se apartó como \"pandora.roto.")) << r.error();
    } else {
      rojos = intento();
    }
    if (c.rojo.empty()) {
      EXPECT_TRUE(rojos.empty()) << rojos.front();
    } else {
      ASSERT_EQ(rojos.size(), 1u);
      EXPECT_TRUE(rojos[0].starts_with(c.rojo)) << rojos[0];
    }
    EXPECT_EQ(prueba::leer_crudo(destino), bytes_destino);  // the target is never written
    std::vector<std::string> aparte;
    for (const auto& e : fs::directory_iterator(enlace.parent_path()))
      if (e.path().filename().string().starts_with(enlace.filename().string() + ".roto.")) {
        EXPECT_TRUE(fs::is_symlink(e.path()));
        aparte.push_back(e.path().filename().string());
      }
    EXPECT_EQ(aparte.size(), c.apartado ? 1u : 0u);

    const auto indice = p.ctx.sistema.indice_local->copia();
    if (c.ruta == "data/c/A") {
      // A is not read as the record it points to; B reads as itself.
      auto cuentas = p.ctx.sistema.cuentas->copia();
      EXPECT_FALSE(cuentas.contiene("A"));
      ASSERT_TRUE(cuentas.contiene("B"));
      EXPECT_EQ((*cuentas.buscar("B"))->copia().nom, "de B");
      ASSERT_TRUE(indice.buscar("A") && indice.buscar("A")->error);
      EXPECT_EQ(*indice.buscar("A")->error, ilegible);
      EXPECT_TRUE(fs::is_symlink(enlace));
    }
    // The journal's frames came from a link: not applied.
    if (c.ruta == "data/b/trnj") {
      EXPECT_EQ(indice.buscar("B")->version_local, 1u);
    }
  }
}

// A fixed file of the backup that does not parse as its kind is not
// written: a later start would only set it aside again.
TEST_F(Arranque, LaRestauracionOmiteUnArchivoFijoQueNoEsDeSuTipo) {
  respaldo_.agregar({.id = "00vl", .tip = "Vars", .contenido_json = "[1,2,3]"});
  respaldo_.agregar({.id = "dirord", .tip = "DirOrdenes", .contenido_json = R"({"no":"lista"})"});
  respaldo_.agregar({.id = "01vl", .tip = "ConfigInterface", .contenido_json = "{}"});
  respaldo_.agregar({.id = "c1", .tip = "Cuentas", .contenido_json = cuenta_json("c1")});
  testing::internal::CaptureStderr();
  ASSERT_TRUE(restaurar());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("se omite \"00vl\" (Vars): No se pudo deserealizar bytes json"), std::string::npos) << err;
  EXPECT_NE(err.find("se omite \"dirord\" (DirOrdenes)"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(datos() / "data" / "b" / "00vl"));
  EXPECT_FALSE(fs::exists(datos() / "data" / "b" / "dirord"));
  EXPECT_TRUE(fs::exists(datos() / "data" / "b" / "01vl"));
  EXPECT_TRUE(fs::exists(datos() / "data" / "c" / "c1"));
  const auto i = trn();
  EXPECT_FALSE(i.contiene("00vl"));
  EXPECT_FALSE(i.contiene("dirord"));
  EXPECT_TRUE(i.contiene("01vl"));
  EXPECT_TRUE(i.contiene("c1"));
}

// A damaged catalogue used to hold the start-up, and with it the
// synchronizer that would rebuild it, for ever. The start now goes on with
// the toast and the records, and the next synchronizer run repairs it.
class CatalogoDanado : public ArranqueDanado {
 protected:
  void comprobar() {
    const auto rojos = intento();
    ASSERT_TRUE(p.ctx.sistema.arranque_completo->copia());
    EXPECT_EQ(paneles::bienvenida::destino(p.ctx), paneles::bienvenida::Destino::entrar);  // the login screen
    ASSERT_EQ(rojos.size(), 1u);
    EXPECT_TRUE(rojos[0].starts_with("Catálogo: no se pudo leer ")) << rojos[0];
    EXPECT_TRUE(nube_->peticiones().empty());  // a later start asks the cloud nothing
    // The server's records are read although its role is not known yet.
    EXPECT_EQ(p.ctx.sistema.vars->copia(), datos_demo::vars_local());
    EXPECT_TRUE(p.ctx.sistema.indice_local->bloquear()->contiene("00vl"));

    // The synchronizer's next run downloads what could not be read.
    catalogo_demo();
    testing::internal::CaptureStderr();
    (void)basedatos::respaldar_y_actualizar(p.ctx.sistema, p.ctx);
    testing::internal::GetCapturedStderr();
    const auto cat = basedatos::leer_archivo<modelo::archivos::IndiceCatalogo>(datos(), "data\\b\\", "cat", true);
    ASSERT_TRUE(cat && *cat);
    EXPECT_TRUE((*cat)->contiene(basedatos::TipoArchivoNube::configuracion));
    EXPECT_FALSE(p.ctx.sistema.configuracion_ilegible->copia());
    EXPECT_TRUE(basedatos::es_servidor_local(p.ctx));
    EXPECT_FALSE(p.ctx.sistema.usuarios->bloquear()->empty());
  }
};

TEST_F(CatalogoDanado, UnCatIlegible) {
  prueba::escribir_crudo(datos() / "data" / "b" / "cat", "esto no se descifra");
  comprobar();
}

// A folder whose index is still only its journal, as the demo writer leaves
// it before the first start compacts it, is the server's all the same.
TEST_F(CatalogoDanado, UnCatIlegibleConElIndiceSoloEnSuDiario) {
  ASSERT_FALSE(fs::exists(datos() / "data" / "b" / "trn"));
  ASSERT_TRUE(fs::exists(datos() / "data" / "b" / "trnj"));
  prueba::escribir_crudo(datos() / "data" / "b" / "cat", "esto no se descifra");
  *p.ctx.sistema.configuracion->bloquear() = {};  // as in a fresh process: the role is not known
  ASSERT_FALSE(basedatos::es_servidor_local(p.ctx));
  comprobar();
}

TEST_F(CatalogoDanado, UnaConfiguracionIlegible) {
  const auto cat = **basedatos::leer_archivo<modelo::archivos::IndiceCatalogo>(datos(), "data\\b\\", "cat", true);
  prueba::escribir_crudo(datos() / "data" / "a" / cat.buscar(basedatos::TipoArchivoNube::configuracion)->nom_arch,
                         "dañada");
  comprobar();
}

}  // namespace arranque_nube_test
