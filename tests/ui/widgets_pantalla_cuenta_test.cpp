// The account screen's outer frame drawn with its real state: which open
// accounts get a tab in the strip, choosing one loads it on the next frame,
// the "Crear cuenta" button, and the screen drawn through its own `mostrar`.
#include <gtest/gtest.h>

#include <string>

#include "basedatos/cuentas.hpp"
#include "modelo/pandora.hpp"
#include "paneles/ventas/cuenta/marco_cuenta.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "widgets_comun.hpp"

namespace widgets_pantalla_cuenta_test {

namespace cuenta = paneles::ventas::cuenta;
using basedatos::cuentas::Cuenta;

constexpr std::int32_t kTerminal = 3;

struct PantallaCuenta : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(1000, 400)};
  cuenta::PantallaCuenta p;

  PantallaCuenta() {
    b.ctx.pandora->bloquear()->id_disp = kTerminal;
    // Table 5: two open accounts and a closed one; table 6: one; no table:
    // one of this terminal, one of another, one from an ordering app.
    abrir("a1", "C1", 5, kTerminal);
    abrir("a2", "C2", 5, 9);
    abrir("a3", "C3", 5, kTerminal, true);
    abrir("b1", "C4", 6, kTerminal);
    abrir("m1", "C5", 0, kTerminal);
    abrir("m2", "C6", 0, 9);
    abrir("m3", "C7", 0, kTerminal, false, true);
    b.dibujar = [this] { cuenta::panel(p, b.ctx); };
  }

  void abrir(std::string id, std::string nom, std::int32_t ms, std::int32_t trm, bool cerrado = false,
             bool de_app = false) {
    Cuenta c;
    c.id = id;
    c.nom = std::move(nom);
    c.ms = ms;
    c.registro.trm = trm;
    c.cerrado = cerrado;
    if (de_app) c.precuenta = basedatos::cuentas::Precuenta{};
    b.ctx.sistema.cuentas->bloquear()->insertar(id, sistema::nueva_parte<Cuenta>(std::move(c)));
  }

  std::vector<std::string> pestanas() {
    std::vector<std::string> v;
    for (const auto& e : b.a.entradas())
      if (e.clase == "opcion") v.push_back(e.etiqueta);
    return v;
  }
};

TEST_F(PantallaCuenta, PestanasDeLaMesaOLasDelMostradorDeEstaTerminal) {
  p.mesa = modelo::pisos::Mesa{};
  p.mesa->id = 5;
  p.mesa->nom = "Terraza";
  b.a.cuadro(3);
  EXPECT_EQ(pestanas(), (std::vector<std::string>{"C1", "C2"}));
  EXPECT_TRUE(b.a.existe("Mesa: Terraza"));

  p.mesa.reset();
  b.a.cuadro(3);
  EXPECT_EQ(pestanas(), (std::vector<std::string>{"C5"}));
  EXPECT_FALSE(b.a.existe("Mesa: Terraza"));
}

TEST_F(PantallaCuenta, ElegirUnaPestanaLaCargaEnElCuadroSiguiente) {
  p.mesa = modelo::pisos::Mesa{};
  p.mesa->id = 5;
  b.a.cuadro(3);
  ASSERT_TRUE(b.a.clic("C2"));
  EXPECT_EQ(p.id_cuenta, "a2");
  EXPECT_FALSE(p.id_por_cargar);
  // An account chosen that has left the map meanwhile keeps the one shown.
  p.id_por_cargar = "zz";
  b.a.cuadro();
  EXPECT_EQ(p.id_cuenta, "a2");
  EXPECT_FALSE(p.id_por_cargar);
}

TEST_F(PantallaCuenta, CrearCuentaSoloCuandoSeOfrece) {
  b.a.cuadro(3);
  EXPECT_FALSE(b.a.existe("crear cuenta"));
  p.puede_crear = true;
  b.a.cuadro(3);
  // Counter sales: the press is served in its frame, the new account loaded.
  const std::size_t antes = b.ctx.sistema.cuentas->bloquear()->size();
  ASSERT_TRUE(b.a.clic("crear cuenta"));
  EXPECT_FALSE(p.crear_pedido);
  EXPECT_EQ(b.ctx.sistema.cuentas->bloquear()->size(), antes + 1);
  ASSERT_TRUE(p.cargada);
  EXPECT_EQ(p.cargada->cuenta->bloquear()->ms, 0);
}

TEST_F(PantallaCuenta, MostrarDibujaLaBarraSobreLaVentana) {
  // The screen as the application draws it: straight into the window.
  b.a.dibujar = [this] { p.mostrar(b.ctx); };
  b.a.cuadro(3);
  EXPECT_EQ(pestanas(), (std::vector<std::string>{"C5"}));
  ASSERT_TRUE(b.a.clic("C5"));
  EXPECT_EQ(p.id_cuenta, "m1");
}

}  // namespace
