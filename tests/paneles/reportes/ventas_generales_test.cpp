// The general sales figures of a business date, and their printout.
#include "paneles/reportes/ventas_generales.hpp"

#include <gtest/gtest.h>

#include "reportes_apoyo.hpp"

namespace ventas_generales_test {

using namespace reportes_prueba;
using prueba_impresion::contiene;
using prueba_impresion::Terminal;
namespace vg = paneles::reportes::ventas_generales;

/// The elements between the report header (5) and its footer (8).
V cuerpo(const V& v) {
  if (v.size() < 13) return {};
  return V(v.begin() + 5, v.end() - 8);
}

class VentasGenerales : public ::testing::Test {
 protected:
  VentasGenerales() : t("127.0.0.82") {
    t.catalogo();
    t.ctx().sistema.tipo_anulacion_art->bloquear()->insertar(
        3, modelo::anulaciones::TipoAnulacionPart{3, 1, "Error de captura", 0});
  }
  const sistema::Contexto& ctx() { return t.ctx(); }
  vg::ResumenVentasGenerales agregar() { return vg::agregar(ctx(), kHoy); }
  V imprimir() {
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

  Cuenta otra_fecha = cuenta("B", true, kAyer, 7, "30");
  otra_fecha.partidas.push_back(linea(10, "30", 7, kHoy));
  pago(otra_fecha, "pb", 1, "30", "0", modelo::EstadoPago::A, kHoy);
  poner(ctx(), otra_fecha);

  Cuenta contada = cuenta("C", true, kHoy, 8, "40.00", 3);
  contada.desc_indv = D("1.50");
  contada.desc_glob = D("2");
  contada.partidas.push_back(linea(10, "40", 7, kAyer));
  pago(contada, "pc", 1, "40", "0", modelo::EstadoPago::A, kAyer);
  poner(ctx(), contada);

  auto r = agregar();
  EXPECT_EQ(r.num_cuentas, 1u);
  EXPECT_EQ(r.num_comensales, 3u);
  EXPECT_EQ(r.monto_descuentos.a_texto(), "3.50");
  ASSERT_EQ(r.usuarios.size(), 1u) << "the line of another date names no user";
  EXPECT_EQ(r.usuarios.en(0).second.nombre, "Beto Ruiz");
  EXPECT_EQ(r.usuarios.en(0).second.cuentas.a_texto(), "40.00");
  EXPECT_TRUE(r.usuarios.en(0).second.articulos.es_cero());
  EXPECT_TRUE(r.tipos_pago.empty());
  EXPECT_EQ(r.total_pagos.transacciones, 0u);

  parte_abierta->bloquear()->cerrado = true;
  r = agregar();
  EXPECT_EQ(r.num_cuentas, 2u);
  ASSERT_EQ(r.tipos_pago.size(), 1u);
  EXPECT_EQ(r.tipos_pago.en(0).second.venta.a_texto(), "50");
  EXPECT_EQ(r.usuarios.en(0).first, 7) << "first met first: the reopened-then-closed account comes first in the map";
}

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
  EXPECT_EQ(ef.venta.a_texto(), "90.50");
  EXPECT_EQ(ef.propina.a_texto(), "10");
  EXPECT_EQ(ef.entrada.a_texto(), "100.50");
  EXPECT_EQ(ef.transacciones, 2u);
  EXPECT_EQ(r.tipos_pago.en(1).second.nombre, "???");
  EXPECT_EQ(r.total_pagos.nombre, "");
  EXPECT_EQ(r.total_pagos.venta.a_texto(), "111.00");
  EXPECT_EQ(r.total_pagos.entrada.a_texto(), "121.00");
  EXPECT_EQ(r.total_pagos.transacciones, 3u);
}

TEST_F(VentasGenerales, SumasExactasConSignosYEscalasMezcladas) {
  Cuenta c = cuenta("C", true);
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
  pago(d, "p3", 2, "0.125", "79228162514264337593543950.335");
  poner(ctx(), d);
  r = agregar();
  const auto& tj = r.tipos_pago.en(1).second;
  EXPECT_EQ(tj.venta.a_texto(), "-1.475");
  EXPECT_EQ(tj.propina.a_texto(), "79228162514264337593543950.335");
  EXPECT_EQ(tj.entrada.a_texto(), "79228162514264337593543948.860") << "near the range: added as Decimal adds";
  EXPECT_EQ(r.total_pagos.venta.a_texto(), "-1.475");
}

TEST_F(VentasGenerales, LineasSubLineasAnulacionesYUsuarios) {
  Cuenta c = cuenta("C", true, kHoy, 0, "120");
  // 100 + a priced 15 over a priced 5; an unpriced sub-line over a priced one adds nothing.
  c.partidas.push_back(linea(10, "100", 8, kHoy, {sub(12, "15", "15", {sub(30, "5", "5")}), sub(12, "0", "0", {sub(30, "9", "9")})}));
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
  ASSERT_EQ(r.usuarios.size(), 3u);
  EXPECT_EQ(r.usuarios.en(0).second.nombre, "SISTEMA");
  EXPECT_EQ(r.usuarios.en(0).second.cuentas.a_texto(), "120");
  EXPECT_EQ(r.usuarios.en(1).second.nombre, "Beto Ruiz");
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
  descuento(b, "d3", 5, "Jubilados 2", "1.25", false);
  poner(ctx(), a);
  poner(ctx(), b);
  const auto r = agregar();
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
  a.desc_indv = D("3");
  descuento(a, "d1", 5, "Jubilado", "99");
  a.partidas.push_back(linea(10, "0.005", 7));
  a.partidas.push_back(anulada(40, "7", "an1"));
  anulacion(a, "an1", 3);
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

}  // namespace ventas_generales_test
