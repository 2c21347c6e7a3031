// Automatic promotions: n-for-m offers, combos, pooling by article or all
// together, day and hour limits, order modes, units taken by line discounts
// and earlier promotions, promotions that stop applying, and the new unit
// price.
#include <gtest/gtest.h>

#include "basedatos/cuentas_montos.hpp"
#include "basedatos/promociones.hpp"
#include "ventas1_entorno.hpp"

namespace ventas1_promociones_test {

using namespace ventas1_prueba;
using basedatos::cuentas::calcular_montos;
using basedatos::cuentas::DescuentoPartida;
using modelo::TipoAfectacion;
using modelo::TipoDescuento;
namespace md = modelo::descuentos;

// Compares the decimal as text, so trailing zeros count: "10.00" and "10" are equal as numbers but
// fail here. The expected strings therefore also fix the number of decimals.
#define EXPECT_DEC(valor, texto) EXPECT_EQ((valor).a_texto(), (texto))

// Each application of the promotion takes acumular units from the group, and the action applies to
// afectar of them. Without an action the group only has to be present, like the burger in the
// combo test.
md::Grupo grupo(std::vector<std::int32_t> arts, std::string_view acumular, std::string_view afectar,
                std::optional<md::AccionAfectacion> accion) {
  md::Grupo g;
  g.arts = std::move(arts);
  g.acumular = D(acumular);
  g.afectar = D(afectar);
  g.accion = std::move(accion);
  return g;
}

// The meaning of valor depends on tipo: a percentage for DescPorc, an amount for DescMonto, a unit
// price for NuevoPU.
md::AccionAfectacion accion(TipoAfectacion tipo, std::string_view valor) { return {tipo, D(valor)}; }

// Gives a promotion that passes every filter: active, of type G, automatic, and with no limit on
// days, hours, dates or order modes. Each test then changes just the condition it is about.
md::Descuento promo(std::vector<md::Grupo> grupos, bool iguales = true, bool diferentes = false) {
  md::Descuento d;
  d.activo = true;
  d.tipo = TipoDescuento::G;
  d.nom = "Promo";
  md::ReglasAgrupacion r;
  r.es_automatico = true;
  r.modo_acumulacion.arts_iguales = iguales;
  r.modo_acumulacion.arts_diferentes = diferentes;
  r.grupos = std::move(grupos);
  d.reglas_agrupacion = std::move(r);
  return d;
}

/// The share of the promotion entry of catalogue id `id_dsc` on a line.
const DescuentoPartida* parte_promo(const Cuenta& c, const Partida& p, std::int32_t id_dsc) {
  // The account key of a promotion is generated, so the entry is found by its catalogue id first
  // and the line's share is then matched by that key. A null result means the promotion did not
  // touch the line. The pointer goes stale once the lines or their shares change.
  for (const auto& [clave, d] : c.descuentos) {
    if (d.id_dsc != id_dsc) continue;
    for (const auto& s : p.descuentos)
      if (s.id_trans == clave) return &s;
  }
  return nullptr;
}

// Returns the entry whether or not it is still active, so callers check activo themselves.
const basedatos::cuentas::Descuento* entrada(const Cuenta& c, std::int32_t id_dsc) {
  for (const auto& [clave, d] : c.descuentos)
    if (d.id_dsc == id_dsc) return &d;
  return nullptr;
}

class PromocionesAutomaticas : public ::testing::Test {
 protected:
  Entorno e;
  Cuenta c;
  void calcular() { ASSERT_TRUE(calcular_montos(c, e.ctx)); }
  // Recomputing an account that is already up to date must change nothing. This catches entries or
  // shares being added again, or given new keys, on every pass.
  void estable() {
    Cuenta otra = c;
    ASSERT_TRUE(calcular_montos(otra, e.ctx));
    EXPECT_EQ(otra, c);
    EXPECT_EQ(otra.descuentos.size(), c.descuentos.size());
  }
};

TEST_F(PromocionesAutomaticas, TresPorDosEnAmbosModos) {
  for (bool iguales : {true, false}) {
    // With a single article, pooling by article or all together gives the same bucket, so both
    // modes must agree.
    e.promocion(7, promo({grupo({10}, "3", "1", accion(TipoAfectacion::DescPorc, "100"))}, iguales));
    c = Cuenta{};
    // Four units allow one application of three. It takes the cheapest first, both units at 10 and
    // one at 12, and makes the cheapest one free: 44 - 10 = 34. The dearer line comes first, so
    // line order alone cannot give this result.
    c.partidas = {e.linea(10, "2", "12.00"), e.linea(10, "2", "10.00")};
    calcular();
    const auto* caro = parte_promo(c, c.partidas[0], 7);
    const auto* barato = parte_promo(c, c.partidas[1], 7);
    ASSERT_NE(caro, nullptr);
    ASSERT_NE(barato, nullptr);
    EXPECT_DEC(barato->cant, "2");
    EXPECT_DEC(barato->afectado, "1");
    EXPECT_DEC(barato->monto, "10.00");
    // This unit was needed to reach three but gets no discount, so it counts in cant and not in
    // afectado.
    EXPECT_DEC(caro->cant, "1");
    EXPECT_DEC(caro->afectado, "0");
    EXPECT_DEC(caro->monto, "0");
    const auto* d = entrada(c, 7);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->activo);
    EXPECT_EQ(d->tipo, TipoDescuento::G);
    EXPECT_EQ(d->persp, modelo::Perspectiva::Monto);
    EXPECT_EQ(d->nom, "Promo");
    EXPECT_DEC(d->monto, "10.00");
    EXPECT_DEC(c.desc_indv, "10.00");
    EXPECT_DEC(c.total, "34.00");
    estable();
  }
}

TEST_F(PromocionesAutomaticas, Combo) {
  e.promocion(3, promo({grupo({1}, "1", "0", std::nullopt), grupo({2}, "1", "1", accion(TipoAfectacion::DescMonto, "5"))},
                       false, false));
  c.partidas = {e.linea(1, "2", "80.00"), e.linea(2, "1", "3.00")};
  calcular();
  const auto* hamburguesa = parte_promo(c, c.partidas[0], 3);
  const auto* bebida = parte_promo(c, c.partidas[1], 3);
  ASSERT_NE(hamburguesa, nullptr);
  ASSERT_NE(bebida, nullptr);
  EXPECT_DEC(hamburguesa->cant, "1");
  EXPECT_DEC(hamburguesa->afectado, "0");
  EXPECT_DEC(hamburguesa->monto, "0");
  // The action takes 5 off, but the drink costs only 3.00, so the discount stops at its price.
  EXPECT_DEC(bebida->monto, "3.00");
  EXPECT_DEC(entrada(c, 3)->monto, "3.00");
  estable();

  // A second drink makes a second combo with the burger's other unit.
  c.partidas.push_back(e.linea(2, "1", "20.00"));
  calcular();
  // The shares are looked up again because adding a line may have moved the others, which would
  // leave the earlier pointers dangling. The new drink costs 20 and gets the full 5, so the entry
  // adds up to 3 + 5 = 8.
  EXPECT_DEC(parte_promo(c, c.partidas[0], 3)->cant, "2");
  EXPECT_DEC(parte_promo(c, c.partidas[2], 3)->monto, "5");
  EXPECT_DEC(entrada(c, 3)->monto, "8.00");
}

TEST_F(PromocionesAutomaticas, CubetasPorArticuloOUnaSola) {
  struct Caso {
    bool iguales;
    bool diferentes;
    const char* total_desc;
  };
  // A at 10, B at 20, two of each, 2 for 1 at 50 %.
  for (const Caso& caso : {Caso{true, false, "15"}, Caso{false, false, "10"}, Caso{true, true, "10"}}) {
    // Clears the catalogue so that only this case's promotion is in force.
    e.ctx.sistema.descuentos->bloquear()->clear();
    e.promocion(4, promo({grupo({1, 2}, "2", "1", accion(TipoAfectacion::DescPorc, "50"))}, caso.iguales,
                         caso.diferentes));
    c = Cuenta{};
    c.partidas = {e.linea(2, "2", "20"), e.linea(1, "2", "10")};
    calcular();
    // By article, each one has two units and one application: 50 % of 10 plus 50 % of 20 is 15. In
    // one bucket the two cheapest units give 5 + 5 = 10. The third case shows that diferentes
    // prevails when both flags are set.
    EXPECT_DEC(c.desc_indv, caso.total_desc) << caso.iguales << caso.diferentes;
    estable();
  }
  // One bucket: sum 4, n = 2, the two cheapest units (both A) get 50 %.
  EXPECT_DEC(parte_promo(c, c.partidas[1], 4)->afectado, "2");
  EXPECT_DEC(parte_promo(c, c.partidas[0], 4)->afectado, "0");
}

TEST_F(PromocionesAutomaticas, DiasYHoras) {
  // The test clock reads 2025-08-12 12:00:00 UTC, a Tuesday (2).
  auto d = promo({grupo({1}, "1", "1", accion(TipoAfectacion::DescPorc, "10"))});
  md::Horarios h;
  // The window covers noon but belongs to day 1. Day 2 has no entry, so the promotion does not
  // apply.
  h.insertar(1, {md::RangoHoras{{8, 0, 0, 0}, {23, 0, 0, 0}}});
  d.horarios = h;
  e.promocion(1, d);
  c.partidas = {e.linea(1, "1", "10")};
  calcular();
  EXPECT_DEC(c.desc_indv, "0");

  // Registered exactly at the window's end qualifies.
  h.insertar(2, {md::RangoHoras{{13, 0, 0, 0}, {9, 0, 0, 0}}, md::RangoHoras{{8, 0, 0, 0}, {12, 0, 0, 0}}});
  d.horarios = h;
  e.promocion(1, d);
  // The hour checked is the one registered on the line. The window from 13 to 9 does not contain
  // noon, so only the second window can admit the line: one matching window is enough.
  c.partidas[0].registro.hora = {12, 0, 0, 0};
  calcular();
  EXPECT_DEC(c.desc_indv, "1");
  // One step of the smallest field past the end is already outside.
  c.partidas[0].registro.hora = {12, 0, 0, 1};
  calcular();
  EXPECT_DEC(c.desc_indv, "0");

  // Dates: an empty list admits no line; a range admits its ends.
  d.horarios.reset();
  // The hour limits were removed just before, so the late hour still on the line no longer
  // matters. An unset list would mean no limit, whereas this list is set but empty.
  d.fechas = std::vector<md::RangoFechas>{};
  e.promocion(1, d);
  calcular();
  EXPECT_DEC(c.desc_indv, "0");
  // The first range ends the day before and the second covers only the 12th, so one matching range
  // is enough and both its ends belong to it.
  d.fechas = std::vector<md::RangoFechas>{{{2025, 8, 1}, {2025, 8, 11}}, {{2025, 8, 12}, {2025, 8, 12}}};
  e.promocion(1, d);
  calcular();
  EXPECT_DEC(c.desc_indv, "1");
}

TEST_F(PromocionesAutomaticas, ModosDeOrden) {
  auto d = promo({grupo({1}, "1", "1", accion(TipoAfectacion::DescPorc, "10"))});
  // The first line keeps the mode given by the environment, which is not in this list, and so gets
  // no share at all. The second gets 10 % of 20.
  d.reglas_agrupacion->modos_orden = std::vector<std::int32_t>{2, 3};
  e.promocion(1, d);
  c.partidas = {e.linea(1, "1", "10"), e.linea(1, "1", "20")};
  c.partidas[1].mod_ord = 3;
  calcular();
  EXPECT_EQ(parte_promo(c, c.partidas[0], 1), nullptr);
  EXPECT_DEC(parte_promo(c, c.partidas[1], 1)->monto, "2");
}

TEST_F(PromocionesAutomaticas, UnidadesTomadasPorDescuentoDeLineaOPromocionAnterior) {
  e.promocion(1, promo({grupo({1}, "2", "2", accion(TipoAfectacion::DescMonto, "1"))}));
  e.promocion(2, promo({grupo({1}, "1", "1", accion(TipoAfectacion::DescPorc, "50"))}));
  c.partidas = {e.linea(1, "3", "10"), e.linea(1, "4", "10")};
  // The second line has a line discount: it takes part in no promotion.
  basedatos::cuentas::Descuento i;
  i.activo = true;
  i.id_trans = "I1";
  i.tipo = TipoDescuento::I;
  i.persp = modelo::Perspectiva::Monto;
  i.valor_persp = D("1");
  // The discount and its share are placed by hand. The share's id_trans must equal this key, since
  // that is what ties the line to the entry.
  c.descuentos.insertar("I1", i);
  DescuentoPartida s;
  s.id = "s";
  s.id_trans = "I1";
  c.partidas[1].descuentos.push_back(s);
  calcular();
  EXPECT_EQ(parte_promo(c, c.partidas[1], 1), nullptr);
  EXPECT_EQ(parte_promo(c, c.partidas[1], 2), nullptr);
  // The first promotion consumes 2 of the 3 units, the second gets the last.
  EXPECT_DEC(parte_promo(c, c.partidas[0], 1)->cant, "2");
  // The amount of 1 is taken once for the application, not once for each of its two units.
  EXPECT_DEC(parte_promo(c, c.partidas[0], 1)->monto, "1");
  // Order matters here: if promotion 2 ran first, it could apply once to each of the three units
  // and leave none for promotion 1.
  EXPECT_DEC(parte_promo(c, c.partidas[0], 2)->cant, "1");
  EXPECT_DEC(parte_promo(c, c.partidas[0], 2)->monto, "5");
  estable();
}

TEST_F(PromocionesAutomaticas, SoloAutomaticasActivasDeTipoG) {
  auto manual = promo({grupo({1}, "1", "1", accion(TipoAfectacion::DescPorc, "10"))});
  manual.reglas_agrupacion->es_automatico = false;
  auto inactiva = promo({grupo({1}, "1", "1", accion(TipoAfectacion::DescPorc, "10"))});
  inactiva.activo = false;
  auto otra = promo({grupo({1}, "1", "1", accion(TipoAfectacion::DescPorc, "10"))});
  otra.tipo = TipoDescuento::C;
  auto sin_grupos = promo({});
  // Requiring zero units would set no limit on how often the promotion applies, so such a group is
  // passed over.
  auto acumular_cero = promo({grupo({1}, "0", "1", accion(TipoAfectacion::DescPorc, "10"))});
  e.promocion(1, manual);
  e.promocion(2, inactiva);
  e.promocion(3, otra);
  e.promocion(4, sin_grupos);
  e.promocion(5, acumular_cero);
  c.partidas = {e.linea(1, "5", "10")};
  calcular();
  // A promotion that never applied leaves no trace, not even an inactive entry.
  EXPECT_TRUE(c.descuentos.empty());
  EXPECT_DEC(c.total, "50");
}

TEST_F(PromocionesAutomaticas, PromocionQueDejaDeAplicarQuedaInactiva) {
  e.promocion(7, promo({grupo({10}, "3", "1", accion(TipoAfectacion::DescPorc, "100"))}));
  c.partidas = {e.linea(10, "3", "10.00")};
  calcular();
  const std::string clave = c.descuentos.en(0).first;
  EXPECT_DEC(c.descuentos.en(0).second.monto, "10.00");
  // Two units no longer reach the three required. The entry and the share stay, inactive and at
  // zero, instead of being erased.
  c.partidas[0].mult = D("2");
  calcular();
  ASSERT_EQ(c.descuentos.size(), 1u);
  EXPECT_FALSE(c.descuentos.en(0).second.activo);
  EXPECT_DEC(c.descuentos.en(0).second.monto, "0");
  ASSERT_EQ(c.partidas[0].descuentos.size(), 1u);
  EXPECT_FALSE(c.partidas[0].descuentos[0].activo);
  EXPECT_DEC(c.total, "20.00");
  // Back in force, the same entry and share are used again.
  c.partidas[0].mult = D("3");
  calcular();
  EXPECT_EQ(c.descuentos.size(), 1u);
  // The key is unchanged, so going in and out of force does not pile up entries on the account.
  EXPECT_EQ(c.descuentos.en(0).first, clave);
  EXPECT_TRUE(c.descuentos.en(0).second.activo);
  EXPECT_EQ(c.partidas[0].descuentos.size(), 1u);
}

TEST_F(PromocionesAutomaticas, NuevoPrecioUnitario) {
  // 2 for the price of one at a new unit price: the affected unit at 4.
  e.promocion(1, promo({grupo({1}, "2", "1", accion(TipoAfectacion::NuevoPU, "4"))}));
  // One of the two units at 10 is charged at 4, which makes a discount of 6 and a total of 20 - 6
  // = 14.
  c.partidas = {e.linea(1, "2", "10")};
  calcular();
  EXPECT_DEC(parte_promo(c, c.partidas[0], 1)->monto, "6");
  EXPECT_DEC(c.total, "14");

  using basedatos::cuentas::descuento_nuevo_pu;
  struct Caso {
    const char* aff;
    const char* bruto;
    const char* valor;
    const char* monto;
  };
  // The discount is the gross amount less units times new price, kept between zero and the gross
  // amount. Three units at 2.505 give 30 - 7.515 = 22.485, which comes out as 22.48. A price of 12
  // would raise the cost, so it gives 0, and a price of -1 gives the gross 20.00 and not 22.
  for (const Caso& caso : {Caso{"1", "10.00", "4", "6.00"}, Caso{"3", "30.00", "2.505", "22.48"},
                           Caso{"1", "10.00", "12", "0"}, Caso{"2", "20.00", "-1", "20.00"},
                           Caso{"1", "10.00", "10", "0.00"}, Caso{"1", "10.00", "0", "10.00"}}) {
    const Decimal m = descuento_nuevo_pu(D(caso.aff), D(caso.bruto), D(caso.valor));
    EXPECT_DEC(m, caso.monto) << caso.aff << " " << caso.valor;
    EXPECT_FALSE(m.es_negativo());
  }
}

}  // namespace
