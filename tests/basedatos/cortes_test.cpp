/*
 * Exercises the cash cut record, first as stored JSON and then as arithmetic. The JSON tests read
 * a text and compare either the error with its column or the text written back, which pins key
 * order, decimal scale and defaults. The arithmetic tests build a cut and a RecalculoCorte for it,
 * pass payments through sumar, and let aplicar or cerrar move the totals into the cut. A
 * recalculation knows just the payments it was given, so a new one must receive them all again
 * before it is applied. Overflow comes back as a false result and must leave the cut as it was.
 */
#include "basedatos/cortes.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "basedatos/cuentas.hpp"
#include "fixturas_registros.hpp"

namespace cortes_test {

using basedatos::Responsable;
using basedatos::cortes::Corte;
using basedatos::cortes::MapaCortes;
using basedatos::cortes::MovimientoFisico;
using basedatos::cortes::RecalculoCorte;
using basedatos::cortes::TipoPago;
using fixturas::Lectores;
using librerias::Decimal;
using modelo::TipoMovimiento;

// The parse result is dereferenced unchecked, so the text must be a valid decimal. Its scale is
// kept: "200.00" prints as "200.00" and "5" as "5", which is why the expected texts below differ
// in their decimals.
Decimal dec(std::string_view t) { return *Decimal::desde_texto(t); }

// Fields in order: date, time with nanoseconds, user 7, terminal 3. With zero nanoseconds the time
// is written as "08:00:00", without a fraction.
const Responsable sello{{2025, 8, 12}, {8, 0, 0, 0}, 7, 3};

TEST(Corte, ElCorteConMovimientosSeLeeYSeEscribeIgual) {
  const std::string json = fixturas::leer("cortes/corte.json");
  auto r = modelo::deserializar<Corte>(json);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->es_abierto);
  ASSERT_TRUE(r->respon_cierre);
  // The stored time is 22:15:40.123456; its six decimals are microseconds, so they become 123456 *
  // 1000 nanoseconds.
  EXPECT_EQ(r->respon_cierre->hora.nano, 123'456'000u);
  ASSERT_EQ(r->movimientos_fs.size(), 3u);
  EXPECT_EQ(r->movimientos_fs[1].tipo, TipoMovimiento::S);
  EXPECT_FALSE(r->movimientos_fs[2].activo);
  EXPECT_EQ(r->movimientos_fs[2].cat, -2);
  EXPECT_TRUE(r->movimientos_fs[2].respon_can);
  // The quotes and the line break are escaped in the JSON and must be decoded here, then escaped
  // the same way for the comparison at the end of the test.
  EXPECT_EQ(r->movimientos_fs[2].concepto, "Retiro \"doble\"\ncapturado");
  ASSERT_EQ(r->tipos_pago.size(), 2u);
  EXPECT_EQ(r->tipos_pago[0].num_trans, 12u);
  EXPECT_EQ(r->direfencia_fs.a_texto(), "20.00");
  // The stored final balance agrees with its formula.
  EXPECT_EQ(basedatos::cortes::saldo_final(*r)->a_texto(), "1480.00");
  // Comparing the whole text catches a moved key, a changed decimal scale or a different escape,
  // which the field checks above would miss.
  EXPECT_EQ(modelo::serializar(*r), json);
}

TEST(Corte, UnCorteNuevoSeEscribeConTodasSusClavesEnOrden) {
  // With nullptr as the previous cut, crt_ante is empty and both balances start at zero.
  Corte c = basedatos::cortes::nuevo_corte("C1", {2025, 8, 12}, 3, sello, nullptr);
  c.movimientos_fs.push_back(
      basedatos::cortes::nuevo_movimiento("M1", TipoMovimiento::S, dec("12.50"), "Hielo", sello));
  c.tipos_pago.push_back(TipoPago{1, dec("10"), dec("0.50"), 2});
  // The absent closing and cancellation stamps are written as null instead of being left out, and
  // amounts are written as strings.
  EXPECT_EQ(modelo::serializar(c),
            R"({"id":"C1","dob":"2025-08-12","es_abierto":true,"trm":3,"crt_ante":"",)"
            R"("registro":{"fecha":"2025-08-12","hora":"08:00:00","usu":7,"trm":3},"respon_cierre":null,)"
            R"("saldo_fs_ini":"0","ventas_fs":"0","dev_fs":"0","ent_mfs":"0","sal_mfs":"0","saldo_fs_fin":"0",)"
            R"("monto_fs_capturado":"0","direfencia_fs":"0","movimientos_fs":[{"id":"M1","activo":true,"tipo":"S",)"
            R"("cat":0,"monto":"12.50","concepto":"Hielo","registro":{"fecha":"2025-08-12","hora":"08:00:00",)"
            R"("usu":7,"trm":3},"respon_can":null}],"tipos_pago":[{"id_tp":1,"venta":"10","prop":"0.50","num_trans":2}]})");
}

TEST(Corte, ClavesQueFaltanSobranOCambian) {
  const std::string json = fixturas::leer("cortes/corte.json");
  // Drops a fragment by replacing it with nothing. The fragment has to match the stored text
  // exactly, including its trailing comma, or the JSON would no longer be well formed.
  auto sin = [&](std::string_view clave) { return fixturas::cambiar(json, clave, ""); };

  // The closing stamp is the one key of the cut shown here that may be missing: it reads as an
  // open end and is written back as null.
  auto abierto = modelo::deserializar<Corte>(
      fixturas::cambiar(json, R"("respon_cierre":{"fecha":"2025-08-12","hora":"22:15:40.123456","usu":7,"trm":3},)", ""));
  ASSERT_TRUE(abierto) << abierto.error();
  EXPECT_FALSE(abierto->respon_cierre);
  EXPECT_NE(modelo::serializar(*abierto).find(R"("respon_cierre":null,)"), std::string::npos);

  const std::string sin_capturado = sin(R"("monto_fs_capturado":"0",)");
  // A missing key is known only when the object closes, so the column is that of the final brace,
  // which equals the length of the text.
  EXPECT_EQ(fixturas::bytes<Corte>(sin_capturado),
            fmt::format("missing field `monto_fs_capturado` at line 1 column {}", sin_capturado.size()));
  // Keys match by exact spelling. The changed key counts as unknown and is skipped, so the error
  // names the stored key that was not found.
  const std::string mal_escrito = fixturas::cambiar(json, R"("direfencia_fs")", R"("diferencia_fs")");
  EXPECT_EQ(fixturas::bytes<Corte>(mal_escrito),
            fmt::format("missing field `direfencia_fs` at line 1 column {}", mal_escrito.size()));
  // Cuts the text before the last key and closes the object again, because tipos_pago has no comma
  // after it to remove.
  const std::string sin_tipos = json.substr(0, json.find(R"(,"tipos_pago")")) + "}";
  EXPECT_EQ(fixturas::bytes<Corte>(sin_tipos),
            fmt::format("missing field `tipos_pago` at line 1 column {}", sin_tipos.size()));

  auto vacio = modelo::deserializar<Corte>(
      json.substr(0, json.find(R"("movimientos_fs")")) + R"("movimientos_fs":[],"tipos_pago":[]})");
  ASSERT_TRUE(vacio) << vacio.error();
  EXPECT_TRUE(vacio->movimientos_fs.empty());
  EXPECT_TRUE(vacio->tipos_pago.empty());

  // The text ends in {}} and the wrong kind is reported at the opening brace of the value, two
  // characters before the end.
  const std::string objeto = json.substr(0, json.find(R"("tipos_pago")")) + R"("tipos_pago":{}})";
  EXPECT_EQ(fixturas::bytes<Corte>(objeto),
            fmt::format("invalid type: map, expected a sequence at line 1 column {}", objeto.size() - 2));
  // A repeated key is refused as soon as its name is read, even though both values are equal.
  const std::string doble = fixturas::cambiar(json, R"("trm":3,)", R"("trm":3,"trm":3,)");
  EXPECT_EQ(fixturas::bytes<Corte>(doble), "duplicate field `trm` at line 1 column 72");
}

TEST(Corte, FormasDeLosValores) {
  // A small open cut, given whole: the cases change one value.
  const std::string a = R"({"id":"C","dob":"2025-08-12","es_abierto":true,"trm":)";
  // Mixes the accepted spellings: the stamp as an array with a time lacking seconds, amounts as
  // numbers or strings, and an exponent. respon_cierre is left out.
  const std::string b = R"(,"crt_ante":"","registro":["2025-08-12","08:00",1,-1],"saldo_fs_ini":"0","ventas_fs":0,)"
                        R"("dev_fs":"0","ent_mfs":"0","sal_mfs":"0","saldo_fs_fin":1.5,"monto_fs_capturado":"0",)"
                        R"("direfencia_fs":"1e2","movimientos_fs":[],"tipos_pago":[]})";
  // Whatever the input form, one form is written: the stamp as an object with seconds, 1.5 as
  // "1.5" and "1e2" as "100".
  const std::string escrito =
      R"({"id":"C","dob":"2025-08-12","es_abierto":true,"trm":-1,"crt_ante":"","registro":{"fecha":"2025-08-12",)"
      R"("hora":"08:00:00","usu":1,"trm":-1},"respon_cierre":null,"saldo_fs_ini":"0","ventas_fs":"0","dev_fs":"0",)"
      R"("ent_mfs":"0","sal_mfs":"0","saldo_fs_fin":"1.5","monto_fs_capturado":"0","direfencia_fs":"100",)"
      R"("movimientos_fs":[],"tipos_pago":[]})";
  // The first part is 53 characters long, and a refused number or string is reported at its last
  // character: the ten digits of 4294967295 end at column 63, and 3.0 at column 56.
  fixturas::comprobar<Corte>(Lectores::bytes, {
      {a + "-1" + b, escrito},
      {a + "4294967295" + b, "invalid value: integer `4294967295`, expected i32 at line 1 column 63"},
      {a + "3.0" + b, "invalid type: floating point `3.0`, expected i32 at line 1 column 56"},
      {a + "\"3\"" + b, "invalid type: string \"3\", expected i32 at line 1 column 56"},
      {"null", "invalid type: null, expected struct Corte at line 1 column 4"},
      {R"(["C","2025-08-12",true,1,"",["2025-08-12","08:00",1,1],null,"0","0","0","0","0","0","0","0",[]])",
       "invalid length 16, expected struct Corte with 17 elements at line 1 column 95"},
  });
  // In array form position decides, so the null closing stamp must be present as the seventh
  // value. The sixteen-value row above lacks tipos_pago; this one has all seventeen.
  auto arreglo = modelo::deserializar<Corte>(
      R"(["C","2025-08-12",true,1,"",["2025-08-12","08:00",1,1],null,"0","0","0","0","0","0","0","0",[],[]])");
  ASSERT_TRUE(arreglo) << arreglo.error();
  EXPECT_FALSE(arreglo->respon_cierre);
}

TEST(Corte, MovimientosYTotalesPorTipo) {
  const std::string reg = R"("registro":{"fecha":"2025-08-12","hora":"08:00","usu":1,"trm":1})";
  const std::string escrito = R"({"id":"M","activo":true,"tipo":"S","cat":0,"monto":"5","concepto":"x",)"
                              R"("registro":{"fecha":"2025-08-12","hora":"08:00:00","usu":1,"trm":1},"respon_can":null})";
  // A variant may come as a string or as an object whose value is null; any other value inside is
  // refused. The cancellation stamp may be missing from an object, but not from an array, where
  // seven of eight values fail.
  fixturas::comprobar<MovimientoFisico>(Lectores::bytes, {
      {R"({"id":"M","activo":true,"tipo":{"S":null},"cat":0,"monto":"5","concepto":"x",)" + reg + "}", escrito},
      {R"({"id":"M","activo":true,"tipo":"S","cat":0,"monto":"5","concepto":"x",)" + reg + R"(,"respon_can":null})",
       escrito},
      {R"({"id":"M","activo":true,"tipo":"e","cat":0,"monto":"5","concepto":"x",)" + reg + "}",
       "unknown variant `e`, expected `E` or `S` at line 1 column 34"},
      {R"({"id":"M","activo":true,"tipo":{"S":0},"cat":0,"monto":"5","concepto":"x",)" + reg + "}",
       "invalid type: integer `0`, expected unit at line 1 column 37"},
      {R"({"id":"M","activo":true,"tipo":"S","cat":0,"monto":"5","concepto":"x"})",
       "missing field `registro` at line 1 column 70"},
      {R"(["M",true,"S",0,"5","x",["2025-08-12","08:00",1,1]])",
       "invalid length 7, expected struct MovimientoFisico with 8 elements at line 1 column 51"},
      {R"(["M",true,"S",0,"5","x",["2025-08-12","08:00",1,1],null])", escrito},
      {"\"M\"", "invalid type: string \"M\", expected struct MovimientoFisico at line 1 column 3"},
  });
  // id_tp is signed while num_trans is unsigned, so -1 passes in the first and fails in the
  // second, whose largest value 4294967295 is accepted. A surplus array value is reported at the
  // value itself, not at the bracket.
  fixturas::comprobar<TipoPago>(Lectores::bytes, {
      {R"({"id_tp":-1,"venta":"1.50","prop":0,"num_trans":4294967295})",
       R"({"id_tp":-1,"venta":"1.50","prop":"0","num_trans":4294967295})"},
      {R"({"id_tp":1,"venta":"1","prop":"0","num_trans":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 48"},
      {R"([1,"1","0"])", "invalid length 3, expected struct TipoPago with 4 elements at line 1 column 11"},
      {R"([1,"1","0",2,3])", "trailing characters at line 1 column 14"},
      {"true", "invalid type: boolean `true`, expected struct TipoPago at line 1 column 4"},
  });
}

TEST(Corte, ElCorteAbiertoYElUltimoDeUnaTerminal) {
  MapaCortes t;
  // nuevo_corte returns an open cut, so the flag is overwritten afterwards to obtain closed ones.
  auto poner = [&](std::string id, std::int32_t trm, bool abierto) {
    Corte c = basedatos::cortes::nuevo_corte(id, {2025, 8, 12}, trm, sello, nullptr);
    c.es_abierto = abierto;
    t.insertar(id, c);
  };
  poner("A", 1, false);
  poner("B", 2, true);
  poner("C", 1, true);
  poner("D", 1, true);
  poner("E", 1, false);
  // Terminal 1 has two open cuts, C and D, and the earlier one is returned. The last cut is E
  // although it is closed, since that search ignores the flag. A terminal without cuts gives
  // nullptr in both.
  EXPECT_EQ(basedatos::cortes::corte_abierto(t, 1)->id, "C");
  EXPECT_EQ(basedatos::cortes::ultimo_corte(t, 1)->id, "E");
  EXPECT_EQ(basedatos::cortes::corte_abierto(t, 2)->id, "B");
  EXPECT_EQ(basedatos::cortes::corte_abierto(t, 9), nullptr);
  EXPECT_EQ(basedatos::cortes::ultimo_corte(t, 9), nullptr);

  // A copy, so setting its final balance leaves the cut in the map untouched.
  Corte previo = *basedatos::cortes::ultimo_corte(t, 1);
  previo.saldo_fs_fin = dec("1480.00");
  // The new cut links to the previous one by id and takes its final balance as both its initial
  // and its final balance; the other amounts start at zero.
  const Corte nuevo = basedatos::cortes::nuevo_corte("F", {2025, 8, 13}, 1, sello, &previo);
  EXPECT_EQ(nuevo.crt_ante, "E");
  EXPECT_EQ(nuevo.saldo_fs_ini.a_texto(), "1480.00");
  EXPECT_EQ(nuevo.saldo_fs_fin.a_texto(), "1480.00");
  EXPECT_TRUE(nuevo.es_abierto);
  EXPECT_FALSE(nuevo.respon_cierre);
  EXPECT_TRUE(nuevo.ventas_fs.es_cero() && nuevo.direfencia_fs.es_cero() && nuevo.monto_fs_capturado.es_cero());
}

// Fills in what a recalculation depends on: the cut, the state, the type, the nature and the two
// amounts. The remaining fields keep their defaults.
basedatos::cuentas::Pago pago(std::string corte, modelo::EstadoPago estado, std::int32_t tipo, modelo::ClasePago nat,
                              std::string_view venta, std::string_view prop) {
  basedatos::cuentas::Pago p;
  p.corte = std::move(corte);
  p.estado = estado;
  p.tipo = tipo;
  p.nat = nat;
  p.venta = dec(venta);
  p.prop = dec(prop);
  return p;
}

/// A cut opened with 500.00 and three movements, the last cancelled.
Corte corte_de_prueba() {
  Corte c;
  c.id = "C1";
  c.saldo_fs_ini = dec("500.00");
  c.dev_fs = dec("5");  // no operation adds refunds: a recomputation clears them
  c.movimientos_fs = {
      basedatos::cortes::nuevo_movimiento("M1", TipoMovimiento::E, dec("200.00"), "Fondo", sello),
      basedatos::cortes::nuevo_movimiento("M2", TipoMovimiento::S, dec("350.50"), "Proveedor", sello),
      basedatos::cortes::nuevo_movimiento("M3", TipoMovimiento::S, dec("99.90"), "Error", sello),
  };
  // Cancelling keeps the movement in the list and clears its flag, so its 99.90 must not reach
  // sal_mfs.
  c.movimientos_fs[2].activo = false;
  c.movimientos_fs[2].respon_can = sello;
  return c;
}

// Final balance: 500.00 initial + 1150.50 sales + 200.00 in - 350.50 out = 1500.00. Tips are
// totalled by type but do not enter the balance.
TEST(Corte, ElRecalculoSumaLosPagosAplicadosDelCorteYLosMovimientosActivos) {
  using modelo::ClasePago;
  using modelo::EstadoPago;
  Corte c = corte_de_prueba();
  RecalculoCorte r(c);
  // sumar also returns true for a payment it leaves out, such as a cancelled, pending or foreign
  // one; that is not a failure.
  for (const auto& p : {pago("C1", EstadoPago::A, 4, ClasePago::L, "820.00", "0"),
                        pago("C1", EstadoPago::A, 1, ClasePago::F, "1000.50", "30.00"),
                        pago("C1", EstadoPago::C, 1, ClasePago::F, "999", "9"),   // cancelled
                        pago("C0", EstadoPago::A, 1, ClasePago::F, "777", "7"),   // another cut
                        pago("C1", EstadoPago::P, 1, ClasePago::F, "55", "5"),    // pending
                        pago("C1", EstadoPago::A, 1, ClasePago::F, "150", "5.00")})
    ASSERT_TRUE(r.sumar(p));
  ASSERT_TRUE(r.aplicar(c));
  // 1000.50 + 150, the applied payments of nature F. The 820.00 of nature L counts in its type
  // total but not here.
  EXPECT_EQ(c.ventas_fs.a_texto(), "1150.50");
  EXPECT_EQ(c.dev_fs.a_texto(), "0");
  EXPECT_EQ(c.ent_mfs.a_texto(), "200.00");
  EXPECT_EQ(c.sal_mfs.a_texto(), "350.50");
  EXPECT_EQ(c.saldo_fs_fin.a_texto(), "1500.00");
  // Types appear in the order their first payment arrived, so 4 precedes 1. Type 1 gathers two
  // payments with tips 30.00 + 5.00.
  EXPECT_EQ(modelo::serializar(c.tipos_pago),
            R"([{"id_tp":4,"venta":"820.00","prop":"0","num_trans":1},{"id_tp":1,"venta":"1150.50","prop":"35.00","num_trans":2}])");
  // A second recomputation starts from zero again.
  ASSERT_TRUE(r.aplicar(c));
  EXPECT_EQ(c.ventas_fs.a_texto(), "1150.50");
  EXPECT_EQ(c.tipos_pago.size(), 2u);
}

TEST(Corte, CerrarConConteoGuardaLaDiferenciaYDejaElSaldoEnLoContado) {
  using modelo::ClasePago;
  using modelo::EstadoPago;
  Corte c = corte_de_prueba();
  RecalculoCorte r(c);
  ASSERT_TRUE(r.sumar(pago("C1", EstadoPago::A, 1, ClasePago::F, "1150.50", "0")));
  ASSERT_TRUE(r.aplicar(c));
  ASSERT_EQ(c.saldo_fs_fin.a_texto(), "1500.00");

  // Both ways of closing must start from the same recomputed cut, so one works on a copy.
  Corte sin_conteo = c;
  const Responsable cierre{{2025, 8, 12}, {22, 0, 0, 0}, 8, 3};
  ASSERT_TRUE(basedatos::cortes::cerrar(sin_conteo, cierre));
  EXPECT_FALSE(sin_conteo.es_abierto);
  EXPECT_EQ(sin_conteo.respon_cierre, cierre);
  EXPECT_EQ(sin_conteo.saldo_fs_fin.a_texto(), "1500.00");
  EXPECT_EQ(sin_conteo.direfencia_fs.a_texto(), "0");

  // The difference is the expected balance minus the count, 1500.00 - 1480.00 = 20.00, so it is
  // positive when cash is short.
  ASSERT_TRUE(basedatos::cortes::cerrar(c, cierre, dec("1480.00"), &r));
  EXPECT_FALSE(c.es_abierto);
  EXPECT_EQ(c.direfencia_fs.a_texto(), "20.00");
  EXPECT_EQ(c.saldo_fs_fin.a_texto(), "1480.00");
  EXPECT_EQ(c.monto_fs_capturado.a_texto(), "0");  // carried as stored
}

TEST(Corte, CerrarConConteoTomaLosPagosLlegadosDespuesDelUltimoRecalculo) {
  using modelo::ClasePago;
  using modelo::EstadoPago;
  Corte c = corte_de_prueba();
  {
    // This recalculation ends with the block and leaves its totals stored in the cut, as they
    // would be before a later payment.
    RecalculoCorte r(c);
    ASSERT_TRUE(r.sumar(pago("C1", EstadoPago::A, 1, ClasePago::F, "1150.50", "0")));
    ASSERT_TRUE(r.aplicar(c));
  }
  // A cash payment of 100 arrives; the count is taken with it in the drawer.
  RecalculoCorte r(c);
  // The new recalculation starts at zero, so the payment already reflected in the cut is added
  // again along with the new one.
  ASSERT_TRUE(r.sumar(pago("C1", EstadoPago::A, 1, ClasePago::F, "1150.50", "0")));
  ASSERT_TRUE(r.sumar(pago("C1", EstadoPago::A, 1, ClasePago::F, "100", "0")));
  // No aplicar comes first: cerrar applies the recalculation itself. Expected is 500.00 + 1250.50
  // + 200.00 - 350.50 = 1600.00, and 1600.00 - 1590 = 10.00. Using the stored sales of 1150.50
  // would give a wrong difference.
  ASSERT_TRUE(basedatos::cortes::cerrar(c, sello, dec("1590"), &r));
  EXPECT_EQ(c.ventas_fs.a_texto(), "1250.50");
  EXPECT_EQ(c.direfencia_fs.a_texto(), "10.00");
  EXPECT_EQ(c.saldo_fs_fin.a_texto(), "1590.00");
}

TEST(Corte, UnDesbordeNoCambiaElCorte) {
  using modelo::ClasePago;
  using modelo::EstadoPago;
  const std::string max = "79228162514264337593543950335";
  Corte c;
  c.id = "C1";
  RecalculoCorte r(c);
  ASSERT_TRUE(r.sumar(pago("C1", EstadoPago::A, 1, ClasePago::F, max, "0")));
  // Type 2 has no total yet, so its own sum would fit; it is the cash sales total, already at the
  // maximum, that overflows.
  EXPECT_FALSE(r.sumar(pago("C1", EstadoPago::A, 2, ClasePago::F, "1", "0")));
  EXPECT_FALSE(r.sumar(pago("C1", EstadoPago::A, 1, ClasePago::L, "1", "0")));  // the type's total overflows
  ASSERT_TRUE(r.aplicar(c));  // the sums that failed were left out whole
  EXPECT_EQ(c.ventas_fs.a_texto(), max);
  // No entry for type 2 and a count of one for type 1 show that a failed sum leaves no partial
  // trace.
  EXPECT_EQ(modelo::serializar(c.tipos_pago), R"([{"id_tp":1,"venta":")" + max + R"(","prop":"0","num_trans":1}])");

  Corte d = corte_de_prueba();
  d.saldo_fs_ini = dec(max);
  RecalculoCorte r2(d);
  // The payment alone fits. The overflow appears when aplicar brings in the initial balance, which
  // is already at the maximum.
  ASSERT_TRUE(r2.sumar(pago("C1", EstadoPago::A, 1, ClasePago::F, "1", "0")));
  // Comparing with a full copy proves that no field changed, including those computed before the
  // failure.
  const Corte d_antes = d;
  EXPECT_FALSE(r2.aplicar(d));
  EXPECT_EQ(d, d_antes);
  // A refused closing must not leave the flag, the stamp or the difference half written.
  EXPECT_FALSE(basedatos::cortes::cerrar(d, sello, dec("-1"), &r2));
  EXPECT_EQ(d, d_antes);
  EXPECT_TRUE(d.es_abierto);
}

}  // namespace
