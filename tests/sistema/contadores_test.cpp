/*
 * Drives the folio counters, the local-server check and the current-user query through a test
 * context. Each folio call raises a number inside the shared vars record and passes the whole
 * record to the recording store, so the tests compare the number returned, the record in memory
 * and the copies saved. Device number and settings change between calls, which shows that the
 * functions read them afresh from the context.
 */
#include "sistema/contadores.hpp"

#include <gtest/gtest.h>

#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/pandora.hpp"
#include "modelo/vars.hpp"
#include "sistema/prueba.hpp"

namespace contadores_test {

using modelo::TipoDisp;
using sistema::prueba::contexto_de_prueba;

TEST(ServidorLocal, SoloUnaTerminalConElNumeroConfigurado) {
  struct Caso {
    TipoDisp tipo;
    std::int32_t id_disp;
    std::int32_t servidor_local;
    bool es;
  };
  // Type and number must both match: {Trm, 3, 4} fails on the number and {Vid, 3, 3} on the type.
  // {Trm, 0, 0} passes, so 0 counts as an ordinary device number here.
  const Caso casos[] = {
      {TipoDisp::Trm, 3, 3, true},  {TipoDisp::Trm, 3, 4, false},
      {TipoDisp::Vid, 3, 3, false}, {TipoDisp::Ninguno, 0, 0, false},
      {TipoDisp::Trm, 0, 0, true},
  };
  auto p = contexto_de_prueba();
  for (const auto& c : casos) {
    {
      // The inner braces end this lock before es_servidor_local runs on the same context.
      auto pandora = p.ctx.pandora->bloquear();
      pandora->tipo_disp = c.tipo;
      pandora->id_disp = c.id_disp;
    }
    p.ctx.sistema.configuracion->bloquear()->servidor_local = c.servidor_local;
    EXPECT_EQ(sistema::es_servidor_local(p.ctx), c.es)
        << static_cast<int>(c.tipo) << " " << c.id_disp << " " << c.servidor_local;
  }
}

TEST(Folios, CuentaTerminalYClaveSubenDeUnoEnUnoYSeGuardan) {
  sistema::prueba::Opciones o;
  o.id_disp = 4;
  auto p = contexto_de_prueba(sistema::prueba::inicio_predeterminado(), o);
  EXPECT_EQ(sistema::siguiente_folio_cuenta(p.ctx), 1u);
  EXPECT_EQ(sistema::siguiente_folio_cuenta(p.ctx), 2u);
  EXPECT_EQ(sistema::siguiente_folio_terminal(p.ctx), 1u);
  EXPECT_EQ(sistema::siguiente_folio_clave(p.ctx, 3, 12), 1u);
  EXPECT_EQ(sistema::siguiente_folio_clave(p.ctx, 3, 12), 2u);
  // The two numbers are joined in call order, so 12 with 3 is a different key from 3 with 12, and
  // a negative first number is a valid key of its own.
  EXPECT_EQ(sistema::siguiente_folio_clave(p.ctx, -1, 4), 1u);
  EXPECT_EQ(sistema::siguiente_folio_clave(p.ctx, 12, 3), 1u);
  // Another device number counts on its own.
  p.ctx.pandora->bloquear()->id_disp = 7;
  EXPECT_EQ(sistema::siguiente_folio_terminal(p.ctx), 1u);
  p.ctx.pandora->bloquear()->id_disp = 4;
  EXPECT_EQ(sistema::siguiente_folio_terminal(p.ctx), 2u);

  const auto vars = p.ctx.sistema.vars->copia();
  EXPECT_EQ(vars.folio_diario_cuentas, 2u);
  ASSERT_EQ(vars.folio_diario_ordenes_imp.size(), 3u);
  EXPECT_EQ(vars.folio_diario_ordenes_imp.en(0).first, "3-12");
  EXPECT_EQ(vars.folio_diario_ordenes_imp.en(1).first, "-1-4");
  EXPECT_EQ(vars.folio_diario_ordenes_imp.en(2).first, "12-3");
  EXPECT_EQ(*vars.folios_term_cuenta_cerrada.buscar(4), 2u);
  EXPECT_EQ(*vars.folios_term_cuenta_cerrada.buscar(7), 1u);
  // Every folio saved the whole record as it stood right after the raise.
  const auto guardados = p.almacen->registro->copia().vars;
  // Nine raises make nine saves: two by account, four by key and three by terminal.
  ASSERT_EQ(guardados.size(), 9u);
  EXPECT_EQ(guardados[0].folio_diario_cuentas, 1u);
  EXPECT_EQ(guardados.back(), vars);
}

TEST(Folios, UnGuardadoFallidoNoDetieneElFolio) {
  auto p = contexto_de_prueba();
  // The store now refuses the vars record, yet each call still returns its raised number and keeps
  // it in memory.
  p.almacen->registro->bloquear()->fallar_vars = true;
  EXPECT_EQ(sistema::siguiente_folio_cuenta(p.ctx), 1u);
  EXPECT_EQ(sistema::siguiente_folio_terminal(p.ctx), 1u);
  EXPECT_EQ(sistema::siguiente_folio_clave(p.ctx, 1, 1), 1u);
  EXPECT_EQ(p.ctx.sistema.vars->copia().folio_diario_cuentas, 1u);
  // Each failure is told in red, as the other failed saves are; the three
  // equal toasts show as one.
  const auto avisos = p.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(avisos.size(), 1u);
  for (const auto& m : avisos) {
    EXPECT_EQ(m.color, mensajes::kRojo);
    EXPECT_TRUE(m.temporal);
    EXPECT_EQ(m.duracion_ms, mensajes::kVidaCorta);
    EXPECT_FALSE(m.texto.empty());
  }
  // Without any data store plugged in it is the same.
  auto sin = sistema::Contexto::nuevo(p.reloj);
  EXPECT_EQ(sistema::siguiente_folio_cuenta(sin), 1u);
  EXPECT_EQ(sistema::siguiente_folio_cuenta(sin), 2u);
}

TEST(UsuarioActual, EsElDeLaSesionDeEstaTerminal) {
  auto p = contexto_de_prueba();
  EXPECT_EQ(sistema::usuario_actual(p.ctx), 0u);
  p.ctx.usuario->poner(12);
  EXPECT_EQ(sistema::usuario_actual(sistema::clonar_contexto(p.ctx)), 12u);
}

}  // namespace
