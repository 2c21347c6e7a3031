// The functions panel: its sections by key, the entries that open screens,
// and the end of day with its warnings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "arnes.hpp"
#include "paneles/funciones/cuentas_cerradas/cuentas_cerradas.hpp"
#include "paneles/funciones/direccion_ord.hpp"
#include "basedatos/ventas2_entorno.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/modal.hpp"
#include "mensajes/confirmacion.hpp"
#include "modelo/pisos.hpp"
#include "paneles/datos_login.hpp"
#include "paneles/funciones/comandas.hpp"
#include "paneles/funciones/cortes/cortes.hpp"
#include "paneles/funciones/funciones.hpp"

namespace funciones_panel_test {

namespace fn = paneles::funciones;
using librerias::tiempo::Fecha;

// Lies one day after the business date that the fixture sets, so an end of day has a day to move
// to. Tests that need the business date to be current already, or cuts dated today, set dob to
// this value.
constexpr Fecha kHoy{2025, 8, 12};  // the test clock's local date

// Holds a sales environment with the login data prepared and a business date of 11 August. Tests
// log in an operator with chosen keys, then either ask the panel's functions directly or draw the
// panel in a harness and look for its widgets. An entry that opens a screen leaves it pending in
// the context, where the test takes it out and inspects it without drawing it.
struct Panel : ::testing::Test {
  ventas2::Entorno e;
  const sistema::Contexto& ctx = e.ctx;
  Panel() {
    datos_login::preparar(ctx);
    ctx.sistema.vars->bloquear()->dob = Fecha{2025, 8, 11};
  }
  // A test may end with a screen still pending, and that screen is dropped here while the context
  // still exists.
  ~Panel() override { datos_login::vaciar_pendiente(ctx); }
  // Rewrites level 1 with exactly these keys and logs in user 5 on it. It can be called again
  // within a test: keys from an earlier call do not carry over, as the change from fn.caj to
  // fn.herr below shows.
  void operador(std::initializer_list<std::pair<std::string, std::string>> claves) {
    datos_login::nivel(ctx, 1, true, claves);
    datos_login::usuario(ctx, 5, "1111", 1);
    ctx.usuario->poner(5);
  }
  // Reduces each visible section to its text number and those of its entries, so that a whole
  // panel compares with a single equality.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> vistas() {
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> v;
    for (const auto& s : fn::secciones_visibles(ctx)) {
      std::vector<std::uint32_t> en;
      for (const auto& x : s.entradas) en.push_back(x.texto);
      v.emplace_back(s.texto, en);
    }
    return v;
  }
  std::vector<std::string> toasts() { return e.toasts(); }
};

using Vista = std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>;

TEST_F(Panel, SeccionesYEntradasSegunLasClaves) {
  operador({});
  EXPECT_EQ(vistas(), (Vista{{55, {}}})) << "without keys only Sistema";
  operador({{"fn.caj", "1"}});
  EXPECT_EQ(vistas(), (Vista{{51, {}}, {55, {}}})) << "the cash header with an empty row";
  // fn.gen.eod is granted but fn.gen is not, so section 50 stays out and its entry with it.
  operador({{"fn.herr", "1"}, {"fn.gen.eod", "1"}});
  EXPECT_EQ(vistas(), (Vista{{54, {}}, {55, {}}})) << "an entry key without its section's key shows nothing";
  // Each section key brings its section and each entry key one entry: fn.caj gives 51, with
  // fn.caj.crt and fn.caj.abr_cash giving 58 and 59. fn.usu.reghll_emp alone gives 66 under 53,
  // and 65 stays hidden.
  operador({{"fn.gen", "1"}, {"fn.gen.eod", "1"}, {"fn.gen.cntcr", "1"}, {"fn.caj", "1"}, {"fn.caj.crt", "1"},
            {"fn.caj.abr_cash", "1"}, {"fn.cmds", "1"}, {"fn.cmds.asg_impr_term", "1"},
            {"fn.cmds.asg_vid_mesas", "1"}, {"fn.usu", "1"}, {"fn.usu.reghll_emp", "1"}, {"fn.herr", "1"}});
  EXPECT_EQ(vistas(), (Vista{{50, {56, 57}}, {51, {58, 59}}, {52, {60, 63}}, {53, {66}}, {54, {}}, {55, {}}}));
}

TEST_F(Panel, ElPanelDibujaSoloLoConcedido) {
  operador({{"fn.caj", "1"}, {"fn.herr", "1"}});
  arnes::Arnes a;
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  // The modal layers are raised after the panel has been drawn, within the same frame.
  a.dibujar = [&] {
    controles_ui::disposicion::panel_central("pantalla", {}, [&] { f.mostrar(ctx); });
    controles_ui::elevar_capas(*ctx.capas_modal);
  };
  a.cuadro(3);
  EXPECT_TRUE(a.existe("Caja y Efectivo"));
  EXPECT_TRUE(a.existe("Herramientas"));
  EXPECT_TRUE(a.existe("Sistema"));
  EXPECT_FALSE(a.existe("General"));
  // An entry's widget id is the word entrada followed by its text number.
  EXPECT_FALSE(a.existe("entrada58")) << "no Cortes without its key";
  EXPECT_TRUE(a.existe("aplicar")) << "the Sistema section is drawn";
  EXPECT_EQ(arnes::ids_repetidos(a.entradas()), "");
}

// Each entry is a 175-point region whose button spans it; a caption too long
// for it goes on more lines, in any language, and the next entry follows
// the region.
TEST_F(Panel, UnaLeyendaLargaQuedaEnSuRegionDe175) {
  // Both fingerprint entries are granted so that they stand side by side and the distance between
  // them can be measured.
  operador({{"fn.usu", "1"}, {"fn.usu.reghll_usu", "1"}, {"fn.usu.reghll_emp", "1"}});
  for (std::uint32_t idioma : {sistema::IDIOMA_ESPANOL, sistema::IDIOMA_FRANCES}) {
    SCOPED_TRACE(idioma);
    ctx.idioma->poner(idioma);
    // A new harness and a new panel for each language, so that no layout carries over from the one
    // before.
    arnes::Arnes a(ImVec2(1024, 700));
    fn::Funciones f = fn::Funciones::nuevo(ctx);
    a.dibujar = [&] {
      controles_ui::disposicion::panel_central("pantalla", {}, [&] { f.mostrar(ctx); });
      controles_ui::elevar_capas(*ctx.capas_modal);
    };
    a.cuadro(3);
    const auto* usuarios = a.buscar("entrada65");
    const auto* empleados = a.buscar("entrada66");
    ASSERT_TRUE(usuarios && empleados);
    EXPECT_FLOAT_EQ(usuarios->max.x - usuarios->min.x, 175);
    EXPECT_FLOAT_EQ(empleados->max.x - empleados->min.x, 175);
    // The employees' caption is the long one: it has to break into lines instead of widening its
    // button.
    EXPECT_NE(empleados->etiqueta.find('\n'), std::string::npos) << empleados->etiqueta;
    // The second region starts one item spacing after the first ends, to within half a point.
    EXPECT_NEAR(empleados->min.x, usuarios->max.x + ImGui::GetStyle().ItemSpacing.x, 0.5f);
  }
}

TEST_F(Panel, CortesEligeElUltimoCorteDelDiaDeEstaTerminal) {
  ctx.sistema.vars->bloquear()->dob = kHoy;
  EXPECT_EQ(fn::cortes::corte_del_dia(ctx), std::nullopt);
  // Adds a cut for the terminal and then dates it, since the environment's helper takes no date.
  auto del_dia = [&](std::int32_t trm, Fecha f, const char* id) {
    e.corte(trm, "0", id);
    ctx.sistema.cortes->bloquear()->buscar(id)->dob = f;
  };
  del_dia(1, kHoy, "A");
  del_dia(1, kHoy, "B");
  del_dia(2, kHoy, "C");
  del_dia(1, Fecha{2025, 8, 11}, "D");
  // A and B match both terminal 1 and today, and the later one wins. C belongs to another terminal
  // and D, although added last, to the day before.
  EXPECT_EQ(fn::cortes::corte_del_dia(ctx), "B");
  operador({{"fn.caj", "1"}, {"fn.caj.crt", "1"}});
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  // Entry 58 opens the cuts screen with that same cut already selected.
  fn::activar_entrada(f, ctx, 58);
  auto p = datos_login::tomar_pendiente<fn::cortes::Cortes>(ctx);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->corte_sel, "B");
}

TEST_F(Panel, LasEntradasDeComandasAbrenElEditorConElPrimerPiso) {
  namespace dor = paneles::funciones::direccion_ord;
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  fn::activar_entrada(f, ctx, 63);
  auto p = datos_login::tomar_pendiente<dor::DireccionOrd>(ctx);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->piso, 0) << "no floors";
  EXPECT_EQ(p->tipo_origen, 1) << "tables";
  EXPECT_EQ(p->tipo_destino, 1) << "kitchen displays";
  // With floors 4 and 9 present, the editor opened below starts on 4.
  for (int id : {4, 9}) {
    modelo::pisos::Piso piso;
    piso.id = id;
    ctx.sistema.pisos->bloquear()->insertar(id, piso);
  }
  fn::activar_entrada(f, ctx, 60);
  // Takes the screen out of the pending slot again; the editor from entry 63 was already taken
  // above.
  p = datos_login::tomar_pendiente<dor::DireccionOrd>(ctx);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->piso, 4);
  EXPECT_EQ(p->tipo_origen, 0) << "terminals";
  EXPECT_EQ(p->tipo_destino, 0) << "printers";
  fn::activar_entrada(f, ctx, 57);
  auto cc = datos_login::tomar_pendiente<paneles::funciones::cuentas_cerradas::CuentasCerradas>(ctx);
  ASSERT_TRUE(cc);
  // The business date is the 11th while the clock says the 12th, so the two cannot be confused
  // here.
  EXPECT_EQ(cc->estado.fecha(), (Fecha{2025, 8, 11})) << "closed accounts of the business date";
}

TEST_F(Panel, HuellasDeEmpleadosReemplazaLaDeUsuarios) {
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  fn::activar_entrada(f, ctx, 65);
  ASSERT_TRUE(f.registro_huellas);
  // Leaves the first dialog open, so entry 66 has to replace a dialog that is still in use.
  f.registro_huellas->cerrar = false;
  fn::activar_entrada(f, ctx, 66);
  ASSERT_TRUE(f.registro_huellas);
  // Both entries share one member, and tipo tells the employees' dialog from the users'.
  EXPECT_EQ(f.registro_huellas->tipo, 1);
}

// ---- end of day ---------------------------------------------------------

TEST_F(Panel, TextosDeLaConfirmacionDelFinDeDia) {
  const std::string pregunta = "¿Desea realizar el fin de día?";
  const std::string cortes = "⚠  Existen cortes abiertos, se cerrarán automáticamente.\n\n\n";
  EXPECT_EQ(fn::texto_confirmacion_fin_de_dia(ctx), pregunta);
  // This terminal has no cut of its own, yet the warning appears: it covers open cuts of any
  // terminal.
  e.corte(2);  // another terminal's only
  EXPECT_EQ(fn::texto_confirmacion_fin_de_dia(ctx), cortes + pregunta);
  // The table holds a single cut, so begin() is the one added above.
  ctx.sistema.cortes->bloquear()->begin()->second.es_abierto = false;
  for (const char* id : {"a", "b", "c"}) e.cuenta(id);
  // Of the four accounts one is closed, so the warning counts 3.
  e.cuenta("d")->bloquear()->cerrado = true;
  const std::string cuentas = "⚠  Existen cuentas abiertas (3),\nse mantendrán así.\n\n\n";
  EXPECT_EQ(fn::texto_confirmacion_fin_de_dia(ctx), cuentas + pregunta);
  ctx.sistema.cortes->bloquear()->begin()->second.es_abierto = true;
  // With both warnings the accounts come first, then the cuts, then the question.
  EXPECT_EQ(fn::texto_confirmacion_fin_de_dia(ctx), cuentas + cortes + pregunta);
}

TEST_F(Panel, FinDeDiaDelDiaActualSoloAvisa) {
  ctx.sistema.vars->bloquear()->dob = kHoy;
  fn::pedir_fin_de_dia(ctx);
  EXPECT_EQ(toasts(), std::vector<std::string>{"La fecha del negocio ya se encuentra en el día actual"});
  // No confirmation is left open, so there is nothing the user could accept.
  EXPECT_FALSE(ctx.confirmacion->copia().id.has_value());
}

TEST_F(Panel, FinDeDiaAceptadoEnElServidorMueveLaFecha) {
  fn::pedir_fin_de_dia(ctx);
  ASSERT_EQ(ctx.confirmacion->copia().id, std::string(fn::ID_CONFIRMAR_FIN_DE_DIA));
  // Called while the question has no answer yet, as happens on frames before the user decides.
  fn::respuesta_fin_de_dia(ctx);
  EXPECT_EQ(ctx.sistema.vars->copia().dob, (Fecha{2025, 8, 11})) << "nothing while pending";
  // 2 is the accepting answer; the next call acts on it, moves the date from the 11th to the 12th
  // and clears the confirmation.
  ctx.confirmacion->bloquear()->respuesta = 2;
  fn::respuesta_fin_de_dia(ctx);
  EXPECT_EQ(ctx.sistema.vars->copia().dob, kHoy);
  EXPECT_FALSE(ctx.confirmacion->copia().id.has_value());
}

}  // namespace funciones_panel_test
