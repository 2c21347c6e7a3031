// The action bar's ticket print on the virtual printer (127.0.0.77): the
// print-count badge shows the count, or a spinner while a print runs; a tap
// while the account's print runs prints nothing; a tap with an unsent line
// is refused with text 102.
#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace cuenta_impresion_test
