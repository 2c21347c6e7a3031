// The ticket asked for when an account closes: from the restaurant view,
// the main menu and the counter panel, "Sí" to "¿Desea imprimir el ticket?"
// prints one ticket on the virtual printer and "No" prints none. An account
// settled in dollars owes nothing in the entry window or on its ticket. The
// full-screen account screen answers the question of a pre-account's
// closing, which leaves it on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "arnes.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "comun/impresion_prueba.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/modal.hpp"
#include "mensajes/confirmacion.hpp"
#include "modelo/config.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/menu_mostrador.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "paneles/ventas/cuenta/pagos_precuenta.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "paneles/ventas/modo_restaurante/mapa.hpp"

namespace ticket_al_cerrar_test {

namespace dsp = controles_ui::disposicion;
using basedatos::cuentas::Cuenta;
using namespace std::chrono_literals;

/// A terminal with its virtual printer, an account of 20 paid in cash and
/// the print question on at closing.
struct Cierre : ::testing::Test {
  prueba_impresion::Terminal t{"127.0.0.83"};
  sistema::Contexto& ctx = t.ctx();
  sistema::Parte<Cuenta> cuenta;
  arnes::Arnes a{ImVec2(1024, 700)};

  Cierre() {
    t.catalogo();
    ctx.sistema.configuracion->bloquear()->preg_impr_ticket_al_cerrar = true;
    Cuenta c;
    c.id = "C-001";
    c.nom = "C1";
    c.registro.trm = 1;
    basedatos::cuentas::Partida l;
    l.id = "l1";
    l.activo = true;
    l.id_art = 10;
    l.mult = librerias::Decimal(1);
    l.cant = librerias::Decimal(1);
    l.pu = librerias::Decimal(20);
    l.id_ord = "o1";
    c.partidas.push_back(l);
    c.total = librerias::Decimal(20);
    basedatos::cuentas::Pago p;
    p.id = "p1";
    p.tipo = 2;
    p.nat = modelo::ClasePago::L;
    p.venta = librerias::Decimal(20);
    p.tipo_cambio = librerias::Decimal(1);
    c.pagos.insertar("p1", p);
    EXPECT_TRUE(basedatos::cuentas::sumar_pagos(c));
    cuenta = sistema::nueva_parte<Cuenta>(std::move(c));
    ctx.sistema.cuentas->bloquear()->insertar("C-001", cuenta);
  }
  ~Cierre() override { ctx.pantalla_pendiente->bloquear()->reset(); }

  /// Closes the account: the question is asked.
  void cerrar() {
    const auto r = basedatos::cuentas::cerrar_cuenta(ctx, cuenta, paneles::ventas::cuenta::pagos::acciones(ctx));
    ASSERT_TRUE(r.cerrada);
    ASSERT_EQ(mensajes::respuesta_confirmacion(*ctx.confirmacion, basedatos::cuentas::ID_PREGUNTA_TICKET), 1);
  }

  /// Draws `pantalla` for a few frames after the answer; the tickets that
  /// reached the printer.
  std::size_t responder(bool si, const std::function<void()>& pantalla) {
    a.dibujar = [&] {
      pantalla();
      controles_ui::elevar_capas(*ctx.capas_modal);
    };
    if (si) ctx.confirmacion->bloquear()->respuesta = 2;
    else *ctx.confirmacion->bloquear() = {};  // a refusal empties the slot
    a.cuadro(3);
    if (si) EXPECT_TRUE(t.impresora->esperar_flujos(1, 20s));
    else std::this_thread::sleep_for(300ms);  // a print would have reached the printer by now
    a.cuadro();
    EXPECT_EQ(mensajes::respuesta_confirmacion(*ctx.confirmacion, basedatos::cuentas::ID_PREGUNTA_TICKET), 0);
    return t.impresora->cuentas().conexiones;
  }
};

TEST_F(Cierre, DesdeElMapaDelRestaurante) {
  auto modo = paneles::ventas::modo_restaurante::nuevo_modo_restaurante(ctx);
  auto pantalla = [&] {
    dsp::panel_central("prueba", dsp::opciones_panel(std::nullopt, {}),
                       [&] { paneles::ventas::modo_restaurante::pantalla(modo, ctx, dsp::disponible()); });
  };
  cerrar();
  EXPECT_EQ(responder(false, pantalla), 0u);
  cuenta->bloquear()->cerrado = false;
  cerrar();
  EXPECT_EQ(responder(true, pantalla), 1u);
}

TEST_F(Cierre, DesdeElMenuPrincipal) {
  auto menu = paneles::menu_principal::PantallaMenu::nueva(ctx, false);
  auto pantalla = [&] { menu.mostrar(static_cast<const sistema::Contexto&>(ctx)); };
  cerrar();
  EXPECT_EQ(responder(false, pantalla), 0u);
  cuenta->bloquear()->cerrado = false;
  cerrar();
  EXPECT_EQ(responder(true, pantalla), 1u);
}

TEST_F(Cierre, DesdeElMostrador) {
  auto panel = std::make_unique<paneles::menu_principal::PanelMostrador>(ctx);
  auto pantalla = [&] {
    dsp::panel_central("prueba", dsp::opciones_panel(std::nullopt, {}),
                       [&] { panel->mostrar(dsp::disponible(), ctx); });
  };
  cerrar();
  EXPECT_EQ(responder(false, pantalla), 0u);
  cuenta->bloquear()->cerrado = false;
  cerrar();
  EXPECT_EQ(responder(true, pantalla), 1u);
}

/// The same account from an ordering app's pre-account, with a stand-in
/// cloud that acknowledges its closing.
struct CierrePrecuenta : Cierre {
  nube_local::PrecuentasLocal precuentas;  // outlives the server that calls it
  std::unique_ptr<nube_local::NubeLocal> nube;
  std::filesystem::path carpeta;

  void SetUp() override {
    static std::atomic<unsigned> serie{0};
    carpeta = std::filesystem::temp_directory_path() / fmt::format("quovi-cierre-prc-{}-{}", ::getpid(), serie++);
    auto n = nube_local::nube_de_prueba(carpeta / "certs");
    ASSERT_TRUE(n) << n.error();
    nube = std::move(*n);
    precuentas.instalar(*nube);
    {
      auto pd = ctx.pandora->bloquear();
      pd->host = nube->base();
      pd->hll = "h";
      pd->tkn = "t";
    }
    basedatos::cuentas::Precuenta pc;
    pc.id_prc = 20;
    pc.nom_appex = "Pedidos";
    cuenta->bloquear()->precuenta = pc;
  }
  void TearDown() override {
    if (nube) nube->detener();
    ::unsetenv("QUOVI_CA_ARCHIVO");
    std::error_code ec;
    std::filesystem::remove_all(carpeta, ec);
  }

  /// Closes the pre-account's account as the payments dialog does, with the
  /// full-screen account screen on: the question is asked there.
  void cerrar_precuenta(const std::function<void()>& pantalla) {
    nube_local::PrecuentasLocal::Entrada en;
    en.id_prc = 20;
    en.estado = 'A';
    precuentas.agregar(std::move(en));
    a.dibujar = [&] {
      pantalla();
      (void)ctx.subhilo.revisar(ctx);
      controles_ui::elevar_capas(*ctx.capas_modal);
    };
    ASSERT_TRUE(paneles::ventas::cuenta::pagos::lanzar_cierre_precuenta(ctx, cuenta,
                                                                         paneles::ventas::cuenta::pagos::acciones(ctx)));
    ASSERT_TRUE(a.cuadros_hasta([&] {
      return mensajes::respuesta_confirmacion(*ctx.confirmacion, basedatos::cuentas::ID_PREGUNTA_TICKET) == 1 &&
             !ctx.subhilo.hilo->bloquear()->has_value();
    }));
    ASSERT_TRUE(cuenta->bloquear()->cerrado);
  }
};

TEST_F(CierrePrecuenta, DesdeLaPantallaDeLaCuenta) {
  auto p = paneles::ventas::cuenta::nueva_pantalla(ctx, std::string("C-001"), std::nullopt, false);
  auto pantalla = [&] { p.mostrar(ctx); };
  cerrar_precuenta(pantalla);
  EXPECT_EQ(responder(false, pantalla), 0u);
  cuenta->bloquear()->cerrado = false;
  cerrar_precuenta(pantalla);
  EXPECT_EQ(responder(true, pantalla), 1u);
}

// A peso account of 100 paid with "Exacto" in dollars at 17.5 (5.71 USD,
// 99.925 pesos): the dollar's rounding is nothing pending in the entry
// window, the account closes, and the printed ticket owes nothing; an entry
// window opened afterwards shows nothing pending and its "Exacto" pays 0.
TEST_F(Cierre, ExactoEnDolaresNoDejaSaldoPendiente) {
  namespace pagos = paneles::ventas::cuenta::pagos;
  {
    auto c = cuenta->bloquear();
    c->partidas[0].pu = librerias::Decimal(100);
    c->total = librerias::Decimal(100);
    c->pagos = {};
    ASSERT_TRUE(basedatos::cuentas::sumar_pagos(*c));
  }
  {
    // The dollars a logical type: no drawer pulse reaches the printer.
    auto tipos = ctx.sistema.tipos_pago->bloquear();
    for (auto& [id, tp] : *tipos) tp.ver_btn = true;
    tipos->buscar(3)->tipo = modelo::ClasePago::L;
  }
  {
    basedatos::cortes::Corte k;
    k.id = "K1";
    k.es_abierto = true;
    k.trm = 1;
    ctx.sistema.cortes->bloquear()->insertar("K1", k);
  }
  auto m = pagos::nuevo_modal(ctx, "C-001", cuenta);
  a.dibujar = [&] {
    pagos::modal_pagos(m, ctx);
    controles_ui::elevar_capas(*ctx.capas_modal);
  };
  a.cuadro(2);
  ASSERT_TRUE(a.clic("tipo 3/tipo"));
  a.cuadro();
  ASSERT_TRUE(m.intento);
  EXPECT_TRUE(a.existe("$ 5.71"));
  ASSERT_TRUE(a.clic("exacto"));
  ASSERT_TRUE(a.clic("aceptar"));
  a.cuadro(2);
  ASSERT_FALSE(m.intento) << "registered";
  EXPECT_EQ(cuenta->copia().monto_pagado, prueba_impresion::D("99.925"));

  cerrar();
  const std::function<void()> dialogo = [&] {
    pagos::modal_pagos(m, ctx);
    basedatos::cuentas::atender_modal_impr_ticket(ctx, pagos::acciones(ctx));
  };
  ASSERT_EQ(responder(true, dialogo), 1u);
  ASSERT_TRUE(t.esperar_trazas(1));
  const auto ticket = t.ultima();
  EXPECT_TRUE(prueba_impresion::contiene(ticket, "C|8::14:0:0|34:Recibido:14:0:0|18:5.71:14:2:0|40:USD:14:0:0"));
  for (const auto& e : ticket) {
    EXPECT_EQ(e.find("Saldo Pendiente"), std::string::npos) << e;
    EXPECT_EQ(e.find("Saldo sobrante"), std::string::npos) << e;
  }

  ASSERT_TRUE(a.clic("tipo 1/tipo"));
  a.cuadro();
  ASSERT_TRUE(m.intento);
  EXPECT_TRUE(m.intento->pendiente.es_cero());
  EXPECT_TRUE(a.existe("$ --"));
  EXPECT_FALSE(a.existe("$ 0.08"));
  ASSERT_TRUE(a.clic("exacto"));
  EXPECT_TRUE(m.intento->valor_monto.es_cero());
}

}  // namespace ticket_al_cerrar_test
