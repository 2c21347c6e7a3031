// The external-app orders panel: its blink level, card cells and texts,
// the prepayment lines, and what a card click does, drawn headless.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "basedatos/cuentas.hpp"
#include "comun/trabajador_prueba.hpp"
#include "modelo/pandora.hpp"
#include "paneles/ventas/modo_appex/panel.hpp"
#include "widgets_comun.hpp"

namespace apps_panel_test {

namespace appex = paneles::ventas::modo_appex;
namespace bpre = basedatos::precuentas;
using librerias::tiempo::FechaHora;

librerias::Decimal D(std::string_view t) { return librerias::Decimal::desde_texto(t).value(); }

// The level falls from 1 to 0 within each second, as 1 minus the fraction: 250 ms gives 0.75. It
// stops at 0.01, so 999,999,999 ns gives 0.01 and not almost zero.
TEST(AppsPanel, NivelDeParpadeo) {
  struct Caso {
    std::uint32_t nano;
    float nivel;
  };
  for (const Caso& c : {Caso{250'000'000, 0.75f}, Caso{990'000'000, 0.01f}, Caso{0, 1.0f}, Caso{999'999'999, 0.01f}}) {
    const FechaHora t{{2026, 1, 7}, {12, 0, 0, c.nano}};
    EXPECT_NEAR(appex::nivel_parpadeo(t), c.nivel, 1e-5f) << c.nano;
  }
}

// Three pixels come off the width before it is shared out: (803 - 3) / 3 = 266.67 and (200 - 3) /
// 1 = 197. A narrow panel still gets one cell a line.
TEST(AppsPanel, CeldasDeLasFilas) {
  const appex::RejillaApps tres = appex::rejilla_apps(803);
  EXPECT_EQ(tres.por_linea, 3u);
  EXPECT_NEAR(tres.ancho, 266.67f, 0.01f);
  const appex::RejillaApps una = appex::rejilla_apps(200);
  EXPECT_EQ(una.por_linea, 1u);
  EXPECT_FLOAT_EQ(una.ancho, 197);
}

// From 11:54:51 to 12:00:00 there are 5 minutes and 9 seconds. With a name on the card the age
// shrinks to whole minutes in a smaller size. A time in the future keeps a minus sign and is not
// cut to zero.
TEST(AppsPanel, EdadDeLaTarjetaPorApp) {
  const FechaHora ahora{{2026, 1, 7}, {12, 0, 0, 0}};
  const FechaHora antes{{2026, 1, 7}, {11, 54, 51, 0}};
  const auto sin_nombre = appex::edad_precuenta(antes, ahora, false);
  EXPECT_EQ(sin_nombre.texto, "5:09");
  EXPECT_EQ(sin_nombre.tam, 18);
  const auto con_nombre = appex::edad_precuenta(antes, ahora, true);
  EXPECT_EQ(con_nombre.texto, "5 m");
  EXPECT_EQ(con_nombre.tam, 15);
  EXPECT_EQ(appex::edad_precuenta(ahora, antes, false).texto, "-5:09");
}

TEST(AppsPanel, AspectoPorEstado) {
  EXPECT_EQ(appex::aspecto_estado(modelo::EstadoPrecuenta::A, 0.5f).glifo, "✔");
  EXPECT_EQ(appex::aspecto_estado(modelo::EstadoPrecuenta::R, 0.5f).color, controles_ui::rgb(218, 14, 14));
  const auto p = appex::aspecto_estado(modelo::EstadoPrecuenta::P, 0.5f);
  EXPECT_TRUE(p.anima);
  EXPECT_EQ(p.color, controles_ui::multiplicar(controles_ui::rgb(245, 156, 0), 0.5f));
}

struct PanelAppex : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(1280, 800)};
  appex::PanelApps panel;
  PanelAppex() {
    b.ctx.sistema.identidad->bloquear()->moneda = "MXN";
    b.dibujar = [this] { panel.mostrar({}, b.ctx); };
  }
  // The order matters: a worker started by ocupar loops until the flag is set, so waiting first
  // would never end. The viewer goes last, once no worker is running.
  ~PanelAppex() override {
    soltar->store(true);
    recoger();
    panel.visor.reset();
  }
  void cuenta(std::string id, std::string nom, std::int32_t ms, std::string nom_ms) {
    auto c = sistema::nueva_parte<basedatos::cuentas::Cuenta>();
    {
      auto g = c->bloquear();
      g->id = id;
      g->nom = std::move(nom);
      g->ms = ms;
      g->nom_ms = std::move(nom_ms);
    }
    b.ctx.sistema.cuentas->bloquear()->insertar(id, c);
  }
  void recoger() { trabajador_prueba::esperar_trabajador(b.ctx); }
  // Keeps the worker busy until soltar is set. The task holds its own share of the flag, so the
  // flag outlives the fixture's copy if need be. Nothing sets it back to false, so a later call in
  // the same test would finish at once. A failed ASSERT_TRUE leaves only this function, not the
  // test.
  void ocupar() {
    ASSERT_TRUE(b.ctx.subhilo.iniciar(b.ctx, "Ocupado", [s = soltar](const sistema::Contexto&, sistema::Parte<std::string>) {
      while (!*s) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
  }
  // Puts all the cards under one app. In the paths the tests click, such as
  // "lista_apps/0/1/precuenta/tarjeta", the last number is the card's position, so that one is the
  // second id of the list.
  void precuentas(std::initializer_list<std::int32_t> ids) {
    bpre::InfoApp app;
    app.nom = "Pedidos Ya";
    for (std::int32_t id : ids) {
      bpre::apps::Precuenta e;
      e.id_prc = id;
      e.nom_c_prc = "Pedido " + std::to_string(id);
      app.precuentas.push_back(e);
    }
    b.ctx.sistema.precuentas->bloquear()->apps.insertar("app1", app);
  }
  std::shared_ptr<std::atomic<bool>> soltar = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(PanelAppex, LineasDeCuentaYMontoDelPrepago) {
  cuenta("C1", "Mesa grande", 4, "M4");
  cuenta("C2", "Para llevar", 0, "");
  EXPECT_EQ(appex::linea_cuenta_prepago(b.ctx, "C1"), "▓ M4 ⏵ Mesa grande");
  EXPECT_EQ(appex::linea_cuenta_prepago(b.ctx, "C2"), "Para llevar");
  EXPECT_EQ(appex::linea_cuenta_prepago(b.ctx, "C3"), "???");
  bpre::Prepago p;
  p.monto_prp = D("100");
  p.grat_prp = D("10.005");
  // Amount and tip are added, 100 + 10.005 = 110.005, and shown as 110, not 110.01. The second
  // case shows the thousands comma and a decimal without a padding zero.
  EXPECT_EQ(appex::monto_prepago(b.ctx, p), "110 MXN");
  p.monto_prp = D("1234.5");
  p.grat_prp = D("0");
  EXPECT_EQ(appex::monto_prepago(b.ctx, p), "1,234.5 MXN");
}

TEST_F(PanelAppex, SinNadaSoloElEncabezado) {
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("Aplicaciones Integradas"));
  EXPECT_FALSE(b.a.existe("precuenta/tarjeta"));
  EXPECT_FALSE(b.a.existe("prepago/tarjeta"));
}

TEST_F(PanelAppex, LaBanderaDeSolicitud) {
  bpre::Prepago p;
  p.c_prp = "C1";
  p.nom_app = "Pedidos Ya";
  b.ctx.sistema.prepagos->bloquear()->listado.insertar(7, p);
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("prepago/tarjeta"));
  b.a.cuadro(2);
  // The click leaves the optional holding false, which is not the same as empty, and the two
  // frames drawn since have not cleared it.
  EXPECT_EQ(panel.solicitud, std::optional<bool>(false)) << "false stays false";
  panel.solicitud = true;
  b.a.cuadro();
  EXPECT_FALSE(panel.solicitud.has_value()) << "true reads as unset on the next frame";
  EXPECT_TRUE(b.a.existe("???")) << "the prepayment's account is not open";
}

TEST_F(PanelAppex, DosClicsDejanElSegundoVisor) {
  precuentas({11, 12});
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("lista_apps/0/0/precuenta/tarjeta"));
  ASSERT_TRUE(panel.visor.has_value());
  EXPECT_EQ(panel.visor->entrada.id_prc, 11);
  EXPECT_EQ(b.ctx.subhilo.estado->copia(), "Consultando...") << "the detail worker started";
  // The first detail request has to end here, because ocupar needs the worker free to start its
  // own task.
  recoger();
  // While a worker runs, a viewer still without its detail draws nothing
  // and stays open: the second card's click replaces it.
  ocupar();
  ASSERT_NE(panel.contexto, nullptr) << "the viewer was drawn";
  // Kept only to compare addresses after more frames.
  const sistema::Contexto* propio = panel.contexto.get();
  EXPECT_EQ(propio->mensajes, b.ctx.mensajes) << "the panel's handle shares the parts";
  ASSERT_TRUE(b.a.clic("lista_apps/0/1/precuenta/tarjeta"));
  ASSERT_TRUE(panel.visor.has_value());
  EXPECT_EQ(panel.visor->entrada.id_prc, 12);
  b.a.cuadro();
  ASSERT_TRUE(panel.visor.has_value());
  EXPECT_EQ(panel.visor->entrada.id_prc, 12);
  EXPECT_EQ(panel.contexto.get(), propio) << "one handle for the panel, not one a frame";
  // The panel draws the account screens' viewer: once no worker runs, a
  // viewer whose detail never came closes on its own.
  soltar->store(true);
  recoger();
  b.a.cuadro();
  EXPECT_FALSE(panel.visor.has_value());
}

TEST_F(PanelAppex, ConElTrabajadorOcupadoNoSePideNada) {
  precuentas({11});
  b.a.cuadro(2);
  ocupar();
  ASSERT_TRUE(b.a.clic("lista_apps/0/0/precuenta/tarjeta"));
  ASSERT_TRUE(panel.visor.has_value()) << "the viewer opens without its detail";
  // The text is still that of the task started by ocupar, so the click did not start a detail
  // request.
  EXPECT_EQ(b.ctx.subhilo.estado->copia(), "Ocupado...");
  soltar->store(true);
  recoger();
  // Read before any further frame: with no worker running, the next one would close a viewer
  // without its detail.
  EXPECT_FALSE(panel.visor->detalle->copia().has_value());
}

}  // namespace apps_panel_test
