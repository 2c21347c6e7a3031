// Production orders against the stand-in cloud on 127.0.0.1: what each job
// sends (bodies as exact JSON texts), what it stores and what it tells.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "comun/impresion_prueba.hpp"
#include "comun/nube_prueba.hpp"
#include "comun/trabajador_prueba.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/inventario/produccion/estado.hpp"
#include "paneles/inventario/produccion/panel.hpp"

namespace produccion_test {

namespace prod = paneles::inventario::produccion;
namespace bp = basedatos::produccion;
using sincronizador::PuntoNube;

// For literals in the tests: a text that doesn't parse makes value() throw, which fails the test
// at once.
librerias::Decimal D(std::string_view t) { return librerias::Decimal::desde_texto(t).value(); }

// The jobs run on the context's worker thread and talk to a local server. A test therefore
// launches one, calls esperar(), and then looks at three things: the bodies the server received,
// the shared slots and the messages shown.
class Produccion : public ::testing::Test {
 protected:
  Produccion() : t("127.0.0.85") {}
  void SetUp() override {
    // The server must be running before the production handlers are installed on it, and the demo
    // orders are loaded before a test can ask for them.
    auto n = nube_.iniciar("produccion", t.ctx());
    ASSERT_TRUE(n) << n.error();
    cloud.cargar_demo();
    cloud.instalar(*nube_);
  }
  void TearDown() override {
    // The viewer and dialog hold the slots: empty them to free everything.
    r.visor->bloquear()->reset();
    r.nueva->bloquear()->reset();
    nube_.detener();
  }
  // A launch returns before its job is done, so checks on slots, bodies or messages come after
  // this wait. It is also needed between two launches, since a busy worker refuses the second.
  void esperar() { trabajador_prueba::esperar_trabajador(t.ctx()); }
  /// The bodies sent to one role, in order.
  std::vector<std::string> cuerpos(PuntoNube rol) { return nube_.cuerpos(rol); }
  std::vector<std::string> rutas() { return nube_.rutas(); }
  /// Opens `id` in the viewer and forgets the requests that took.
  prod::VisorOrden abrir(const std::string& id) {
    EXPECT_TRUE(prod::consultar_orden(t.ctx(), r, id).has_value());
    // Opening an order sends requests of its own. Dropping them lets a test compare cuerpos() and
    // rutas() with exactly what its job sent.
    nube_->olvidar_peticiones();
    // This is a copy of the viewer, but its detail sits behind a shared handle: edits made through
    // the copy reach the job, and the detail the job reloads shows through the copy.
    return r.visor->copia().value();
  }
  const mensajes::Mensaje& ultimo() {
    // The returned reference points into avisos_, which the next call replaces, so it must not be
    // kept across calls.
    avisos_ = t.avisos();
    EXPECT_FALSE(avisos_.empty());
    // EXPECT doesn't stop the test, and back() on an empty vector is undefined, so a blank message
    // stands in.
    if (avisos_.empty()) avisos_.push_back({});
    return avisos_.back();
  }

  // Declared first and so destroyed last: the slots and the server, which was started with this
  // context, go before it.
  prueba_impresion::Terminal t;
  prod::RanurasProduccion r = prod::RanurasProduccion::crear();
  nube_local::ProduccionLocal cloud;
  nube_prueba::Nube nube_;
  std::vector<mensajes::Mensaje> avisos_;
};

TEST_F(Produccion, ConfirmarIngredientesEnVerdeTrasRecargarDetalleYLista) {
  prod::VisorOrden v = abrir("OP-A1");
  {
    // The inner block gives the lock back before the job is launched on the same detail.
    auto d = v.detalle->bloquear();
    (*d)->ingredientes[0].cant_u = "2.4";
    // A second line with the same id: sent once, with the later quantity.
    (*d)->ingredientes.push_back(bp::Partida{"i1", "Harina", D("1"), "2.6", "kg", false});
  }
  ASSERT_TRUE(prod::lanzar_confirmar_ingredientes(v, t.ctx()));
  esperar();
  // i1 appears twice, with 2.4 and then 2.6, and goes out once as "2.6". i2, which the test leaves
  // alone, goes out as an empty text rather than being left out.
  EXPECT_EQ(cuerpos(PuntoNube::produccion_aplicar_lote),
            std::vector<std::string>{R"({"id_ip":"OP-A1","ingredientes":{"i1":"2.6","i2":""}})"});
  // The order matters: the lot is applied first, then the detail is read again, then the list.
  EXPECT_EQ(rutas(), (std::vector<std::string>{nube_local::ruta_punto(PuntoNube::produccion_aplicar_lote),
                                               nube_local::ruta_punto(PuntoNube::produccion_detalle_orden),
                                               nube_local::ruta_punto(PuntoNube::produccion_categorias)}));
  EXPECT_TRUE(v.detalle->copia()->ingredientes_confirmados) << "the reloaded detail";
  EXPECT_EQ(ultimo().texto, "Ingredientes confirmados");
  EXPECT_EQ(ultimo().color, mensajes::kVerde);
  EXPECT_EQ(ultimo().duracion_ms, 10000);
}

TEST_F(Produccion, UnaRecargaFallidaSoloMuestraSuRojoYConservaElDetalle) {
  prod::VisorOrden v = abrir("OP-A1");
  // The lock returned by bloquear() is a temporary that lives to the end of the full expression,
  // so the comma keeps it held while the script is changed. The server thread reads the same
  // script.
  cloud.bloquear(), cloud.guion().fallar_recarga = "Detalle no disponible";
  ASSERT_TRUE(prod::lanzar_confirmar_ingredientes(v, t.ctx()));
  esperar();
  EXPECT_FALSE(v.detalle->copia()->ingredientes_confirmados) << "the old detail stays";
  const auto avisos = t.avisos();
  // The green text waits for the reload: when that fails, its error is the single message, and it
  // stays until dismissed instead of timing out.
  ASSERT_EQ(avisos.size(), 1u) << "no green text";
  EXPECT_EQ(avisos[0].texto, "Detalle no disponible");
  EXPECT_FALSE(avisos[0].temporal);
  EXPECT_EQ(avisos[0].color, mensajes::kRojo);
}

TEST_F(Produccion, ResultadosYCancelacionMandanSusCuerpos) {
  {
    prod::VisorOrden v = abrir("OP-A1");
    // The order goes through both steps in turn, ingredients and then results, each followed by a
    // wait so the next launch finds the worker free.
    ASSERT_TRUE(prod::lanzar_confirmar_ingredientes(v, t.ctx()));
    esperar();
    v.detalle->bloquear()->value().resultados[0].cant_u = "39";
    ASSERT_TRUE(prod::lanzar_confirmar_resultados(v, t.ctx()));
    esperar();
    EXPECT_EQ(cuerpos(PuntoNube::produccion_cerrar_orden),
              std::vector<std::string>{R"({"id_ip":"OP-A1","resultados":{"r1":"39"}})"});
    EXPECT_EQ(v.detalle->copia()->stat, modelo::EstadoProduccion::C);
    EXPECT_EQ(ultimo().texto, "Orden cerrada");
  }
  prod::VisorOrden v = abrir("OP-B1");
  // Cancelling waits for the confirmation to be accepted.
  EXPECT_FALSE(prod::lanzar_cancelar_orden(v, t.ctx()));
  mensajes::pedir_confirmacion(*t.ctx().confirmacion, prod::kIdConfirmarCancelar, "¿Desea cancelar la orden?", 1);
  EXPECT_FALSE(prod::lanzar_cancelar_orden(v, t.ctx()));
  t.ctx().confirmacion->bloquear()->respuesta = 2;
  ASSERT_TRUE(prod::lanzar_cancelar_orden(v, t.ctx()));
  esperar();
  EXPECT_EQ(cuerpos(PuntoNube::produccion_cancelar_lote), std::vector<std::string>{R"({"id_ip":"OP-B1"})"});
  EXPECT_EQ(v.detalle->copia()->stat, modelo::EstadoProduccion::D);
  // Both finished orders left the list.
  const auto lista = r.ordenes->copia();
  // A category stays in the list after its last order leaves it, so there are still two entries
  // and the second is empty.
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[0].ordenes.size(), 1u);
  EXPECT_TRUE(lista[1].ordenes.empty());
}

TEST_F(Produccion, CancelarAceptadoConElTrabajadorOcupadoCierraYNoManda) {
  prod::VisorOrden v = abrir("OP-A1");
  // The delay holds the list refresh on the worker long enough for the cancel to find it busy;
  // without it the refresh might already be over.
  cloud.bloquear(), cloud.guion().demora = std::chrono::milliseconds(300);
  ASSERT_TRUE(prod::lanzar_actualizar_ordenes(r, t.ctx()));
  mensajes::pedir_confirmacion(*t.ctx().confirmacion, prod::kIdConfirmarCancelar, "¿Desea cancelar la orden?", 1);
  t.ctx().confirmacion->bloquear()->respuesta = 2;
  // The refusal still uses up the accepted answer, so the user has to be asked again. The job
  // isn't queued either: once the worker is free, no cancel body has been sent.
  EXPECT_FALSE(prod::lanzar_cancelar_orden(v, t.ctx()));
  EXPECT_FALSE(t.ctx().confirmacion->bloquear()->id.has_value()) << "the confirmation is spent";
  esperar();
  EXPECT_TRUE(cuerpos(PuntoNube::produccion_cancelar_lote).empty());
}

TEST_F(Produccion, CrearInstalaElVisorYCierraElDialogo) {
  ASSERT_TRUE(prod::lanzar_cargar_grupos(r, t.ctx()));
  esperar();
  ASSERT_TRUE(r.nueva->bloquear()->has_value());
  // A copy again, but `grupos` and `cerrar` are shared handles, so the flag the job raises is
  // visible through n at the end.
  prod::NuevaOrden n = r.nueva->copia().value();
  EXPECT_EQ(n.cantidad, "1");
  EXPECT_EQ(n.grupos->copia().size(), 1u);
  n.id_grupo = "G1";
  n.id_lote = "L1";
  n.cantidad = "1.5";
  ASSERT_TRUE(prod::lanzar_crear_orden(n, t.ctx()));
  esperar();
  // The quantity travels as the text typed, "1.5", and becomes a decimal in the loaded detail.
  EXPECT_EQ(cuerpos(PuntoNube::produccion_nueva_orden),
            std::vector<std::string>{R"({"id_grupo":"G1","id_lote":"L1","cant":"1.5"})"});
  ASSERT_TRUE(r.visor->bloquear()->has_value());
  EXPECT_EQ(r.visor->copia()->id, "OP-1");
  EXPECT_EQ(r.visor->copia()->detalle->copia()->num_lotes, D("1.5"));
  EXPECT_TRUE(*n.cerrar->bloquear());
}

TEST_F(Produccion, CrearSinGrupoNiLoteMandaVaciosYQuedaAbierto) {
  ASSERT_TRUE(prod::lanzar_cargar_grupos(r, t.ctx()));
  esperar();
  prod::NuevaOrden n = r.nueva->copia().value();
  ASSERT_TRUE(prod::lanzar_crear_orden(n, t.ctx()));
  esperar();
  // Nothing is checked before sending: the empty ids go out as they are and the cloud's refusal
  // becomes the message. The dialog stays open so the user can correct it.
  EXPECT_EQ(cuerpos(PuntoNube::produccion_nueva_orden),
            std::vector<std::string>{R"({"id_grupo":"","id_lote":"","cant":"1"})"});
  EXPECT_FALSE(*n.cerrar->bloquear());
  EXPECT_FALSE(r.visor->bloquear()->has_value());
  EXPECT_EQ(ultimo().texto, "Grupo o lote no válido");
  EXPECT_FALSE(ultimo().temporal);
}

TEST_F(Produccion, GruposRechazadosNoAbrenElDialogo) {
  cloud.bloquear(), cloud.guion().rechazos[PuntoNube::produccion_grupos] = "Sin grupos";
  ASSERT_TRUE(prod::lanzar_cargar_grupos(r, t.ctx()));
  esperar();
  EXPECT_FALSE(r.nueva->bloquear()->has_value());
  EXPECT_EQ(ultimo().texto, "Sin grupos");
  // A request without parameters sends the JSON text null as its body.
  EXPECT_EQ(cuerpos(PuntoNube::produccion_grupos), std::vector<std::string>{"null"});
}

TEST_F(Produccion, UnDetalleFallidoDejaElVisorAnterior) {
  abrir("OP-A1");
  EXPECT_FALSE(prod::consultar_orden(t.ctx(), r, "OP-X").has_value());
  EXPECT_EQ(r.visor->copia()->id, "OP-A1");
  // The list reload inside the detail load fails: the detail is not stored.
  cloud.bloquear(), cloud.guion().rechazos[PuntoNube::produccion_categorias] = "Lista caída";
  prod::VisorOrden v = r.visor->copia().value();
  // Emptied on purpose: with the old detail still there, the last check couldn't tell whether the
  // failed load had stored something.
  v.detalle->bloquear()->reset();
  // Called directly on this thread, so the error comes back as the result and there is nothing to
  // wait for.
  auto c = prod::cargar_detalle(v, t.ctx());
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error(), "Lista caída");
  EXPECT_FALSE(v.detalle->bloquear()->has_value());
}

TEST_F(Produccion, LaListaSeReemplazaEntera) {
  ASSERT_TRUE(prod::lanzar_actualizar_ordenes(r, t.ctx()));
  esperar();
  ASSERT_EQ(r.ordenes->copia().size(), 2u);
  // Going from two categories to none shows that a reload replaces the list instead of merging
  // into it.
  cloud.poner_categorias({});
  ASSERT_TRUE(prod::lanzar_actualizar_ordenes(r, t.ctx()));
  esperar();
  EXPECT_TRUE(r.ordenes->copia().empty());
  EXPECT_EQ(cuerpos(PuntoNube::produccion_categorias), (std::vector<std::string>{"null", "null"}));
}

TEST_F(Produccion, UnaListaRechazadaQuedaComoEstabaConUnAvisoSinVida) {
  ASSERT_TRUE(prod::lanzar_actualizar_ordenes(r, t.ctx()));
  esperar();
  ASSERT_EQ(r.ordenes->copia().size(), 2u);
  cloud.bloquear(), cloud.guion().rechazos[PuntoNube::produccion_categorias] = "Lista caída";
  ASSERT_TRUE(prod::lanzar_actualizar_ordenes(r, t.ctx()));
  esperar();
  EXPECT_EQ(r.ordenes->copia().size(), 2u);
  EXPECT_EQ(ultimo().texto, "Lista caída");
  EXPECT_FALSE(ultimo().temporal);
  EXPECT_EQ(ultimo().color, mensajes::kRojo);
}

TEST_F(Produccion, ElPanelNuevoNoRefrescaMientrasCorreOtroTrabajo) {
  // The job below blocks on this promise, which keeps the worker busy for as long as the test
  // needs without relying on time. share() makes the future copyable, so the lambda can hold it by
  // value.
  std::promise<void> soltar;
  auto f = soltar.get_future().share();
  ASSERT_TRUE(t.ctx().subhilo.iniciar(t.ctx(), "otro", [f](const sistema::Contexto&, sistema::Parte<std::string>) { f.wait(); }));
  EXPECT_FALSE(prod::lanzar_actualizar_ordenes(r, t.ctx()));
  // The panel the main menu builds starts the same refresh, refused alike.
  auto panel = prod::PanelProduccion::nuevo(t.ctx());
  // Must come before esperar(), which would otherwise wait for a job that can't end.
  soltar.set_value();
  esperar();
  EXPECT_TRUE(cuerpos(PuntoNube::produccion_categorias).empty());
  EXPECT_TRUE(r.ordenes->copia().empty());
  EXPECT_TRUE(panel->ordenes->copia().empty());
  // A refused refresh is silent: no request, no change to the list and no message.
  EXPECT_TRUE(t.avisos().empty());
  // Free again: a new panel loads the list.
  panel = prod::PanelProduccion::nuevo(t.ctx());
  esperar();
  EXPECT_EQ(panel->ordenes->copia().size(), 2u);
}

}  // namespace produccion_test
