#include "sistema/nombres.hpp"

#include <gtest/gtest.h>

#include "modelo/articulos.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/pisos.hpp"
#include "modelo/terminales.hpp"
#include "modelo/usuarios.hpp"
#include "sistema/prueba.hpp"

namespace nombres_test {

using sistema::prueba::contexto_de_prueba;

// Builds a floor whose tables are stored under their own ids, in the order given.
modelo::pisos::Piso piso(std::int32_t id, std::initializer_list<std::pair<std::int32_t, const char*>> mesas) {
  modelo::pisos::Piso p;
  p.id = id;
  for (auto [mesa, nom] : mesas) {
    modelo::pisos::Mesa m;
    m.id = mesa;
    m.nom = nom;
    p.mesas.insertar(mesa, m);
  }
  return p;
}

// Id 0 is answered without regard to the users table, so a stored user 0 never shows up under its
// own name.
TEST(Nombres, UsuarioCeroEsElSistemaAunqueLaTablaTengaUnUsuarioCero) {
  auto p = contexto_de_prueba();
  EXPECT_EQ(sistema::nombre_usuario(p.ctx, 0), "SISTEMA");
  EXPECT_EQ(sistema::nombre_usuario_corto(p.ctx, 0), "SIS");
  modelo::usuarios::Usuario cero;
  cero.nom_usu = "Cero";
  cero.alias_usu = "C";
  modelo::usuarios::Usuario ana;
  ana.id_usu = 4;
  ana.nom_usu = "Ana Pérez";
  ana.alias_usu = "Ana";
  {
    // The braces end the lock's life before the lookups below read the same table.
    auto u = p.ctx.sistema.usuarios->bloquear();
    u->insertar(0, cero);
    u->insertar(4, ana);
  }
  EXPECT_EQ(sistema::nombre_usuario(p.ctx, 0), "SISTEMA");
  EXPECT_EQ(sistema::nombre_usuario_corto(p.ctx, 0), "SIS");
  EXPECT_EQ(sistema::nombre_usuario(p.ctx, 4), "Ana Pérez");
  EXPECT_EQ(sistema::nombre_usuario_corto(p.ctx, 4), "Ana");
  // Besides a plain gap, these are ids above the signed range: 4294967295 is -1 as a signed 32-bit
  // number, and 2147483652 is 4 plus 2^31, so losing its top bit would wrongly find Ana.
  for (std::uint32_t ausente : {5u, 4294967295u, 2147483652u}) {
    EXPECT_EQ(sistema::nombre_usuario(p.ctx, ausente), "???") << ausente;
    EXPECT_EQ(sistema::nombre_usuario_corto(p.ctx, ausente), "???") << ausente;
  }
}

TEST(Nombres, TerminalYArticuloDesconocidosSonInterrogaciones) {
  auto p = contexto_de_prueba();
  p.ctx.sistema.terminales->bloquear()->insertar(2, {2, true, "Barra"});
  // Several fields get values of their own so that the equality check below covers the whole
  // record, not just id and name.
  modelo::menus::Articulo cafe;
  cafe.id_art = 30;
  cafe.nom_art = "Café americano";
  cafe.cod_art = "CAF";
  cafe.med_min_art = 1;
  cafe.perm_modif_prec_art = true;
  cafe.cat_comandas.push_back(modelo::Dispositivo::imp(3));
  p.ctx.sistema.articulos->bloquear()->insertar(30, cafe);

  EXPECT_EQ(sistema::nombre_terminal(p.ctx, 2), "Barra");
  EXPECT_EQ(sistema::nombre_terminal(p.ctx, 3), "???");
  EXPECT_EQ(sistema::nombre_articulo(p.ctx, 30), "Café americano");
  EXPECT_EQ(sistema::nombre_articulo(p.ctx, 31), "???");
  EXPECT_EQ(sistema::copia_articulo(p.ctx, 30), cafe);
  // A missing article comes back as a default record with only the name set. Its id stays 0 rather
  // than the 31 asked for, so callers can't read the requested id back from it.
  modelo::menus::Articulo ausente;
  ausente.nom_art = "???";
  EXPECT_EQ(sistema::copia_articulo(p.ctx, 31), ausente);
  EXPECT_EQ(sistema::copia_articulo(p.ctx, 31).id_art, 0);
  EXPECT_TRUE(sistema::copia_articulo(p.ctx, 31).cat_comandas.empty());
}

TEST(Nombres, MesaDelPrimerPisoQueLaTieneOTextoVacio) {
  auto p = contexto_de_prueba();
  {
    auto pisos = p.ctx.sistema.pisos->bloquear();
    // Table 1 exists on both floors. Floor 9 goes in first and therefore wins, although 3 is the
    // lower id.
    pisos->insertar(9, piso(9, {{1, "Terraza 1"}}));
    pisos->insertar(3, piso(3, {{2, "Salón 2"}, {1, "Salón 1"}}));
  }
  EXPECT_EQ(sistema::nombre_mesa(p.ctx, 1), "Terraza 1") << "floors in table order, not by id";
  EXPECT_EQ(sistema::nombre_mesa(p.ctx, 2), "Salón 2");
  EXPECT_EQ(sistema::nombre_mesa(p.ctx, 5), "");
}

TEST(Nombres, AbreviaturaDeLaMedida) {
  auto p = contexto_de_prueba();
  p.ctx.sistema.medidas->bloquear()->insertar(2, {2, "Kilogramo", "kg"});
  // The result is the unit's short form, not its full name "Kilogramo".
  EXPECT_EQ(sistema::texto_por_id(p.ctx, 2), "kg");
  EXPECT_EQ(sistema::texto_por_id(p.ctx, 3), "");
}

TEST(Nombres, TextosDeImpresoras) {
  using modelo::MetodoCom;
  struct Caso {
    MetodoCom metodo;
    const char* texto;
  };
  const Caso casos[] = {
      {MetodoCom::RsTcpIp, "MAC"},         {MetodoCom::TcpIpv4, "TCP/IPv4"},
      {MetodoCom::WinSis, "Windows"},      {MetodoCom::AndrBluetooth, "Bluetooth"},
      {MetodoCom::AndrSunmiInnerPrinter, "Sunmi"},
  };
  for (const auto& c : casos) EXPECT_EQ(sistema::metodo_impresion_a_texto(c.metodo), c.texto);

  modelo::impresoras::Impresora i;
  i.id = 3;
  i.nom = "Cocina";
  i.metodo_com = MetodoCom::TcpIpv4;
  i.direccion = "192.168.1.40:9100";
  // The pattern is name, id in parentheses, then method and quoted address in brackets.
  EXPECT_EQ(sistema::impresora_a_texto(i), "Cocina (3)[TCP/IPv4: \"192.168.1.40:9100\"]");
  // Nothing is dropped or replaced for odd values: an empty name leaves the leading space, and a
  // negative id is printed as it is.
  i.nom = "";
  i.id = -1;
  i.metodo_com = MetodoCom::RsTcpIp;
  i.direccion = "AA:BB:CC:00:11:22";
  EXPECT_EQ(sistema::impresora_a_texto(i), " (-1)[MAC: \"AA:BB:CC:00:11:22\"]");
}

}  // namespace
