// The general sales figures of a business date, and their printout.
#include "paneles/reportes/ventas_generales.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "mensajes/confirmacion.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "paneles/funciones/cuentas_cerradas/cuentas_cerradas.hpp"
#include "reportes_apoyo.hpp"

namespace ventas_generales_test {

using namespace reportes_prueba;
using prueba_impresion::contiene;
using prueba_impresion::Terminal;
namespace vg = paneles::reportes::ventas_generales;

/// The elements between the report header (5) and its footer (8).
V cuerpo(const V& v) {
  // With fewer than 13 elements the start (5 in) would lie past the end (8 from the back), so such
  // a printout gives an empty body.
  if (v.size() < 13) return {};
  return V(v.begin() + 5, v.end() - 8);
}

class VentasGenerales : public ::testing::Test {
 protected:
  VentasGenerales() : t("127.0.0.82") {
    t.catalogo();
    // Gives cancellation type 3 a name, which the tests rely on when they register "an1" with that
    // type.
    t.ctx().sistema.tipo_anulacion_art->bloquear()->insertar(
        3, modelo::anulaciones::TipoAnulacionPart{3, 1, "Error de captura", 0});
  }
  const sistema::Contexto& ctx() { return t.ctx(); }
  vg::ResumenVentasGenerales agregar() { return vg::agregar(ctx(), kHoy); }
  V imprimir() {
    // Read before printing, so that the wait below is for this printout and not for one already
    // recorded.
    const auto antes = t.trazas().size();
    vg::imprimir(ctx(), kHoy);
    EXPECT_TRUE(t.esperar_trazas(antes + 1));
    return t.ultima();
  }
  Terminal t;
};

TEST_F(VentasGenerales, CuentaSoloLasCerradasDeLaFechaYDeEllasLoDeLaFecha) {
  Cuenta abierta = cuenta("A", false, kHoy, 7, "50");
  abierta.partidas.push_back(linea(10, "50"));
  pago(abierta, "pa", 1, "50");
  auto parte_abierta = poner(ctx(), abierta);

  // The reverse of the account below: its line and payment are of today but the account is of
  // yesterday. The account's date is tested first, so none of it counts.
  Cuenta otra_fecha = cuenta("B", true, kAyer, 7, "30");
  otra_fecha.partidas.push_back(linea(10, "30", 7, kHoy));
  pago(otra_fecha, "pb", 1, "30", "0", modelo::EstadoPago::A, kHoy);
  poner(ctx(), otra_fecha);

  Cuenta contada = cuenta("C", true, kHoy, 8, "40.00", 3);
  contada.desc_indv = D("1.50");
  contada.desc_glob = D("2");
  // Line and payment are of yesterday inside an account of today. The account's total, diners and
  // discounts count; the line and the payment do not.
  contada.partidas.push_back(linea(10, "40", 7, kAyer));
  pago(contada, "pc", 1, "40", "0", modelo::EstadoPago::A, kAyer);
  poner(ctx(), contada);

  auto r = agregar();
  EXPECT_EQ(r.num_cuentas, 1u);
  EXPECT_EQ(r.num_comensales, 3u);
  // Individual and global discounts are added, 1.50 + 2, and the sum keeps the larger scale, hence
  // 3.50.
  EXPECT_EQ(r.monto_descuentos.a_texto(), "3.50");
  ASSERT_EQ(r.usuarios.size(), 1u) << "the line of another date names no user";
  EXPECT_EQ(r.usuarios.en(0).second.nombre, "Beto Ruiz");
  EXPECT_EQ(r.usuarios.en(0).second.cuentas.a_texto(), "40.00");
  EXPECT_TRUE(r.usuarios.en(0).second.articulos.es_cero());
  EXPECT_TRUE(r.tipos_pago.empty());
  EXPECT_EQ(r.total_pagos.transacciones, 0u);

  // Closed through the part alone, with no save or report, and still picked up by the next call.
  // That holds for an account that was open; the last test shows that a change to one already
  // closed stays unseen until it is touched.
  parte_abierta->bloquear()->cerrado = true;
  r = agregar();
  EXPECT_EQ(r.num_cuentas, 2u);
  ASSERT_EQ(r.tipos_pago.size(), 1u);
  EXPECT_EQ(r.tipos_pago.en(0).second.venta.a_texto(), "50");
  EXPECT_EQ(r.usuarios.en(0).first, 7) << "first met first: the reopened-then-closed account comes first in the map";
}

// State A is the one that counts; P, C and D are passed over. Type 2 has a single payment, in
// state D, so it gets no row at all.
TEST_F(VentasGenerales, SoloLosPagosAplicadosPorTipoYElTotal) {
  Cuenta c = cuenta("C", true);
  pago(c, "p1", 1, "5", "0", modelo::EstadoPago::P);
  pago(c, "p2", 1, "90", "10");
  pago(c, "p3", 1, "7", "1", modelo::EstadoPago::C);
  pago(c, "p4", 2, "8", "0", modelo::EstadoPago::D);
  pago(c, "p5", 99, "20.50");
  pago(c, "p6", 1, "0.50");
  poner(ctx(), c);
  const auto r = agregar();
  ASSERT_EQ(r.tipos_pago.size(), 2u);
  const auto& [id1, ef] = r.tipos_pago.en(0);
  EXPECT_EQ(id1, 1);
  EXPECT_EQ(ef.nombre, "Efectivo");
  // p2 and p6: 90 + 0.50. The entry adds the tip of 10, giving 100.50 over two transactions.
  EXPECT_EQ(ef.venta.a_texto(), "90.50");
  EXPECT_EQ(ef.propina.a_texto(), "10");
  EXPECT_EQ(ef.entrada.a_texto(), "100.50");
  EXPECT_EQ(ef.transacciones, 2u);
  EXPECT_EQ(r.tipos_pago.en(1).second.nombre, "???");
  EXPECT_EQ(r.total_pagos.nombre, "");
  // 90 + 20.50 + 0.50 = 111.00, and 121.00 with the tip of 10.
  EXPECT_EQ(r.total_pagos.venta.a_texto(), "111.00");
  EXPECT_EQ(r.total_pagos.entrada.a_texto(), "121.00");
  EXPECT_EQ(r.total_pagos.transacciones, 3u);
}

TEST_F(VentasGenerales, SumasExactasConSignosYEscalasMezcladas) {
  Cuenta c = cuenta("C", true);
  // The two payments cancel out in sale (10.25 and -10.25) and in tip (-0.01 and 0.01), so each
  // sum passes through a signed value before reaching zero.
  pago(c, "p1", 1, "10.25", "-0.01");
  pago(c, "p2", 1, "-10.25", "0.01");
  poner(ctx(), c);
  auto r = agregar();
  const auto& ef = r.tipos_pago.en(0).second;
  EXPECT_EQ(ef.venta.a_texto(), "0.00") << "a zero made by adding has no minus sign";
  EXPECT_EQ(ef.entrada.a_texto(), "0.00");
  EXPECT_FALSE(ef.venta.signo());

  Cuenta d = cuenta("D", true);
  pago(d, "p1", 2, "-3.10");
  pago(d, "p2", 2, "1.5");
  // The tip's digits equal 2^96 - 1. Adding 0.125 to it would give ...950.460, beyond that at
  // three decimals, while adding the summed sale of -1.475 gives ...948.860, which is below it.
  // The third decimal in the expected text therefore depends on the order of the additions.
  pago(d, "p3", 2, "0.125", "79228162514264337593543950.335");
  poner(ctx(), d);
  r = agregar();
  const auto& tj = r.tipos_pago.en(1).second;
  EXPECT_EQ(tj.venta.a_texto(), "-1.475");
  EXPECT_EQ(tj.propina.a_texto(), "79228162514264337593543950.335");
  EXPECT_EQ(tj.entrada.a_texto(), "79228162514264337593543948.860") << "near the range: added as Decimal adds";
  // Type 1 adds 0.00 to this total, so it equals the sale of type 2: -3.10 + 1.5 + 0.125.
  EXPECT_EQ(r.total_pagos.venta.a_texto(), "-1.475");
}

TEST_F(VentasGenerales, LineasSubLineasAnulacionesYUsuarios) {
  Cuenta c = cuenta("C", true, kHoy, 0, "120");
  // 100 + a priced 15 over a priced 5; an unpriced sub-line over a priced one adds nothing.
  c.partidas.push_back(linea(10, "100", 8, kHoy, {sub(12, "15", "15", {sub(30, "5", "5")}), sub(12, "0", "0", {sub(30, "9", "9")})}));
  // Its key has no record in the account, since `anulacion` is not called for it. The 12.5 goes
  // into the overall sum (12.5 + 7 = 19.5) but has no type to be listed under.
  c.partidas.push_back(anulada(10, "12.5", "sin-registro"));
  c.partidas.push_back(anulada(40, "7", "an1"));
  anulacion(c, "an1", 3);
  c.partidas.push_back(linea(40, "3", 99));
  poner(ctx(), c);
  const auto r = agregar();
  EXPECT_EQ(r.monto_anulaciones.a_texto(), "19.5");
  ASSERT_EQ(r.anulaciones.size(), 1u) << "a key missing from the map counts in the total only";
  EXPECT_EQ(r.anulaciones.en(0).second.nombre, "Error de captura");
  EXPECT_EQ(r.anulaciones.en(0).second.monto.a_texto(), "7");
  // Users 0, 8 and 99. Both cancelled lines carry user 7, and a cancelled line must not bring its
  // user into the table.
  ASSERT_EQ(r.usuarios.size(), 3u);
  // The account's opener is met before the users of its lines, so user 0 comes first.
  EXPECT_EQ(r.usuarios.en(0).second.nombre, "SISTEMA");
  EXPECT_EQ(r.usuarios.en(0).second.cuentas.a_texto(), "120");
  EXPECT_EQ(r.usuarios.en(1).second.nombre, "Beto Ruiz");
  // 100 + 15 + 5. The 9 under the unpriced sub-line is left out, because the walk stops at a
  // sub-line without a price.
  EXPECT_EQ(r.usuarios.en(1).second.articulos.a_texto(), "120");
  EXPECT_TRUE(r.usuarios.en(1).second.cuentas.es_cero()) << "shown as \"--\"";
  EXPECT_EQ(r.usuarios.en(2).second.nombre, "???");
}

TEST_F(VentasGenerales, DescuentosPorIdDelCatalogoConElPrimerNombre) {
  Cuenta a = cuenta("A", true);
  a.desc_glob = D("10");
  descuento(a, "d1", 5, "Jubilado", "4");
  descuento(a, "d2", 6, "Cortesía", "6");
  Cuenta b = cuenta("B", true);
  // Same catalogue id as "d1" but another name, and inactive. It joins the first row, which keeps
  // the name it was opened with, and makes it 4 + 1.25 = 5.25.
  descuento(b, "d3", 5, "Jubilados 2", "1.25", false);
  poner(ctx(), a);
  poner(ctx(), b);
  const auto r = agregar();
  // Comes from the accounts' own discount fields, not from the records: the 1.25 of account B,
  // whose fields are unset, is missing here although its row counts it.
  EXPECT_EQ(r.monto_descuentos.a_texto(), "10");
  ASSERT_EQ(r.descuentos.size(), 2u);
  EXPECT_EQ(r.descuentos.en(0).second.nombre, "Jubilado");
  EXPECT_EQ(r.descuentos.en(0).second.monto.a_texto(), "5.25") << "inactive records add too";
  EXPECT_EQ(r.descuentos.en(1).second.nombre, "Cortesía");
}

TEST_F(VentasGenerales, ImpresionSinCuentasLlevaCadaSeccion) {
  const V v = imprimir();
  EXPECT_EQ(v.front(), "P|Tacos Don Ruiz|14|1|1");
  EXPECT_EQ(v.back(), "X");
  // Each section keeps its title, headings and total row with no data. Two rules in a row are the
  // one below the headings and the one above the total, with no rows between. No entry line
  // follows the payments total, as there are no tips.
  EXPECT_EQ(cuerpo(v), (V{"P|Ventas Generales|22|1|1",
                           "E1",
                           "L",
                           "P|Fecha del negocio: 7 Ene 2026|14|0|0",
                           "L",
                           "E1",
                           "C|1:Número de cuentas:14:0:0|1:0:14:2:0",
                           "C|1:Número de comensales:14:0:0|1:0:14:2:0",
                           "C|1:Monto de descuentos:14:0:0|1:0.00:14:2:0",
                           "C|1:Monto de anulaciones:14:0:0|1:0.00:14:2:0",
                           "E2",
                           "P|Tipos de pago|18|0|1",
                           "L",
                           "C|40::11:0:0|14:Trn.:11:2:0|22:Prop.:11:2:0|24:Venta:11:2:0",
                           "L",
                           "L",
                           "C|40:Total:14:0:0|14:0:14:2:0|22:0.00:14:2:0|24:0.00:14:2:0",
                           "E2",
                           "P|Usuarios|18|0|1",
                           "L",
                           "C|52::11:0:0|24:Venta:11:2:0|24:Arts.:11:2:0",
                           "L",
                           "L",
                           "C|52:Total:14:0:0|24:0.00:14:2:0|24:0.00:14:2:0",
                           "E2",
                           "P|Descuentos|18|0|1",
                           "L",
                           "C|52::11:0:0|24:Monto:11:2:0",
                           "L",
                           "L",
                           "C|52:Total:14:0:0|24:0.00:14:2:0",
                           "E2",
                           "P|Anulaciones|18|0|1",
                           "L",
                           "C|52::11:0:0|24:Monto:11:2:0",
                           "L",
                           "L",
                           "C|52:Total:14:0:0|24:0.00:14:2:0"}));
}

TEST_F(VentasGenerales, ImpresionConFiguras) {
  Cuenta a = cuenta("A", true, kHoy, 7, "1250");
  // Set apart from the record of 99 on purpose of the check: the printed discounts total is this
  // 3, not the sum of the rows above it.
  a.desc_indv = D("3");
  descuento(a, "d1", 5, "Jubilado", "99");
  // Half a cent here and half a cent for user 8 below. Each row prints 0.00, but the total prints
  // 0.01, because the exact amounts are added first and rounded when printed.
  a.partidas.push_back(linea(10, "0.005", 7));
  a.partidas.push_back(anulada(40, "7", "an1"));
  anulacion(a, "an1", 3);
  // 1000 plus a tip of 250 prints an entry of 1,250.00. The card payment has no tip and so no
  // entry line, yet its 250 is part of the total entry of 1,500.00.
  pago(a, "p1", 1, "1000", "250");
  pago(a, "p2", 2, "250");
  Cuenta b = cuenta("B", true, kHoy, 8, "0");
  b.partidas.push_back(linea(10, "0.005", 8));
  poner(ctx(), a);
  poner(ctx(), b);
  const V v = imprimir();
  const V c = cuerpo(v);
  EXPECT_TRUE(prueba_impresion::contiene_en_orden(
      c, {"C|40:Efectivo:14:0:0|14:1:14:2:0|22:250.00:14:2:0|24:1,000.00:14:2:0",
          "P|    Entrada 1,250.00|14|0|0",
          "C|40:Tarjeta:14:0:0|14:1:14:2:0|22:0.00:14:2:0|24:250.00:14:2:0",
          "L",
          "C|40:Total:14:0:0|14:2:14:2:0|22:250.00:14:2:0|24:1,250.00:14:2:0",
          "P|    Entrada 1,500.00|14|0|0",
          "C|52:Ana López:14:0:0|24:1,250.00:14:2:0|24:0.00:14:2:0",
          "C|52:Beto Ruiz:14:0:0|24:0.00:14:2:0|24:0.00:14:2:0",
          "L",
          "C|52:Total:14:0:0|24:1,250.00:14:2:0|24:0.01:14:2:0",
          "C|52:Jubilado:14:0:0|24:99.00:14:2:0",
          "L",
          "C|52:Total:14:0:0|24:3.00:14:2:0",
          "C|52:Error de captura:14:0:0|24:7.00:14:2:0",
          "L",
          "C|52:Total:14:0:0|24:7.00:14:2:0"}))
      << ::testing::PrintToString(c);
  EXPECT_FALSE(contiene(c, "P|    Entrada 250.00|14|0|0")) << "no entry line without tips";
}

TEST_F(VentasGenerales, SinImpresoraPredeterminadaNadaSeEnvia) {
  t.quitar_predeterminada();
  vg::imprimir(ctx(), kHoy);
  EXPECT_TRUE(t.trazas().empty());
  ASSERT_FALSE(t.avisos().empty());
  EXPECT_EQ(t.avisos().back().texto, "Impresora predeterminada no establecida");
}

/// Every row, in order, with its key, name and figures (each with its scale).
std::string volcado(const vg::ResumenVentasGenerales& r) {
  // Amounts are written with their scale, so 5 and 5.00 give different text and a comparison of
  // two dumps catches a difference in scale too.
  std::string s = fmt::format("cuentas {} comensales {} descuentos {} anulaciones {}\n", r.num_cuentas,
                              r.num_comensales, r.monto_descuentos.a_texto(), r.monto_anulaciones.a_texto());
  const auto pago = [&](std::int32_t id, const vg::VentaTipoPago& t) {
    s += fmt::format("pago {} {} {} {} {} {}\n", id, t.nombre, t.venta.a_texto(), t.propina.a_texto(),
                     t.entrada.a_texto(), t.transacciones);
  };
  for (const auto& [id, t] : r.tipos_pago) pago(id, t);
  // The total goes through the same format under id 0, in a fixed place after the payment types.
  pago(0, r.total_pagos);
  for (const auto& [id, u] : r.usuarios)
    s += fmt::format("usuario {} {} {} {}\n", id, u.nombre, u.cuentas.a_texto(), u.articulos.a_texto());
  for (const auto& [id, m] : r.descuentos) s += fmt::format("descuento {} {} {}\n", id, m.nombre, m.monto.a_texto());
  for (const auto& [id, m] : r.anulaciones) s += fmt::format("anulacion {} {} {}\n", id, m.nombre, m.monto.a_texto());
  return s;
}

/// The figures kept between walks against a fresh walk, after every kind of
/// change an account, the map or the catalogue goes through.
TEST_F(VentasGenerales, LoGuardadoEntreRecorridosEsLoDeUnRecorridoNuevo) {
  namespace cc = paneles::funciones::cuentas_cerradas;
  const sistema::Contexto& c = ctx();
  c.sistema.vars->bloquear()->dob = kHoy;
  // Keeps each account's part by index: 0 to 5 are C0 to C5, and the account added later as C9
  // becomes 6.
  std::vector<sistema::Parte<Cuenta>> partes;
  for (int i = 0; i < 6; ++i) {
    // C5 starts open and C4 belongs to yesterday; the rest are closed accounts of today. Openers
    // alternate between users 7 and 8.
    Cuenta a = cuenta(fmt::format("C{}", i), i != 5, i == 4 ? kAyer : kHoy, 7 + i % 2, "60.50", 1 + i);
    a.desc_indv = D("0.25");
    descuento(a, "d1", 5 + i % 2, fmt::format("Descuento {}", i), "1.5");
    // The line belongs to the user who did not open the account (8 when the opener is 7), so both
    // columns of the users table get filled from different accounts. Its date follows the
    // account's, otherwise C4's line would not count.
    a.partidas.push_back(linea(10, "50", 8 - i % 2, a.dob, {sub(12, "5", "5"), sub(30, "0", "0", {sub(30, "3", "3")})}));
    a.partidas.push_back(anulada(40, "7.5", "an1"));
    anulacion(a, "an1", 3);
    pago(a, "p1", 1 + i % 2, "50.50", "5", modelo::EstadoPago::A, a.dob);
    pago(a, "p2", 1, "10", "0", modelo::EstadoPago::A, a.dob);
    partes.push_back(poner(c, std::move(a)));
  }
  // Changes the account under its lock and then saves it. The save matters: a change made through
  // the part alone is not noticed on a closed account, as the end of the test shows.
  const auto cambiar = [&](std::size_t i, const std::function<void(Cuenta&)>& f) {
    auto a = partes[i]->bloquear();
    f(*a);
    (void)basedatos::cuentas::guardar_cuenta(c, *a);
  };
  const auto copia = [&](std::size_t i) { return partes[i]->copia(); };

  struct Paso {
    const char* nombre;
    std::function<void()> hacer;
  };
  // The steps run in this order on the same accounts and build on each other; the change to index
  // 6, for instance, needs the step that adds C9. Moving or removing one can break those after it.
  const std::vector<Paso> pasos = {
      {"a payment on a closed account",
       [&] { cambiar(0, [](Cuenta& a) { pago(a, "p3", 2, "0.125", "1"); }); }},
      {"a pulled copy with another line and user",
       [&] {
         // Works on a copy, the way an account arrives from elsewhere as a whole, and registers it
         // under the same id.
         Cuenta a = copia(1);
         a.partidas.push_back(linea(40, "3.333", 99));
         a.registro.usu = 0;
         basedatos::cuentas::registrar_cuenta_abierta(c, std::move(a));
       }},
      {"the open account closed",
       [&] {
         {
           // The inner block gives the account's lock back before `cerrar_cuenta` receives the
           // part.
           auto a = partes[5]->bloquear();
           pago(*a, "p3", 1, "0.50");
           // A failing ASSERT inside a step leaves the lambda only; the test itself goes on with
           // the comparisons.
           ASSERT_TRUE(basedatos::cuentas::sumar_pagos(*a));
         }
         ASSERT_TRUE(basedatos::cuentas::cerrar_cuenta(c, partes[5]).cerrada);
         // Closes the confirmation the closing put up, so it is not left open for the following
         // steps.
         mensajes::cerrar_confirmacion(*c.confirmacion);
       }},
      {"a reopening",
       [&] { cc::reabrir(c, cc::SolicitudReapertura{"", "Cuenta reabierta", sistema::nueva_parte<bool>(false), partes[2], {}}); }},
      {"a pulled copy moved to yesterday",
       [&] {
         Cuenta a = copia(3);
         a.dob = kAyer;
         // The lines must move with the account, as a line of another date is not counted. The
         // payments keep today's date, so from here on they count on neither day.
         for (auto& p : a.partidas) p.dob = kAyer;
         basedatos::cuentas::registrar_cuenta_abierta(c, std::move(a));
       }},
      {"a new account in the map, first user unseen before",
       [&] {
         // Neither the account nor its user 42 was known before. It is put in the map without a
         // save, so a new entry has to be noticed by itself.
         Cuenta a = cuenta("C9", true, kHoy, 42, "1");
         a.partidas.push_back(linea(10, "1", 42));
         pago(a, "p1", 7, "1");
         partes.push_back(poner(c, std::move(a)));
       }},
      {"a cancelled line and its type",
       [&] {
         cambiar(6, [](Cuenta& a) {
           a.partidas.push_back(anulada(12, "2", "an2"));
           anulacion(a, "an2", 4);
         });
       }},
      {"users, payment types and cancellation types renamed",
       [&] {
         // No account changes in this step, just names in the catalogues. Kept figures that had
         // the names stored with them would print the old ones.
         c.sistema.usuarios->bloquear()->buscar(8)->nom_usu = "Roberto Ruiz";
         c.sistema.tipos_pago->bloquear()->buscar(1)->nom = "Contado";
         c.sistema.tipo_anulacion_art->bloquear()->buscar(3)->nom_tip_an_art = "Error";
         c.sistema.usuarios->bloquear()->insertar(42, [] {
           modelo::usuarios::Usuario u;
           u.id_usu = 42;
           u.nom_usu = "Nuevo";
           return u;
         }());
       }},
      {"an account gone from the map", [&] { (void)c.sistema.cuentas->bloquear()->quitar("C0"); }},
      {"the map replaced by copies of its accounts, in its order, one of them open",
       [&] {
         {
           auto mapa = c.sistema.cuentas->bloquear();
           sistema::CuentasAbiertas otro;
           for (const auto& [id, parte] : *mapa) {
             Cuenta a = parte->copia();
             if (id == "C3") a.cerrado = false;
             auto nueva = sistema::nueva_parte<Cuenta>(std::move(a));
             // The map now holds new parts, so the list is pointed at them; otherwise later steps
             // would change accounts that the map no longer has.
             std::ranges::replace(partes, parte, nueva);
             otro.insertar(id, std::move(nueva));
           }
           *mapa = std::move(otro);
         }
         // Summed up before any fresh walk has read the reopened account.
         const std::string guardado = volcado(vg::agregar(c, kAyer));
         EXPECT_EQ(guardado, volcado(vg::agregar_sin_cache(c, kAyer)));
       }},
      {"the reopened account closed again", [&] { cambiar(2, [](Cuenta& a) { a.cerrado = true; }); }},
  };
  // Both days in one text, so a step that touches yesterday alone still counts as a change.
  const auto fresco = [&] { return volcado(vg::agregar_sin_cache(c, kHoy)) + volcado(vg::agregar_sin_cache(c, kAyer)); };
  // Also fills the kept figures before the first step, so that the first change already meets
  // something stale.
  EXPECT_EQ(volcado(vg::agregar(c, kHoy)) + volcado(vg::agregar(c, kAyer)), fresco());
  std::string anterior = fresco();
  for (const Paso& paso : pasos) {
    paso.hacer();
    const std::string ahora = fresco();
    // A step that altered nothing would let the comparisons below pass without testing anything.
    EXPECT_NE(ahora, anterior) << paso.nombre << " changed nothing";
    anterior = ahora;
    // Today first, then yesterday, then today again: the kept dates take
    // turns and each is walked twice (the second walk finds nothing new).
    for (Fecha f : {kHoy, kHoy, kAyer, kAyer, kHoy})
      EXPECT_EQ(volcado(vg::agregar(c, f)), volcado(vg::agregar_sin_cache(c, f)))
          << paso.nombre << ", day " << int(f.dia);
  }
  // If both days gave the same figures, mixing up the kept dates would go unnoticed by the
  // comparisons above.
  EXPECT_NE(volcado(vg::agregar(c, kHoy)), volcado(vg::agregar(c, kAyer)));

  // The kept figures are what the accounts gave when they last changed: a
  // change made in memory and never reported stays unseen until the
  // account is touched.
  const std::string antes = volcado(vg::agregar(c, kHoy));
  // C1 is a closed account of today, so its new total must show in today's figures once it is
  // noticed.
  partes[1]->bloquear()->total = D("1000");
  EXPECT_EQ(volcado(vg::agregar(c, kHoy)), antes);
  // Reports the change by id, without saving or altering the account; the next call walks it again
  // and agrees with a fresh walk.
  basedatos::cuentas::tocar_cuenta(c, "C1");
  EXPECT_EQ(volcado(vg::agregar(c, kHoy)), volcado(vg::agregar_sin_cache(c, kHoy)));
  EXPECT_NE(volcado(vg::agregar(c, kHoy)), antes);
}

}  // namespace ventas_generales_test
