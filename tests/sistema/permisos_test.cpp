/*
 * Checks how a permission is resolved for the logged-in user. The lookup goes from the context's
 * current user id to the user record, from there to its level, and then to the text stored under a
 * key, which is read either as yes or no or as a whole number. A break anywhere along that path
 * gives "no" or 0, never an error. The fixture prepares the user; each test fills the level and
 * must store it before asking.
 */
#include "sistema/permisos.hpp"

#include <gtest/gtest.h>

#include <string>

#include "modelo/permisos.hpp"
#include "modelo/usuarios.hpp"
#include "sistema/prueba.hpp"

namespace permisos_test {

using sistema::prueba::contexto_de_prueba;

/// A context whose user 5 has level 2 holding `mapas`.
class Permisos : public ::testing::Test {
 protected:
  void SetUp() override {
    modelo::usuarios::Usuario u;
    u.id_usu = 5;
    u.prm_usu = 2;
    p.ctx.sistema.usuarios->bloquear()->insertar(5, u);
    nivel.id = 2;
    nivel.stat = true;
    p.ctx.usuario->poner(5);
  }
  // Call this again after each change to `nivel`; the tests count on a second insert under the
  // same id replacing the first.
  void poner_nivel() { p.ctx.sistema.permisos->bloquear()->insertar(nivel.id, nivel); }

  // googletest builds a new fixture for every test, so tables and current user never carry over.
  sistema::prueba::Prueba p = contexto_de_prueba();
  modelo::permisos::Permiso nivel;
};

// Refusal depends on an exact match: "false" and "0" deny, but "False", "00", " 0" and even "no"
// grant, since nothing is trimmed or case-folded.
TEST_F(Permisos, ElValorDeLaClaveDecideExactamente) {
  struct Caso {
    const char* valor;
    bool concede;
  };
  const Caso casos[] = {
      {"", false},      {"false", false}, {"0", false},  {"False", true}, {"FALSE", true},
      {"00", true},     {" 0", true},     {"0 ", true},  {"no", true},    {"true", true},
      {"1", true},      {"x", true},
  };
  for (const auto& c : casos) {
    nivel.mapas.insertar("v.abr", c.valor);
    poner_nivel();
    EXPECT_EQ(sistema::tiene_permiso(p.ctx, "v.abr"), c.concede) << '"' << c.valor << '"';
    EXPECT_EQ(sistema::permite(nivel, "v.abr"), c.concede) << '"' << c.valor << '"';
  }
}

// Dots in a key have no meaning to the lookup: holding "fn" does not grant "fn.gen", nor does
// "v.camb_pu" grant its prefix "v".
TEST_F(Permisos, LasClavesSeBuscanTalCual) {
  nivel.mapas.insertar("fn", "true");
  nivel.mapas.insertar("v.camb_pu", "true");
  poner_nivel();
  EXPECT_TRUE(sistema::tiene_permiso(p.ctx, "fn"));
  EXPECT_FALSE(sistema::tiene_permiso(p.ctx, "fn.gen"));
  EXPECT_FALSE(sistema::tiene_permiso(p.ctx, "v"));
  EXPECT_FALSE(sistema::tiene_permiso(p.ctx, "v.camb_pu.todos"));
  EXPECT_FALSE(sistema::tiene_permiso(p.ctx, "FN"));
  EXPECT_FALSE(sistema::tiene_permiso(p.ctx, ""));
}

TEST_F(Permisos, CualquierEslabonQueFaltaNiega) {
  nivel.mapas.insertar("pos", "1");
  nivel.mapas.insertar("v.impr_lim", "3");
  poner_nivel();
  // Both keys must work first; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(sistema::tiene_permiso(p.ctx, "pos"));
  ASSERT_EQ(sistema::permiso_entero(p.ctx, "v.impr_lim"), 3);

  // Nobody logged in, or an id that is no user (also one above the signed range).
  for (std::uint32_t usuario : {0u, 6u, 2147483653u}) {
    p.ctx.usuario->poner(usuario);
    EXPECT_FALSE(sistema::tiene_permiso(p.ctx, "pos")) << usuario;
    EXPECT_EQ(sistema::permiso_entero(p.ctx, "v.impr_lim"), 0) << usuario;
  }
  p.ctx.usuario->poner(5);

  // A level that is inactive grants nothing, whatever it holds.
  nivel.stat = false;
  poner_nivel();
  EXPECT_FALSE(sistema::tiene_permiso(p.ctx, "pos"));
  EXPECT_FALSE(sistema::permite(nivel, "pos"));
  EXPECT_EQ(sistema::permiso_entero(p.ctx, "v.impr_lim"), 0);

  // The user's level id matches no level.
  nivel.stat = true;
  poner_nivel();
  // Edits the stored user in place; SetUp inserted user 5, so the search finds it.
  p.ctx.sistema.usuarios->bloquear()->buscar(5)->prm_usu = 9;
  EXPECT_FALSE(sistema::tiene_permiso(p.ctx, "pos"));
  EXPECT_EQ(sistema::permiso_entero(p.ctx, "v.impr_lim"), 0);
}

TEST_F(Permisos, ValorEnteroConSignoOCero) {
  struct Caso {
    const char* valor;
    std::int32_t numero;
  };
  // The whole text must be a number with at most one sign. Values outside 32 bits give 0 instead
  // of being clamped. The lowest value is written as a subtraction because 2147483648 does not fit
  // in an int.
  const Caso casos[] = {
      {"3", 3},          {"+3", 3},          {"-1", -1},          {"0", 0},
      {"3 ", 0},         {" 3", 0},          {"3a", 0},           {"abc", 0},
      {"", 0},           {"+", 0},           {"-", 0},            {"+-3", 0},
      {"--3", 0},        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"2147483648", 0}, {"-2147483649", 0}, {"007", 7},
  };
  for (const auto& c : casos) {
    nivel.mapas.insertar("v.impr_lim", c.valor);
    poner_nivel();
    EXPECT_EQ(sistema::permiso_entero(p.ctx, "v.impr_lim"), c.numero) << '"' << c.valor << '"';
  }
  // An absent key also gives 0, so a caller can't tell it from a stored "0".
  EXPECT_EQ(sistema::permiso_entero(p.ctx, "v.otra"), 0);
}

}  // namespace
