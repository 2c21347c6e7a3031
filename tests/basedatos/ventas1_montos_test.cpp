// Account amounts: rounding of lines and shares, line and account
// discounts with their residue, taxes inside prices, service extras,
// sub-lines, the invariants of a recomputation, and overflow.
#include <gtest/gtest.h>

#include "basedatos/cuentas_montos.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "ventas1_entorno.hpp"

namespace ventas1_montos_test {

using namespace ventas1_prueba;
using basedatos::cuentas::calcular_montos;
using basedatos::cuentas::Descuento;
using basedatos::cuentas::DescuentoPartida;
using basedatos::cuentas::ServExtra;
using modelo::Perspectiva;
using modelo::TipoDescuento;

/// Value and scale at once: "30.02" is not "30.020".
#define EXPECT_DEC(valor, texto) EXPECT_EQ((valor).a_texto(), (texto))

// Builds a share as a line would already carry it, tied to its discount by id_trans. It starts
// active and with no amount or quantity set, so what a test later reads in monto, cant or activo
// was put there by the computation.
DescuentoPartida parte_de(const std::string& clave) {
  DescuentoPartida p;
  p.id = "p-" + clave;
  p.id_trans = clave;
  p.activo = true;
  return p;
}

// Returns the first share with this key, or null when the line has none. The pointer aims into the
// line's own vector, so look the share up again after anything that replaces or grows that vector.
const DescuentoPartida* parte(const Partida& p, const std::string& clave) {
  for (const auto& d : p.descuentos)
    if (d.id_trans == clave) return &d;
  return nullptr;
}

/// Sum of the active shares of a discount on lines and sub-lines.
Decimal suma_partes(const std::vector<SubPartida>& subs, const std::string& clave) {
  // Starts from zero, so an empty list of sub-lines adds nothing and ends the recursion below.
  Decimal s;
  for (const auto& sp : subs) {
    for (const auto& d : sp.descuentos)
      if (d.activo && d.id_trans == clave) s = *s.sumar(d.monto);
    // Sub-lines can hang from sub-lines, and a share at a deeper level counts as much as one at
    // the top.
    s = *s.sumar(suma_partes(sp.sub_partidas, clave));
  }
  return s;
}
// Adds the shares on the lines themselves and leaves the nested ones to the overload above. It
// looks at the activo flag of the share, not of the line, so an active share left on an inactive
// line would be counted and break the check in invariantes.
Decimal suma_partes(const Cuenta& c, const std::string& clave) {
  Decimal s;
  for (const auto& p : c.partidas) {
    for (const auto& d : p.descuentos)
      if (d.activo && d.id_trans == clave) s = *s.sumar(d.monto);
    s = *s.sumar(suma_partes(p.sub_partidas, clave));
  }
  return s;
}

// Each test gets a fresh context and an empty account. The tests fill c by hand and recompute it
// in place, so state carries over between computations within one test but not between tests.
class MontosCuenta : public ::testing::Test {
 protected:
  Entorno e;
  Cuenta c;

  // ASSERT_TRUE leaves only this helper when it fails: the test is marked as failed, but its body
  // goes on with the lines after the call.
  void calcular() { ASSERT_TRUE(calcular_montos(c, e.ctx)); }

  /// total = subtotal − discounts + extras, and every discount's amount is
  /// the sum of its shares.
  void invariantes() {
    // Line discounts and account discounts are kept in separate sums and both are subtracted.
    // Taxes don't appear because prices already contain them.
    auto esperado = c.subtotal.restar(c.desc_indv)->restar(c.desc_glob)->sumar(c.srvex);
    EXPECT_EQ(*esperado, c.total);
    // Covers inactive discounts too: their amount has to be zero, since no active share adds to
    // it.
    for (const auto& [clave, d] : c.descuentos) EXPECT_EQ(suma_partes(c, clave), d.monto) << clave;
    // Recomputes a copy, so c stays as the test left it. Comparing whole accounts catches sums
    // that pile up and shares that are appended again instead of being reused.
    Cuenta otra = c;
    ASSERT_TRUE(calcular_montos(otra, e.ctx));
    EXPECT_EQ(otra, c) << "a second computation changed the account";
  }
};

// -----------------------------------------------------------------------------
// Lines
// -----------------------------------------------------------------------------

TEST_F(MontosCuenta, SubtotalDeLineaRedondeaAMitadParAlFinal) {
  struct Caso {
    const char* pu;
    const char* subtotal;
  };
  // Multiplier 2 × quantity 1.5 gives 3 units. 10.005 × 3 = 30.015 goes up to 30.02 and 10.015 × 3
  // = 30.045 goes down to 30.04, both to the even cent. Rounding the price first would give 30.00
  // and 30.06. The last two cases show that short results aren't padded to two decimals.
  for (const Caso& caso : {Caso{"10.005", "30.02"}, Caso{"10.025", "30.08"}, Caso{"10.015", "30.04"},
                           Caso{"10", "30.0"}, Caso{"5", "15.0"}}) {
    c.partidas = {e.linea(1, "2", caso.pu, "1.5")};
    calcular();
    EXPECT_DEC(c.partidas[0].montos.subtotal, caso.subtotal) << caso.pu;
    EXPECT_DEC(c.subtotal, caso.subtotal);
    EXPECT_DEC(c.total, caso.subtotal);
  }
}

TEST_F(MontosCuenta, LineaInactivaConservaSusMontosPeroNoCuenta) {
  c.partidas = {e.linea(1, "1", "10"), e.linea(1, "2", "7.50")};
  // The inactive line still gets its own 2 × 7.50 = 15.00, but the account subtotal must stay at
  // 10 and not reach 25.00.
  c.partidas[1].activo = false;
  c.descuentos.insertar("C1", descuento("C1", TipoDescuento::C, Perspectiva::Porc, "10"));
  calcular();
  EXPECT_DEC(c.partidas[1].montos.subtotal, "15.00");
  EXPECT_DEC(c.partidas[1].montos.total, "15.00");
  EXPECT_DEC(c.subtotal, "10");
  // With no share here, the base of the account discount is the 10 of the active line alone.
  EXPECT_EQ(parte(c.partidas[1], "C1"), nullptr);
  // f = 10 / 100 = 0.1: the share 10 × 0.1 keeps one decimal.
  EXPECT_DEC(c.total, "9.0");
  invariantes();
}

// -----------------------------------------------------------------------------
// Line discounts
// -----------------------------------------------------------------------------

TEST_F(MontosCuenta, DescuentoDeLinea) {
  struct Caso {
    const char* pu;
    Perspectiva persp;
    const char* valor;
    const char* monto;
  };
  // The cases in order: 0.25 × 10 % = 0.025 rounds to the even 0.02; an amount of 50 is capped at
  // the line's 30; 12.345 rounds to 12.34; 0.35 × 10 % = 0.035 rounds to 0.04.
  for (const Caso& caso : {Caso{"0.25", Perspectiva::Porc, "10", "0.02"}, Caso{"30", Perspectiva::Monto, "50", "30"},
                           Caso{"30", Perspectiva::Monto, "12.345", "12.34"},
                           Caso{"0.35", Perspectiva::Porc, "10", "0.04"}}) {
    // Starts over from an empty account so that the I1 entry and share of the case before don't
    // mix with this one.
    c = Cuenta{};
    c.partidas = {e.linea(1, "1", caso.pu)};
    c.partidas[0].descuentos.push_back(parte_de("I1"));
    c.descuentos.insertar("I1", descuento("I1", TipoDescuento::I, caso.persp, caso.valor));
    calcular();
    const auto* s = parte(c.partidas[0], "I1");
    ASSERT_NE(s, nullptr);
    EXPECT_DEC(s->monto, caso.monto) << caso.pu << " " << caso.valor;
    EXPECT_TRUE(s->activo);
    EXPECT_DEC(s->cant, "1");
    EXPECT_DEC(c.descuentos.buscar("I1")->monto, caso.monto);
    EXPECT_DEC(c.desc_indv, caso.monto);
    invariantes();
  }
}

TEST_F(MontosCuenta, ParteSinDescuentoVigenteQuedaEnCeros) {
  c.partidas = {e.linea(1, "1", "10")};
  // Three ways a share can relate to the account: no entry under its key, an entry that is
  // inactive, and an active account discount.
  c.partidas[0].descuentos = {parte_de("nadie"), parte_de("I1"), parte_de("C1")};
  // A leftover amount that must be wiped: if it survived, 3 would still show on a share that no
  // discount backs.
  c.partidas[0].descuentos[0].monto = D("3");
  auto i1 = descuento("I1", TipoDescuento::I, Perspectiva::Monto, "1");
  i1.activo = false;
  c.descuentos.insertar("I1", i1);
  c.descuentos.insertar("C1", descuento("C1", TipoDescuento::C, Perspectiva::Monto, "2"));
  calcular();
  EXPECT_FALSE(c.partidas[0].descuentos[0].activo);
  EXPECT_DEC(c.partidas[0].descuentos[0].monto, "0");
  EXPECT_FALSE(c.partidas[0].descuentos[1].activo);
  // The account discount uses its own share record, found by key.
  EXPECT_TRUE(c.partidas[0].descuentos[2].activo);
  EXPECT_DEC(c.partidas[0].descuentos[2].monto, "2.0");  // 10 × (2 / 10)
  EXPECT_DEC(c.desc_indv, "0");
  EXPECT_DEC(c.total, "8.0");
  invariantes();
}

// -----------------------------------------------------------------------------
// Account discounts
// -----------------------------------------------------------------------------

TEST_F(MontosCuenta, ResiduoDelRedondeoVaALaUltimaLinea) {
  // The account amount is 0.15 × 50 % = 0.075, rounded to 0.08. Each share is 0.025, rounded to
  // 0.02, which makes 0.06 in all. The missing 0.02 goes to the last line, whose share becomes
  // 0.04.
  c.partidas = {e.linea(1, "1", "0.05"), e.linea(1, "1", "0.05"), e.linea(1, "1", "0.05")};
  c.descuentos.insertar("C1", descuento("C1", TipoDescuento::C, Perspectiva::Porc, "50"));
  calcular();
  EXPECT_DEC(parte(c.partidas[0], "C1")->monto, "0.02");
  EXPECT_DEC(parte(c.partidas[1], "C1")->monto, "0.02");
  EXPECT_DEC(parte(c.partidas[2], "C1")->monto, "0.04");
  EXPECT_DEC(c.descuentos.buscar("C1")->monto, "0.08");
  EXPECT_DEC(c.desc_glob, "0.08");
  EXPECT_DEC(c.total, "0.07");
  invariantes();
}

TEST_F(MontosCuenta, ResiduoNegativoNuncaDejaUnaParteBajoCero) {
  // Seven lines of 0.03 at 50 %: A = round2(0.105) = 0.10, but each share
  // rounds to 0.02 (0.14 in all); the 0.04 too much comes off the last two.
  for (int i = 0; i < 7; ++i) c.partidas.push_back(e.linea(1, "1", "0.03"));
  c.descuentos.insertar("C1", descuento("C1", TipoDescuento::C, Perspectiva::Porc, "50"));
  calcular();
  EXPECT_DEC(c.descuentos.buscar("C1")->monto, "0.10");
  for (int i = 0; i < 5; ++i) EXPECT_DEC(parte(c.partidas[i], "C1")->monto, "0.02");
  // The last share can give up only its own 0.02 before it reaches zero, so the other 0.02 comes
  // from the line before it. Taking all 0.04 from the last line would leave it at −0.02.
  EXPECT_DEC(parte(c.partidas[5], "C1")->monto, "0.00");
  EXPECT_DEC(parte(c.partidas[6], "C1")->monto, "0.00");
  invariantes();
}

TEST_F(MontosCuenta, DescuentoMayorQueLaBaseYElSiguienteSinNada) {
  c.partidas = {e.linea(1, "1", "100"), e.linea(1, "2", "100")};
  // The base is 100 + 200 = 300, so the 500 is cut to 300 and takes the whole of both lines. That
  // leaves a base of zero for C2.
  c.descuentos.insertar("C1", descuento("C1", TipoDescuento::C, Perspectiva::Monto, "500"));
  c.descuentos.insertar("C2", descuento("C2", TipoDescuento::C, Perspectiva::Porc, "10"));
  calcular();
  EXPECT_DEC(c.descuentos.buscar("C1")->monto, "300");
  EXPECT_DEC(parte(c.partidas[0], "C1")->monto, "100");
  EXPECT_DEC(parte(c.partidas[1], "C1")->monto, "200");
  EXPECT_DEC(c.partidas[0].montos.total, "0");
  EXPECT_DEC(c.descuentos.buscar("C2")->monto, "0");
  // A discount with nothing left to reduce keeps its entry with amount 0 but puts no share on the
  // lines.
  EXPECT_EQ(parte(c.partidas[0], "C2"), nullptr);
  EXPECT_DEC(c.total, "0");
  invariantes();
}

TEST_F(MontosCuenta, DescuentoDeCuentaSobreLoQueDejanLosAnteriores) {
  c.partidas = {e.linea(1, "1", "80"), e.linea(1, "1", "20")};
  c.partidas[0].descuentos.push_back(parte_de("I1"));
  // Only the first line carries the I1 share, so 50 % takes 40 off the 80 and leaves the 20 alone.
  // If C1 worked on the gross 100 instead of the remaining 60, its shares would be 24 and 6.
  c.descuentos.insertar("I1", descuento("I1", TipoDescuento::I, Perspectiva::Porc, "50"));
  c.descuentos.insertar("C1", descuento("C1", TipoDescuento::C, Perspectiva::Monto, "30"));
  calcular();
  // Base 100 − 40 = 60, f = 0.5: shares of the nets 40 and 20.
  EXPECT_DEC(parte(c.partidas[0], "C1")->monto, "20.0");
  EXPECT_DEC(parte(c.partidas[1], "C1")->monto, "10.0");
  EXPECT_DEC(c.desc_indv, "40");
  EXPECT_DEC(c.desc_glob, "30.0");
  invariantes();
}

TEST_F(MontosCuenta, DescuentoDeCuentaEnSubPartidas) {
  c.partidas = {e.linea(1, "2", "10")};
  SubPartida sp;
  sp.id = "s1";
  sp.cant = D("1");
  // Priced per unit of the top line: 2.50 × multiplier 2 = 5.00, which joins the line's own 20 in
  // the account subtotal.
  sp.mu = D("2.50");
  SubPartida componente;  // mu 0: stored amounts kept, no share
  componente.id = "s2";
  componente.cant = D("-1");
  // This stored 4 must survive the computation yet stay out of the account subtotal, which is
  // 25.00 and not 29.00.
  componente.montos.subtotal = D("4");
  sp.sub_partidas.push_back(componente);
  c.partidas[0].sub_partidas.push_back(sp);
  c.descuentos.insertar("C1", descuento("C1", TipoDescuento::C, Perspectiva::Porc, "10"));
  calcular();
  const auto& s = c.partidas[0].sub_partidas[0];
  EXPECT_DEC(s.montos.subtotal, "5.00");
  EXPECT_DEC(c.subtotal, "25.00");
  ASSERT_EQ(s.descuentos.size(), 1u);
  EXPECT_DEC(s.descuentos[0].monto, "0.50");
  EXPECT_DEC(s.descuentos[0].cant, "1");
  EXPECT_TRUE(s.sub_partidas[0].descuentos.empty());
  EXPECT_DEC(s.sub_partidas[0].montos.subtotal, "4");
  // 10 % of the line's own 20 plus the 0.50 of the sub-line: the two are discounted separately and
  // then summed.
  EXPECT_DEC(c.descuentos.buscar("C1")->monto, "2.50");
  EXPECT_DEC(c.total, "22.50");
  invariantes();
}

// -----------------------------------------------------------------------------
// Taxes and service extras
// -----------------------------------------------------------------------------

TEST(ImpuestoIncluido, ParteDeImpuestoDeUnPrecioConImpuestos) {
  using basedatos::cuentas::impuesto_incluido;
  struct Caso {
    const char* x;
    const char* r;
    const char* imp;  // round6 of the tax, as text
  };
  // The tax inside a price is x · r / (1 + r): 116.00 × 0.16 / 1.16 = 16.00, and 10.00 × 0.08 /
  // 1.08 = 0.740741. A zero or negative rate yields a plain 0, while a zero price keeps its two
  // decimals.
  for (const Caso& caso : {Caso{"116.00", "0.16", "16.00"}, Caso{"10.00", "0.08", "0.740741"},
                           Caso{"10.00", "0", "0"}, Caso{"10.00", "-0.16", "0"}, Caso{"0", "0.16", "0.00"}}) {
    EXPECT_DEC(impuesto_incluido(D(caso.x), D(caso.r)).redondear(6), caso.imp) << caso.x << " " << caso.r;
  }
}

TEST_F(MontosCuenta, ImpuestosDeLineaYDeCuenta) {
  // Articles go in before the lines are built, because linea takes its copy of the catalogue at
  // the moment it is called.
  e.articulo(1, "0.16");
  e.articulo(2, "0.08", "0.03");
  c.partidas = {e.linea(1, "1", "116.00"), e.linea(2, "1", "10.00")};
  calcular();
  EXPECT_DEC(c.partidas[0].montos.imp1, "16.00");
  EXPECT_DEC(c.partidas[1].montos.imp1, "0.740741");
  // Both taxes are taken from the full price, independently of each other: 10.00 × 0.03 / 1.03 =
  // 0.291262.
  EXPECT_DEC(c.partidas[1].montos.imp2, "0.291262");
  // Lines keep six decimals and the account rounds to two: 16.00 + 0.740741 = 16.740741 becomes
  // 16.74.
  EXPECT_DEC(c.imp1, "16.74");
  EXPECT_DEC(c.imp2, "0.29");
}

TEST_F(MontosCuenta, ServicioExtraPorcentualSobreElTotalSinRedondear) {
  c.partidas = {e.linea(1, "1", "123.45")};
  ServExtra sx;
  sx.activo = true;
  sx.persp = Perspectiva::Porc;
  sx.valor_persp = D("10");
  c.servicios_extras.insertar("X1", sx);
  calcular();
  // 10 % of 123.45 is kept at three decimals, unlike line amounts and discounts, and the account
  // total carries them on.
  EXPECT_DEC(c.servicios_extras.buscar("X1")->montos.subtotal, "12.345");
  EXPECT_DEC(c.srvex, "12.345");
  EXPECT_DEC(c.total, "135.795");
  invariantes();

  // A second one is computed on the total that includes the first.
  c.servicios_extras.insertar("X2", sx);
  calcular();
  // 10 % of 135.795, the total once X1 is in, and not of the 123.45 the lines add up to.
  EXPECT_DEC(c.servicios_extras.buscar("X2")->montos.subtotal, "13.5795");
  EXPECT_DEC(c.total, "149.3745");
  invariantes();

  // Withdrawn, it is 0 and adds nothing.
  c.servicios_extras.buscar("X1")->activo = false;
  calcular();
  EXPECT_DEC(c.servicios_extras.buscar("X1")->montos.subtotal, "0");
  // The same figure as with X1 alone, but now it comes from X2, which is recomputed on 123.45
  // because X1 no longer raises its base.
  EXPECT_DEC(c.total, "135.795");
}

TEST_F(MontosCuenta, ServicioExtraDeMontoConImpuestos) {
  c.partidas = {e.linea(1, "1", "100")};
  ServExtra sx;
  sx.activo = true;
  sx.persp = Perspectiva::Monto;
  sx.valor_persp = D("11.60");
  sx.tasas_imp.imp1 = D("0.16");
  c.servicios_extras.insertar("X1", sx);
  calcular();
  EXPECT_DEC(c.servicios_extras.buscar("X1")->montos.total, "11.60");
  // The 11.60 already includes its tax: 11.60 × 0.16 / 1.16 = 1.6. The total therefore grows by
  // 11.60 and not by 13.20.
  EXPECT_EQ(c.servicios_extras.buscar("X1")->montos.imp1, D("1.6"));
  EXPECT_DEC(c.imp1, "1.60");
  EXPECT_DEC(c.total, "111.60");
}

// -----------------------------------------------------------------------------
// Sub-lines
// -----------------------------------------------------------------------------

TEST_F(MontosCuenta, SubPartidaConMuCeroConservaSusMontosYLoQueCuelga) {
  c.partidas = {e.linea(1, "3", "10")};
  SubPartida cero;
  cero.id = "s0";
  cero.montos.subtotal = D("9.99");
  cero.montos.total = D("9.99");
  SubPartida precio;
  precio.id = "s1";
  precio.mu = D("1.50");
  // push_back copies, so this priced sub-line and the one under hermana are separate objects with
  // their own amounts.
  cero.sub_partidas.push_back(precio);
  SubPartida hermana;
  hermana.id = "s2";
  hermana.mu = D("0.333");
  hermana.sub_partidas.push_back(precio);
  c.partidas[0].sub_partidas = {cero, hermana};
  calcular();
  const auto& subs = c.partidas[0].sub_partidas;
  EXPECT_DEC(subs[0].montos.subtotal, "9.99");
  // A sub-line with mu 0 keeps its stored amounts, and what hangs from it isn't priced, so this
  // child stays at 0 despite its mu of 1.50.
  EXPECT_DEC(subs[0].sub_partidas[0].montos.subtotal, "0");
  // m is the top line's multiplier at every level.
  EXPECT_DEC(subs[1].montos.subtotal, "1.00");
  EXPECT_DEC(subs[1].sub_partidas[0].montos.subtotal, "4.50");
  // The line's 3 × 10 = 30, plus 0.333 × 3 = 0.999 rounded to 1.00, plus 1.50 × 3 = 4.50. The
  // stored 9.99 is left out.
  EXPECT_DEC(c.subtotal, "35.50");
  EXPECT_DEC(c.total, "35.50");

  const auto suma = basedatos::cuentas::sumar_montos_cuentas(c.partidas[0]);
  // This sum covers only what hangs from the line, 1.00 + 4.50, without the line's own 30 and
  // again without the 9.99.
  EXPECT_DEC(suma.subtotal, "5.50");
  EXPECT_DEC(suma.total, "5.50");
  invariantes();
}

// -----------------------------------------------------------------------------
// Payments, overflow, pre-accounts
// -----------------------------------------------------------------------------

TEST_F(MontosCuenta, PagadoSoloCuentaPagosAplicados) {
  basedatos::cuentas::Pago a;
  a.id = "a";
  a.estado = modelo::EstadoPago::A;
  a.venta = D("60.00");
  a.prop = D("5");
  auto b = a;
  b.id = "b";
  // The same amounts as payment a but in another state: if it counted, the sums would be 160.50
  // and 10 instead of 100.50 and 5.
  b.estado = modelo::EstadoPago::C;
  auto d = a;
  d.id = "d";
  d.venta = D("40.50");
  d.prop = D("0");
  c.id = "CTA";
  c.pagos.insertar("a", a);
  c.pagos.insertar("b", b);
  c.pagos.insertar("d", d);
  ASSERT_TRUE(basedatos::cuentas::calc_pagado_y_guardar(c, e.ctx));
  EXPECT_DEC(c.monto_pagado, "100.50");
  EXPECT_DEC(c.monto_prop, "5");
  auto g = e.guardados();
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].tipo, modelo::TipoArchivoLocal::Cuentas);
  EXPECT_EQ(g[0].clave, "CTA");
  // An open account is saved with no expiry.
  EXPECT_EQ(g[0].caducidad, std::nullopt);

  // A closed account expires five days after the business date; a failed
  // save keeps the sums and is reported.
  c.cerrado = true;
  e.fallar(true);
  auto r = basedatos::cuentas::calc_pagado_y_guardar(c, e.ctx);
  ASSERT_FALSE(r);
  // The cause given by the save has to remain readable inside the reported error, whatever text
  // surrounds it.
  EXPECT_NE(r.error().find("falla de prueba"), std::string::npos);
  e.fallar(false);
  ASSERT_TRUE(basedatos::cuentas::calc_pagado_y_guardar(c, e.ctx));
  EXPECT_EQ(e.guardados().back().caducidad, std::optional<std::uint64_t>(5));
}

TEST_F(MontosCuenta, DesbordamientoDejaLaCuentaComoEstaba) {
  c.partidas = {e.linea(1, "1", "10")};
  calcular();
  const Cuenta antes = c;
  auto grande = *Decimal::desde_texto("79228162514264337593543950335");
  c.partidas.push_back(e.linea(1, "1", "10"));
  // The value fits in a Decimal by itself; it is the multiplier of 2 that takes the line beyond
  // the range.
  c.partidas.back().pu = grande;
  c.partidas.back().mult = D("2");
  // Taken after the new line is added, because a failed computation must give back the account as
  // it was handed in, with that line still there.
  const Cuenta con_linea = c;
  auto r = calcular_montos(c, e.ctx);
  ASSERT_FALSE(r);
  // rfind with position 0 tests for a prefix: the message opens with this sentence and the cause
  // follows it.
  EXPECT_EQ(r.error().rfind("No se pudieron calcular los montos de la cuenta: ", 0), 0u) << r.error();
  EXPECT_EQ(c, con_linea);
  EXPECT_EQ(c.total, antes.total);

  // A sum of payments beyond the type saves nothing.
  basedatos::cuentas::Pago p;
  p.id = "p1";
  p.venta = grande;
  c.pagos.insertar("p1", p);
  // Each payment fits alone and only their sum overflows. The store isn't set to fail here, so the
  // empty list of saves shows that the error came before saving.
  p.id = "p2";
  c.pagos.insertar("p2", p);
  EXPECT_FALSE(basedatos::cuentas::calc_pagado_y_guardar(c, e.ctx));
  EXPECT_TRUE(e.guardados().empty());
}

TEST_F(MontosCuenta, DesbordamientoEnUnaLineaDevuelveLasAnterioresComoEstaban) {
  // The lines before the one that overflows were already reset and
  // recomputed when it fails: their stale amounts, shares and sub-lines
  // come back as stored, and so does every line after it.
  c.partidas = {e.linea(1, "1", "10"), e.linea(2, "1", "20"), e.linea(3, "1", "30")};
  // Amounts that a computation would not produce for a line of 10, so a line left recomputed after
  // the failure can't pass for the original.
  c.partidas[0].montos.desc = D("3");
  c.partidas[0].montos.total = D("999");
  DescuentoPartida vieja;
  vieja.activo = true;
  vieja.id = "P1";
  // The account has no discount C9, so a computation would switch this share off and set it to 0.
  // Getting it back active and with 7 shows that shares are restored too.
  vieja.id_trans = "C9";
  vieja.cant = D("1");
  vieja.monto = D("7");
  c.partidas[0].descuentos.push_back(vieja);
  c.partidas[0].sub_partidas.push_back(SubPartida{});
  c.partidas[0].sub_partidas[0].mu = D("5");
  c.partidas[0].sub_partidas[0].montos.desc = D("1.5");
  c.partidas[0].sub_partidas[0].descuentos.push_back(vieja);
  c.partidas[1].pu = *Decimal::desde_texto("79228162514264337593543950335");
  c.partidas[1].mult = D("2");
  // Line three lies beyond the failure. Its stored 4 differs from the 30 it would compute to,
  // which reveals whether it was touched.
  c.partidas[2].montos.subtotal = D("4");
  const Cuenta antes = c;
  ASSERT_FALSE(calcular_montos(c, e.ctx));
  EXPECT_EQ(c, antes);
}

TEST_F(MontosCuenta, DesbordamientoTardioDeshaceLoQueYaHabiaCambiado) {
  // A promotion and an account discount have created their entry and
  // shares when a service extra overflows in step 7: all of it goes.
  modelo::descuentos::Descuento promo;
  promo.activo = true;
  promo.tipo = TipoDescuento::G;
  modelo::descuentos::ReglasAgrupacion regla;
  regla.es_automatico = true;
  modelo::descuentos::Grupo g;
  // One unit of article 1 is enough to trigger the promotion and one unit is affected, so the
  // first line gets 10 % off without anyone applying it.
  g.arts = {1};
  g.acumular = D("1");
  g.afectar = D("1");
  g.accion = modelo::descuentos::AccionAfectacion{modelo::TipoAfectacion::DescPorc, D("10")};
  regla.grupos.push_back(g);
  promo.reglas_agrupacion = regla;
  e.promocion(5, promo);
  c.partidas = {e.linea(1, "1", "10"), e.linea(2, "1", "20")};
  c.partidas[1].sub_partidas.push_back(SubPartida{});
  c.partidas[1].sub_partidas[0].mu = D("5");
  c.descuentos.insertar("C1", descuento("C1", TipoDescuento::C, Perspectiva::Porc, "10"));
  ServExtra sx;
  sx.activo = true;
  sx.persp = Perspectiva::Porc;
  sx.valor_persp = *Decimal::desde_texto("79228162514264337593543950335");
  c.servicios_extras.insertar("X1", sx);
  // A stale subtotal at account level, to check that the account's own sums are put back along
  // with its lines.
  c.subtotal = D("1.23");
  const Cuenta antes = c;
  auto r = calcular_montos(c, e.ctx);
  ASSERT_FALSE(r);
  EXPECT_EQ(c, antes);
  // Just C1, which the test inserted; the entry made for the promotion is gone.
  EXPECT_EQ(c.descuentos.size(), 1u);
  EXPECT_TRUE(c.partidas[0].descuentos.empty());
  EXPECT_TRUE(c.partidas[1].sub_partidas[0].descuentos.empty());

  // Without the extra the same account computes, and a later failure
  // restores the computed state, shares and entries included.
  c.servicios_extras.buscar("X1")->activo = false;
  calcular();
  EXPECT_EQ(c.descuentos.size(), 2u);
  c.servicios_extras.buscar("X1")->activo = true;
  // Copied after X1 is switched on again, so the flag is equal on both sides. This time entries
  // and shares exist before the failure and must be kept, whereas the first failure had to remove
  // them.
  const Cuenta calculada = c;
  ASSERT_FALSE(calcular_montos(c, e.ctx));
  EXPECT_EQ(c, calculada);
}

TEST_F(MontosCuenta, CuentaDePrecuentaSinPromocionesPeroConSusDescuentos) {
  modelo::descuentos::Descuento promo;
  promo.activo = true;
  promo.tipo = TipoDescuento::G;
  promo.nom = "Todo gratis";
  modelo::descuentos::ReglasAgrupacion regla;
  regla.es_automatico = true;
  modelo::descuentos::Grupo g;
  g.arts = {1};
  g.acumular = D("1");
  g.afectar = D("1");
  // At 100 % the promotion would take the whole line, so whether it ran is plain from the total.
  g.accion = modelo::descuentos::AccionAfectacion{modelo::TipoAfectacion::DescPorc, D("100")};
  regla.grupos.push_back(g);
  promo.reglas_agrupacion = regla;
  e.promocion(5, promo);

  c.partidas = {e.linea(1, "1", "10")};
  // The presence of a pre-account is what holds promotions back, even when it is empty. C1 still
  // applies: 10 − 1.0 = 9.0.
  c.precuenta = basedatos::cuentas::Precuenta{};
  c.descuentos.insertar("C1", descuento("C1", TipoDescuento::C, Perspectiva::Porc, "10"));
  calcular();
  EXPECT_EQ(c.descuentos.size(), 1u);
  EXPECT_DEC(c.total, "9.0");

  // The same account without its pre-account now receives the promotion, which gets its own entry
  // next to C1. The line drops to 0 and leaves C1 no base.
  c.precuenta.reset();
  calcular();
  EXPECT_EQ(c.descuentos.size(), 2u);
  EXPECT_DEC(c.total, "0");
  invariantes();
}

}  // namespace
