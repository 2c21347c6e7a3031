// The cash-cut screen: what each operator sees, the figures, creating and
// closing cuts, and the manual movements with their checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "arnes.hpp"
#include "interface/aplicacion.hpp"
#include "modelo/interfaz.hpp"
#include "basedatos/ventas2_entorno.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/modal.hpp"
#include "mensajes/confirmacion.hpp"
#include "modelo/config.hpp"
#include "paneles/datos_login.hpp"
#include "paneles/funciones/cortes/cortes.hpp"
#include "sistema/prueba.hpp"

namespace funciones_cortes_test {

namespace cz = paneles::funciones::cortes;
using basedatos::cortes::Corte;
using librerias::tiempo::Fecha;
using modelo::TipoMovimiento;
using ventas2::dec;

// A fixed business date shared by the fixture and the cuts it makes, so the results do not depend
// on the clock.
constexpr Fecha kDob{2025, 8, 12};

// Each test gets its own store with user 5 logged in, who holds just the key for opening and
// closing cuts. Tests then call `operador` to change keys or user, `corte` to add open cuts, and
// `aceptar` to answer a dialog. `ctx` refers into `e`, so `e` has to stay declared before it.
struct Caja : ::testing::Test {
  ventas2::Entorno e;
  const sistema::Contexto& ctx = e.ctx;
  Caja() {
    datos_login::preparar(ctx);
    ctx.sistema.vars->bloquear()->dob = kDob;
    operador({{"fn.caj.crt.camb", "1"}});
  }
  ~Caja() override { datos_login::vaciar_pendiente(ctx); }
  // Both users belong to level 1, so the keys given apply to either of them; `usuario` only
  // decides who is logged in. That lets a test keep the keys and vary the ownership, or the other
  // way round.
  void operador(std::initializer_list<std::pair<std::string, std::string>> claves, std::int32_t usuario = 5) {
    datos_login::nivel(ctx, 1, true, claves);
    datos_login::usuario(ctx, 5, "1111", 1);
    datos_login::usuario(ctx, 6, "2222", 1);
    ctx.usuario->poner(static_cast<std::uint32_t>(usuario));
  }
  /// An open cut of this terminal on the business date, opened by user 5.
  std::string corte(const char* saldo = "0", const char* id = nullptr) {
    const std::string k = e.corte(1, saldo, id);
    auto t = ctx.sistema.cortes->bloquear();
    // The cut is dated and given an owner after it is created, so that it counts as user 5's cut
    // on the fixture's business date.
    t->buscar(k)->dob = kDob;
    t->buscar(k)->registro.usu = 5;
    return k;
  }
  std::vector<std::string> toasts() { return e.toasts(); }
  // Answer 2 accepts. It takes effect once `confirmaciones` runs, either called directly or
  // through a drawn frame.
  void aceptar() { ctx.confirmacion->bloquear()->respuesta = 2; }
};

TEST(CortesVisibilidad, Matriz) {
  // Each row gives three inputs and the five expected flags. For instance blind, without the
  // balances key and with an open cut gives no list, the panel, no balances, closing allowed and
  // no printing.
  struct Caso {
    bool ciego, saldos, abierto;
    cz::Visibilidad v;
  };
  // lista, panel, saldos, cerrar, imprimir ("camb" held, the open cut shown when open)
  const Caso casos[] = {
      {false, false, false, {true, false, false, false, false}},
      {false, false, true, {true, true, false, true, false}},
      {false, true, false, {true, true, true, false, true}},
      {false, true, true, {true, true, true, true, true}},
      {true, false, false, {true, false, false, false, false}},
      {true, false, true, {false, true, false, true, false}},
      {true, true, false, {true, true, true, false, true}},
      {true, true, true, {false, true, false, true, false}},
  };
  // The last two arguments say whether the shown cut is open and whether any cut is open. The
  // table passes the same value for both; the checks after the loop separate them, with a closed
  // cut on show while another is open.
  for (const Caso& c : casos)
    EXPECT_EQ(cz::visibilidad(c.ciego, c.saldos, true, c.abierto, c.abierto), c.v)
        << "ciego " << c.ciego << " saldos " << c.saldos << " abierto " << c.abierto;
  EXPECT_FALSE(cz::visibilidad(false, true, false, true, true).cerrar) << "no close without fn.caj.crt.camb";
  EXPECT_TRUE(cz::visibilidad(true, true, true, false, true).saldos) << "a blind user sees a closed cut's balances";
  EXPECT_FALSE(cz::visibilidad(true, true, true, false, true).lista) << "but no list while his cut is open";
}

TEST_F(Caja, LineasDeSaldosYTiposDePago) {
  // The figures add up: 1250 + 100.5 - 20 + 3 = 1333.5, where the 3 is the surplus stored as a
  // difference of -3.
  Corte c;
  c.saldo_fs_ini = dec("1250");
  c.ventas_fs = dec("100.5");
  c.sal_mfs = dec("20");
  c.direfencia_fs = dec("-3");
  c.saldo_fs_fin = dec("1333.5");
  auto l = cz::lineas_saldos(ctx, c);
  // Separators count as rows too, which is why the amounts are read at indexes 0, 2, 3, 5, 6 and
  // 8.
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[0].monto, "1,250.00");
  EXPECT_TRUE(l[1].separador);
  EXPECT_EQ(l[2].monto, "100.50");
  EXPECT_EQ(l[3].monto, "--") << "no refunds";
  EXPECT_EQ(l[5].monto, "-20.00");
  // The stored difference is expected minus counted, so a negative one is a surplus. The row shows
  // it with the sign turned round: -3 becomes "3.00", and 2 becomes a shortage of "-2.00".
  EXPECT_EQ(l[6].texto, "Sobrante");
  EXPECT_EQ(l[6].monto, "3.00");
  EXPECT_EQ(l[8].monto, "1,333.50");
  c.direfencia_fs = dec("2");
  EXPECT_EQ(cz::lineas_saldos(ctx, c)[6].texto, "Faltante");
  EXPECT_EQ(cz::lineas_saldos(ctx, c)[6].monto, "-2.00");
  // Zero written with decimals must count as zero as well, which removes the row and leaves 8.
  c.direfencia_fs = dec("0.00");
  EXPECT_EQ(cz::lineas_saldos(ctx, c).size(), 8u) << "no shortage row for a zero difference";

  ctx.sistema.tipos_pago->bloquear()->insertar(1, ventas2::tipo_pago(1, modelo::ClasePago::F));
  // The fourth cell is the sum of sales and tips: 1500.50 + 100.00 = 1600.50, shown as "1,600.5".
  basedatos::cortes::TipoPago tp{1, dec("1500.50"), dec("100.00"), 3};
  // The payment types to 2 places without trailing zeros.
  EXPECT_EQ(cz::celdas_tipo_pago(ctx, tp), (std::array<std::string, 5>{"Efectivo", "1,500.5", "100", "1,600.5", "3"}));
  // 0.125 lies exactly between 0.12 and 0.13 and goes to the even digit, while 2499.999 simply
  // rounds up to 2,500.
  tp.venta = dec("0.125");
  tp.prop = dec("2499.999");
  EXPECT_EQ(cz::celdas_tipo_pago(ctx, tp)[1], "0.12") << "half to even";
  EXPECT_EQ(cz::celdas_tipo_pago(ctx, tp)[2], "2,500");
  // Type 9 is not in the table of payment types, so the cell falls back to a placeholder instead
  // of failing.
  tp.id_tp = 9;
  EXPECT_EQ(cz::celdas_tipo_pago(ctx, tp)[0], "???");
}

TEST_F(Caja, ElPrimerCorteYElSiguienteTrasUnCierreCiego) {
  const std::string id = cz::crear_corte(ctx);
  Corte c = e.copia_corte(id);
  EXPECT_TRUE(c.es_abierto);
  EXPECT_EQ(c.trm, 1);
  EXPECT_EQ(c.dob, kDob);
  // With no earlier cut there is nothing to link to, so the previous id stays empty and the
  // opening balance is zero.
  EXPECT_EQ(c.crt_ante, "");
  EXPECT_EQ(c.saldo_fs_ini, dec("0"));
  EXPECT_EQ(c.registro.usu, 5);
  ASSERT_EQ(e.guardados(modelo::TipoArchivoLocal::Cortes).size(), 1u);
  EXPECT_EQ(e.p.almacen->registro->copia().logs.back().second, id + ", Crear corte");
  // Raises the expected balance from 0 to 30, the figure the blind count is compared with.
  ASSERT_TRUE(basedatos::cortes::agregar_movimiento_fisico(ctx, id, TipoMovimiento::E, "Fondo", dec("30")));

  // Blind close counting 1,250.00 whatever the expected 30.
  cz::Cortes pantalla = cz::Cortes::nuevo(ctx);
  pantalla.saldo_final_texto = "1250.00";
  // The request only checks the typed amount and opens the dialog. The cut is closed when
  // `confirmaciones` handles the accepted answer.
  ASSERT_TRUE(cz::pedir_cierre(pantalla, ctx, true));
  aceptar();
  cz::confirmaciones(pantalla, ctx);
  c = e.copia_corte(id);
  EXPECT_FALSE(c.es_abierto);
  EXPECT_EQ(c.saldo_fs_fin, dec("1250.00"));
  // Expected less counted: 30 - 1250 = -1220, a surplus.
  EXPECT_EQ(c.direfencia_fs, dec("-1220.00"));
  EXPECT_EQ(pantalla.saldo_final_texto, "");

  // The new cut takes the previous one's id as its link and the counted 1250.00, not the expected
  // 30, as its opening balance.
  const std::string id2 = cz::crear_corte(ctx);
  const Corte n = e.copia_corte(id2);
  EXPECT_EQ(n.crt_ante, id);
  EXPECT_EQ(cz::lineas_saldos(ctx, n)[0].monto, "1,250.00");
  const auto g = e.guardados(modelo::TipoArchivoLocal::Cortes);
  ASSERT_GE(g.size(), 2u);
  // The previous cut is written just before the new one, so it is the last but one in the list of
  // saves.
  EXPECT_EQ(g[g.size() - 2].clave, id);
  EXPECT_EQ(g[g.size() - 2].caducidad, 1u) << "the previous cut saved again with one day's expiry";
  EXPECT_EQ(g.back().clave, id2);
  EXPECT_EQ(g.back().caducidad, std::nullopt);
}

TEST_F(Caja, CrearCierraElCorteQueSigueAbierto) {
  // The old cut is left open. Creating the next one has to close it, and its balance of 40 carries
  // over as the opening balance.
  const std::string viejo = corte("40");
  const std::string id = cz::crear_corte(ctx);
  EXPECT_FALSE(e.copia_corte(viejo).es_abierto);
  EXPECT_EQ(e.copia_corte(id).saldo_fs_ini, dec("40"));
  EXPECT_EQ(basedatos::cortes::obt_id_corte_abierto(ctx), id);
}

TEST_F(Caja, CierreCiegoRechazosYCierreNoCiegoSinMonto) {
  const std::string id = corte("10");
  cz::Cortes p = cz::Cortes::nuevo(ctx);
  // Nothing has been typed yet, so a blind close is refused with a request for the amount; a comma
  // in the text gets the wrong-number message instead.
  EXPECT_FALSE(cz::pedir_cierre(p, ctx, true));
  p.saldo_final_texto = "12,5";
  EXPECT_FALSE(cz::pedir_cierre(p, ctx, true));
  EXPECT_EQ(toasts(), (std::vector<std::string>{"Se requiere el saldo final en efectivo", "Número incorrecto"}));
  // A refused amount must not open the dialog, or accepting it would close the cut without a valid
  // count.
  EXPECT_FALSE(ctx.confirmacion->copia().id.has_value());
  // A signed, exponent or over-precise count is refused the same way: "-50"
  // would record a shortage of the balance plus 50.
  for (const char* t : {"-50", "1e3", "12.345", "+3"}) {
    // Cleared on each pass so that the comparison sees the message from this text alone.
    ctx.mensajes->bloquear()->mensajes.clear();
    p.saldo_final_texto = t;
    EXPECT_FALSE(cz::pedir_cierre(p, ctx, true)) << t;
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Número incorrecto"})) << t;
    EXPECT_EQ(p.monto_capturado, std::nullopt) << t;
    EXPECT_FALSE(ctx.confirmacion->copia().id.has_value()) << t;
  }
  p.saldo_final_texto = "12.50";
  ASSERT_TRUE(cz::pedir_cierre(p, ctx, true));
  // The amount is captured when the close is requested, so that is the value the later answer
  // works with.
  EXPECT_EQ(p.monto_capturado, dec("12.5"));
  *ctx.confirmacion->bloquear() = {};

  p.saldo_final_texto = "99";
  ASSERT_TRUE(cz::pedir_cierre(p, ctx, false));
  // The text "99" is ignored, and the 12.5 captured by the earlier blind request is wiped. If it
  // survived, this close would record a false difference.
  EXPECT_EQ(p.monto_capturado, std::nullopt) << "a non-blind close takes no count";
  aceptar();
  cz::confirmaciones(p, ctx);
  const Corte c = e.copia_corte(id);
  EXPECT_FALSE(c.es_abierto);
  // Without a count the cut closes at its own computed balance of 10, so there is no difference.
  EXPECT_TRUE(c.direfencia_fs.es_cero());
  EXPECT_EQ(c.saldo_fs_fin, dec("10"));
}

TEST_F(Caja, LaConfirmacionDeCierreCuentaLasCuentasAbiertas) {
  EXPECT_EQ(cz::texto_confirmar_cierre(ctx), "¿Desea cerrar el corte actual?");
  e.cuenta("a");
  e.cuenta("b");
  // The third account is closed, so the warning counts 2 of the 3.
  e.cuenta("c")->bloquear()->cerrado = true;
  EXPECT_EQ(cz::texto_confirmar_cierre(ctx),
            "¿Desea cerrar el corte actual?\n\n⚠  Existen cuentas abiertas (2),\nse mantendrán así.");
}

TEST_F(Caja, UnaFallaDelAlmacenSeMuestraYElCorteQuedaEnMemoria) {
  // Every save fails from here on, yet `crear_corte` still returns an id, and the cut must be
  // found in memory under it.
  e.fallar(true);
  const std::string id = cz::crear_corte(ctx);
  EXPECT_TRUE(ctx.sistema.cortes->bloquear()->contiene(id));
  const auto t = toasts();
  ASSERT_FALSE(t.empty());
  EXPECT_NE(t[0].find(ventas2::FALLA), std::string::npos) << t[0];
  EXPECT_EQ(ctx.mensajes->copia().mensajes[0].color, mensajes::kRojo);
}

// ---- manual movements ---------------------------------------------------

TEST(CortesTablas, LasFilasDeTiposDePagoSeTocanConSeparadoresClaros) {
  arnes::Arnes a(ImVec2(1024, 700));
  auto p = sistema::prueba::contexto_de_prueba();
  Corte k;
  k.tipos_pago = {basedatos::cortes::TipoPago{1, dec("10"), dec("1"), 2},
                  basedatos::cortes::TipoPago{2, dec("20"), dec("0"), 1}};
  // The first four columns take 200 + 3 * 100 = 500 points, so the count cells lie beyond x = 500.
  // The filter below needs that limit because the first row's tip is also drawn as "1".
  const std::array<float, 5> anchos{200, 100, 100, 100, 60};
  interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
  // The cut is captured by reference, so clearing its payment types later shows in the next frame
  // without a new callback.
  a.dibujar = [&] {
    ImGui::Begin("t");
    cz::filas_tipos_pago(k, anchos, p.ctx);
    ImGui::End();
  };
  a.cuadro(2);
  // Row by row: the count cell of each row; cells have 4 points inside
  // above and below, and nothing lies between a row, its separator and
  // the next row.
  std::vector<const controles_ui::registro::Entrada*> cuentas;
  for (const auto& e : a.entradas())
    if (e.clase == "etiqueta" && (e.etiqueta == "2" || e.etiqueta == "1") && e.min.x > 500) cuentas.push_back(&e);
  ASSERT_EQ(cuentas.size(), 2u);
  // The 8 points are the 4 below the first row's text plus the 4 above the second's. A larger gap
  // would mean space between the rows.
  EXPECT_NEAR(cuentas[1]->min.y - cuentas[0]->max.y, 8.0f, 1.0f);
  // No totals: no row.
  k.tipos_pago.clear();
  a.cuadro();
  int etiquetas = 0;
  for (const auto& e : a.entradas()) etiquetas += e.clase == "etiqueta";
  EXPECT_EQ(etiquetas, 0);
}

// The checks run in the order type, concept, amount, and the first failure decides the code: the
// last case breaks all three and yields 93. Amounts from 0.01 to 99999 pass, both ends included.
// The concept needs 4 bytes, not characters: "ñan" has 3 letters but 4 bytes and passes, "pan"
// fails, and four spaces count as they are.
TEST(MovimientosCampos, OrdenDeLasRevisiones) {
  struct Caso {
    std::optional<TipoMovimiento> tipo;
    const char* concepto;
    const char* monto;
    std::optional<std::uint32_t> rechazo;
  };
  const Caso casos[] = {
      {TipoMovimiento::E, "Fondo", "0.01", std::nullopt},
      {TipoMovimiento::E, "Fondo", "99999", std::nullopt},
      {TipoMovimiento::S, "Fondo", "0.009", 95u},
      {TipoMovimiento::S, "Fondo", "99999.01", 95u},
      {TipoMovimiento::S, "Fondo", "abc", 95u},
      {TipoMovimiento::S, "Fondo", "", 95u},
      // Only plain amounts: no exponent, no sign, at most 2 decimals.
      {TipoMovimiento::E, "Fondo", "1e3", 95u},
      {TipoMovimiento::E, "Fondo", "-50", 95u},
      {TipoMovimiento::E, "Fondo", "+50", 95u},
      {TipoMovimiento::E, "Fondo", "10.005", 95u},
      {TipoMovimiento::E, "Fondo", "1.2.3", 95u},
      {TipoMovimiento::E, "Fondo", " 50", 95u},
      {TipoMovimiento::E, "Fondo", "50.25", std::nullopt},
      {TipoMovimiento::E, "Fondo", ".5", std::nullopt},
      {TipoMovimiento::E, "ñan", "5", std::nullopt},
      {TipoMovimiento::E, "    ", "5", std::nullopt},
      {TipoMovimiento::E, "pan", "5", 94u},
      {std::nullopt, "no", "x", 93u},
  };
  for (const Caso& c : casos) {
    cz::MovimientoManual m;
    m.tipo = c.tipo;
    m.concepto = c.concepto;
    m.monto = c.monto;
    // For an expected rejection, an accepted movement is compared as 0, which matches none of the
    // codes and therefore fails the case.
    auto r = cz::revisar_campos(m);
    if (c.rechazo)
      EXPECT_EQ(r.has_value() ? 0u : r.error(), *c.rechazo) << c.concepto << " " << c.monto;
    else
      EXPECT_TRUE(r.has_value()) << c.concepto << " " << c.monto;
  }
}

// The balance before the movement is compared, and must exceed the limit to block: at 1000 with a
// limit of 1000 a deposit of 5 still goes in, at 1000.01 it does not. Limits of 0 and 0.01 do not
// block at all, and a withdrawal passes even above the limit.
TEST_F(Caja, LimiteDeEfectivo) {
  struct Caso {
    const char* maximo;
    const char* saldo;
    TipoMovimiento tipo;
    bool aceptado;
  };
  const Caso casos[] = {
      {"0", "50000", TipoMovimiento::E, true},     {"0.01", "50000", TipoMovimiento::E, true},
      {"1000", "1000", TipoMovimiento::E, true},   {"1000", "1000.01", TipoMovimiento::E, false},
      {"1000", "1000.01", TipoMovimiento::S, true},
  };
  for (const Caso& c : casos) {
    ctx.sistema.configuracion->bloquear()->maximo_efectivo = dec(c.maximo);
    const std::string id = corte(c.saldo);
    cz::MovimientoManual m{id, "Fondo", "5", false, c.tipo};
    cz::validar(m, ctx, basedatos::AccionesVentas{});
    // `cerrar` tells the dialog to close. A deposit refused for the limit leaves it false, so the
    // dialog stays open with what was typed.
    EXPECT_EQ(m.cerrar, c.aceptado) << c.maximo << " / " << c.saldo;
    EXPECT_EQ(e.copia_corte(id).movimientos_fs.size(), c.aceptado ? 1u : 0u);
    // Closes this case's cut so that the next one starts with its own as the only open cut.
    ctx.sistema.cortes->bloquear()->buscar(id)->es_abierto = false;
  }
  // One message in total, since one of the five cases is refused.
  EXPECT_EQ(toasts(), std::vector<std::string>{"Se ha alcanzado el máximo de efectivo permitido, realice un retiro"});
}

TEST_F(Caja, SoloElDuenoOConLaClaveMueveEfectivo) {
  // User 6 logs in without any key, so he may act on his own cuts but not on those of user 5.
  operador({}, 6);
  EXPECT_FALSE(cz::dueno_o_permiso(ctx, 5));
  EXPECT_EQ(toasts(), std::vector<std::string>{"No tiene permitido realizar movimientos en este corte"});
  EXPECT_TRUE(cz::dueno_o_permiso(ctx, 6));
  // The same user and the same foreign cut as in the refused call; the added key alone changes the
  // answer.
  operador({{"fn.caj.crt.otr", "1"}}, 6);
  EXPECT_TRUE(cz::dueno_o_permiso(ctx, 5));
}

TEST_F(Caja, AnularCuentaLasPosicionesDeLosAnulados) {
  const std::string id = corte("100");
  for (const char* m : {"uno", "dos", "tres"})
    ASSERT_TRUE(basedatos::cortes::agregar_movimiento_fisico(ctx, id, TipoMovimiento::S, m, dec("10")));
  // Cancelled movements stay in the list and keep their positions, so after cancelling 0 the index
  // 1 still means "dos" and not "tres".
  cz::anular_movimiento(ctx, 0);
  cz::anular_movimiento(ctx, 1);
  const Corte c = e.copia_corte(id);
  EXPECT_FALSE(c.movimientos_fs[0].activo);
  EXPECT_FALSE(c.movimientos_fs[1].activo);
  ASSERT_TRUE(c.movimientos_fs[1].respon_can);
  EXPECT_EQ(c.movimientos_fs[1].respon_can->usu, 5);
  EXPECT_TRUE(c.movimientos_fs[2].activo);
  // Three withdrawals of 10 brought 100 down to 70. With two of them cancelled only "tres" counts,
  // and the balance is 100 - 10 = 90.
  EXPECT_EQ(c.saldo_fs_fin, dec("90"));
  cz::anular_movimiento(ctx, 7);  // no longer valid: only recomputed and saved
  EXPECT_EQ(e.copia_corte(id).saldo_fs_fin, dec("90"));
}

TEST_F(Caja, NingunMovimientoEntraEnUnCorteCerrado) {
  const std::string id = corte("10");
  cz::MovimientoManual m{id, "Fondo", "5", false, TipoMovimiento::E};
  // The movement was prepared while the cut was open, so `validar` has to look at the cut's state
  // again and not rely on the dialog having opened.
  ctx.sistema.cortes->bloquear()->buscar(id)->es_abierto = false;  // the end of day meanwhile
  cz::validar(m, ctx, basedatos::AccionesVentas{});
  // Unlike the cash limit, a closed cut cannot be put right in the dialog, so the dialog closes
  // although nothing was recorded.
  EXPECT_TRUE(m.cerrar);
  EXPECT_TRUE(e.copia_corte(id).movimientos_fs.empty());
  EXPECT_EQ(toasts(), std::vector<std::string>{"No tiene permitido realizar movimientos en este corte"});
  // The operation itself refuses too, under the table's lock.
  EXPECT_FALSE(basedatos::cortes::agregar_movimiento_fisico(ctx, id, TipoMovimiento::E, "Fondo", dec("5")));
  // An id that is not in the table takes the same way out: the dialog closes and no cut is
  // touched.
  cz::MovimientoManual perdido{"no-existe", "Fondo", "5", false, TipoMovimiento::E};
  cz::validar(perdido, ctx, basedatos::AccionesVentas{});
  EXPECT_TRUE(perdido.cerrar);
}

// ---- the screen ---------------------------------------------------------

struct PantallaCortes : Caja {
  arnes::Arnes a;
  std::unique_ptr<cz::Cortes> pantalla;
  // Call this after the keys and cuts are in place: `nuevo` chooses the selected cut from what
  // exists at that moment. The three frames also serve to check that no two controls share an id.
  void abrir() {
    pantalla = std::make_unique<cz::Cortes>(cz::Cortes::nuevo(ctx));
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    a.dibujar = [this] {
      pantalla->mostrar(e.p.ctx);
      controles_ui::elevar_capas(*ctx.capas_modal);
    };
    a.cuadro(3);
    EXPECT_EQ(arnes::ids_repetidos(a.entradas()), "");
  }
};

TEST_F(PantallaCortes, CiegoConCorteAbierto) {
  // The key `fn.caj.crt.sin_corteciego` is missing, which makes the user blind. The balances key
  // he does hold brings no figures while the cut is open.
  operador({{"fn.caj.crt.camb", "1"}, {"fn.caj.crt.mostrar_sald_vent", "1"}});
  const std::string cerrado = corte("5", "K0");
  ctx.sistema.cortes->bloquear()->buscar(cerrado)->es_abierto = false;
  const std::string id = corte("10", "K1");
  ASSERT_TRUE(basedatos::cortes::agregar_movimiento_fisico(ctx, id, TipoMovimiento::E, "Fondo inicial", dec("5")));
  abrir();
  // With one closed and one open cut, the screen selects the open one by itself, which matters
  // because the user has no list to choose from.
  EXPECT_EQ(pantalla->corte_sel, id);
  EXPECT_FALSE(a.existe("corte")) << "no list of cuts";
  EXPECT_FALSE(a.existe("crear_corte"));
  EXPECT_TRUE(a.existe("cerrar_corte"));
  EXPECT_FALSE(a.existe("imprimir_detalle"));
  EXPECT_TRUE(a.existe("Saldo final en efectivo")) << "the closing form";
  EXPECT_FALSE(a.existe("Efectivo")) << "no balances";
  EXPECT_TRUE(a.existe("Fondo inicial"));
  EXPECT_TRUE(a.existe("anular"));
  // The dialog opens for the cut's owner.
  a.clic("nuevo_movimiento");
  a.cuadro();
  ASSERT_TRUE(pantalla->movimiento_manual);
  EXPECT_EQ(pantalla->movimiento_manual->id_corte, id);
  a.clic("cancelar");
  a.cuadro();
  EXPECT_FALSE(pantalla->movimiento_manual);
}

TEST_F(PantallaCortes, NoCiegoVeLaListaYLosSaldos) {
  operador({{"fn.caj.crt.camb", "1"}, {"fn.caj.crt.sin_corteciego", "1"}, {"fn.caj.crt.mostrar_sald_vent", "1"}});
  const std::string viejo = corte("5", "K0");
  ctx.sistema.cortes->bloquear()->buscar(viejo)->es_abierto = false;
  abrir();
  // No cut is open, so the closed one is selected; its balances and print button appear and the
  // controls that change it do not.
  EXPECT_EQ(pantalla->corte_sel, viejo);
  EXPECT_TRUE(a.existe("corte"));
  EXPECT_TRUE(a.existe("crear_corte"));
  EXPECT_TRUE(a.existe("Efectivo"));
  EXPECT_TRUE(a.existe("imprimir_resumen"));
  EXPECT_FALSE(a.existe("cerrar_corte"));
  EXPECT_FALSE(a.existe("nuevo_movimiento")) << "a closed cut's movements are read-only";
  // The click only opens the confirmation. The cut is created when a later frame finds the
  // accepted answer, hence the two frames after `aceptar`.
  a.clic("crear_corte");
  EXPECT_EQ(ctx.confirmacion->copia().id, std::string(cz::ID_CONFIRMAR_CREAR));
  aceptar();
  a.cuadro(2);
  ASSERT_TRUE(pantalla->corte_sel);
  // The screen moves its selection to the cut just created, and as that one is open the button to
  // create another disappears.
  EXPECT_NE(*pantalla->corte_sel, viejo);
  EXPECT_TRUE(e.copia_corte(*pantalla->corte_sel).es_abierto);
  EXPECT_FALSE(a.existe("crear_corte"));
}

}  // namespace funciones_cortes_test
