// The backup run against the stand-in cloud on a data folder of its own:
// which entries go up and with which headers, what is deleted and when,
// that unrelated failures do not stop the uploads, that a save made during
// an upload is never deleted, that "trn" always reads as the disk is, and
// that what went up comes back by the restore.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/arranque.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/diario.hpp"
#include "basedatos/fines_de_dia.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/respaldo.hpp"
#include "catalogo_entorno.hpp"
#include "nube_local/roles.hpp"
#include "modelo/vars.hpp"
#include "plataforma/info_sistema.hpp"

namespace respaldo_test {

using basedatos::IndiceLocal;
using basedatos::TipoArchivoLocal;
using catalogo_entorno::EntornoCatalogo;
using modelo::archivos::IndiceArchivoLocal;
using librerias::tiempo::Fecha;
namespace fs = std::filesystem;

// The date the environment is given as dob. Expiry dates in these tests are chosen around it: the
// same day counts as expired, the next day does not.
constexpr Fecha kDob{2025, 8, 12};

// Describes one index entry for alta. With the defaults it is an account with its file on disk and
// local version 1 against cloud version 0, so it is waiting to go up. Tests name just the fields
// that differ, in declaration order as designated initializers require.
struct Alta {
  std::string clave;
  TipoArchivoLocal tipo = TipoArchivoLocal::Cuentas;
  std::uint64_t local = 1;
  std::uint64_t nube = 0;
  bool borrar = false;
  std::optional<std::string> error = std::nullopt;
  std::optional<Fecha> caducidad = std::nullopt;
  // False leaves the index pointing at a record that is not on disk.
  bool archivo = true;
};

class Respaldo : public EntornoCatalogo {
 protected:
  void SetUp() override {
    EntornoCatalogo::SetUp();
    // Runs after the base set-up, because the date is written into the context the fixture works
    // with. The lock is a temporary and is released at the end of this statement.
    p.ctx.sistema.vars->bloquear()->dob = kDob;
  }

  /// An index entry and, unless told otherwise, its record file.
  void alta(const Alta& a) {
    IndiceArchivoLocal e;
    e.tipo = a.tipo;
    e.carp = std::string(modelo::archivos::carpeta_local(a.tipo));
    e.version_local = a.local;
    e.version_nube = a.nube;
    e.borrar = a.borrar;
    e.error = a.error;
    e.caducidad = a.caducidad;
    // The entry goes into the index in memory and not into "trn" on disk. A test that needs both
    // to agree beforehand has to write "trn" itself.
    p.ctx.sistema.indice_local->bloquear()->insertar(a.clave, e);
    if (a.archivo && a.tipo != TipoArchivoLocal::Volatil) {
      auto w = basedatos::escribir(datos(), e.carp, a.clave, modelo::ValorJson{registro_json(a.tipo, a.clave)}, true);
      // A failed ASSERT in a helper returns from the helper and not from the test, so the calling
      // test goes on with the failure recorded.
      ASSERT_TRUE(w) << w.error();
    }
  }
  // Builds the smallest record of the given type that carries its key. The same text serves as the
  // body expected in an upload, so it has to depend on nothing but its arguments.
  static std::string registro_json(TipoArchivoLocal tipo, const std::string& clave) {
    switch (tipo) {
      case TipoArchivoLocal::Logs: {
        basedatos::logs::Log l;
        l.detalle = clave;
        return modelo::serializar(l);
      }
      case TipoArchivoLocal::FinesDeDia: {
        basedatos::fines_de_dia::FinDeDia f;
        f.id = clave;
        return modelo::serializar(f);
      }
      default: {
        basedatos::cuentas::Cuenta c;
        c.id = clave;
        c.nom = "Mesa " + clave;
        return modelo::serializar(c);
      }
    }
  }
  fs::path archivo(const std::string& clave, TipoArchivoLocal tipo = TipoArchivoLocal::Cuentas) const {
    auto c = basedatos::archivos::unir_carpeta(datos(), modelo::archivos::carpeta_local(tipo));
    return *c / clave;
  }
  Resultado<void> respaldar() { return basedatos::respaldar_y_actualizar(p.ctx.sistema, p.ctx); }
  IndiceLocal indice() const { return p.ctx.sistema.indice_local->copia(); }
  // Reads the index as the disk has it. The read gives two layers, whether it worked and whether
  // there was a file, and both must hold. Otherwise the test is marked as failed and an empty
  // index is returned, so the caller does not dereference nothing.
  IndiceLocal trn() const {
    auto r = basedatos::leer_archivo<IndiceLocal>(datos(), "data\\b\\", "trn", true);
    EXPECT_TRUE(r && *r);
    return r && *r ? **r : IndiceLocal{};
  }
  // Keeps the order of the index, so comparisons also check that removals leave the remaining
  // entries in sequence.
  std::vector<std::string> claves(const IndiceLocal& i) const {
    std::vector<std::string> r;
    for (const auto& [k, v] : i) r.push_back(k);
    return r;
  }
  std::vector<std::string> subidas() const {
    std::vector<std::string> r;
    for (const auto& s : respaldo_.subidas()) r.push_back(s.id);
    return r;
  }
  // The key must be in the index, since the result of the search is dereferenced unchecked.
  std::uint64_t nube(const std::string& clave) const { return indice().buscar(clave)->version_nube; }
};

TEST_F(Respaldo, QueSubeQueSeBorraYConQueEncabezados) {
  // Each entry stands for one rule. Volatile ones, version 0, equal versions and entries with an
  // error are left alone. A marked entry is deleted without going up, even with a version pending.
  // One whose file is missing leaves the index without failing the run. An expired entry is
  // deleted, but cad_pend, at version 4 against 1, has to go up first.
  alta({.clave = "000", .tipo = TipoArchivoLocal::Volatil, .local = 5});
  alta({.clave = "c0", .local = 0});
  alta({.clave = "ceq", .local = 3, .nube = 3});
  alta({.clave = "cb", .borrar = true});
  alta({.clave = "cerr", .error = "ilegible"});
  alta({.clave = "cfalta", .archivo = false});
  alta({.clave = "l1", .tipo = TipoArchivoLocal::Logs, .local = 4});
  alta({.clave = "f1", .tipo = TipoArchivoLocal::FinesDeDia, .local = 2});
  alta({.clave = "cad_hoy", .local = 2, .nube = 2, .caducidad = kDob});
  alta({.clave = "cad_luego", .local = 2, .nube = 2, .caducidad = Fecha{2025, 8, 13}});
  alta({.clave = "cad_pend", .local = 4, .nube = 1, .caducidad = Fecha{2025, 8, 2}});
  alta({.clave = "c1", .local = 7});

  auto r = respaldar();
  ASSERT_TRUE(r) << r.error();
  // Uploads follow index order, not type or version.
  EXPECT_EQ(subidas(), (std::vector<std::string>{"l1", "f1", "cad_pend", "c1"}));
  const auto s = respaldo_.subidas();
  // Positions here match the list above: 0 is the log, 1 the end of day, 2 the expired account and
  // 3 the plain one. The type decides the endpoint, and the expiry header is sent only when the
  // entry has a date.
  EXPECT_EQ(s[0].tip, "Logs");
  EXPECT_EQ(s[0].ver, "4");
  EXPECT_EQ(s[0].ruta, nube_local::ruta_punto(sincronizador::PuntoNube::respaldo_logs));
  EXPECT_EQ(s[1].ruta, nube_local::ruta_punto(sincronizador::PuntoNube::respaldo_fines_de_dia));
  EXPECT_EQ(s[2].cad, "2025-08-02");
  EXPECT_EQ(s[3].cad, std::nullopt);
  EXPECT_EQ(s[3].ver, "7");
  EXPECT_EQ(s[3].cuerpo, registro_json(TipoArchivoLocal::Cuentas, "c1"));  // the record, not the cipher
  for (const auto& q : nube_->peticiones())
    if (q.ruta == s[0].ruta) {
      EXPECT_TRUE(q.encabezado("Disp-Id") && q.encabezado("Tkn"));
    }

  // Logs and ends of day leave once their upload is confirmed, while the account c1 stays, with
  // cloud version 7 equal to its local one.
  EXPECT_EQ(claves(indice()), (std::vector<std::string>{"000", "c0", "ceq", "cerr", "cad_luego", "c1"}));
  EXPECT_EQ(nube("c1"), 7u);
  EXPECT_FALSE(indice().buscar("c1")->borrar);
  for (const char* gone : {"cb", "cad_hoy", "cad_pend"}) EXPECT_FALSE(fs::exists(archivo(gone))) << gone;
  EXPECT_FALSE(fs::exists(archivo("l1", TipoArchivoLocal::Logs)));
  EXPECT_FALSE(fs::exists(archivo("f1", TipoArchivoLocal::FinesDeDia)));
  for (const char* kept : {"ceq", "cerr", "cad_luego", "c1"}) EXPECT_TRUE(fs::exists(archivo(kept))) << kept;
  EXPECT_EQ(trn(), indice());

  // Nothing is pending any more: a second run sends no upload and no report.
  ASSERT_TRUE(respaldar());
  EXPECT_EQ(respaldo_.subidas().size(), 4u);
  // One report over both runs: once accepted it is not repeated.
  EXPECT_EQ(respaldo_.informes().size(), 1u);
}

TEST_F(Respaldo, OtroNumeroDejaLaEntradaPendienteYSinBorrar) {
  // In both modes the cloud confirms a number other than the 4 that was sent. Such a reply must
  // not count as confirmation, or the log would be deleted without a proven copy. The entry is
  // added afresh in each round, so both start from cloud version 0.
  for (auto modo : {nube_local::RespaldoLocal::ModoVersion::otra, nube_local::RespaldoLocal::ModoVersion::fija}) {
    alta({.clave = "l1", .tipo = TipoArchivoLocal::Logs, .local = 4});
    respaldo_.guion().respuesta = modo;
    respaldo_.guion().version_fija = 2;
    ASSERT_TRUE(respaldar());
    ASSERT_TRUE(indice().buscar("l1"));
    EXPECT_NE(nube("l1"), 4u);
    EXPECT_FALSE(indice().buscar("l1")->borrar);
    EXPECT_TRUE(fs::exists(archivo("l1", TipoArchivoLocal::Logs)));
  }
  respaldo_.guion().respuesta = nube_local::RespaldoLocal::ModoVersion::eco;
  ASSERT_TRUE(respaldar());
  EXPECT_FALSE(indice().buscar("l1"));
  // One upload for each wrong answer and one for the echo, which confirms version 4 and lets the
  // log be deleted.
  EXPECT_EQ(respaldo_.subidas().size(), 3u);

  // A reply that is no number is the walk's failure.
  alta({.clave = "c1"});
  respaldo_.guion().respuesta = nube_local::RespaldoLocal::ModoVersion::no_numero;
  auto r = respaldar();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Formato del cuerpo WS recibido incorrecto en")) << r.error();
  // The cloud version is left as it was, so the account is still pending for a later run.
  EXPECT_EQ(nube("c1"), 0u);
}

TEST_F(Respaldo, LaTerceraDeCincoFallaYNadaSeBorra) {
  for (int i = 1; i <= 5; ++i) alta({.clave = fmt::format("l{}", i), .tipo = TipoArchivoLocal::Logs, .local = 3});
  alta({.clave = "cb", .borrar = true});
  // Refuses the third upload. The refusal ends the walk, so l4 and l5 keep cloud version 0
  // although nothing is wrong with them.
  respaldo_.guion().rechazar_subida = 3;
  auto r = respaldar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Respaldo no disponible");
  const auto mem = indice();
  const auto disco = trn();
  // Memory and disk must tell the same story after the failure. The two confirmed uploads are
  // already recorded in both, or the next run would send them again.
  for (const auto* ind : {&mem, &disco}) {
    EXPECT_EQ(ind->buscar("l1")->version_nube, 3u);
    EXPECT_EQ(ind->buscar("l2")->version_nube, 3u);
    EXPECT_TRUE(ind->buscar("l2")->borrar);
    for (const char* k : {"l3", "l4", "l5"}) EXPECT_EQ(ind->buscar(k)->version_nube, 0u) << k;
  }
  // Deletions wait until the uploads have gone through. Even cb, which needed no upload, and l1
  // and l2, already confirmed, still have their files.
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(fs::exists(archivo(fmt::format("l{}", i), TipoArchivoLocal::Logs)));
  EXPECT_TRUE(fs::exists(archivo("cb")));

  respaldo_.guion().rechazar_subida = 0;
  ASSERT_TRUE(respaldar());
  EXPECT_EQ(claves(indice()), std::vector<std::string>{});
  EXPECT_EQ(subidas(), (std::vector<std::string>{"l1", "l2", "l3", "l4", "l5"}));  // the refused one is not kept
}

TEST_F(Respaldo, LasFallasAjenasNoDetienenLasSubidas) {
  // One failure outside the uploads: romper causes it, arreglar undoes it, and texto is how the
  // resulting error must begin.
  struct Caso {
    const char* nombre;
    std::function<void()> romper, arreglar;
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {"catálogo", [&] { catalogo_.guion().cambios_json = "7"; }, [&] { catalogo_.guion().cambios_json.reset(); },
       "Formato del cuerpo WS recibido incorrecto en"},
      {"informe", [&] { respaldo_.guion().rechazar_informe = "Sin informe"; },
       [&] { respaldo_.guion().rechazar_informe.reset(); }, "Sin informe"},
      // The report's reply carries nothing: any other payload is a bad reply.
      {"informe", [&] { respaldo_.guion().contenido_informe = "5"; },
       [&] { respaldo_.guion().contenido_informe = "null"; }, "Formato del cuerpo WS recibido incorrecto en"},
      {"informe", [&] { respaldo_.guion().contenido_informe = "\"x\""; },
       [&] { respaldo_.guion().contenido_informe = "null"; }, "Formato del cuerpo WS recibido incorrecto en"},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // A new key for each case, since the previous log has been uploaded and removed by then.
    const std::string clave = fmt::format("l{}", ++n);
    alta({.clave = clave, .tipo = TipoArchivoLocal::Logs});
    // Clearing the flag makes the report due again; otherwise the earlier success would keep it
    // from being sent and its failure from being seen.
    p.ctx.sistema.info_sistema_enviada->poner(false);
    c.romper();
    auto r = respaldar();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.texto)) << r.error();
    EXPECT_FALSE(indice().buscar(clave));  // uploaded and deleted all the same
    // The flag ends true in the catalogue case, so a catalogue failure does not hold back the
    // report. The name is turned into a string because comparing two character pointers would
    // compare addresses.
    EXPECT_EQ(p.ctx.sistema.info_sistema_enviada->copia(), std::string(c.nombre) != "informe");
    c.arreglar();
  }
  // The refused report is sent again by the next run, once.
  const auto informes = respaldo_.informes().size();
  ASSERT_TRUE(respaldar());
  ASSERT_TRUE(respaldar());
  EXPECT_EQ(respaldo_.informes().size(), informes + 1);
  EXPECT_TRUE(p.ctx.sistema.info_sistema_enviada->copia());
  EXPECT_NE(respaldo_.informes().back().find("\"nom_so\":"), std::string::npos);
}

TEST_F(Respaldo, FueraDelServidorLocalSoloCatalogoEInforme) {
  for (auto tipo : {modelo::TipoDisp::Trm, modelo::TipoDisp::Vid}) {
    alta({.clave = "l1", .tipo = TipoArchivoLocal::Logs});
    alta({.clave = "cb", .borrar = true});
    {
      // The inner block frees this lock before the run starts, since the run receives the same
      // context.
      auto g = p.ctx.pandora->bloquear();
      g->tipo_disp = tipo;
      g->id_disp = 2;
    }
    p.ctx.sistema.info_sistema_enviada->poner(false);
    // Counted beforehand because the set-up or the previous round may already have asked for
    // changes. What matters is that this run adds exactly one request.
    const auto cambios = catalogo_.peticiones(sincronizador::PuntoNube::catalogo_cambios);
    ASSERT_TRUE(respaldar());
    EXPECT_EQ(catalogo_.peticiones(sincronizador::PuntoNube::catalogo_cambios), cambios + 1);
    EXPECT_TRUE(p.ctx.sistema.info_sistema_enviada->copia());
    EXPECT_TRUE(respaldo_.subidas().empty());
    EXPECT_TRUE(fs::exists(archivo("cb")));
    EXPECT_TRUE(indice().buscar("cb"));
  }
}

TEST_F(Respaldo, UnArchivoIlegibleLlevaSuErrorYLosDemasSuben) {
  alta({.clave = "c1"});
  alta({.clave = "c2"});
  alta({.clave = "c3"});
  // Has to follow alta, which writes a valid file that this text then replaces.
  prueba::escribir_crudo(archivo("c2"), "no es un archivo cifrado");
  auto r = respaldar();
  ASSERT_FALSE(r);
  const auto e = indice().buscar("c2")->error;
  ASSERT_TRUE(e);
  // The run goes on past the unreadable file but still ends in failure, with the same text that is
  // stored in the entry.
  EXPECT_EQ(r.error(), *e);
  EXPECT_EQ(subidas(), (std::vector<std::string>{"c1", "c3"}));
  EXPECT_EQ(trn(), indice());
  // Skipped from then on, until a save clears the error.
  ASSERT_TRUE(respaldar());
  EXPECT_EQ(subidas().size(), 2u);
}

TEST_F(Respaldo, UnGuardadoDuranteLaSubidaNoSeBorraYSubeLaProxima) {
  alta({.clave = "l1", .tipo = TipoArchivoLocal::Logs, .local = 4});
  bool una_vez = true;
  respaldo_.poner_gancho([&](const nube_local::Peticion&) {
    // The exchange lets the first upload through to the code below and turns the later ones away.
    // Without it the second run would have its version touched as well.
    if (!std::exchange(una_vez, false)) return;
    // The store saves the record again while its copy is on the way.
    auto g = p.ctx.sistema.indice_local->bloquear();
    g->buscar("l1")->version_local = 5;
  });
  ASSERT_TRUE(respaldar());
  ASSERT_TRUE(indice().buscar("l1"));
  // The cloud confirmed 4 while the entry had moved on to 5. The confirmation is recorded, but
  // because the numbers differ the entry is not marked and its file stays.
  EXPECT_EQ(nube("l1"), 4u);
  EXPECT_FALSE(indice().buscar("l1")->borrar);
  EXPECT_TRUE(fs::exists(archivo("l1", TipoArchivoLocal::Logs)));
  ASSERT_TRUE(respaldar());
  EXPECT_EQ(respaldo_.subidas().back().ver, "5");
  EXPECT_FALSE(indice().buscar("l1"));
}

/// The file system as it is, except that the first status check of one path
/// runs `antes` first.
class AntesDeConsultar : public basedatos::archivos::SistemaArchivosPosix {
 public:
  AntesDeConsultar(fs::path ruta, std::function<void()> antes) : ruta_(std::move(ruta)), antes_(std::move(antes)) {}
  int estado(const fs::path& r, basedatos::archivos::Estado& e) override {
    // The flag is set before antes_ is called, so a check of the same path made while it runs goes
    // straight to the real file system instead of starting it again. The path is compared first,
    // so other files do not use up the single turn.
    if (r == ruta_ && !hecho_.exchange(true)) antes_();
    return SistemaArchivosPosix::estado(r, e);
  }

 private:
  fs::path ruta_;
  std::function<void()> antes_;
  // Atomic because the run and the save started from antes_ can check files from different
  // threads.
  std::atomic<bool> hecho_{false};
};

// A save of a record landing while the backup run deletes it (confirmed,
// marked) is never lost: the deletion re-checks the entry under the save's
// turn, so either it deletes the old copy and the save writes the new one,
// or it finds the new version and leaves it.
TEST_F(Respaldo, UnGuardadoDuranteElBorradoNoSePierde) {
  // Versions are equal and the mark is set, so the run has nothing to upload here and goes
  // straight to the deletion.
  alta({.clave = "l1", .tipo = TipoArchivoLocal::Logs, .local = 4, .nube = 4, .borrar = true});
  basedatos::logs::Log nuevo;
  nuevo.detalle = "nuevo";
  std::thread guardado;
  // Starts as a failure, so the test cannot pass if the save never ran.
  Resultado<std::uint64_t> version = falla(std::string("sin guardar"));
  auto sis = std::make_shared<AntesDeConsultar>(archivo("l1", TipoArchivoLocal::Logs), [&] {
    // The promise is shared because the wait below may give up before the save ends. The thread
    // holds its own copy and can still fulfil it after this function has returned. The wait has a
    // limit for the same reason: if the deletion holds the turn the save needs, waiting without
    // end would block both.
    auto listo = std::make_shared<std::promise<void>>();
    auto futuro = listo->get_future();
    guardado = std::thread([&, listo] {
      version = basedatos::guardar(basedatos::partes_almacen(p.ctx), TipoArchivoLocal::Logs, "l1", nuevo,
                                   std::nullopt);
      listo->set_value();
    });
    // The save runs now, unless the deletion holds its turn.
    (void)futuro.wait_for(std::chrono::milliseconds(300));
  });
  basedatos::archivos::poner_sistema_archivos(sis);
  auto r = respaldar();
  // Joined before anything is asserted: the results are written by that thread, and destroying a
  // thread that is still joinable ends the program. It is not joinable if the status check never
  // happened.
  if (guardado.joinable()) guardado.join();
  basedatos::archivos::poner_sistema_archivos(nullptr);
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(version) << version.error();
  // Kept in a variable because the search returns a pointer into it; searching a temporary copy
  // would leave the pointer dangling.
  const IndiceLocal despues = indice();
  const auto* e = despues.buscar("l1");
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->borrar);
  EXPECT_EQ(e->version_local, *version);
  ASSERT_TRUE(fs::exists(archivo("l1", TipoArchivoLocal::Logs)));
  // The index alone would not prove the save survived, so the record itself is read back from
  // disk.
  auto leido = basedatos::leer_archivo<basedatos::logs::Log>(datos(), "data\\l\\", "l1", true);
  ASSERT_TRUE(leido && *leido);
  EXPECT_EQ((*leido)->detalle, "nuevo");
  // The save landing after the deletion may go to the journal: the index
  // the disk holds is "trn" with it.
  const auto disco = basedatos::diario::leer_indice(datos());
  ASSERT_TRUE(disco) << disco.error();
  EXPECT_EQ(*disco, indice());
}

TEST_F(Respaldo, UnBorradoFallidoEsElErrorYLaEntradaQueda) {
  alta({.clave = "cb", .borrar = true});
  alta({.clave = "cb2", .borrar = true});
  auto f = std::make_shared<prueba::FallasArchivos>();
  // Makes the first removal fail with a permission error. The run carries on, so cb2 is deleted,
  // and cb keeps its mark and goes in the next run.
  f->agregar({prueba::Llamada::borrar, 1, EACCES});
  basedatos::archivos::poner_sistema_archivos(f);
  auto r = respaldar();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("No se pudo borrar el archivo \"data\\c\\cb\", ")) << r.error();
  ASSERT_TRUE(indice().buscar("cb"));
  EXPECT_TRUE(indice().buscar("cb")->borrar);
  EXPECT_FALSE(indice().buscar("cb2"));
  EXPECT_EQ(trn(), indice());
  basedatos::archivos::poner_sistema_archivos(nullptr);
  ASSERT_TRUE(respaldar());
  EXPECT_FALSE(indice().buscar("cb"));
}

TEST_F(Respaldo, TrnCoincideConElDiscoTrasCadaFalla) {
  // Every write, flush, rename and removal of the run fails in turn; after
  // each failure "trn" reads, and a clean run then ends with the logs gone
  // from disk and index alike.
  for (auto llamada : {prueba::Llamada::renombrar, prueba::Llamada::borrar, prueba::Llamada::escribir}) {
    // Rounds in which the run makes fewer than n calls of the kind simply succeed, and the checks
    // below hold for them too.
    for (int n = 1; n <= 6; ++n) {
      SCOPED_TRACE(fmt::format("llamada {} n {}", static_cast<int>(llamada), n));
      for (int i = 1; i <= 3; ++i) alta({.clave = fmt::format("l{}", i), .tipo = TipoArchivoLocal::Logs});
      alta({.clave = "c1"});
      // alta changes the index in memory only, so it is written out here. Without this, "trn"
      // would still describe the previous round, or not exist in the first.
      ASSERT_TRUE(basedatos::escribir(datos(), "data\\b\\", "trn", indice(), true));
      auto f = std::make_shared<prueba::FallasArchivos>();
      f->agregar({llamada, n, EIO});
      basedatos::archivos::poner_sistema_archivos(f);
      (void)respaldar();
      // The failing system is removed before "trn" is read, so that the check itself cannot hit
      // the planned error.
      basedatos::archivos::poner_sistema_archivos(nullptr);
      const IndiceLocal disco = trn();
      for (const auto& [clave, e] : disco) {
        const bool hay = fs::exists(archivo(clave, e.tipo));
        // An entry whose file is gone is marked, or its upload was confirmed.
        if (!hay) {
          EXPECT_TRUE(e.borrar || e.version_nube == e.version_local) << clave;
        }
      }
      ASSERT_TRUE(respaldar());
      EXPECT_EQ(claves(indice()), std::vector<std::string>{"c1"});
      EXPECT_EQ(trn(), indice());
      for (int i = 1; i <= 3; ++i) EXPECT_FALSE(fs::exists(archivo(fmt::format("l{}", i), TipoArchivoLocal::Logs)));
      // Empties the index so that the next round starts from the entries it adds. The file of c1
      // may remain, because alta writes it again.
      p.ctx.sistema.indice_local->poner({});
    }
  }
}

TEST_F(Respaldo, LoRespaldadoVuelveConLaRestauracion) {
  alta({.clave = "c1", .local = 3});
  alta({.clave = "c2", .local = 1});
  ASSERT_TRUE(respaldar());

  // A new installation on an empty folder restores what went up.
  auto q = sistema::prueba::contexto_de_prueba();
  const fs::path otra = base() / "otra";
  fs::create_directories(otra);
  q.ctx.carpeta = otra;
  // The new context takes over the settings of the first one, so that it asks the cloud as the
  // same installation.
  q.ctx.pandora->poner(p.ctx.pandora->copia());
  auto r = basedatos::restaurar_respaldo(q.ctx.sistema, q.ctx);
  ASSERT_TRUE(r) << r.error();
  for (const char* k : {"c1", "c2"}) {
    // Both copies are read as records and compared in serialized form, so the check is about
    // content and not about the bytes of the files.
    auto a = basedatos::leer_archivo<basedatos::cuentas::Cuenta>(datos(), "data\\c\\", k, true);
    auto b = basedatos::leer_archivo<basedatos::cuentas::Cuenta>(otra, "data\\c\\", k, true);
    ASSERT_TRUE(a && *a && b && *b) << k;
    EXPECT_EQ(modelo::serializar(**a), modelo::serializar(**b));
  }
  const auto restaurado = q.ctx.sistema.indice_local->copia();
  // Both versions come back as the uploaded 3. Were they different, the restored account would
  // look pending and go up again.
  EXPECT_EQ(restaurado.buscar("c1")->version_nube, 3u);
  EXPECT_EQ(restaurado.buscar("c1")->version_local, 3u);
}

TEST(EscritorTrn, EscribeLosMismosBytesQueElAlmacenTrasCadaCambio) {
  IndiceLocal i;
  // One writer serves the whole test, so anything it keeps between calls is checked against an
  // index that has changed since.
  basedatos::EscritorTrn escritor;
  auto igual = [&] {
    auto a = escritor.bytes(i);
    auto b = basedatos::bytes_de_registro("trn", i, true);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
  };
  igual();  // empty
  for (int k = 0; k < 5; ++k) {
    IndiceArchivoLocal e;
    // Types alternate, with logs at odd numbers, and entry 3 alone gets an expiry date. The keys
    // contain quotes so that escaping is compared as well.
    e.tipo = k % 2 ? TipoArchivoLocal::Logs : TipoArchivoLocal::Cuentas;
    e.carp = std::string(modelo::archivos::carpeta_local(e.tipo));
    e.version_local = static_cast<std::uint64_t>(k + 1);
    if (k == 3) e.caducidad = kDob;
    i.insertar(fmt::format("clave \"{}\"", k), e);
  }
  igual();
  // Three entries change in one field each, without insertions or removals, so a writer that
  // watched only the number of entries would give stale bytes.
  i.buscar("clave \"1\"")->version_nube = 2;
  i.buscar("clave \"2\"")->error = "ilegible";
  i.buscar("clave \"4\"")->borrar = true;
  igual();
  // Removes the first entry and one from the middle, which leaves 1, 2 and 4 and shifts their
  // positions.
  i.quitar("clave \"0\"");
  i.quitar("clave \"3\"");
  igual();
  i.buscar("clave \"1\"")->guardados = 9;  // memory only
  igual();
}

TEST(InfoSistemaPlataforma, NombresDelSistemaYDelProcesador) {
  using namespace plataforma::info_sistema;
  struct Caso {
    const char* texto;
    const char* so;
  };
  // The name may be in double quotes, in single quotes or bare, and escaped quotes lose their
  // backslash. A missing or empty name gives "---", so the caller gets some text in both cases.
  for (const auto& c : std::vector<Caso>{{"NAME=x\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
                                         {"PRETTY_NAME='Mi \"SO\"'\n", "Mi \"SO\""},
                                         {"PRETTY_NAME=Alpine\n", "Alpine"},
                                         {"PRETTY_NAME=\"con \\\"escape\\\"\"", "con \"escape\""},
                                         {"NAME=x\n", "---"},
                                         {"PRETTY_NAME=\"\"\n", "---"}})
    EXPECT_EQ(nombre_so_de(c.texto), c.so) << c.texto;
  // The first model line wins over later ones, and its trailing spaces are kept.
  EXPECT_EQ(modelo_de_cpuinfo("processor\t: 0\nmodel name\t: Intel(R) Xeon(R)  \nmodel name\t: otro\n"),
            "Intel(R) Xeon(R)  ");
  EXPECT_EQ(modelo_de_cpuinfo("processor\t: 0\n"), "---");
  // The real machine's name cannot be known here, so the test asks just that it is not empty.
  EXPECT_NE(nombre_so(), "");
  const auto info = basedatos::info_sistema();
  EXPECT_EQ(modelo::serializar(info).find("{\"nom_so\":"), 0u);
}

}  // namespace respaldo_test
