// Cash cuts: the recomputation from movements and applied payments, closing
// with and without a count, the end of day, manual movements, and the
// failures that leave a cut as it was or keep a change that could not be
// saved.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/cortes_logica.hpp"
#include "sistema/fin_de_dia.hpp"
#include "ventas2_entorno.hpp"

namespace ventas2 {
namespace ventas2_cortes_test {

using basedatos::cortes::Corte;
using basedatos::cortes::MovimientoFisico;
using modelo::ClasePago;
using modelo::TipoArchivoLocal;
using modelo::TipoMovimiento;

// The id is "M" plus the amount text, so movements of one cut need different amounts to keep
// different ids. The concept and category stay at their defaults.
MovimientoFisico movimiento(TipoMovimiento tipo, const char* monto, bool activo = true) {
  MovimientoFisico m;
  m.id = "M" + std::string(monto);
  m.tipo = tipo;
  m.monto = dec(monto);
  m.activo = activo;
  return m;
}

/// The cut of the worked example on terminal 1: opening 500, cash 150, card
/// 200, in 100, out 50, plus a cancelled payment, an inactive movement and a
/// payment of another cut, which count nowhere.
std::string ejemplo(Entorno& e) {
  // corte() sets the final balance equal to the opening one, so before a recomputation this cut
  // reads 500.00 and not 700.00.
  const std::string id = e.corte(1, "500.00");
  {
    // The block ends the lock on the cuts table before any account is locked below, so the two
    // locks are not held together here.
    auto tabla = e.ctx.sistema.cortes->bloquear();
    tabla->buscar(id)->movimientos_fs = {movimiento(TipoMovimiento::E, "100.00"),
                                         movimiento(TipoMovimiento::S, "50.00"),
                                         movimiento(TipoMovimiento::E, "999.00", false)};
  }
  // pago() builds an applied payment, so the state has to be changed by hand. If p3 counted, cash
  // sales would be 227.00 instead of 150.00.
  auto cancelado = pago("p3", ClasePago::F, "77.00", id);
  cancelado.estado = modelo::EstadoPago::C;
  // The payments are spread over two accounts, so a right total needs the payments of both,
  // filtered by the cut id each payment carries.
  e.cuenta("A1")->bloquear()->pagos = {{"p1", pago("p1", ClasePago::F, "150.00", id)}, {"p3", cancelado}};
  e.cuenta("A2")->bloquear()->pagos = {{"p2", pago("p2", ClasePago::L, "200.00", id)},
                                       {"p4", pago("p4", ClasePago::F, "33.00", "OTRO")}};
  return id;
}

TEST(VentasCortes, RecalculoDelEjemplo) {
  Entorno e;
  const std::string id = ejemplo(e);
  ASSERT_TRUE(basedatos::cortes::recalc_cortes_abiertos(e.ctx));
  const Corte c = e.copia_corte(id);
  EXPECT_EQ(c.ventas_fs, dec("150.00"));
  EXPECT_EQ(c.ent_mfs, dec("100.00"));
  EXPECT_EQ(c.sal_mfs, dec("50.00"));
  EXPECT_EQ(c.dev_fs, dec("0"));
  // 500.00 opening + 150.00 cash + 100.00 in - 50.00 out = 700.00. The 200.00 by card appears in
  // tipos_pago only.
  EXPECT_EQ(c.saldo_fs_fin.a_texto(), "700.00");
  ASSERT_EQ(c.tipos_pago.size(), 2u);
  // The fields are payment type, sales, tips and number of payments. Type 1 is what pago() gives
  // cash by default and type 2 what it gives card.
  EXPECT_EQ(c.tipos_pago[0], (basedatos::cortes::TipoPago{1, dec("150.00"), dec("0"), 1}));
  EXPECT_EQ(c.tipos_pago[1], (basedatos::cortes::TipoPago{2, dec("200.00"), dec("0"), 1}));
  // One recomputation saves the cut once, under its own id and with no expiry, unlike kitchen
  // orders, which are saved with one.
  const auto gs = e.guardados(TipoArchivoLocal::Cortes);
  ASSERT_EQ(gs.size(), 1u);
  EXPECT_EQ(gs[0].clave, id);
  EXPECT_EQ(gs[0].caducidad, std::nullopt);
}

TEST(VentasCortes, DosPagosDelMismoTipoSonUnaEntrada) {
  Entorno e;
  const std::string id = e.corte(1);
  // Both payments have type 1, so they add up in one entry: 10.50 + 4.25 = 14.75 in sales, 1.00 +
  // 0.50 = 1.50 in tips, two payments.
  e.cuenta("A1")->bloquear()->pagos = {{"p1", pago("p1", ClasePago::F, "10.50", id, 1, "1.00")},
                                       {"p2", pago("p2", ClasePago::F, "4.25", id, 1, "0.50")}};
  ASSERT_TRUE(basedatos::cortes::recalc_corte(e.ctx, id));
  const Corte c = e.copia_corte(id);
  ASSERT_EQ(c.tipos_pago.size(), 1u);
  EXPECT_EQ(c.tipos_pago[0], (basedatos::cortes::TipoPago{1, dec("14.75"), dec("1.50"), 2}));
  EXPECT_EQ(c.saldo_fs_fin, dec("14.75")) << "tips do not enter the cash balance";
}

TEST(VentasCortes, CerrarConYSinConteo) {
  struct Caso {
    std::optional<Decimal> contado;
    const char* diferencia;
    const char* saldo;
  };
  // The difference is computed minus counted: 700.00 - 680.00 = 20.00 when cash is short, 700.00 -
  // 710.00 = -10.00 when there is too much. A count replaces the final balance; without one the
  // computed 700.00 stays and the difference is zero.
  const std::vector<Caso> casos = {{dec("680.00"), "20.00", "680.00"},
                                   {std::nullopt, "0", "700.00"},
                                   {dec("710.00"), "-10.00", "710.00"}};
  for (const Caso& caso : casos) {
    Entorno e;
    const std::string id = ejemplo(e);
    // Brings the computed balance to 700.00 first, the figure each count is compared with.
    ASSERT_TRUE(basedatos::cortes::recalc_cortes_abiertos(e.ctx));
    ASSERT_TRUE(basedatos::cortes::cerrar_corte(e.ctx, id, caso.contado));
    const Corte c = e.copia_corte(id);
    EXPECT_FALSE(c.es_abierto);
    EXPECT_TRUE(c.respon_cierre.has_value());
    EXPECT_EQ(c.direfencia_fs.a_texto(), caso.diferencia);
    EXPECT_EQ(c.saldo_fs_fin.a_texto(), caso.saldo);
    // One save comes from the recomputation and one from the closing.
    EXPECT_EQ(e.guardados(TipoArchivoLocal::Cortes).size(), 2u);
    // The audit log sits in the test store's own record (e.p.almacen), apart from e.registro,
    // which holds the saves.
    const auto logs = e.p.almacen->registro->copia().logs;
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].first, modelo::EventoLog::Corte);
    EXPECT_EQ(logs[0].second, id + ", Cerrar Corte");
    // A closed cut is no longer followed by the payment operations.
    e.cuenta("A3")->bloquear()->pagos = {{"p9", pago("p9", ClasePago::F, "5.00", id)}};
    // With its only cut closed, the call still succeeds. Had the cut been followed, the 5.00 in
    // cash would have moved its balance.
    ASSERT_TRUE(basedatos::cortes::recalc_cortes_abiertos(e.ctx));
    EXPECT_EQ(e.copia_corte(id).saldo_fs_fin.a_texto(), caso.saldo);
  }
}

TEST(VentasCortes, SinCorteAbiertoNadaCambia) {
  Entorno e;
  // The cut belongs to terminal 2 while the context works as terminal 1, so its payment of 5 must
  // not turn the balance of 10 into 15.
  const std::string otro = e.corte(2, "10");
  e.cuenta("A1")->bloquear()->pagos = {{"p1", pago("p1", ClasePago::F, "5", otro)}};
  ASSERT_TRUE(basedatos::cortes::recalc_cortes_abiertos(e.ctx));
  EXPECT_EQ(e.copia_corte(otro).saldo_fs_fin, dec("10"));
  EXPECT_TRUE(e.registro->copia().guardados.empty());
  // The same lookup has two forms: an empty optional for callers that can go on without a cut, and
  // an error with a text to show for those that need one.
  EXPECT_EQ(basedatos::cortes::obt_id_corte_abierto(e.ctx), std::nullopt);
  auto r = basedatos::cortes::obt_id_corte_abierto_res(e.ctx);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Se requiere un corte de caja abierto");
}

TEST(VentasCortes, ElCorteAbiertoEsElPrimeroDeLaTerminal) {
  Entorno e;
  // Ids share one counter, so the cuts are CORTE1-0 (closed), CORTE2-1, CORTE1-2 and CORTE1-3. The
  // expected answer, CORTE1-2, must skip the closed cut and the one of the other terminal.
  const std::string cerrado = e.corte(1);
  e.ctx.sistema.cortes->bloquear()->buscar(cerrado)->es_abierto = false;
  e.corte(2);
  const std::string primero = e.corte(1);
  e.corte(1);
  EXPECT_EQ(basedatos::cortes::obt_id_corte_abierto(e.ctx), primero);
  EXPECT_EQ(*basedatos::cortes::obt_id_corte_abierto_res(e.ctx), primero);
}

TEST(VentasCortes, ElFinDeDiaCierraLosCortesDeTodasLasTerminales) {
  Entorno e;
  const std::string uno = e.corte(1, "100");
  const std::string dos = e.corte(2, "50");
  const std::string cerrado = e.corte(3);
  e.ctx.sistema.cortes->bloquear()->buscar(cerrado)->es_abierto = false;
  // This payment is left out of the balance on purpose: a recomputation while closing would give
  // 105 instead of 100.
  e.cuenta("A1")->bloquear()->pagos = {{"p1", pago("p1", ClasePago::F, "5", uno)}};
  e.ctx.sistema.vars->bloquear()->dob = librerias::tiempo::Fecha{2025, 8, 11};

  ::testing::internal::CaptureStdout();
  auto r = sistema::fin_de_dia(e.ctx);  // holds the day counters while it closes the cuts
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r) << r.error();

  for (const auto& id : {uno, dos, cerrado}) EXPECT_FALSE(e.copia_corte(id).es_abierto) << id;
  EXPECT_EQ(e.copia_corte(uno).saldo_fs_fin, dec("100")) << "closed without a count: not recomputed";
  // This cut was closed above by setting the flag alone, so a missing respon_cierre shows that the
  // end of day did not close it a second time.
  EXPECT_FALSE(e.copia_corte(cerrado).respon_cierre.has_value());
  std::vector<std::string> detalles;
  // Only cut events are compared, so other events the end of day may log do not matter. An entry
  // without detail becomes an empty string and would fail the comparison.
  for (const auto& [evento, detalle] : e.p.almacen->registro->copia().logs)
    if (evento == modelo::EventoLog::Corte) detalles.push_back(detalle.value_or(""));
  EXPECT_EQ(detalles, (std::vector<std::string>{uno + ", Cerrar Corte", dos + ", Cerrar Corte"}));
  EXPECT_EQ(e.guardados(TipoArchivoLocal::Cortes).size(), 2u);
}

TEST(VentasCortes, UnMovimientoAbreElCajonEImprimeSuTicket) {
  Entorno e;
  const std::string id = e.corte(1, "20.00");
  int cajon = 0;
  std::vector<std::pair<Corte, MovimientoFisico>> tickets;
  basedatos::AccionesVentas acciones;
  // Both actions are replaced by recorders, so the test can count the drawer openings and keep the
  // exact cut and movement given to the ticket.
  acciones.abrir_cajon = [&](const sistema::Contexto&) { ++cajon; };
  acciones.imprimir_movimiento = [&](const sistema::Contexto&, Corte c, MovimientoFisico m) {
    tickets.emplace_back(std::move(c), std::move(m));
  };
  ASSERT_TRUE(basedatos::cortes::agregar_movimiento_fisico(e.ctx, id, TipoMovimiento::S, "Retiro", dec("5.50"),
                                                           acciones));
  const Corte c = e.copia_corte(id);
  ASSERT_EQ(c.movimientos_fs.size(), 1u);
  const MovimientoFisico& m = c.movimientos_fs[0];
  EXPECT_TRUE(m.activo);
  EXPECT_EQ(m.cat, 0);
  EXPECT_EQ(m.concepto, "Retiro");
  EXPECT_FALSE(m.id.empty());
  EXPECT_EQ(c.sal_mfs, dec("5.50"));
  // 20.00 opening - 5.50 out = 14.50. Adding the movement updates the totals itself, with no
  // separate recomputation.
  EXPECT_EQ(c.saldo_fs_fin, dec("14.50"));
  EXPECT_EQ(cajon, 1);
  ASSERT_EQ(tickets.size(), 1u);
  // The ticket must receive the cut with the movement and the new balance already in it, not the
  // state from before.
  EXPECT_EQ(tickets[0].first, c);
  EXPECT_EQ(tickets[0].second, m);
  EXPECT_EQ(e.guardados(TipoArchivoLocal::Cortes).size(), 1u);
}

TEST(VentasCortes, UnMontoFueraDeRangoDejaElCorteComoEstaba) {
  Entorno e;
  // The opening balance is so large that adding 1 no longer fits in a Decimal, which makes the
  // balance sum fail.
  const std::string id = e.corte(1, "79228162514264337593543950335");
  const Corte antes = e.copia_corte(id);
  int cajon = 0;
  basedatos::AccionesVentas acciones;
  acciones.abrir_cajon = [&](const sistema::Contexto&) { ++cajon; };
  // The failure has to come before the movement is kept, the drawer opens or anything is saved, as
  // the checks below confirm.
  EXPECT_FALSE(basedatos::cortes::agregar_movimiento_fisico(e.ctx, id, TipoMovimiento::E, "Fondo", dec("1"), acciones));
  EXPECT_EQ(e.copia_corte(id), antes);
  EXPECT_EQ(cajon, 0);
  // The same overflow reached by the other path, a cash payment picked up by the recomputation.
  e.cuenta("A1")->bloquear()->pagos = {{"p1", pago("p1", ClasePago::F, "1", id)}};
  EXPECT_FALSE(basedatos::cortes::recalc_cortes_abiertos(e.ctx));
  EXPECT_EQ(e.copia_corte(id), antes);
  EXPECT_TRUE(e.registro->copia().guardados.empty());
}

TEST(VentasCortes, UnGuardadoFallidoSeDevuelveYElCambioQueda) {
  Entorno e;
  const std::string id = e.corte(1);
  e.cuenta("A1")->bloquear()->pagos = {{"p1", pago("p1", ClasePago::F, "8", id)}};
  e.fallar(true);
  auto r = basedatos::cortes::recalc_cortes_abiertos(e.ctx);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find(FALLA), std::string::npos);
  // The cut in memory keeps the new balance, 0 + 8, although the caller got an error. The same
  // holds for the closing below: the cut stays closed.
  EXPECT_EQ(e.copia_corte(id).saldo_fs_fin, dec("8"));
  auto cierre = basedatos::cortes::cerrar_corte(e.ctx, id, dec("8"));
  ASSERT_FALSE(cierre);
  EXPECT_FALSE(e.copia_corte(id).es_abierto);
  EXPECT_EQ(e.p.almacen->registro->copia().logs.size(), 1u) << "the audit entry is still written";
  EXPECT_FALSE(basedatos::cortes::recalc_corte(e.ctx, "NO"));
}

}  // namespace
}  // namespace ventas2
