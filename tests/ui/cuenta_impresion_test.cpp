// The action bar's ticket print on the virtual printer (127.0.0.77): the
// print-count badge shows the count, or a spinner while a print runs; a tap
// while the account's print runs prints nothing; a tap with an unsent line
// is refused with text 102. On a slow printer the badge spins while the
// print runs and a second tap prints nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "arnes.hpp"
#include "comun/impresion_prueba.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/modal.hpp"
#include "modelo/permisos.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"

namespace cuenta_impresion_test {

namespace cuenta = paneles::ventas::cuenta;
using basedatos::cuentas::Cuenta;
using namespace std::chrono_literals;

/// Lines of the slow printer's account: its ticket is far larger than what
/// the loopback socket buffers hold.
constexpr int kLineasLargas = 800;

TEST(CuentaImpresion, InsigniaYSegundoToqueSinImprimir) {
  prueba_impresion::Terminal t("127.0.0.77");
  t.catalogo();
  sistema::Contexto& ctx = t.ctx();
  {
    auto u = ctx.sistema.usuarios->bloquear();
    u->buscar(7)->prm_usu = 2;
    modelo::permisos::Permiso nivel;
    nivel.id = 2;
    nivel.stat = true;
    nivel.mapas.insertar("v", "true");
    nivel.mapas.insertar("v.impr", "true");
    ctx.sistema.permisos->bloquear()->insertar(2, nivel);
  }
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
  c.num_impr = 1;
  c.imprimiendo = true;
  auto parte = sistema::nueva_parte<Cuenta>(std::move(c));
  ctx.sistema.cuentas->bloquear()->insertar("C-001", parte);

  arnes::Arnes a(ImVec2(1024, 900));
  cuenta::PantallaCuenta p = cuenta::nueva_pantalla(ctx, std::string("C-001"), std::nullopt, false);
  a.dibujar = [&] {
    controles_ui::disposicion::panel_central("pantalla", {}, [&] { cuenta::panel(p, ctx); });
    controles_ui::elevar_capas(*ctx.capas_modal);
  };
  a.cuadro(3);
  auto insignia = [&] {
    for (const auto& e : a.entradas())
      if (e.ruta.find("acciones/insignia") != std::string::npos) return e.etiqueta;
    return std::string();
  };
  EXPECT_EQ(insignia(), "") << "a spinner while the print runs";
  ASSERT_TRUE(a.clic("imprimir"));
  std::this_thread::sleep_for(200ms);  // a print would have reached the printer by now
  EXPECT_EQ(t.impresora->cuentas().conexiones, 0u);
  EXPECT_EQ(parte->bloquear()->num_impr, 1u);

  parte->bloquear()->imprimiendo = false;
  a.cuadro();
  EXPECT_EQ(insignia(), "1");
  ASSERT_TRUE(a.clic("imprimir"));
  ASSERT_TRUE(t.impresora->esperar_flujos(1, 20s));
  for (int i = 0; i < 4000 && parte->bloquear()->imprimiendo; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(parte->bloquear()->num_impr, 2u);
  a.cuadro();
  EXPECT_EQ(insignia(), "2");

  // An unsent line refuses the print.
  parte->bloquear()->partidas[0].id_ord.clear();
  ASSERT_TRUE(a.clic("imprimir"));
  EXPECT_EQ(ctx.mensajes->bloquear()->mensajes.back().texto, "Existen artículos sin ordenar");
}

TEST(CuentaImpresion, ConLaImpresoraLentaLaInsigniaGiraYUnSegundoToqueNoImprime) {
  prueba_impresion::Terminal t("127.0.0.78");
  t.catalogo();
  sistema::Contexto& ctx = t.ctx();
  // The printer reads a little at a time: a long ticket outlasts the socket
  // buffers, so its print runs for a while.
  ASSERT_TRUE(t.impresora);
  t.impresora->detener();
  impresora_virtual::Opciones o;
  o.ip = "127.0.0.78";
  o.modo = impresora_virtual::Modo::Lenta;
  o.pausa_lenta = std::chrono::milliseconds(1);
  auto lenta = impresora_virtual::ImpresoraVirtual::iniciar(o);
  ASSERT_TRUE(lenta) << lenta.error();
  t.impresora = std::move(*lenta);
  t.poner_predeterminada(modelo::MetodoCom::TcpIpv4, t.impresora->direccion());
  {
    auto u = ctx.sistema.usuarios->bloquear();
    u->buscar(7)->prm_usu = 2;
    modelo::permisos::Permiso nivel;
    nivel.id = 2;
    nivel.stat = true;
    nivel.mapas.insertar("v", "true");
    nivel.mapas.insertar("v.impr", "true");
    ctx.sistema.permisos->bloquear()->insertar(2, nivel);
  }
  Cuenta c;
  c.id = "C-002";
  c.nom = "C2";
  c.registro.trm = 1;
  for (int i = 0; i < kLineasLargas; ++i) {
    basedatos::cuentas::Partida l;
    l.id = "l" + std::to_string(i);
    l.activo = true;
    l.id_art = 10;
    l.mult = librerias::Decimal(1);
    l.cant = librerias::Decimal(1);
    l.pu = librerias::Decimal(20 + i);  // one row each
    l.id_ord = "o1";
    c.partidas.push_back(l);
  }
  c.num_impr = 1;
  auto parte = sistema::nueva_parte<Cuenta>(std::move(c));
  ctx.sistema.cuentas->bloquear()->insertar("C-002", parte);

  arnes::Arnes a(ImVec2(1024, 900));
  cuenta::PantallaCuenta p = cuenta::nueva_pantalla(ctx, std::string("C-002"), std::nullopt, false);
  a.dibujar = [&] {
    controles_ui::disposicion::panel_central("pantalla", {}, [&] { cuenta::panel(p, ctx); });
    controles_ui::elevar_capas(*ctx.capas_modal);
  };
  a.cuadro(3);
  auto insignia = [&] {
    for (const auto& e : a.entradas())
      if (e.ruta.find("acciones/insignia") != std::string::npos) return e.etiqueta;
    return std::string("?");
  };
  EXPECT_EQ(insignia(), "1");
  ASSERT_TRUE(a.clic("imprimir"));
  a.cuadro();
  ASSERT_TRUE(parte->bloquear()->imprimiendo) << "the print still runs";
  EXPECT_EQ(insignia(), "?") << "a spinner in place of the count while the print runs";
  ASSERT_TRUE(a.clic("imprimir"));
  EXPECT_TRUE(parte->bloquear()->imprimiendo) << "the second tap came while the print ran";

  ASSERT_TRUE(t.impresora->esperar_flujos(1, 60s));
  for (int i = 0; i < 4000 && parte->bloquear()->imprimiendo; ++i) std::this_thread::sleep_for(5ms);
  a.cuadro();
  EXPECT_EQ(insignia(), "2");
  std::this_thread::sleep_for(200ms);  // a second print would have connected by now
  EXPECT_EQ(t.impresora->cuentas().conexiones, 1u);
  std::string avisos;
  for (const auto& m : t.avisos()) avisos += m.texto + "\n";
  EXPECT_EQ(parte->bloquear()->num_impr, 2u) << avisos;
  EXPECT_GT(t.impresora->flujos().at(0).size(), 60000u) << "a ticket larger than the socket buffers";
}

}  // namespace cuenta_impresion_test
