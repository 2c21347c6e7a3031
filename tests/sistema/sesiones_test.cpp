#include "sistema/volatil.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "modelo/terminales.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/volatil.hpp"
#include "sistema/prueba.hpp"

namespace sesiones_test {

using modelo::volatil::SesionUsuario;
using sistema::prueba::contexto_de_prueba;
namespace volatil = sistema::volatil;

/// Terminals 1 "Caja" and 2 "Barra"; users 10 "Ana Pérez" (Ana) and 11
/// "Luis Gómez" (Luis).
class Sesiones : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      auto t = p.ctx.sistema.terminales->bloquear();
      t->insertar(1, {1, true, "Caja"});
      t->insertar(2, {2, true, "Barra"});
    }
    auto u = p.ctx.sistema.usuarios->bloquear();
    for (auto [id, nom, alias] : {std::tuple{10, "Ana Pérez", "Ana"}, std::tuple{11, "Luis Gómez", "Luis"}}) {
      modelo::usuarios::Usuario usuario;
      usuario.id_usu = id;
      usuario.nom_usu = nom;
      usuario.alias_usu = alias;
      u->insertar(id, usuario);
    }
  }
  std::vector<SesionUsuario> lista() { return p.ctx.sesiones->copia(); }
  std::uint64_t guardados() { return p.almacen->registro->copia().volatiles; }

  sistema::prueba::Prueba p = contexto_de_prueba();
};

TEST_F(Sesiones, RegistrarAgregaAlFinalYRechazaAlMismoUsuarioEnCualquierTerminal) {
  ASSERT_TRUE(volatil::registrar_sesion(p.ctx, 10, 1));
  ASSERT_TRUE(volatil::registrar_sesion(p.ctx, 11, 2));
  EXPECT_EQ(lista(), (std::vector<SesionUsuario>{{10, 1, {}}, {11, 2, {}}}));
  EXPECT_EQ(guardados(), 2u);

  struct Caso {
    std::int32_t usuario, terminal;
    const char* rechazo;
  };
  const Caso casos[] = {
      {10, 1, "Usuario activo en \"Caja\""},  // again on the same terminal
      {10, 2, "Usuario activo en \"Caja\""},  // named by the terminal it is active on
      {11, 1, "Usuario activo en \"Barra\""},
  };
  for (const auto& c : casos) {
    auto r = volatil::registrar_sesion(p.ctx, c.usuario, c.terminal);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.rechazo);
  }
  EXPECT_EQ(lista().size(), 2u);
  EXPECT_EQ(guardados(), 2u) << "a refusal saves nothing";
}

TEST_F(Sesiones, UnaTerminalDesconocidaSeNombraConInterrogaciones) {
  ASSERT_TRUE(volatil::registrar_sesion(p.ctx, 10, 9));
  auto r = volatil::registrar_sesion(p.ctx, 10, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Usuario activo en \"???\"");
  ASSERT_TRUE(volatil::registrar_sesion(p.ctx, 77, 9));
  ASSERT_TRUE(volatil::tomar_mesa(p.ctx, 77, 4));
  r = volatil::tomar_mesa(p.ctx, 10, 4);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Mesa en uso por \"???\", \"???\"");
}

TEST_F(Sesiones, TomarMesa) {
  ASSERT_TRUE(volatil::registrar_sesion(p.ctx, 10, 1));
  ASSERT_TRUE(volatil::registrar_sesion(p.ctx, 11, 2));
  ASSERT_TRUE(volatil::tomar_mesa(p.ctx, 10, 4));
  ASSERT_TRUE(volatil::tomar_mesa(p.ctx, 10, 7));
  EXPECT_EQ(lista()[0].mesas, (std::vector<std::int32_t>{4, 7}));
  const auto antes = guardados();

  // Held by another user: refused, naming the holder and its terminal.
  auto r = volatil::tomar_mesa(p.ctx, 11, 7);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Mesa en uso por \"Ana\", \"Caja\"");

  // Held by the same user: nothing changes, nothing is saved.
  EXPECT_TRUE(volatil::tomar_mesa(p.ctx, 10, 4));
  // A free table for a user without a session: not refused, nothing recorded.
  EXPECT_TRUE(volatil::tomar_mesa(p.ctx, 12, 9));
  EXPECT_EQ(lista(), (std::vector<SesionUsuario>{{10, 1, {4, 7}}, {11, 2, {}}}));
  EXPECT_EQ(guardados(), antes);
}

TEST_F(Sesiones, LaMesaDeUnUsuarioEnOtraTerminalSigueSiendoSuya) {
  // Sessions arrive from other terminals through the sync layer: a user may
  // appear twice there. The table held from terminal 2 is still the user's.
  p.ctx.sesiones->poner({{10, 1, {}}, {10, 2, {5}}});
  EXPECT_TRUE(volatil::tomar_mesa(p.ctx, 10, 5));
  EXPECT_EQ(lista(), (std::vector<SesionUsuario>{{10, 1, {}}, {10, 2, {5}}}));
  // A new table goes to the user's first session.
  EXPECT_TRUE(volatil::tomar_mesa(p.ctx, 10, 6));
  EXPECT_EQ(lista()[0].mesas, (std::vector<std::int32_t>{6}));
  // The refusal names a user by its short name: "SIS" for user 0.
  p.ctx.sesiones->poner({{0, 2, {3}}});
  auto r = volatil::tomar_mesa(p.ctx, 10, 3);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Mesa en uso por \"SIS\", \"Barra\"");
}

TEST_F(Sesiones, LiberarSoloTocaLaPrimeraSesionDelUsuario) {
  p.ctx.sesiones->poner({{10, 1, {4, 7, 4, 8}}, {11, 2, {9}}, {10, 2, {5}}});
  volatil::liberar_mesa(p.ctx, 10, true, 4);
  EXPECT_EQ(lista()[0].mesas, (std::vector<std::int32_t>{7, 8}));
  volatil::liberar_mesa(p.ctx, 10, false, 0);
  EXPECT_EQ(lista(), (std::vector<SesionUsuario>{{10, 1, {}}, {11, 2, {9}}, {10, 2, {5}}}));
  EXPECT_EQ(guardados(), 2u);
  volatil::liberar_mesa(p.ctx, 99, false, 0);
  EXPECT_EQ(guardados(), 2u) << "no session: nothing saved";
}

TEST_F(Sesiones, QuitarLasDeUnaTerminalConservaElOrdenDeLasDemas) {
  p.ctx.sesiones->poner({{10, 2, {1}}, {11, 1, {}}, {12, 2, {}}, {13, 3, {2}}});
  volatil::quitar_sesion(p.ctx, 2);
  EXPECT_EQ(lista(), (std::vector<SesionUsuario>{{11, 1, {}}, {13, 3, {2}}}));
  volatil::quitar_sesion(p.ctx, 5);
  EXPECT_EQ(lista().size(), 2u);
  EXPECT_EQ(guardados(), 2u) << "saved also when there was none";
  // The user can log in again once its terminal's sessions are gone.
  EXPECT_TRUE(volatil::registrar_sesion(p.ctx, 10, 1));
}

TEST_F(Sesiones, UnGuardadoFallidoNoCambiaElResultado) {
  p.almacen->registro->bloquear()->fallar_volatil = true;
  EXPECT_TRUE(volatil::registrar_sesion(p.ctx, 10, 1));
  EXPECT_TRUE(volatil::tomar_mesa(p.ctx, 10, 3));
  EXPECT_EQ(lista(), (std::vector<SesionUsuario>{{10, 1, {3}}}));
}

}  // namespace
