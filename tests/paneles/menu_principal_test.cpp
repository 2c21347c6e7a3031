// The main menu's tiles, option selection, status bar and reports menu,
// without drawing.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "basedatos/precuentas.hpp"
#include "datos_login.hpp"
#include "modelo/config.hpp"
#include "modelo/vars.hpp"
#include "paneles/menu_principal.hpp"
#include "librerias/vireon/estado.hpp"
#include "paneles/menu_principal_reportes.hpp"
#include "paneles/reportes/asistencias_por_empleado.hpp"
#include "paneles/reportes/cuentas_por_usuario.hpp"
#include "paneles/reportes/productos_vendidos.hpp"
#include "paneles/reportes/ventas_generales.hpp"

namespace menu_principal_test {

namespace mp = paneles::menu_principal;

// Each test sets the operator's permissions and the modes, then asks the menu functions what would
// be shown. User 5 is the one on duty throughout, unless a test changes it.
struct Menu : ::testing::Test {
  Menu() : p(sistema::prueba::contexto_de_prueba()) {
    datos_login::preparar(p.ctx);
    p.ctx.usuario->poner(5);
  }
  ~Menu() override {
    // A panel may have started a job (production asks the cloud for its
    // orders): it ends before the context and the process do, or its
    // thread runs on under the static destructors at exit.
    auto corriendo = [this] {
      // The lock lasts for one look and is released before yielding, so the loop doesn't hold the
      // thread's slot while it waits. A slot that never had a thread counts as finished.
      auto h = p.ctx.subhilo.hilo->bloquear();
      return h->has_value() && !(*h)->terminado();
    };
    while (corriendo()) std::this_thread::yield();
    // Comes after the wait, so no job is still running when the pending screen is cleared.
    datos_login::vaciar_pendiente(p.ctx);
  }
  sistema::prueba::Prueba p;
  const sistema::Contexto& ctx() { return p.ctx; }
  // Replaces the permissions of level 1 rather than adding to them, so a second call in a test
  // starts from nothing. User 5 is then set at that level.
  void operador(std::initializer_list<std::pair<std::string, std::string>> claves) {
    datos_login::nivel(ctx(), 1, true, claves);
    datos_login::usuario(ctx(), 5, "1111", 1);
  }
  void modos(bool ts, bool qs) {
    auto c = ctx().sistema.configuracion->bloquear();
    c->modo_ts = ts;
    c->modo_qs = qs;
  }
  // Keeps the order of the tiles, which the tests compare along with the set.
  std::vector<std::string_view> opciones() {
    std::vector<std::string_view> v;
    for (const auto& m : mp::mosaicos_visibles(ctx())) v.push_back(m.opcion);
    return v;
  }
};

TEST_F(Menu, MosaicosPorPermisosYModos) {
  // "v" alone gives two tiles, one for each mode. With both modes off they go and the other two
  // stay, although the permission is still there.
  operador({{"v", "1"}, {"rep", "1"}, {"fn", "1"}});
  modos(true, true);
  EXPECT_EQ(opciones(), (std::vector{mp::OPCION_RESTAURANTE, mp::OPCION_MOSTRADOR, mp::OPCION_REPORTES,
                                     mp::OPCION_FUNCIONES}));
  modos(false, false);
  EXPECT_EQ(opciones(), (std::vector{mp::OPCION_REPORTES, mp::OPCION_FUNCIONES}));
}

TEST_F(Menu, HijoSinPadreNoMuestraMosaico) {
  // A dotted permission counts only with its parent: "v.apps" needs "v" and "inv.producc" needs
  // "inv". Once the parents are granted both tiles show even with the modes off, and "inv" adds no
  // tile of its own.
  operador({{"v.apps", "1"}, {"inv.producc", "1"}});
  modos(true, true);
  EXPECT_TRUE(opciones().empty());
  operador({{"v", "1"}, {"v.apps", "1"}, {"inv", "1"}, {"inv.producc", "1"}});
  modos(false, false);
  EXPECT_EQ(opciones(), (std::vector{mp::OPCION_APPS, mp::OPCION_PRODUCCION}));
}

TEST_F(Menu, InsigniaDeAppsSumaPrecuentasYPrepagos) {
  operador({{"v", "1"}, {"v.apps", "1"}});
  // The tiles are built again on each call, so the badge follows the counters: 0 at first, then 3
  // + 2 = 5.
  auto cuenta = [&] { return mp::mosaicos_visibles(ctx()).at(0).cuenta; };
  EXPECT_EQ(cuenta(), 0u);
  ctx().sistema.precuentas->bloquear()->num_pendientes = 3;
  ctx().sistema.prepagos->bloquear()->num_pendientes = 2;
  EXPECT_EQ(cuenta(), 5u);
}

TEST_F(Menu, PrimeraEntradaEligeElPrimerMosaicoYElRetornoConservaLaOpcion) {
  operador({{"rep", "1"}, {"fn", "1"}});
  ctx().mosaico_menu->poner(std::string(mp::OPCION_FUNCIONES));  // from an earlier session
  auto menu = mp::PantallaMenu::nueva(ctx(), true);
  // After a login the held option is not used, and with no first tile known yet there is nothing
  // to choose, so the call reports no change.
  EXPECT_FALSE(menu.resolver_opcion(ctx())) << "nothing before a tile filled the first option";
  menu.primera_opcion = std::string(mp::mosaicos_visibles(ctx()).at(0).opcion);  // the first tile drawn
  ASSERT_TRUE(menu.resolver_opcion(ctx()));
  EXPECT_EQ(menu.opcion_mostrada, mp::OPCION_REPORTES);
  // The choice is also written back to the shared option, replacing the one from the earlier
  // session.
  EXPECT_EQ(ctx().mosaico_menu->copia(), mp::OPCION_REPORTES);
  ASSERT_TRUE(menu.panel);
  EXPECT_EQ(menu.panel->titulo(), mp::OPCION_REPORTES);
  EXPECT_FALSE(menu.primera_opcion) << "the login selection empties it";
  // Drawing fills this on every frame. Once the login selection is made it no longer decides, or
  // each frame would pull the user back to the first tile.
  menu.primera_opcion = std::string(mp::OPCION_REPORTES);  // the next frame's first tile
  EXPECT_FALSE(menu.resolver_opcion(ctx())) << "no rebuild while the option stays";

  ctx().mosaico_menu->poner(std::string(mp::OPCION_FUNCIONES));  // a tile click
  EXPECT_TRUE(menu.resolver_opcion(ctx()));
  EXPECT_EQ(menu.panel->titulo(), mp::OPCION_FUNCIONES);

  // A return builds the held option, even one whose tile is gone.
  ctx().mosaico_menu->poner(std::string(mp::OPCION_PRODUCCION));
  // With false the held option wins from the start and primera_opcion is left untouched, as the
  // last check shows.
  auto vuelta = mp::PantallaMenu::nueva(ctx(), false);
  vuelta.primera_opcion = std::string(mp::OPCION_REPORTES);
  ASSERT_TRUE(vuelta.resolver_opcion(ctx()));
  EXPECT_EQ(vuelta.opcion_mostrada, mp::OPCION_PRODUCCION);
  EXPECT_EQ(vuelta.primera_opcion, std::string(mp::OPCION_REPORTES));
}

TEST_F(Menu, OpcionDesconocidaDejaElCuerpoVacio) {
  auto menu = mp::PantallaMenu::nueva(ctx(), false);
  menu.primera_opcion = std::string(mp::OPCION_REPORTES);
  // Starts from a built panel so the test can tell that an unknown option removes it instead of
  // leaving the old one on screen.
  menu.panel = mp::construir_panel(mp::OPCION_REPORTES, ctx());
  menu.opcion_mostrada = mp::OPCION_REPORTES;
  ctx().mosaico_menu->poner("sistema/ico_reportes.svgX");
  // True means the option changed, not that a panel was built; callers must still allow for a null
  // panel.
  EXPECT_TRUE(menu.resolver_opcion(ctx()));
  EXPECT_FALSE(menu.panel);
  EXPECT_FALSE(mp::construir_panel("", ctx()));
  // Options are matched whole: one different character at the end is enough to get no panel.
  EXPECT_FALSE(mp::construir_panel("sistema/ico_reportes.sv_", ctx()));
}

TEST_F(Menu, RestauranteLiberaLasMesasDelOperador) {
  ctx().sesiones->bloquear()->push_back({5, 1, {3, 4}});
  ctx().sesiones->bloquear()->push_back({6, 2, {7}});
  // Building the panel already frees the tables; nothing has to be drawn. Only the session of user
  // 5 is emptied, and user 6 keeps table 7.
  auto panel = mp::construir_panel(mp::OPCION_RESTAURANTE, ctx());
  ASSERT_TRUE(panel);
  const auto s = ctx().sesiones->copia();
  EXPECT_TRUE(s[0].mesas.empty());
  EXPECT_EQ(s[1].mesas, std::vector<std::int32_t>{7});
}

TEST_F(Menu, BarraDeEstado) {
  librerias::tiempo::FechaHora fh{{2026, 1, 5}, {15, 7, 0, 0}};
  // 15:07 becomes 3:07 PM: the minute keeps its leading zero, while the day and the hour have
  // none.
  EXPECT_EQ(mp::fecha_hora_barra(fh), "5 Ene 2026  3:07 PM");
  datos_login::usuario(ctx(), 5, "1111", 1);
  auto t = mp::textos_barra_estado(ctx());
  EXPECT_EQ(t[1], "👤 Usuario 5  ");
  EXPECT_EQ(t[2], "🖵  Caja 1");
  EXPECT_EQ(t[3], "🏢 Centro (7)");
  EXPECT_EQ(t[4], "⛃ Tacos Lupe");
  EXPECT_TRUE(t[5].starts_with("Quovi v2.0.7  ")) << t[5];
  EXPECT_EQ(t[5].find("⚠"), std::string::npos) << t[5];
  {
    // Two locks in turn: the first is held just long enough to copy the handle to the
    // synchronizer's state, the second guards the state itself. The block ends before the texts
    // are built, which read that same state.
    auto e = ctx().vireon->bloquear()->sincronizador;
    auto g = e->bloquear();
    g->con_error = true;
    g->error = "Sin conexión con la nube";
  }
  t = mp::textos_barra_estado(ctx());
  EXPECT_TRUE(t[5].starts_with("Quovi v2.0.7  ")) << t[5];
  // The error is added at the end, so the version stays at the front of the same text.
  EXPECT_TRUE(t[5].ends_with("  ⚠ Sin conexión con la nube")) << t[5];
  ctx().usuario->poner(0);
  // User 0 has a fixed name, while a number not found among the users, such as 77, shows question
  // marks.
  EXPECT_EQ(mp::textos_barra_estado(ctx())[1], "👤 SISTEMA  ");
  ctx().usuario->poner(77);
  EXPECT_EQ(mp::textos_barra_estado(ctx())[1], "👤 ???  ");
}

TEST_F(Menu, SeccionesDeReportes) {
  // "rep.emp.asist" has no effect here because "rep.emp" is missing, so just the summary section
  // appears, with its one permitted button.
  operador({{"rep", "1"}, {"rep.resum", "1"}, {"rep.resum.mix", "1"}, {"rep.emp.asist", "1"}});
  auto s = mp::secciones_visibles(ctx());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].titulo, 272u);
  ASSERT_EQ(s[0].botones.size(), 1u);
  EXPECT_EQ(s[0].botones[0].reporte, mp::Reporte::ProductosVendidos);

  // Neither "rep" nor a child permission is given: the section's own permission is enough for its
  // heading.
  operador({{"rep.emp", "1"}});
  s = mp::secciones_visibles(ctx());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].titulo, 277u);
  EXPECT_TRUE(s[0].botones.empty()) << "a heading over an empty row";

  operador({{"rep.resum", "1"}, {"rep.resum.vnt", "1"}, {"rep.resum.mix", "1"},
            {"rep.resum.emp_mesa", "1"}, {"rep.emp", "1"}, {"rep.emp.asist", "1"}});
  s = mp::secciones_visibles(ctx());
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].botones.size(), 3u);
  EXPECT_EQ(s[1].botones.size(), 1u);
}

TEST_F(Menu, CadaReporteAbreSuPantallaEnLaFechaDeNegocio) {
  namespace r = paneles::reportes;
  // Set before a report is opened, since the screens take their starting date from here and not
  // from the clock.
  ctx().sistema.vars->bloquear()->dob = {2026, 1, 5};
  // The checks shared by the four reports: the selector starts on the business date, can't go past
  // its year, and the report begins with its synchronization still to do.
  const auto revisar = [](const r::EstadoReporte& e, std::string_view nombre) {
    EXPECT_EQ(e.nombre(), nombre);
    EXPECT_EQ(e.fecha(), (librerias::tiempo::Fecha{2026, 1, 5}));
    EXPECT_EQ(e.selector.ano_max, 2026);
    EXPECT_EQ(e.selector.ano, 2026);
    EXPECT_EQ(e.selector.mes, 1u);
    EXPECT_EQ(e.selector.dia, 5u);
    EXPECT_TRUE(e.sincronizar);
  };
  mp::abrir_reporte(ctx(), mp::Reporte::VentasGenerales);
  // Opening a report leaves its screen pending instead of returning it, so the test fetches it by
  // its type before opening the next one.
  auto vg = datos_login::tomar_pendiente<r::ventas_generales::VentasGenerales>(ctx());
  ASSERT_TRUE(vg);
  revisar(vg->estado, "ventas generales");
  mp::abrir_reporte(ctx(), mp::Reporte::ProductosVendidos);
  auto pv = datos_login::tomar_pendiente<r::productos_vendidos::ProductosVendidos>(ctx());
  ASSERT_TRUE(pv);
  revisar(pv->estado, "productos vendidos");
  mp::abrir_reporte(ctx(), mp::Reporte::CuentasPorUsuario);
  auto cu = datos_login::tomar_pendiente<r::cuentas_por_usuario::CuentasPorUsuario>(ctx());
  ASSERT_TRUE(cu);
  revisar(cu->estado, "cuentas por usuario");
  mp::abrir_reporte(ctx(), mp::Reporte::AsistenciasPorEmpleado);
  auto ae = datos_login::tomar_pendiente<r::asistencias_por_empleado::AsistenciasPorEmpleado>(ctx());
  ASSERT_TRUE(ae);
  revisar(ae->estado, "asustencias por empleado");
}

}  // namespace
