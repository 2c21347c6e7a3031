// The pull and the push: request bytes and replies at raw stand-ins, what is
// stored and what stays pending, the retry loops on the fixed clock, and the
// job routine; then terminals and the server together over loopback.
#include <gtest/gtest.h>

#include <atomic>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/logs.hpp"
#include "cliente_comun.hpp"
#include "modelo/archivos.hpp"
#include "modelo/archivos_nube.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "sistema/volatil.hpp"

namespace cliente_datos_test {

using namespace prueba_cliente;
using basedatos::cuentas::Cuenta;
using datos_demo::Rol;
using modelo::archivos::IndiceArchivoLocal;
using modelo::archivos::TipoArchivoLocal;
using modelo::archivos_nube::IndArchLocalMini;

/// Points the terminal's own handle at `a`:`puerto`, connected.
void enlazar(Nodo& t, const std::string& a, std::uint16_t puerto) {
  red::EntornoRed e = red::entorno_real();
  e.puerto = puerto;
  e.espera_red = 3s;
  auto f = cli::conectar(a, e);
  // A failed assertion returns from this helper alone: the failure is recorded, but the calling
  // test goes on with a terminal that has no stream.
  ASSERT_TRUE(f) << f.error();
  // The stream goes into the terminal's own handle, so the calls that get just the context, such
  // as the retry loops and `ejecutar`, use this connection too.
  auto c = t.conexion();
  *c.flujo->bloquear() = std::move(*f);
  auto est = c.estado->bloquear();
  // Starts from the state of a healthy link, so a later `reconectar` or `intentos` shows what the
  // call under test did and nothing older.
  est->reconectar = false;
  est->intentos = 0;
}

// Builds an index entry in the folder that belongs to its type. Version 0 stands for a local
// change not yet sent, and a higher one for the server version held. `caduca` gives the entry a
// fixed expiry date, which the push of a corte reports.
IndiceArchivoLocal entrada(TipoArchivoLocal tipo, std::uint64_t version, bool caduca = false) {
  IndiceArchivoLocal e;
  e.tipo = tipo;
  e.carp = std::string(modelo::archivos::carpeta_local(tipo));
  e.version_local = version;
  if (caduca) e.caducidad = librerias::tiempo::Fecha{2025, 8, 20};
  return e;
}

Cuenta cuenta(const std::string& id, const std::string& nom = "") {
  Cuenta c;
  c.id = id;
  c.nom = nom;
  return c;
}

// A request is its method name, a tab and a serialized body, cut here at the first tab:
// "data\t\"C\"" gives `data` and `"C"`, quotes included. Without a tab both helpers return the
// whole text, since npos + 1 wraps to 0.
std::string nombre(const std::string& pedido) { return pedido.substr(0, pedido.find('\t')); }
std::string cuerpo(const std::string& pedido) { return pedido.substr(pedido.find('\t') + 1); }

/// The "data" reply of an account.
std::string dato_cuenta(const std::string& id, std::uint64_t v, const std::string& nom,
                        std::string carp = "data\\c\\") {
  // The entry and the account travel together, after the "1" and tab that mark a success. `carp`
  // can be changed on its own to make a reply whose folder doesn't fit its type.
  auto e = entrada(TipoArchivoLocal::Cuentas, v);
  e.carp = std::move(carp);
  return "1\t" + *vn::serializar_cuerpo(vn::CuerpoData<Cuenta>{e, cuenta(id, nom)});
}

std::string ivloc(const std::vector<IndArchLocalMini>& l) { return "1\t" + *vn::serializar_cuerpo(l); }

// Locks the account map first and then the account's cell, the order used by the tests here that
// need both. A missing account gives a readable text, so a failed comparison shows it and no null
// cell is read.
std::string nom_local(Nodo& t, const std::string& id) {
  auto m = t.ctx.sistema.cuentas->bloquear();
  const auto* h = m->buscar(id);
  return h ? (*h)->bloquear()->nom : "(sin cuenta)";
}

// ---------------------------------------------------------------------------
// The pull at a stand-in
// ---------------------------------------------------------------------------

TEST(Recibir, LoQuePideYLoQueGuarda) {
  Nodo t(Rol::terminal);
  // Local: A at the server's version, B pending, L a log.
  t.ctx.sistema.indice_local->bloquear()->insertar("A", entrada(TipoArchivoLocal::Cuentas, 4));
  t.ctx.sistema.indice_local->bloquear()->insertar("B", entrada(TipoArchivoLocal::Cuentas, 0));
  basedatos::cuentas::registrar_cuenta_abierta(t.ctx, cuenta("B", "local"));
  // Of these six, C alone is to be fetched. A is held at the same version 4; B is at local 0, so
  // its unsent change counts for more than the server's 9; L, O and F are a log, an order and a
  // day end, which this pass doesn't ask for.
  const std::vector<IndArchLocalMini> lista = {
      {"A", TipoArchivoLocal::Cuentas, 4},  {"B", TipoArchivoLocal::Cuentas, 9},
      {"L", TipoArchivoLocal::Logs, 3},     {"O", TipoArchivoLocal::Ordenes, 3},
      {"F", TipoArchivoLocal::FinesDeDia, 3}, {"C", TipoArchivoLocal::Cuentas, 2},
  };
  Talon talon(ip(10, 9), 0, [&](const std::string& p) {
    if (nombre(p) == "ivloc") return ivloc(lista);
    return dato_cuenta("C", 2, "del servidor");
  });
  enlazar(t, ip(10, 9), talon.puerto);
  ASSERT_TRUE(cli::recibir_datos(t.ctx, t.conexion()));
  // Checks the exact bytes in order: the list is asked for with a null body, and the account with
  // its key as a quoted string.
  EXPECT_EQ(talon.pedidos(), (std::vector<std::string>{"ivloc\tnull", "data\t\"C\""}));
  EXPECT_EQ(nom_local(t, "B"), "local") << "a pending account is not fetched";
  EXPECT_EQ(nom_local(t, "C"), "del servidor");
  EXPECT_EQ(t.entrada("C"), entrada(TipoArchivoLocal::Cuentas, 2));
  std::string ultima;
  for (const auto& [k, e] : *t.ctx.sistema.indice_local->bloquear()) ultima = k;
  EXPECT_EQ(ultima, "C") << "a new key goes at the end";
  // The log is left out of the index altogether, not entered there without its record.
  EXPECT_FALSE(t.entrada("L"));
}

TEST(Recibir, UnFalloEnElSegundoDeTresDatos) {
  Nodo t(Rol::terminal);
  const std::vector<IndArchLocalMini> lista = {
      {"A", TipoArchivoLocal::Cuentas, 1}, {"B", TipoArchivoLocal::Cuentas, 1}, {"C", TipoArchivoLocal::Cuentas, 1}};
  Talon talon(ip(11, 9), 0, [&](const std::string& p) {
    if (nombre(p) == "ivloc") return ivloc(lista);
    // The body is still serialized text, so the comparison includes the quotes; the next line
    // takes the single letter between them.
    if (cuerpo(p) == "\"B\"") return error("Cuenta B no encontrada");
    return dato_cuenta(cuerpo(p).substr(1, 1), 1, "x");
  });
  enlazar(t, ip(11, 9), talon.puerto);
  auto r = cli::recibir_datos(t.ctx, t.conexion());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Cuenta B no encontrada");
  // Entries are stored one by one as they arrive: A stays although the pass fails at B, and C is
  // never asked for.
  EXPECT_TRUE(t.entrada("A"));
  EXPECT_FALSE(t.entrada("B"));
  EXPECT_FALSE(t.entrada("C"));
  // An error reply is still a completed exchange, so the link stays usable and isn't marked for
  // reconnection.
  EXPECT_FALSE(t.estado().reconectar);
  // The next pass starts again from "ivloc" and skips A.
  (void)cli::recibir_datos(t.ctx, t.conexion());
  const auto p = talon.pedidos();
  // Three requests from the first pass (list, A, B) and two from the second (list, B). The second
  // stops at B again, which is why its result is ignored above.
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[3], "ivloc\tnull");
  EXPECT_EQ(p[4], "data\t\"B\"");
}

TEST(Recibir, LasEntradasRecibidasNoEligenRuta) {
  Nodo t(Rol::terminal);
  // Three of these keys get a reply that must be refused, each for another reason: a folder of
  // another type, a key that climbs out of its folder, and an account whose id isn't the key asked
  // for. A refused entry is skipped without failing the pass, so the good one listed last still
  // arrives.
  const std::vector<IndArchLocalMini> lista = {
      {"malacarp", TipoArchivoLocal::Cuentas, 1},
      {"../fuera", TipoArchivoLocal::Cuentas, 1},
      {"otraid", TipoArchivoLocal::Cuentas, 1},
      {"bien", TipoArchivoLocal::Cuentas, 1},
  };
  Talon talon(ip(12, 9), 0, [&](const std::string& p) {
    if (nombre(p) == "ivloc") return ivloc(lista);
    // Decodes the key properly instead of cutting out the text between quotes, since these keys
    // vary in length and one holds path characters.
    const std::string k = *vn::deserializar_cuerpo<std::string>(cuerpo(p));
    if (k == "malacarp") return dato_cuenta(k, 1, "x", "data\\l\\");
    if (k == "otraid") return dato_cuenta("bien", 1, "x");
    return dato_cuenta(k, 1, "x");
  });
  enlazar(t, ip(12, 9), talon.puerto);
  ASSERT_TRUE(cli::recibir_datos(t.ctx, t.conexion()));
  EXPECT_FALSE(t.entrada("malacarp"));
  EXPECT_FALSE(t.entrada("../fuera"));
  EXPECT_FALSE(t.entrada("otraid"));
  EXPECT_TRUE(t.entrada("bien"));
  // One account in all: the reply to "otraid" carried the id "bien", and it left no second cell
  // under either key.
  EXPECT_EQ(t.ctx.sistema.cuentas->bloquear()->size(), 1u);
}

TEST(Recibir, UnaEntradaQueQuedaPendienteDuranteElIntercambioSeQueda) {
  Nodo t(Rol::terminal);
  // Version 1 is neither pending nor up to date against the listed 2, so the account is requested;
  // it becomes pending only while the reply is being prepared.
  t.ctx.sistema.indice_local->bloquear()->insertar("A", entrada(TipoArchivoLocal::Cuentas, 1));
  basedatos::cuentas::registrar_cuenta_abierta(t.ctx, cuenta("A", "vieja"));
  const std::vector<IndArchLocalMini> lista = {{"A", TipoArchivoLocal::Cuentas, 2}};
  Talon talon(ip(13, 9), 0, [&](const std::string& p) {
    if (nombre(p) == "ivloc") return ivloc(lista);
    // A local save while the reply is on its way (a print, say).
    auto m = t.ctx.sistema.cuentas->bloquear();
    // The pass must hold neither the map nor this cell while it waits for the reply, or the
    // handler couldn't lock them here.
    auto c = (*m->buscar("A"))->bloquear();
    c->nom = "local";
    EXPECT_TRUE(basedatos::cuentas::guardar_cuenta(t.ctx, *c));
    return dato_cuenta("A", 2, "del servidor");
  });
  enlazar(t, ip(13, 9), talon.puerto);
  ASSERT_TRUE(cli::recibir_datos(t.ctx, t.conexion()));
  // The check for a pending entry has to be made again when the reply is stored. Going by the
  // check made before the request alone, version 2 would overwrite the local name and the edit
  // would be lost.
  EXPECT_EQ(nom_local(t, "A"), "local");
  EXPECT_EQ(t.entrada("A")->version_local, 0u);
}

TEST(Recibir, TablasFijasYConfiguracionQueSeVuelveAAplicar) {
  Nodo t(Rol::terminal);
  // Set beforehand so that the pull can be seen to clear it; the flag must drop when a new
  // configuration arrives, or the screen would go on with the old one.
  t.ctx.sistema.config_interfaz->bloquear()->aplicada = true;
  modelo::interfaz::ConfigsInterfaz configs;
  configs.insertar(2, modelo::interfaz::configuracion_inicial());
  configs.buscar(2)->factoraje_zoom = 1.5f;
  const std::vector<IndArchLocalMini> lista = {{"000", TipoArchivoLocal::Volatil, 4},
                                               {"01vl", TipoArchivoLocal::ConfigInterface, 3}};
  Talon talon(ip(9, 9), 0, [&](const std::string& p) {
    if (nombre(p) == "ivloc") return ivloc(lista);
    // Both tables are fetched with the same method, so the key in the body decides which record
    // type goes into the reply.
    if (cuerpo(p) == "\"000\"")
      return "1\t" + *vn::serializar_cuerpo(vn::CuerpoData<modelo::volatil::Volatil>{
                          entrada(TipoArchivoLocal::Volatil, 4), modelo::volatil::Volatil{{{5, 1, {7}}}}});
    return "1\t" + *vn::serializar_cuerpo(
                       vn::CuerpoData<modelo::interfaz::ConfigsInterfaz>{entrada(TipoArchivoLocal::ConfigInterface, 3), configs});
  });
  enlazar(t, ip(9, 9), talon.puerto);
  ASSERT_TRUE(cli::recibir_datos(t.ctx, t.conexion()));
  // The volatile table is stored in the session list, not in one of the record tables: one row,
  // with 7 as its sole mesa.
  ASSERT_EQ(t.ctx.sesiones->copia().size(), 1u);
  EXPECT_EQ(t.ctx.sesiones->copia()[0].mesas, std::vector<std::int32_t>{7});
  EXPECT_FLOAT_EQ(t.ctx.sistema.config_interfaces->bloquear()->buscar(2)->factoraje_zoom, 1.5f);
  EXPECT_FALSE(t.ctx.sistema.config_interfaz->bloquear()->aplicada) << "the next frame applies it again";
  EXPECT_EQ(t.entrada("01vl")->version_local, 3u);
}

// ---------------------------------------------------------------------------
// The push at a stand-in
// ---------------------------------------------------------------------------

/// A terminal with pending entries of several kinds, in this index order.
struct Pendientes : ::testing::Test {
  Nodo t{Rol::terminal};
  // The order of insertion matters, because the push follows the index and the tests count on it.
  // Each kind also needs its record in its own table, since an entry without one is skipped;
  // "00vl" needs no insertion here.
  void SetUp() override {
    auto i = t.ctx.sistema.indice_local->bloquear();
    i->insertar("L1", entrada(TipoArchivoLocal::Logs, 0));
    // A quote and a backslash in the key show whether it is escaped both as the key and as the id
    // inside the record.
    i->insertar("C\"1\\", entrada(TipoArchivoLocal::Cuentas, 0));
    i->insertar("00vl", entrada(TipoArchivoLocal::Vars, 0));
    // K1 has an expiry date and K2 has none; that difference becomes the last element of their
    // `post_corte` bodies.
    i->insertar("K1", entrada(TipoArchivoLocal::Cortes, 0, true));
    i->insertar("K2", entrada(TipoArchivoLocal::Cortes, 0));
    i->insertar("C9", entrada(TipoArchivoLocal::Cuentas, 3));  // not pending
    t.ctx.sistema.logs->bloquear()->insertar("L1", basedatos::logs::Log{});
    basedatos::cuentas::registrar_cuenta_abierta(t.ctx, cuenta("C\"1\\"));
    basedatos::cortes::Corte k;
    k.id = "K1";
    t.ctx.sistema.cortes->bloquear()->insertar("K1", k);
    k.id = "K2";
    t.ctx.sistema.cortes->bloquear()->insertar("K2", k);
  }
  // Reads the entry without checking it, so the key must be in the index.
  std::uint64_t version(const std::string& k) { return t.entrada(k)->version_local; }
};

TEST_F(Pendientes, UnMensajePorEntradaEnElOrdenDelIndice) {
  // The number after the tab is the version the server gave the record; the client stores it in
  // the entry, which ends its pending state.
  Talon talon(ip(14, 9), 0, [](const std::string&) { return std::string("1\t5"); });
  enlazar(t, ip(14, 9), talon.puerto);
  ASSERT_TRUE(cli::enviar_datos(t.ctx, t.conexion()));
  const auto p = talon.pedidos();
  // Six entries are in the index, but C9 is at version 3 and isn't sent.
  ASSERT_EQ(p.size(), 5u);
  std::vector<std::string> nombres;
  for (const auto& x : p) nombres.push_back(nombre(x));
  EXPECT_EQ(nombres, (std::vector<std::string>{"post_log", "post_cuenta", "post_vars", "post_corte", "post_corte"}));
  // A body is an array of key and record. Cortes add a third element, true for K1 with its expiry
  // date and false for K2.
  EXPECT_TRUE(cuerpo(p[0]).starts_with("[\"L1\",{\"fecha\":")) << p[0];
  EXPECT_TRUE(cuerpo(p[1]).starts_with("[\"C\\\"1\\\\\",{\"id\":\"C\\\"1\\\\\"")) << p[1];
  EXPECT_TRUE(cuerpo(p[3]).starts_with("[\"K1\",{") && cuerpo(p[3]).ends_with("},true]")) << p[3];
  EXPECT_TRUE(cuerpo(p[4]).ends_with("},false]")) << p[4];
  for (const char* k : {"L1", "C\"1\\", "00vl", "K1", "K2"}) EXPECT_EQ(version(k), 5u) << k;
  EXPECT_EQ(version("C9"), 3u);
  // Nothing pending: nothing sent.
  ASSERT_TRUE(cli::enviar_datos(t.ctx, t.conexion()));
  EXPECT_EQ(talon.pedidos().size(), 5u);
}

TEST_F(Pendientes, ErrorEnLaSegundaVersionCeroYRegistroAusente) {
  int n = 0;
  // The counter runs across both passes. First pass: the account gets 8, then "00vl" gets the
  // error and the pass stops. Second pass: "00vl" gets 0, then K1 and K2 get 8 each. L1 uses up no
  // number, as nothing is sent for it.
  Talon talon(ip(15, 9), 0, [&](const std::string&) {
    ++n;
    if (n == 2) return error("Clave no permitida");
    if (n == 3) return std::string("1\t0");
    return std::string("1\t8");
  });
  enlazar(t, ip(15, 9), talon.puerto);
  t.ctx.sistema.logs->bloquear()->quitar("L1");  // its record is gone: skipped, still pending
  auto r = cli::enviar_datos(t.ctx, t.conexion());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Clave no permitida");
  ASSERT_EQ(talon.pedidos().size(), 2u);
  // Skipping an entry without a record neither fails the pass nor marks it as sent.
  EXPECT_EQ(version("L1"), 0u);
  EXPECT_EQ(version("C\"1\\"), 8u);
  EXPECT_EQ(version("00vl"), 0u);
  EXPECT_EQ(version("K1"), 0u);
  EXPECT_FALSE(t.estado().reconectar);
  // The next pass sends the failed entry first; an answered 0 leaves it pending.
  ASSERT_TRUE(cli::enviar_datos(t.ctx, t.conexion()));
  const auto p = talon.pedidos();
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(nombre(p[2]), "post_vars");
  EXPECT_EQ(version("00vl"), 0u);
  EXPECT_EQ(version("K1"), 8u);
  EXPECT_EQ(version("K2"), 8u);
  EXPECT_EQ(version("L1"), 0u);
}

TEST_F(Pendientes, UnGuardadoDuranteElEnvioQuedaPendienteYNoEspera) {
  Talon talon(ip(16, 9), 0, [](const std::string&) { return std::string("1\t5"); });
  enlazar(t, ip(16, 9), talon.puerto);
  // Replies are held from before the push starts, which fixes the moment of the save: after the
  // log's copy has left and before its version comes back.
  talon.retener();
  std::thread envio([&] { (void)cli::enviar_datos(t.ctx, t.conexion()); });
  ASSERT_TRUE(talon.esperar_pedidos(1));
  // While the log's reply is held, the log is saved again: the index is
  // free, and the save raises the entry's save count.
  auto guardado = std::async(std::launch::async, [&] {
    return basedatos::guardar(t.ctx, TipoArchivoLocal::Logs, "L1", basedatos::logs::Log{}, std::nullopt);
  });
  ASSERT_EQ(guardado.wait_for(10s), std::future_status::ready) << "a save waited for the network";
  EXPECT_TRUE(guardado.get());
  talon.soltar();
  envio.join();
  // The reply brings version 5, but the save count has moved since the copy was taken, so 5 isn't
  // stored. Storing it would mark the newer record as sent and it would never reach the server.
  EXPECT_EQ(version("L1"), 0u) << "the copy sent is older than the record";
  EXPECT_EQ(version("00vl"), 5u);
}

TEST_F(Pendientes, UnIntercambioFallidoRompeLaConexion) {
  Talon talon(ip(17, 9), 0, [](const std::string&) { return Talon::CERRAR; });
  enlazar(t, ip(17, 9), talon.puerto);
  auto r = cli::enviar_datos(t.ctx, t.conexion());
  ASSERT_FALSE(r);
  EXPECT_TRUE(t.estado().reconectar);
  EXPECT_EQ(t.estado().intentos, 0u);
}

// ---------------------------------------------------------------------------
// The retry loops on the fixed clock, the job routine
// ---------------------------------------------------------------------------

TEST(Reintentos, CuatroSinPausaLuegoCadaCincoSegundos) {
  for (const bool empujar : {false, true}) {
    Nodo t(Rol::terminal);
    // The push needs one pending entry, or it would succeed without sending anything and there
    // would be no retry to time.
    t.ctx.sistema.indice_local->bloquear()->insertar("00vl", entrada(TipoArchivoLocal::Vars, 0));
    const auto inicio = t.reloj->ahora();
    std::vector<std::chrono::seconds> tiempos;
    Talon talon(ip(18, empujar ? 10 : 9), 0, [&](const std::string&) {
      // The clock moves when the loop pauses, so each recorded time is the sum of the pauses so
      // far: four tries at 0 s, then 5, 10 and 15.
      tiempos.push_back(std::chrono::duration_cast<std::chrono::seconds>(t.reloj->ahora() - inicio));
      // The time has just been added, so this stops the loop at the seventh request, and the list
      // ends with exactly seven times.
      if (tiempos.size() == 7) t.ctx.vireon->bloquear()->detener = true;
      return error("sin datos");
    });
    enlazar(t, ip(18, empujar ? 10 : 9), talon.puerto);
    if (empujar) cli::enviar_datos_reintentando(t.ctx);
    else cli::recibir_datos_reintentando(t.ctx);
    EXPECT_EQ(tiempos, (std::vector<std::chrono::seconds>{0s, 0s, 0s, 0s, 5s, 10s, 15s})) << empujar;
    EXPECT_EQ(t.estado().error, std::optional<std::string>("sin datos"));
    EXPECT_FALSE(t.estado().reconectar);
  }
}

TEST(Reintentos, SeVuelveServidorYDejaDeIntentar) {
  Nodo t(Rol::terminal);
  int n = 0;
  Talon talon(ip(19, 9), 0, [&](const std::string&) {
    // The role changes while the second request is being answered. The loop has to read the
    // configuration again between tries; a role read once at the start would keep it asking.
    if (++n == 2) t.ctx.sistema.configuracion->bloquear()->servidor_local = 2;  // this terminal now
    return error("no");
  });
  enlazar(t, ip(19, 9), talon.puerto);
  // A count set by hand shows that the loop neither raises nor lowers it; raising and lowering
  // belong to `cambio_sincronizado`.
  t.conexion().estado->bloquear()->ocupado = 1;
  cli::recibir_datos_reintentando(t.ctx);
  EXPECT_EQ(n, 2);
  EXPECT_FALSE(t.estado().reconectar);
  EXPECT_EQ(t.estado().ocupado, 1u) << "the busy count is the jobs' own";
  // On the server the loops and the service run nothing.
  cli::enviar_datos_reintentando(t.ctx);
  EXPECT_TRUE(cli::ejecutar(t.ctx));
  EXPECT_EQ(n, 2);
}

TEST(CambioSincronizado, UnCambioQueLanzaBajaLaMarcaYSueltaElTurno) {
  Nodo t(Rol::terminal);
  t.ctx.vireon->bloquear()->detener = true;  // the pull and push leave at once
  // The exception must reach the caller, and the busy count and the turn must be given back on the
  // way out. A count left at 1 would keep the service from running its pass.
  EXPECT_THROW(cli::cambio_sincronizado(t.ctx, [&] {
                 EXPECT_EQ(t.estado().ocupado, 1u);
                 throw std::runtime_error("x");
               }),
               std::runtime_error);
  EXPECT_EQ(t.estado().ocupado, 0u);
  EXPECT_TRUE(t.conexion().turno->try_lock());
  // The successful `try_lock` took the turn, so it is released again.
  t.conexion().turno->unlock();
}

TEST(CambioSincronizado, ConcurrenciaDeDosTrabajosMantieneOcupado) {
  Nodo t(Rol::terminal);
  t.ctx.vireon->bloquear()->detener = true;
  std::promise<void> soltar1;
  auto f1 = soltar1.get_future().share();
  std::atomic<int> dentro{0};
  // The first job stays inside its change, holding the turn, until the promise is set.
  std::thread a([&] { cli::cambio_sincronizado(t.ctx, [&] { ++dentro; f1.wait(); }); });
  ASSERT_TRUE(hasta([&] { return dentro == 1; }));
  std::thread b([&] { cli::cambio_sincronizado(t.ctx, [&] { ++dentro; }); });
  // A job raises the count before it waits for the turn, so two are counted while one is inside.
  // Counting after the wait would show the link as free between two queued jobs.
  ASSERT_TRUE(hasta([&] { return t.estado().ocupado == 2; }));
  EXPECT_EQ(dentro, 1) << "the second waits for the turn";
  soltar1.set_value();
  a.join();
  b.join();
  EXPECT_EQ(dentro, 2);
  EXPECT_EQ(t.estado().ocupado, 0u);
}

TEST(Servicio, ElPasoDelServicio) {
  Nodo t(Rol::terminal);
  // A job keeps the link busy: the run does nothing.
  t.conexion().estado->bloquear()->ocupado = 1;
  EXPECT_TRUE(cli::ejecutar(t.ctx, [](const sistema::Contexto&, const cli::Conexion&) -> Resultado<void> {
    ADD_FAILURE() << "no pass while busy";
    return {};
  }));
  t.conexion().estado->bloquear()->ocupado = 0;
  // A kitchen display runs its pass; a failure is stored and paused on.
  t.ctx.pandora->bloquear()->tipo_disp = modelo::TipoDisp::Vid;
  const auto antes = t.reloj->ahora();
  bool con_turno = false;
  // The result is true here although the pass fails, as it is above when the run is skipped: it
  // doesn't tell whether a pass succeeded. The failure is found in the stored error.
  EXPECT_TRUE(cli::ejecutar(t.ctx, [&](const sistema::Contexto&, const cli::Conexion& c) -> Resultado<void> {
    // The service must hold the turn during its pass, so this attempt has to fail; if it succeeds,
    // the turn is returned and the check below reports it.
    con_turno = !c.turno->try_lock();
    if (!con_turno) c.turno->unlock();
    return falla("Servidor 12345678 no encontrado");
  }));
  EXPECT_TRUE(con_turno);
  EXPECT_EQ(t.estado().error, std::optional<std::string>("Servidor 12345678 no encontrado"));
  // On the fixed clock the pause is exactly 5 s, with no margin needed.
  EXPECT_EQ(t.reloj->ahora() - antes, std::chrono::nanoseconds(5s));
  // Without a pass of its own the display runs its order pass: the server's
  // clock, then the orders routed to it.
  Talon talon(ip(21, 9), 0, [](const std::string& p) {
    return p.starts_with("obt_tiempo") ? ok_texto("2025-08-12 06:00:00") : std::string("1\t{}");
  });
  enlazar(t, ip(21, 9), talon.puerto);
  EXPECT_TRUE(cli::ejecutar(t.ctx));
  const auto pedidos = talon.pedidos();
  // Two requests are enough because the list of orders comes back empty, so there are no details
  // to fetch.
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0], "obt_tiempo\tnull");
  EXPECT_TRUE(pedidos[1].starts_with("vid_obt_vers_ord\t{\"id_disp\":{\"Vid\":")) << pedidos[1];
  // A pass that succeeds clears the error stored by the earlier failure.
  EXPECT_EQ(t.estado().error, std::nullopt);
}

// ---------------------------------------------------------------------------
// Terminals and the server together
// ---------------------------------------------------------------------------

std::uint64_t version_de(Nodo& n, const std::string& k) {
  auto e = n.entrada(k);
  // A missing key gives a number far from the versions used here, and not 0, which would read as
  // pending.
  return e ? e->version_local : 999999;
}

TEST(TerminalesJuntas, CuentasSesionesYReconexion) {
  SALTAR_SIN_ICMP();
  Nodo s(Rol::servidor);
  s.servir(ip(20, 9));
  Nodo t1(Rol::terminal, 2, entorno(20, s.puerto, 5));
  Nodo t2(Rol::terminal, 3, entorno(20, s.puerto, 6));

  // A job on the first terminal opens an account.
  std::string id;
  cli::cambio_sincronizado(t1.ctx, [&] {
    auto c = basedatos::cuentas::nueva_cuenta(t1.ctx, 7, 2);
    ASSERT_TRUE(c);
    id = c->id;
  });
  // The assertion inside the job leaves just the lambda; this one stops the test if no account was
  // opened.
  ASSERT_FALSE(id.empty());
  // The job's push has already run when `cambio_sincronizado` returns, so the terminal holds the
  // version the server answered.
  EXPECT_EQ(version_de(t1, id), version_de(s, id));
  EXPECT_EQ(t1.estado().error, std::nullopt);

  // The second terminal's service pass brings it; an edit then reaches the same cell.
  ASSERT_TRUE(cli::ejecutar(t2.ctx));
  sistema::Parte<Cuenta> celda;
  {
    auto m = t2.ctx.sistema.cuentas->bloquear();
    ASSERT_TRUE(m->buscar(id));
    // Keeps the shared cell itself, not a copy. The next pull must write into this cell; putting a
    // new one in the map would leave its holders with the old name. The block ends here to free
    // the map's lock before the pull needs it.
    celda = *m->buscar(id);
  }
  cli::cambio_sincronizado(t1.ctx, [&] {
    // Both locks end with the lambda, before the push that follows the change has to read the
    // account.
    auto m = t1.ctx.sistema.cuentas->bloquear();
    auto c = (*m->buscar(id))->bloquear();
    c->nom = "Mesa del fondo";
    ASSERT_TRUE(basedatos::cuentas::guardar_cuenta(t1.ctx, *c));
  });
  ASSERT_TRUE(cli::ejecutar(t2.ctx));
  EXPECT_EQ(celda->bloquear()->nom, "Mesa del fondo");
  EXPECT_EQ(version_de(t2, id), version_de(s, id));
  EXPECT_EQ(version_de(t1, id), version_de(s, id));

  // Both post the account: the later wins, each post one version up.
  const std::uint64_t v0 = version_de(s, id);
  // The edits are saved on both terminals before either sends, and the pushes below run without a
  // pull, so the second posts without having seen the first. With v0 = 3, "primero" would become
  // version 4 and "segundo" version 5.
  for (Nodo* t : {&t1, &t2}) {
    auto m = t->ctx.sistema.cuentas->bloquear();
    auto c = (*m->buscar(id))->bloquear();
    c->nom = t == &t1 ? "primero" : "segundo";
    ASSERT_TRUE(basedatos::cuentas::guardar_cuenta(t->ctx, *c));
  }
  cli::enviar_datos_reintentando(t1.ctx);
  cli::enviar_datos_reintentando(t2.ctx);
  EXPECT_EQ(version_de(s, id), v0 + 2);
  {
    auto m = s.ctx.sistema.cuentas->bloquear();
    EXPECT_EQ((*m->buscar(id))->bloquear()->nom, "segundo");
  }

  // A login and a release reach the server's session list.
  cli::cambio_sincronizado(t1.ctx, [&] { ASSERT_TRUE(sistema::volatil::registrar_sesion(t1.ctx, 1, 2)); });
  // Reads the server's own list, so a true here means that the session came over with the job's
  // push.
  auto tiene = [&](std::int32_t trm) {
    for (const auto& x : s.ctx.sesiones->copia())
      if (x.trm == trm) return true;
    return false;
  };
  EXPECT_TRUE(tiene(2));
  cli::cambio_sincronizado(t1.ctx, [&] { sistema::volatil::quitar_sesion(t1.ctx, 2); });
  EXPECT_FALSE(tiene(2));

  // The server restarts on its address: the next job reconnects.
  const std::uint16_t puerto = s.puerto;
  s.detener();
  s.servir(ip(20, 9), puerto);
  // An empty change is enough, since the exchanges around it meet the broken stream and reconnect.
  cli::cambio_sincronizado(t1.ctx, [] {});
  EXPECT_FALSE(t1.estado().reconectar);
  EXPECT_EQ(t1.conexion().flujo->bloquear()->value().ip, ip(20, 9));

  // It moves: five reconnections fail, then the search finds it.
  s.detener();
  s.servir(ip(20, 10), puerto);
  cli::cambio_sincronizado(t1.ctx, [] {});
  EXPECT_FALSE(t1.estado().reconectar);
  // The handle now holds the new address, so later jobs go straight to it, and the errors of the
  // failed attempts have been cleared.
  EXPECT_EQ(t1.conexion().flujo->bloquear()->value().ip, ip(20, 10));
  EXPECT_EQ(t1.estado().error, std::nullopt);
}

}  // namespace
