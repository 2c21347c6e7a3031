// The cash-cut report: identification of open and closed cuts, the cash
// block, the summary and detail forms, and the audit entry.
#include "paneles/funciones/cortes/impresion.hpp"

#include <gtest/gtest.h>

#include "ticket_apoyo.hpp"

namespace {

using namespace ticket_prueba;
using basedatos::cortes::Corte;
using basedatos::cortes::TipoPago;
using modelo::TipoMovimiento;
using prueba_impresion::contiene;
using prueba_impresion::contiene_en_orden;
namespace ci = paneles::funciones::cortes::impresion;

// Checks the printed cash-cut report by building a Corte in memory, printing it through a test
// Terminal and comparing the entries that its virtual printer received. This function supplies a
// fresh open cut with no movements, which the tests then alter for the case at hand. The fixture's
// imprimir sends the cut and returns the entries of that print, while audit records and notices
// are read from the terminal afterwards. In the C entries the first number of each cell is its
// width, and the widths of a row add up to 100, as in 60 + 15 + 25.
Corte corte() {
  Corte c;
  c.id = "CRT-9";
  c.dob = {2025, 8, 12};
  c.trm = 1;
  // User 7 appears in the report as "Ana López" and the time as "08:00"; the tests use 8 for "Beto
  // Ruiz".
  c.registro = {{2025, 8, 12}, {8, 0, 0, 0}, 7, 1};
  // Opening and closing balance are equal because nothing moves in this cut, so both lines print
  // 500.00.
  c.saldo_fs_ini = D("500");
  c.saldo_fs_fin = D("500");
  return c;
}

// GoogleTest builds a new fixture for each test, so traces, audit records and notices start afresh
// and can be counted from zero.
class ReporteCorte : public ::testing::Test {
 protected:
  ReporteCorte() : t("127.0.0.77") { t.catalogo(); }
  // Prints one cut and returns what the printer received for it. Use it only where the print is
  // expected to arrive, since it waits for a new trace.
  V imprimir(const Corte& c, bool detalle) {
    // Must be taken before printing: waiting for one trace more than this keeps a second print in
    // the same test from returning the entries of the first.
    const auto antes = t.trazas().size();
    ci::imprimir_corte(t.ctx(), c, detalle);
    // An EXPECT is needed here because the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(t.esperar_trazas(antes + 1));
    return t.ultima();
  }
  Terminal t;
};

TEST_F(ReporteCorte, UnCorteAbiertoSinMovimientosResumen) {
  // The whole report is compared, so an added, missing or moved entry fails the test. With no
  // sales or movements the cash block goes straight from the opening to the closing balance, and
  // the payment table holds just its total row.
  const V v = imprimir(corte(), false);
  EXPECT_EQ(v, (V{"P|Tacos Don Ruiz|14|1|1",
                  "P|Ruiz y Asociados SA|14|1|0",
                  "P|RFC: RAS010101AAA|14|1|0",
                  "P|Sucursal: Centro|14|1|0",
                  "E1",
                  "L",
                  "P|Corte de caja|22|1|1",
                  "P|Abierto|22|1|1",
                  "L",
                  "C|35:ID:14:0:0|65:CRT-9:14:0:1",
                  "C|35:Periodo::14:0:0|65:12 Ago 2025:14:0:0",
                  "C|35:Terminal::14:0:0|65:Caja 1:14:0:0",
                  "C|35:Apertura::14:0:0|65:12 Ago 2025  08:00:14:0:0",
                  "C|35::14:0:0|65:Ana López:14:0:0",
                  "L",
                  "E0.5",
                  "P|Efectivo|16|0|1",
                  "E0.5",
                  "C|60:Concepto:11:0:0|15:Hora:11:2:0|25:Monto:11:2:0",
                  "L",
                  "C|60:Saldo inicial:14:0:0|15::14:2:0|25:500.00:14:2:0",
                  "L",
                  "L",
                  "C|60:Saldo final:14:0:0|15::14:2:0|25:500.00:14:2:1",
                  "E1",
                  "P|Tipos de pago|16|0|1",
                  "E0.5",
                  "C|49:Tipo:11:0:0|15:Trn.:11:2:0|18:Prop.:11:2:0|18:Venta:11:2:0",
                  "L",
                  "L",
                  "C|49:Total:14:0:1|15:0:14:2:1|18::14:2:1|18:0.00:14:2:1",
                  "E1.5",
                  "E0.5",
                  "L",
                  "P|Impresión:  12 Ago 2025  12:00|14|2|0",
                  "P|Por  Ana López|14|2|0",
                  "L",
                  "P|Final|14|1|0",
                  "E0.5",
                  "X"}));
  const auto a = t.auditoria();
  // Stops the test if the count is wrong, since the lines below index the first record.
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].first, modelo::EventoLog::Corte);
  EXPECT_EQ(a[0].second, "CRT-9, Imprimir Resumen");
}

TEST_F(ReporteCorte, CierreYBloqueDeEfectivo) {
  Corte c = corte();
  c.es_abierto = false;
  // Closing by user 8 at 22:10 adds a second pair of lines below the opening ones, with its own
  // time and name.
  c.respon_cierre = basedatos::responsable::Responsable{{2025, 8, 12}, {22, 10, 0, 0}, 8, 1};
  c.ventas_fs = D("1234.5");
  // Returns are stored as a positive amount and printed as a deduction, -30.00.
  c.dev_fs = D("30");
  // The sign is turned around in print: a positive difference of 20 is a shortage, "Faltante" with
  // -20.00.
  c.direfencia_fs = D("20");
  // The type of movement sets the sign: the S of 100 prints as -100.00 and the E of 100 as 100.00,
  // each followed by the name of its user.
  c.movimientos_fs = {basedatos::cortes::nuevo_movimiento("m1", TipoMovimiento::S, D("100"), "Hielo",
                                                          {{2025, 8, 12}, {9, 5, 0, 0}, 8, 1}),
                      basedatos::cortes::nuevo_movimiento("m2", TipoMovimiento::E, D("100"), "Fondo",
                                                          {{2025, 8, 12}, {9, 6, 0, 0}, 7, 1}),
                      basedatos::cortes::nuevo_movimiento("m3", TipoMovimiento::E, D("77"), "Anulado",
                                                          {{2025, 8, 12}, {9, 7, 0, 0}, 7, 1})};
  // The third movement stays in the list but is inactive, so it must leave no trace in the report.
  c.movimientos_fs[2].activo = false;
  auto v = imprimir(c, false);
  // The listed entries must appear in this order, but others may lie between them, such as the ID
  // and period lines after "Cerrado".
  EXPECT_TRUE(contiene_en_orden(v, {"P|Cerrado|22|1|1", "C|35:Apertura::14:0:0|65:12 Ago 2025  08:00:14:0:0",
                                    "C|35::14:0:0|65:Ana López:14:0:0",
                                    "C|35:Cierre::14:0:0|65:12 Ago 2025  22:10:14:0:0",
                                    "C|35::14:0:0|65:Beto Ruiz:14:0:0"}));
  EXPECT_TRUE(contiene_en_orden(v, {"C|60:Saldo inicial:14:0:0|15::14:2:0|25:500.00:14:2:0", "L",
                                    "C|60:Ventas:14:0:0|15::14:2:0|25:1,234.50:14:2:0",
                                    "C|60:Devoluciones:14:0:0|15::14:2:0|25:-30.00:14:2:0",
                                    "C|60:Hielo:14:0:0|15:09:05:14:2:0|25:-100.00:14:2:0",
                                    "C|3::14:0:0|57:Beto Ruiz:14:0:0|15::14:0:0|25::14:0:0",
                                    "C|60:Fondo:14:0:0|15:09:06:14:2:0|25:100.00:14:2:0",
                                    "C|3::14:0:0|57:Ana López:14:0:0|15::14:0:0|25::14:0:0",
                                    "C|60:Faltante:14:0:0|15::14:2:0|25:-20.00:14:2:0", "L"}));
  // Absence needs its own check, because the ordered comparison does not notice extra entries.
  EXPECT_FALSE(std::any_of(v.begin(), v.end(), [](const std::string& e) { return e.find("Anulado") != e.npos; }));
  // The same cut with the opposite sign becomes a surplus, "Sobrante", printed as a positive
  // 20.00.
  c.direfencia_fs = D("-20");
  EXPECT_TRUE(contiene(imprimir(c, false), "C|60:Sobrante:14:0:0|15::14:2:0|25:20.00:14:2:0"));
}

TEST_F(ReporteCorte, ResumenPorTipoDePago) {
  Corte c = corte();
  c.tipos_pago = {TipoPago{1, D("90"), D("10"), 1}, TipoPago{2, D("0"), D("0"), 0}, TipoPago{3, D("1200"), D("0"), 2},
                  TipoPago{99, D("5"), D("0"), 1}};
  const auto v = imprimir(c, false);
  // "Entrada" is sales plus tips, 90 + 10 = 100.00. A zero tip prints as a blank cell. The totals
  // are 1 + 2 + 1 = 4 transactions and 90 + 1200 + 5 = 1,295.00.
  EXPECT_TRUE(contiene_en_orden(v, {"L", "C|49:Efectivo:14:0:0|15:1:14:2:0|18:10.00:14:2:0|18:90.00:14:2:0",
                                    "C|5::14:0:0|59:Entrada: 100.00:14:0:0|18::14:0:0|18::14:0:0",
                                    "C|49:Dólares:14:0:0|15:2:14:2:0|18::14:2:0|18:1,200.00:14:2:0",
                                    "C|49:???:14:0:0|15:1:14:2:0|18::14:2:0|18:5.00:14:2:0", "L",
                                    "C|49:Total:14:0:1|15:4:14:2:1|18:10.00:14:2:1|18:1,295.00:14:2:1"}));
  EXPECT_FALSE(std::any_of(v.begin(), v.end(), [](const std::string& e) { return e.find("Tarjeta") != e.npos; }));
}

TEST_F(ReporteCorte, DetalleConLosPagosDeLasCuentas) {
  Corte c = corte();
  // Both types carry zeros, yet each gets a section in the detail form, unlike in the summary. The
  // card amounts expected below therefore come from the payments of the accounts and not from
  // these records.
  c.tipos_pago = {TipoPago{1, D("0"), D("0"), 0}, TipoPago{2, D("0"), D("0"), 0}};
  // Account A: two card payments of this cut; account B: one, plus one
  // cancelled, one pending and one of another cut that are not listed.
  const auto de = [](std::string_view venta, std::string_view prop, std::int32_t usu, std::string corte_id = "CRT-9",
                     modelo::EstadoPago estado = modelo::EstadoPago::A) {
    Pago p = pago(2, venta, "MXN", "1", modelo::ClasePago::L, prop);
    p.corte = std::move(corte_id);
    p.registro.usu = usu;
    p.estado = estado;
    return p;
  };
  Cuenta a = cuenta();
  a.id = "A-1";
  a.pagos.insertar("1", de("100", "10", 7));
  auto con_refer = de("50", "0", 8);
  // A payment's reference prints on a line of its own below the payment.
  con_refer.refer = "Aut 4411";
  a.pagos.insertar("2", con_refer);
  Cuenta b = cuenta();
  b.id = "B-2";
  // User 0 prints as "SIS".
  b.pagos.insertar("3", de("25.5", "0", 0));
  // These three differ from the listed payments in one respect each: state C, state P, or another
  // cut's id. The amount 999 occurs nowhere else, so one of them slipping in is easy to detect.
  b.pagos.insertar("4", de("999", "0", 7, "CRT-9", modelo::EstadoPago::C));
  b.pagos.insertar("5", de("999", "0", 7, "CRT-9", modelo::EstadoPago::P));
  b.pagos.insertar("6", de("999", "0", 7, "CRT-1"));
  // The accounts must be in the shared map before printing, since the Corte itself does not hold
  // their payments.
  for (auto* cta : {&a, &b})
    t.ctx().sistema.cuentas->bloquear()->insertar(cta->id, std::make_shared<sistema::Compartido<Cuenta>>(*cta));
  const auto v = imprimir(c, true);
  // Without a tip the user cell takes over the tip column, 37 + 15 = 52. The card total counts 3
  // payments, 100 + 50 + 25.50 = 175.50, and the grand total matches because cash adds nothing.
  EXPECT_TRUE(contiene_en_orden(
      v, {"P|Efectivo|16|0|1", "E0.2", "C|30:Cuenta:11:0:0|37:Usuario:11:0:0|15:Prop.:11:2:0|18:Venta:11:2:0", "L", "L",
          "C|30:Total:14:0:1|37:0:14:0:1|15::14:2:1|18:0.00:14:2:1", "E1.5", "P|Tarjeta|16|0|1", "E0.2",
          "C|30:Cuenta:11:0:0|37:Usuario:11:0:0|15:Prop.:11:2:0|18:Venta:11:2:0", "L",
          "C|30:A-1:14:0:0|37:ANA:14:0:0|15:10.00:14:2:0|18:100.00:14:2:0",
          "C|30:A-1:14:0:0|52:BETO:14:0:0|18:50.00:14:2:0", "C|35::14:0:0|65:Aut 4411:14:0:0",
          "C|30:B-2:14:0:0|52:SIS:14:0:0|18:25.50:14:2:0", "L",
          "C|30:Total:14:0:1|37:3:14:0:1|15:10.00:14:2:1|18:175.50:14:2:1", "E1.5",
          "C|30:Total de Ventas:14:0:1|37:3:14:0:1|15:10.00:14:2:1|18:175.50:14:2:1", "E1.5"}));
  EXPECT_FALSE(std::any_of(v.begin(), v.end(), [](const std::string& e) { return e.find("999") != e.npos; }));
  EXPECT_EQ(t.auditoria().back().second, "CRT-9, Imprimir Detalle");
}

TEST_F(ReporteCorte, AuditoriaTambienTrasUnEnvioFallidoYNadaSinImpresora) {
  impresora_virtual::Opciones o;
  o.ip = "127.0.0.78";
  // A printer in this mode makes the sending fail, which is the case under test.
  o.modo = impresora_virtual::Modo::Cerrada;
  auto cerrada = impresora_virtual::ImpresoraVirtual::iniciar(o);
  ASSERT_TRUE(cerrada);
  t.poner_predeterminada(modelo::MetodoCom::TcpIpv4, (*cerrada)->direccion());
  // Called directly and not through imprimir, which would wait for a trace.
  ci::imprimir_corte(t.ctx(), corte(), true);
  // The attempt is audited although the sending failed, and the user gets a single amber notice.
  ASSERT_EQ(t.auditoria().size(), 1u);
  EXPECT_EQ(t.auditoria()[0].second, "CRT-9, Imprimir Detalle");
  ASSERT_EQ(t.avisos().size(), 1u);
  EXPECT_EQ(t.avisos()[0].color, mensajes::kAmbar);

  t.quitar_predeterminada();
  ci::imprimir_corte(t.ctx(), corte(), false);
  // Still the one record from before: without a default printer nothing is audited, and the notice
  // alone reports it.
  EXPECT_EQ(t.auditoria().size(), 1u);
  EXPECT_EQ(t.avisos().back().texto, "Impresora predeterminada no establecida");
}

}  // namespace
