// The functions panel on a terminal that is not the local server: every
// shared change runs as a job that marks the link busy, waits for the turn,
// pulls from the server, changes and pushes; a change that throws still
// lowers the busy mark and releases the turn. A server on 127.0.0.2 and a
// client on 127.0.0.3 in one process, each with its demo data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "basedatos/fines_de_dia.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "mensajes/confirmacion.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/vars.hpp"
#include "paneles/datos_login.hpp"
#include "paneles/funciones/comandas.hpp"
#include "paneles/funciones/config_sistema.hpp"
#include "paneles/funciones/direccion_ord.hpp"
#include "paneles/funciones/funciones.hpp"
#include "paneles/funciones/selector_impresora.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/fin_de_dia.hpp"

namespace funciones_clientes_test {

namespace fn = paneles::funciones;
namespace cli = librerias::vireon::cliente;
using namespace std::chrono_literals;
using prueba_cliente::hasta;
using prueba_cliente::Nodo;

// `SetUp` starts the server first because the client's environment copies its port, then connects
// by hand and places the stream in the client's link. Tests hold the link's `turno` mutex to keep
// a job waiting, and watch `ocupado` to see it begin and end. `servidor` is declared before
// `cliente`, so the client is destroyed first.
struct Clientes : ::testing::Test {
  Nodo servidor{datos_demo::Rol::servidor};
  std::unique_ptr<Nodo> cliente;
  void SetUp() override {
    servidor.servir("127.0.0.2");
    // A zero port means that the server is not listening, and the client below would have nothing
    // to connect to.
    ASSERT_NE(servidor.puerto, 0);
    auto entorno = std::make_shared<red::EntornoRed>(red::entorno_real());
    // Client and server share one machine, so the client is given its own loopback address,
    // distinct from the server's 127.0.0.2.
    entorno->ip_local = [] { return std::optional<std::string>("127.0.0.3"); };
    // No address counts as scannable, which leaves the explicit connection below as the way to the
    // server.
    entorno->escaneable = [](std::string_view) { return false; };
    entorno->puerto = servidor.puerto;
    entorno->espera_red = 5s;
    cliente = std::make_unique<Nodo>(datos_demo::Rol::terminal, 0, entorno);
    auto f = cli::conectar("127.0.0.2", *entorno);
    ASSERT_TRUE(f) << f.error();
    auto c = cliente->conexion();
    *c.flujo->bloquear() = std::move(*f);
    auto est = c.estado->bloquear();
    // The stream is already in place, so the link starts with no reconnection requested and no
    // attempts counted. The printer test sets `reconectar` again when it cuts the link.
    est->reconectar = false;
    est->intentos = 0;
  }
  void TearDown() override {
    // GoogleTest runs `TearDown` even after a fatal failure in `SetUp`, so the client may not
    // exist yet.
    if (cliente) {
      // Lets a running job finish before the pending data is emptied and the nodes go away. The
      // result is not checked, so a timeout here does not fail the test.
      hasta([&] { return cliente->estado().ocupado == 0; });
      datos_login::vaciar_pendiente(cliente->ctx);
    }
    datos_login::vaciar_pendiente(servidor.ctx);
  }
  const sistema::Contexto& cctx() { return cliente->ctx; }
};

TEST_F(Clientes, ElEditorDeComandasAbreTrasElTurnoYLaDescarga) {
  auto c = cliente->conexion();
  std::unique_lock<std::mutex> turno(*c.turno);  // a pass of the sync service runs
  fn::comandas::entrada_editor(cctx(), fn::comandas::Origenes::Terminales, fn::comandas::Destinos::Impresoras);
  // The test still holds the turn, so a busy count of 1 can only have been raised before the job
  // got it.
  ASSERT_TRUE(hasta([&] { return cliente->estado().ocupado == 1; })) << "busy before the turn";
  EXPECT_EQ(cli::texto_estado_conexion(cliente->estado()), 260u) << "the sync window shows \"Procesando\"";
  // Gives a job that wrongly ignored the turn time to show itself; without the pause the next
  // check could pass merely by being early.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(*cctx().pantalla_pendiente->bloquear()) << "no editor before the turn and the pull";
  turno.unlock();
  ASSERT_TRUE(hasta([&] { return cliente->estado().ocupado == 0; }));
  auto p = datos_login::tomar_pendiente<paneles::funciones::direccion_ord::DireccionOrd>(cctx());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->tipo_origen, 0) << "terminals";
  // This thread gave up the mutex above, so `try_lock` is allowed here and fails only if the job
  // still holds the turn.
  EXPECT_TRUE(c.turno->try_lock()) << "the turn is released";
  c.turno->unlock();
}

TEST_F(Clientes, FinDeDiaEnUnClienteCuyoServidorYaMovioLaFecha) {
  // The server's business date is already today (a saved record), the
  // client's copy a day behind.
  const auto hoy = librerias::tiempo::ahora_local(*servidor.ctx.reloj).fecha;
  auto vars = servidor.ctx.sistema.vars->copia();
  vars.dob = hoy;
  servidor.ctx.sistema.vars->poner(vars);
  ASSERT_TRUE(sistema::guardar_vars(servidor.ctx, vars));
  cctx().sistema.vars->bloquear()->dob = librerias::tiempo::Fecha{hoy.anio, hoy.mes, static_cast<std::uint8_t>(hoy.dia - 1)};
  // Counted before the request, so that an extra end of day on the server would show as a larger
  // number.
  const auto fines = servidor.ctx.sistema.fines_de_dia->copia().size();
  // This also guards the wait further down: if the dates already matched, its condition would hold
  // before the job had pulled anything.
  ASSERT_NE(cctx().sistema.vars->copia().dob, hoy) << "the client's copy is behind";
  fn::pedir_fin_de_dia(cctx());
  ASSERT_EQ(cctx().confirmacion->copia().id, std::string(fn::ID_CONFIRMAR_FIN_DE_DIA)) << "the local copy asks";
  // Answer 2 accepts the dialog. Setting it does nothing by itself; `respuesta_fin_de_dia` reads
  // it and starts the job.
  cctx().confirmacion->bloquear()->respuesta = 2;
  fn::respuesta_fin_de_dia(cctx());
  ASSERT_TRUE(hasta([&] { return cctx().sistema.vars->copia().dob == hoy && cliente->estado().ocupado == 0; }));
  EXPECT_EQ(servidor.ctx.sistema.fines_de_dia->copia().size(), fines) << "no second end of day";
  // The job ends by taking over the server's date, so the client must not announce an end of day
  // that it did not run.
  for (const auto& m : cctx().mensajes->copia().mensajes) EXPECT_NE(m.texto, "Fin de día ejecutado correctamente");
}

TEST_F(Clientes, UnFinDeDiaQueLanzaIgualBajaLaMarcaYSueltaElTurno) {
  // Server and client a day behind the clock; the change fails unexpectedly
  // once the date has moved: storing the end-of-day record throws.
  const auto hoy = librerias::tiempo::ahora_local(*servidor.ctx.reloj).fecha;
  auto vars = servidor.ctx.sistema.vars->copia();
  vars.dob = librerias::tiempo::Fecha{hoy.anio, hoy.mes, static_cast<std::uint8_t>(hoy.dia - 1)};
  servidor.ctx.sistema.vars->poner(vars);
  ASSERT_TRUE(sistema::guardar_vars(servidor.ctx, vars));
  // Both sides carry the same old date, so the pull does not settle the matter and the job goes on
  // to the change itself.
  cctx().sistema.vars->bloquear()->dob = vars.dob;
  // Works on a copy of the links, so one function is replaced for this client while the others and
  // the original object stay as they were. It is installed before the request, so that the job
  // finds the throwing version.
  auto e = std::make_shared<sistema::Enlaces>(*cliente->ctx.enlaces);
  e->guardar_fin_de_dia = [](const basedatos::fines_de_dia::FinDeDia&, const sistema::Contexto&) -> Resultado<void> {
    throw std::runtime_error("registro roto");
  };
  cliente->ctx.enlaces = e;
  fn::pedir_fin_de_dia(cctx());
  ASSERT_EQ(cctx().confirmacion->copia().id, std::string(fn::ID_CONFIRMAR_FIN_DE_DIA));
  cctx().confirmacion->bloquear()->respuesta = 2;
  fn::respuesta_fin_de_dia(cctx());
  const auto panico = [&] {
    for (const auto& m : cctx().mensajes->copia().mensajes)
      if (m.texto == "Pánico: registro roto") return true;
    return false;
  };
  // The busy count is already 0 before the job starts, so waiting for it alone could succeed too
  // early. The panic message proves that the job ran and threw.
  ASSERT_TRUE(hasta([&] { return panico() && cliente->estado().ocupado == 0; }));
  auto c = cliente->conexion();
  EXPECT_TRUE(c.turno->try_lock()) << "the turn is released";
  c.turno->unlock();
}

TEST_F(Clientes, AplicarEnElClienteSoloTrasSuTrabajo) {
  fn::Funciones f = fn::Funciones::nuevo(cctx());
  f.factoraje_zoom = 1.3f;
  auto c = cliente->conexion();
  std::unique_lock<std::mutex> turno(*c.turno);
  // Set to true beforehand so that the job's reset to false can be observed.
  cctx().sistema.config_interfaz->bloquear()->aplicada = true;
  fn::config_sistema::aplicar(f, cctx());
  ASSERT_TRUE(hasta([&] { return cliente->estado().ocupado == 1; }));
  EXPECT_TRUE(cctx().sistema.config_interfaz->copia().aplicada) << "nothing changes before the job";
  // The stored settings have not changed while the job waits, so the edited zoom still differs
  // from them and the button stays enabled.
  EXPECT_TRUE(fn::config_sistema::aplicar_habilitado(f, cctx().sistema.config_interfaz->copia()));
  turno.unlock();
  ASSERT_TRUE(hasta([&] { return cliente->estado().ocupado == 0; }));
  EXPECT_FALSE(cctx().sistema.config_interfaz->copia().aplicada) << "the next frame applies the entry";
  // The settings table is keyed by this device's id; the same key finds the entry on the client
  // and on the server.
  const std::int32_t yo = cctx().pandora->bloquear()->id_disp;
  const auto mapa = cctx().sistema.config_interfaces->copia();
  const auto* propia = mapa.buscar(yo);
  ASSERT_NE(propia, nullptr);
  EXPECT_EQ(propia->factoraje_zoom, 1.3f);
  auto en_servidor = servidor.ctx.sistema.config_interfaces->copia();
  ASSERT_NE(en_servidor.buscar(yo), nullptr) << "pushed as post_config_interf";
  EXPECT_EQ(en_servidor.buscar(yo)->factoraje_zoom, 1.3f);
}

TEST_F(Clientes, LaImpresoraPredeterminadaDelClienteLlegaAlServidor) {
  namespace sel = paneles::funciones::selector_impresora;
  ::setenv("CUPS_SERVER", "/nonexistent/quovi-cups.sock", 1);  // never the machine's spooler
  // Starts from a network printer with an empty address, so that choosing one changes the address
  // and must keep the 512.
  cctx().sistema.config_interfaz->bloquear()->impresora_predet =
      modelo::interfaz::InfoImpresora{modelo::MetodoCom::TcpIpv4, "", 512};
  sel::SelectorImpresora s = sel::mostrar(cctx());
  // `mostrar` may leave a worker in the slot. Either an empty slot or a finished worker will do
  // before the choice is made.
  ASSERT_TRUE(hasta([&] {
    auto h = cctx().subhilo.hilo->bloquear();
    return !h->has_value() || (*h)->terminado();
  }));
  sel::elegir(cctx(), s, "127.0.0.77");
  EXPECT_EQ(s.direccion, "127.0.0.77") << "highlighted at once";
  const std::int32_t yo = cctx().pandora->bloquear()->id_disp;
  // Polls the server's table, because the choice returns before its job has pushed. The entry may
  // still be absent or have no default printer, hence both checks before the comparison.
  ASSERT_TRUE(hasta([&] {
    const auto m = servidor.ctx.sistema.config_interfaces->copia();
    const auto* e = m.buscar(yo);
    return e != nullptr && e->impresora_predet &&
           *e->impresora_predet == modelo::interfaz::InfoImpresora{modelo::MetodoCom::TcpIpv4, "127.0.0.77", 512};
  }));
  ASSERT_TRUE(hasta([&] { return cliente->estado().ocupado == 0; }));

  // With the server gone the job keeps retrying, the link busy, until the sync layer stops.
  servidor.detener();
  // With the server stopped, the stream is dropped and a reconnection requested, so the next job
  // finds no link and cannot restore one.
  cliente->conexion().flujo->bloquear()->reset();
  cliente->conexion().estado->bloquear()->reconectar = true;
  {
    // The inner block releases the slot's lock before `cambiar_metodo` is called. The worker is
    // joined before the slot is emptied, so no thread is still running when its handle goes.
    auto h = cctx().subhilo.hilo->bloquear();
    if (h->has_value()) (*h)->unir();
    h->reset();
  }
  EXPECT_TRUE(sel::cambiar_metodo(cctx(), s, modelo::MetodoCom::WinSis));
  ASSERT_TRUE(hasta([&] { return cliente->estado().ocupado == 1; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(cliente->estado().ocupado, 1u) << "still retrying";
  EXPECT_TRUE(hasta([&] { return cliente->estado().error.has_value(); })) << "the window shows the last failure";
  // This ends the retries. Without it the busy mark would stay up and `TearDown` would wait in
  // vain for it to drop.
  cctx().vireon->bloquear()->detener = true;
  ASSERT_TRUE(hasta([&] { return cliente->estado().ocupado == 0; }));
}

}  // namespace funciones_clientes_test
