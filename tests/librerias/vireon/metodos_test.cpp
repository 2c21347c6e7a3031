// The server's methods over the wire, on the demo branch's server folder:
// what each post changes in memory, in the index and in the folder, what
// "ivloc" and "data" answer, and the keys refused before anything changes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "basedatos/almacen.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/fines_de_dia.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/ordenes.hpp"
#include "modelo/archivos.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "nodo.hpp"
#include "paneles/ventas/cuenta/impresion/ticket.hpp"

namespace metodos_test {

using namespace prueba_vireon;
using modelo::archivos::TipoArchivoLocal;

// Sends requests through a real connection and then looks at the effects from the inside, since
// the server runs in the test's own process: its shared state, its index and its folder can be
// read directly. Each test gets a fresh node and one client. State is read under the same locks
// the server's handlers use, so a test must let go of a lock before it sends a request that needs
// it.
class Metodos : public ::testing::Test {
 protected:
  Nodo n;
  // Declared after n because it connects to n's port while being built; it is also destroyed
  // first, before the server stops.
  Cliente c{n, "127.0.0.5"};

  /// The files of the record folders and of data\b\, as "c/KEY".
  std::set<std::string> archivos() {
    std::set<std::string> r;
    for (const char* sub : {"b", "c", "d", "e", "f", "l"}) {
      // With an error code, a folder that does not exist yet is listed as empty instead of
      // throwing.
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(n.dir() / "data" / sub, ec))
        r.insert(std::string(sub) + "/" + e.path().filename().string());
    }
    return r;
  }
  std::optional<modelo::archivos::IndiceArchivoLocal> entrada(const std::string& clave) {
    // The entry is copied out while the index is locked, and the lock ends on return, so callers
    // can post again while holding the result. An unknown key gives nullopt; tests that
    // dereference the result directly rely on the key being there.
    auto i = n.ctx.sistema.indice_local->bloquear();
    if (const auto* e = i->buscar(clave)) return *e;
    return std::nullopt;
  }
  // Returns the new version as text, such as "1", or "0: " and the reason for a refusal. clave is
  // the key sent beside the record and may differ from the record's own id, which several tests do
  // on purpose.
  template <class T>
  std::string post(std::string_view metodo, std::string clave, const T& registro) {
    return c.texto(metodo, modelo::serializar(vn::CuerpoPost<T>{std::move(clave), registro}));
  }
  basedatos::cuentas::Cuenta cuenta(std::string id, bool cerrado = false) {
    basedatos::cuentas::Cuenta x;
    x.id = std::move(id);
    x.cerrado = cerrado;
    x.nom = "C1";
    return x;
  }
  std::string dob_mas(int dias) {
    // Expiry dates are compared with the date held in the server's variables, not with the
    // machine's clock. The lock lasts for this statement only.
    auto dob = n.ctx.sistema.vars->bloquear()->dob;
    return librerias::tiempo::texto_fecha(librerias::tiempo::sumar_dias(dob, dias));
  }
};

TEST_F(Metodos, CadaTipoFijoSePublicaYSeLee) {
  const auto antes = archivos();
  // Fixed kinds ignore the body's key: "00vl" as a routing key saves the rules.
  basedatos::ordenes::DirOrdenes reglas(1);
  // The reply is 2 because these rules already had an entry whose version goes on; a record posted
  // for the first time answers 1. The entry "00vl" must still be of kind Vars afterwards, so the
  // key sent had no effect on it.
  EXPECT_EQ(post("post_dir_ordenes", "00vl", reglas), "2");
  EXPECT_EQ(n.ctx.sistema.dir_ordenes->copia(), reglas);
  EXPECT_EQ(entrada("00vl")->tipo, TipoArchivoLocal::Vars);

  modelo::vars::VarsLocal vars = n.ctx.sistema.vars->copia();
  vars.folio_diario_cuentas = 77;
  EXPECT_EQ(post("post_vars", "otra", vars), "2");
  EXPECT_EQ(n.ctx.sistema.vars->copia().folio_diario_cuentas, 77u);

  modelo::interfaz::ConfigsInterfaz configs = n.ctx.sistema.config_interfaces->copia();
  configs.insertar(9, modelo::interfaz::configuracion_inicial());
  EXPECT_EQ(post("post_config_interf", "x", configs), "2");

  modelo::volatil::Volatil vol;
  vol.sesiones_usuarios.push_back({1, 2, {3}});
  const std::string v_vol = post("post_volatil", "../../pandora", vol);
  // The expected version is read from the index after the post, not written as a constant.
  EXPECT_EQ(v_vol, std::to_string(entrada("000")->version_local));
  // The sessions inside the posted record must also reach the context's own session list.
  EXPECT_EQ(n.ctx.sesiones->copia(), vol.sesiones_usuarios);

  EXPECT_EQ(archivos(), antes);  // the same files, rewritten in place
  EXPECT_FALSE(fs::exists(n.dir().parent_path() / "pandora"));

  for (const char* clave : {"000", "00vl", "01vl", "dirord"}) {
    const std::string d = c.texto("data", fmt::format("\"{}\"", clave));
    EXPECT_TRUE(d.starts_with("[{\"tipo\":")) << clave << ": " << d;
  }
  EXPECT_NE(c.texto("data", "\"00vl\"").find("\"folio_diario_cuentas\":77"), std::string::npos);
  // The body has to be a JSON string: the same key without quotes fails to decode before any
  // lookup.
  EXPECT_TRUE(c.texto("data", "00vl").starts_with("0: Error al deserializar CuerpoVn: "));
}

TEST_F(Metodos, CuentasCortesOrdenesFinesYLogs) {
  auto cerrada = cuenta("13D2MX4W03", true);
  // The account is filed under its own id, not under "otra-clave". It is closed, so its entry
  // expires five days after the server's date.
  EXPECT_EQ(post("post_cuenta", "otra-clave", cerrada), "1");
  EXPECT_TRUE(archivos().contains("c/13D2MX4W03"));
  EXPECT_EQ(librerias::tiempo::texto_fecha(*entrada("13D2MX4W03")->caducidad), dob_mas(5));
  EXPECT_TRUE(n.ctx.sistema.cuentas->bloquear()->contiene("13D2MX4W03"));
  auto abierta = cerrada;
  abierta.cerrado = false;
  EXPECT_EQ(post("post_cuenta", "", abierta), "2");
  // Posting the same account as open raises the version to 2 and clears the expiry the closed copy
  // had set.
  EXPECT_FALSE(entrada("13D2MX4W03")->caducidad);
  const std::string d = c.texto("data", "\"13D2MX4W03\"");
  EXPECT_NE(d.find("\"version_local\":2"), std::string::npos) << d;
  EXPECT_NE(d.find("\"cerrado\":false"), std::string::npos) << d;

  // A cut posted under another key is kept, and served, under its own id.
  basedatos::cortes::Corte corte;
  corte.id = "K1";
  // A cut travels as a list of key, record and bool instead of a CuerpoPost, so the post helper
  // does not fit here.
  EXPECT_EQ(c.texto("post_corte", modelo::serializar(std::tuple<std::string, basedatos::cortes::Corte, bool>{
                                      "otra", corte, false})),
            "1");
  EXPECT_TRUE(n.ctx.sistema.cortes->bloquear()->contiene("K1"));
  EXPECT_FALSE(entrada("K1")->caducidad);
  EXPECT_TRUE(c.texto("data", "\"K1\"").starts_with("[{"));
  EXPECT_TRUE(c.texto("post_corte", R"(["K1",{}])").starts_with("0: Error al deserializar CuerpoVn: "));

  basedatos::ordenes::Orden orden;
  orden.dispositivo = modelo::Dispositivo::vid(1);
  EXPECT_EQ(post("post_orden", "O1", orden), "1");
  // An order carries no id of its own here, so it is filed under the body's key, and it expires
  // one day after the server's date.
  EXPECT_EQ(librerias::tiempo::texto_fecha(*entrada("O1")->caducidad), dob_mas(1));
  EXPECT_EQ(c.texto("data", "\"O1\""), "0: No soportado para: Ordenes: O1 ");

  basedatos::fines_de_dia::FinDeDia fin;
  fin.id = "F1";
  EXPECT_EQ(post("post_fin_de_dia", "x", fin), "1");
  EXPECT_TRUE(n.ctx.sistema.fines_de_dia->bloquear()->contiene("F1"));

  basedatos::logs::Log log;
  log.detalle = "hola";
  EXPECT_EQ(post("post_log", "L1", log), "1");
  EXPECT_EQ(c.texto("data", "\"L1\""), "0: No soportado para: Logs: L1 ");
  // A log is written to its folder but not kept in memory.
  EXPECT_FALSE(n.ctx.sistema.logs->bloquear()->contiene("L1"));

  for (const char* f : {"c/13D2MX4W03", "e/K1", "d/O1", "f/F1", "l/L1"}) EXPECT_TRUE(archivos().contains(f)) << f;
}

TEST_F(Metodos, ClavesRechazadasAntesDeCambiarNada) {
  const auto antes = archivos();
  const auto indice = n.ctx.sistema.indice_local->copia();
  basedatos::logs::Log log;
  basedatos::fines_de_dia::FinDeDia fin;
  fin.id = "../../pandora";
  struct Caso {
    std::string respuesta;
    const char* empieza;
  };
  // Keys become file names, so "..", a path or an empty key must be refused. For logs and orders
  // the key checked is the one in the body; for accounts and ends of day it is the record's id,
  // which is why those two send an empty body key. The posts run while this table is being filled,
  // in order.
  const Caso casos[] = {
      {post("post_log", "../../pandora", log), "0: Clave no permitida para Logs: "},
      {post("post_orden", "trn", basedatos::ordenes::Orden{}), "0: Clave no permitida para Ordenes: "},
      {post("post_cuenta", "", cuenta("..")), "0: Clave no permitida para Cuentas: "},
      {post("post_fin_de_dia", "", fin), "0: Clave no permitida para FinesDeDia: "},
  };
  for (const auto& k : casos) EXPECT_TRUE(k.respuesta.starts_with(k.empieza)) << k.respuesta;
  EXPECT_TRUE(n.ctx.sistema.fines_de_dia->bloquear()->empty());

  // A log under an account's key: the account's entry keeps its kind.
  EXPECT_EQ(post("post_cuenta", "", cuenta("C9")), "1");
  EXPECT_EQ(post("post_log", "C9", log), "0: La clave \"C9\" ya es de tipo Cuentas, no de tipo Logs");
  EXPECT_EQ(entrada("C9")->tipo, TipoArchivoLocal::Cuentas);
  auto despues = archivos();
  // With the account's file taken out, the folders must match the first listing: the refused posts
  // left no file. The index likewise grows by one entry only.
  despues.erase("c/C9");
  EXPECT_EQ(despues, antes);
  EXPECT_EQ(n.ctx.sistema.indice_local->bloquear()->size(), indice.size() + 1);
}

TEST_F(Metodos, IvlocSoloLoQueDataPuedeServir) {
  EXPECT_EQ(post("post_cuenta", "", cuenta("C1")), "1");
  basedatos::logs::Log log;
  EXPECT_EQ(post("post_log", "L1", log), "1");
  {
    // An account whose file went missing: listed in the index, not in memory.
    auto i = n.ctx.sistema.indice_local->bloquear();
    // These entries go straight into the index, with no record behind them. The braces release the
    // index before the client asks for the list, which the server could not build while the lock
    // is held.
    modelo::archivos::IndiceArchivoLocal e;
    e.tipo = TipoArchivoLocal::Cuentas;
    e.carp = "data\\c\\";
    e.version_local = 4;
    e.borrar = true;
    i->insertar("C-PERDIDA", e);
    e.tipo = TipoArchivoLocal::Cortes;
    i->insertar("K-PERDIDO", e);
    e.tipo = TipoArchivoLocal::Cuentas;
    // Set after the first two insertions, so only "C-ERROR" carries the error.
    e.error = "ilegible";
    i->insertar("C-ERROR", e);
  }
  // This key does have an account in memory, so the error on its entry is the one thing that can
  // keep it out of the list.
  n.ctx.sistema.cuentas->bloquear()->insertar("C-ERROR", sistema::nueva_parte<basedatos::cuentas::Cuenta>());
  auto lista = vn::deserializar_cuerpo<std::vector<vn::IndArchLocalMini>>(c.texto("ivloc", "null"));
  ASSERT_TRUE(lista) << lista.error();
  std::set<std::string> claves;
  for (const auto& m : *lista) claves.insert(m.i);
  EXPECT_TRUE(claves.contains("C1"));
  EXPECT_TRUE(claves.contains("000"));
  for (const char* fuera : {"L1", "C-PERDIDA", "K-PERDIDO", "C-ERROR"}) EXPECT_FALSE(claves.contains(fuera)) << fuera;
  // Asking for an entry without its record is answered by a text for its kind, unlike a key
  // missing from the index.
  EXPECT_EQ(c.texto("data", "\"C-PERDIDA\""), "0: Cuenta C-PERDIDA no encontrada");
  EXPECT_EQ(c.texto("data", "\"K-PERDIDO\""), "0: Corte K-PERDIDO no encontrado");
}

TEST_F(Metodos, UnPostDuranteUnaImpresionLaDejaCorriendo) {
  const auto enviada = cuenta("C1");
  EXPECT_EQ(post("post_cuenta", "", enviada), "1");
  // The handle is taken once and read again after the post, so the checks below hold only if a
  // post updates the account in place. Anyone else holding it, such as a running print, then sees
  // the change.
  const auto held = *n.ctx.sistema.cuentas->bloquear()->buscar("C1");
  // A ticket print runs on the server: its mark set and its copy counted,
  // as the print job does before it sends.
  {
    // Within these braces c is the locked account and hides the client. The lock has to end before
    // the post, which changes this same account.
    auto c = held->bloquear();
    c->imprimiendo = true;
    c->num_impr = 1;
  }
  // A client posts the copy it pulled before: the content is the client's,
  // the running print is still the server's.
  EXPECT_EQ(post("post_cuenta", "", enviada), "2");
  EXPECT_TRUE(held->bloquear()->imprimiendo);
  // The count goes from 1 back to 0 because it comes from the posted copy, while imprimiendo keeps
  // the server's value.
  EXPECT_EQ(held->bloquear()->num_impr, 0u);
  // A second press while it runs starts nothing: the count the print limit
  // reads stays where the client left it.
  paneles::ventas::cuenta::impresion::lanzar_impresion_cuenta(n.ctx, held, 1);
  EXPECT_TRUE(held->bloquear()->imprimiendo);
  EXPECT_EQ(held->bloquear()->num_impr, 0u);
}

TEST_F(Metodos, LoImpresoSigueImpreso) {
  basedatos::ordenes::Orden orden;
  orden.fue_impreso = true;
  EXPECT_EQ(post("post_orden", "O7", orden), "1");
  orden.fue_impreso = false;  // a retry of the copy sent before it was printed
  // The version still rises to 2: the post is accepted, and only the printed mark resists going
  // back to false.
  EXPECT_EQ(post("post_orden", "O7", orden), "2");
  EXPECT_TRUE(n.ctx.sistema.ordenes->bloquear()->buscar("O7")->fue_impreso);
  // The file is checked as well as the memory, since a mark kept only in memory would be lost when
  // the folder is loaded again.
  auto leida = basedatos::leer_archivo<basedatos::ordenes::Orden>(n.dir(), "data\\d\\", "O7", true);
  ASSERT_TRUE(leida && *leida);
  EXPECT_TRUE((*leida)->fue_impreso);
}

TEST_F(Metodos, LaPantallaDeCocina) {
  basedatos::ordenes::Orden orden;
  orden.dispositivo = modelo::Dispositivo::vid(3);
  EXPECT_EQ(post("post_orden", "O1", orden), "1");
  EXPECT_EQ(post("post_orden", "O1", orden), "2");
  orden.dispositivo = modelo::Dispositivo::vid(4);
  EXPECT_EQ(post("post_orden", "O2", orden), "1");
  // Only the orders of device 3 are listed, each with its latest version: O1 was posted twice, so
  // it stands at 2, and O2 belongs to device 4.
  EXPECT_EQ(c.texto("vid_obt_vers_ord", R"({"id_disp":{"Vid":3}})"), R"({"O1":2})");
  // The detail is looked up by key alone, so O2 is found without naming its device.
  const std::string d = c.texto("vid_obt_detalle_ord", R"({"id_hash":"O2"})");
  EXPECT_TRUE(d.starts_with(R"({"version":1,"borrar":false,"o":{)")) << d;
  EXPECT_EQ(c.texto("vid_obt_detalle_ord", R"({"id_hash":"O9"})"), "0: Orden no encontrada");
  EXPECT_EQ(c.texto("vid_obt_vers_ord", "{}"),
            "0: Error al deserializar CuerpoVn: missing field `id_disp` at line 1 column 2: |{}|");
}

}  // namespace
