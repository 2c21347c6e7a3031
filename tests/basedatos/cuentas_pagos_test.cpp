// Payments in both readers, the who-and-when stamp, value forms inside the
// lines, and the sums of applied payments and the change given at closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "cuentas_apoyo.hpp"

namespace cuentas_pagos_test {

using namespace basedatos::cuentas;
using basedatos::Responsable;
using prueba_cuentas::dec;
using prueba_cuentas::fixture;

// --- payments ------------------------------------------------------------------------

TEST(Pagos, ListaDeLaNubeEnAmbosLectores) {
  const std::string texto = fixture("pagos_nube.json");
  auto txt = modelo::deserializar_txt<std::vector<Pago>>(texto);
  ASSERT_TRUE(txt) << txt.error();
  auto bytes = modelo::deserializar<std::vector<Pago>>(texto);
  ASSERT_TRUE(bytes) << bytes.error();
  // Each reader is tested against the other as well as against the text, so a difference between
  // the two parsers shows even when both succeed.
  EXPECT_EQ(*txt, *bytes);
  // Writing gives back the fixture byte for byte, which holds only while the fixture keeps the
  // writer's own form: its key order, its decimals as strings and no extra spaces.
  EXPECT_EQ(modelo::serializar(*txt), texto);
  ASSERT_EQ(txt->size(), 3u);
  EXPECT_EQ((*txt)[0].estado, modelo::EstadoPago::P);
  EXPECT_EQ((*txt)[0].nombre, "Ana Pérez");
  EXPECT_EQ((*txt)[1].estado, modelo::EstadoPago::D);
  EXPECT_EQ((*txt)[2].trans_canc_js, R"({"op":"cancel","ok":true})");

  // One failing element fails the whole list.
  std::string mala = texto;
  // The search runs from the end, so the last payment in state C is the one damaged and the
  // elements before it are still well formed. The 12 is the length of "estado":"C" with its
  // quotes; the new text is just as long.
  mala.replace(mala.rfind("\"estado\":\"C\""), 12, "\"estado\":\"c\"");
  auto r = modelo::deserializar_txt<std::vector<Pago>>(mala);
  ASSERT_FALSE(r);
  // rfind with position 0 matches at the start or not at all, so this is a prefix test. The column
  // is left out because it depends on the length of the fixture.
  EXPECT_EQ(r.error().rfind("unknown variant `c`, expected one of `P`, `A`, `C`, `D` at line 1 column ", 0), 0u);
}

TEST(Pagos, FormasQueSeLeenIgual) {
  // respon_can missing, or null; keys in any order; estado as a one-key
  // object; amounts as numbers; an undeclared key with a deep value.
  const std::string a =
      R"({"id":"P1","dob":"2025-03-07","estado":"C","tipo":-3,"nat":"L","corte":"K1",)"
      R"("registro":{"fecha":"2025-03-07","hora":"13:05:09","usu":1,"trm":2},"respon_can":null,"venta":"100",)"
      R"("prop":"0","cambio":"0","moneda":"MXN","tipo_cambio":"1","refer":"","nombre":"","formapago_sat":"",)"
      R"("trans_js":"","store_id":"","trans_canc_js":""})";
  // Here registro is a list, read by position as fecha, hora, usu and trm, and its date has no
  // leading zeros: "2025-3-7" must equal the "2025-03-07" of the first text.
  const std::string b =
      R"({"trans_canc_js":"","store_id":"","trans_js":"","formapago_sat":"","nombre":"","refer":"",)"
      R"("tipo_cambio":1,"moneda":"MXN","cambio":0,"prop":0,"venta":100,"x":{"y":[[{}]]},)"
      R"("registro":["2025-3-7","13:05:09",1,2],"corte":"K1","nat":{"L":null},"tipo":-3,"estado":{"C":null},)"
      R"("dob":"2025-03-07","id":"P1"})";
  auto pa = modelo::deserializar<Pago>(a);
  auto pb = modelo::deserializar<Pago>(b);
  auto pt = modelo::deserializar_txt<Pago>(b);
  ASSERT_TRUE(pa && pb && pt) << (pa ? "" : pa.error()) << (pb ? "" : pb.error());
  EXPECT_EQ(*pa, *pb);
  EXPECT_EQ(*pa, *pt);
  // The first text is in the written form, so this comparison shows what the writer normalises:
  // numbers become strings, the one-key objects become plain names, the missing respon_can becomes
  // null and the undeclared x is gone.
  EXPECT_EQ(modelo::serializar(*pb), a);
  EXPECT_EQ(pb->tipo, -3);
  EXPECT_FALSE(pb->respon_can);

  // "100.50" keeps its two decimals.
  std::string c = a;
  // The closing quote is part of the 13 characters replaced, so the match is the whole value "100"
  // and not the beginning of a longer amount.
  c.replace(c.find("\"venta\":\"100\""), 13, "\"venta\":\"100.50\"");
  EXPECT_EQ(modelo::serializar(modelo::deserializar<Pago>(c).value()), c);
}

TEST(Pagos, LaFormaDeListaNecesitaLosDiecinueveValores) {
  const std::string r = R"(["2025-03-07","13:05:09",1,2])";
  // This holds 18 values: six before the stamp, the stamp itself, null for respon_can and ten
  // more. The last one, trans_canc_js, is left for each check below to add or omit.
  const std::string base = R"(["P1","2025-03-07","A",1,"F","K1",)" + r + R"(,null,"1","0","0","MXN","1","","","01","","")";
  // Column 108 is the closing bracket: the text before it has 107 characters. Any change to the
  // length of the base text moves this number.
  EXPECT_EQ(modelo::deserializar<Pago>(base + "]").error(),
            "invalid length 18, expected struct Pago with 19 elements at line 1 column 108");
  auto p = modelo::deserializar<Pago>(base + R"(,""])");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->nat, modelo::ClasePago::F);
  // "01" is the 16th value, behind the two empty strings for refer and nombre. Checking it catches
  // a shift among the neighbouring text fields, which would otherwise be read without an error.
  EXPECT_EQ(p->formapago_sat, "01");
}

// --- the stamp -----------------------------------------------------------------------

TEST(Sello, OrdenDeClavesFraccionesYSelloOpcional) {
  auto r = modelo::deserializar<Responsable>(R"({"hora":"08:30","usu":-1,"trm":-2,"fecha":"2024-12-31","extra":[1,{"a":2}]})");
  ASSERT_TRUE(r) << r.error();
  // Whatever the order of the incoming keys, the output has fecha, hora, usu and trm in that
  // order. "08:30" gains its seconds, and the undeclared key is skipped together with its nested
  // value.
  EXPECT_EQ(modelo::serializar(*r), R"({"fecha":"2024-12-31","hora":"08:30:00","usu":-1,"trm":-2})");
  auto t = modelo::deserializar_txt<Responsable>(R"(["2024-12-31","08:30",-1,-2])");
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(*r, *t);

  struct Caso {
    std::uint32_t nano;
    const char* hora;
  };
  // The fraction is written with 0, 3, 6 or 9 digits, the shortest of these that loses nothing:
  // 500'000'000 ns gives .500, 1'000 ns needs six digits, and 100 ns needs all nine with its
  // trailing zeros.
  for (const Caso& c : {Caso{0, "08:30:00"}, Caso{500'000'000, "08:30:00.500"}, Caso{1'000, "08:30:00.000001"},
                        Caso{100, "08:30:00.000000100"}, Caso{123'456'789, "08:30:00.123456789"}}) {
    const Responsable s{{2024, 12, 31}, {8, 30, 0, c.nano}, 0, 1};
    const std::string texto = modelo::serializar(s);
    EXPECT_EQ(texto, std::string(R"({"fecha":"2024-12-31","hora":")") + c.hora + R"(","usu":0,"trm":1})");
    EXPECT_EQ(modelo::deserializar<Responsable>(texto).value(), s) << texto;
  }

  // A stamp made from the clock keeps its fraction and reads back equal.
  librerias::RelojFijo reloj(librerias::Instante(std::chrono::nanoseconds(1'741'374'309'123'456'700LL)), -6 * 3600);
  const auto ahora = librerias::tiempo::ahora_local(reloj);
  const Responsable del_reloj{ahora.fecha, ahora.hora, 7, 3};
  EXPECT_EQ(modelo::deserializar<Responsable>(modelo::serializar(del_reloj)).value(), del_reloj);
  // The nanoseconds within the second are 123'456'700, which takes the nine-digit form .123456700;
  // the text searched for is the beginning of that.
  EXPECT_NE(modelo::serializar(del_reloj).find(".1234567"), std::string::npos) << modelo::serializar(del_reloj);

  // Absent optional stamps: null and a missing key read alike, written as null.
  auto d1 = modelo::deserializar<Descuento>(
      R"({"activo":true,"id_trans":"T","id_dsc":1,"nom":"n","es_manual":true,"descr":"xxxx","tipo":"I","persp":"Porc",)"
      R"("valor_persp":"10","monto":"0","registro":["2025-01-05","14:03:09",0,1]})");
  auto d2 = modelo::deserializar<Descuento>(
      R"({"activo":true,"id_trans":"T","id_dsc":1,"nom":"n","es_manual":true,"descr":"xxxx","tipo":"I","persp":"Porc",)"
      R"("valor_persp":"10","monto":"0","registro":["2025-01-05","14:03:09",0,1],"respon_can":  null})");
  ASSERT_TRUE(d1 && d2);
  EXPECT_EQ(*d1, *d2);
  // The closing brace in the searched text also fixes respon_can as the last key of a discount.
  EXPECT_NE(modelo::serializar(*d1).find(R"("respon_can":null})"), std::string::npos);
  EXPECT_EQ(modelo::deserializar<std::optional<Responsable>>(" null ").value(), std::nullopt);
  // The first letter n already commits the reader to null, so "nulo" fails on the word itself and
  // is not tried as a stamp.
  EXPECT_EQ(modelo::deserializar<std::optional<Responsable>>("nulo").error().rfind("expected ident at", 0), 0u);
}

// --- value forms inside a line -------------------------------------------------------

TEST(Lineas, FormasDeLosDecimalesYValoresNegativos) {
  Partida p;
  std::string texto = modelo::serializar(p);
  // Replaces the first occurrence only. If the searched text is absent, find gives npos and
  // replace throws std::out_of_range, so a renamed field or a changed default stops the test
  // instead of leaving the text unaltered.
  auto poner = [&](const std::string& de, const std::string& a) { texto.replace(texto.find(de), de.size(), a); };
  poner(R"("mult":"0")", R"("mult":2)");
  poner(R"("cant":"0")", R"("cant":"1.500")");
  poner(R"("pu":"0")", R"("pu":"1e2")");
  poner(R"("mod_ord":0)", R"("mod_ord":-1)");
  poner(R"("tiempo":0)", R"("tiempo":-1)");
  auto l = modelo::deserializar<Partida>(texto);
  ASSERT_TRUE(l) << l.error();
  const std::string escrito = modelo::serializar(*l);
  // Three input forms end as strings: the number 2 becomes "2", "1.500" keeps its three decimals,
  // and the exponent form "1e2" is written out as "100".
  EXPECT_NE(escrito.find(R"("mult":"2","cant":"1.500","med":0,"pu":"100",)"), std::string::npos) << escrito;
  EXPECT_NE(escrito.find(R"("mod_ord":-1,"id_ord":"","comensal":0,"tiempo":-1,)"), std::string::npos) << escrito;
  EXPECT_NE(escrito.find(R"("anulacion":null,"traslados":[]})"), std::string::npos) << escrito;

  // A line without anulacion and traslados reads as not cancelled, never moved.
  std::string sin = escrito.substr(0, escrito.find(R"(,"anulacion")")) + "}";
  // The cut at anulacion removes traslados too, because these are the last two keys of a line; the
  // added brace closes the object again.
  auto s = modelo::deserializar<Partida>(sin);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, *l);

  // A sub-line with opcion false, mu 0 and a negative quantity is kept as is.
  const std::string sub =
      R"({"id":"S","id_art":4,"cant":"-2","med":1,"mu":"0","tasas_imp":{"imp1":"0","imp2":"0"},)"
      R"("montos":{"subtotal":"0","desc":"0","total":"0","imp1":"0","imp2":"0"},"opcion":false,"id_go":"",)"
      R"("notas":[],"descuentos":[],"sub_partidas":[]})";
  EXPECT_EQ(modelo::serializar(modelo::deserializar<SubPartida>(sub).value()), sub);

  // Stored amounts are taken as they are: a total that is not subtotal - desc.
  const std::string montos = R"({"subtotal":"10","desc":"1","total":"7.00","imp1":"0","imp2":"0"})";
  // 10 - 1 would be 9, yet "7.00" comes back with its two decimals, so neither reading nor writing
  // recalculates the total.
  EXPECT_EQ(modelo::serializar(modelo::deserializar<basedatos::Montos>(montos).value()), montos);
}

// --- sums and change -------------------------------------------------------------------

Pago pago(const char* id, const char* venta, modelo::ClasePago nat = modelo::ClasePago::F,
          modelo::EstadoPago estado = modelo::EstadoPago::A, const char* prop = "0") {
  // By default the payment is physical (F), applied (A) and without tip, the kind that both counts
  // in the sums and can give change. The cases below spell out only what departs from this.
  Pago p;
  p.id = id;
  p.estado = estado;
  p.nat = nat;
  p.venta = dec(venta);
  p.prop = dec(prop);
  p.cambio = dec("0");
  return p;
}

Cuenta con_pagos(const char* total, std::vector<Pago> pagos) {
  Cuenta c;
  c.total = dec(total);
  // Each payment is stored under its own id, and insertion order becomes the order in which change
  // is taken, so the order of the vector matters to the tests.
  for (auto& p : pagos) c.pagos.insertar(p.id, p);
  // The sums are filled in here, before any test calls devolver_cambio on the account. A failure
  // is reported but does not stop the calling test.
  EXPECT_TRUE(sumar_pagos(c));
  return c;
}

TEST(Cambio, SoloCuentanLosPagosAplicados) {
  using modelo::ClasePago;
  using modelo::EstadoPago;
  Cuenta c = con_pagos("0", {pago("a", "30", ClasePago::F, EstadoPago::A, "5"), pago("b", "20", ClasePago::L, EstadoPago::A, "1.50"),
                             pago("c", "100", ClasePago::F, EstadoPago::C, "9"), pago("d", "7", ClasePago::L, EstadoPago::P),
                             pago("e", "8", ClasePago::L, EstadoPago::D)});
  // Only a and b are applied: 30 + 20 = 50 paid and 5 + 1.50 = 6.50 in tips. The class does not
  // matter here, since one is F and the other L; the 9 of tip in the cancelled payment stays out
  // as well.
  EXPECT_EQ(c.monto_pagado.a_texto(), "50");
  EXPECT_EQ(c.monto_prop.a_texto(), "6.50");
}

TEST(Cambio, SeDevuelveDeLosPagosFisicosEnSuOrden) {
  struct Caso {
    const char* total;
    std::vector<Pago> pagos;
    std::vector<std::pair<const char*, const char*>> esperado;  // venta, cambio per payment
  };
  using modelo::ClasePago;
  using modelo::EstadoPago;
  // In the second case 15 + 110 = 125 is paid against 100, an excess of 25: the first payment
  // gives its whole 15 and drops to 0, the second gives the remaining 10 and stays at 100. In each
  // payment venta plus cambio still equals the amount first handed over.
  const Caso casos[] = {
      {"100", {pago("a", "30"), pago("b", "90")}, {{"10", "20"}, {"90", "0"}}},
      {"100", {pago("a", "15"), pago("b", "110")}, {{"0", "15"}, {"100", "10"}}},
      // A payment equal to the remaining excess gives all of it.
      {"100", {pago("a", "20"), pago("b", "100")}, {{"0", "20"}, {"100", "0"}}},
      // Logical and non-applied payments give nothing back.
      {"50", {pago("l", "40", ClasePago::L), pago("x", "30", ClasePago::F, EstadoPago::C), pago("f", "20")},
       {{"40", "0"}, {"30", "0"}, {"10", "10"}}},
      // No excess: nothing changes.
      {"100", {pago("a", "60"), pago("b", "40")}, {{"60", "0"}, {"40", "0"}}},
      {"100", {pago("a", "60")}, {{"60", "0"}}},
  };
  for (const Caso& caso : casos) {
    Cuenta c = con_pagos(caso.total, caso.pagos);
    ASSERT_TRUE(devolver_cambio(c));
    // The sizes must agree before the loop, which uses one index for both the payments and the
    // expected pairs. It also shows that a payment reduced to 0 is kept in the map.
    ASSERT_EQ(c.pagos.size(), caso.esperado.size());
    for (std::size_t i = 0; i < caso.esperado.size(); ++i) {
      EXPECT_EQ(c.pagos.en(i).second.venta, dec(caso.esperado[i].first)) << caso.total << " pago " << i;
      EXPECT_EQ(c.pagos.en(i).second.cambio, dec(caso.esperado[i].second)) << caso.total << " pago " << i;
    }
  }
}

TEST(Cambio, UnaSumaQueNoCabeNoCambiaNada) {
  Cuenta c;
  // This amount is 2^96 - 1. It fits by itself, so the first step of the sum succeeds and adding
  // the 1 of payment b is what fails; the error therefore names b.
  c.pagos.insertar("a", pago("a", "79228162514264337593543950335"));
  c.pagos.insertar("b", pago("b", "1"));
  // The 7 matches no possible sum of these payments, so finding it afterwards proves that no
  // partial sum was stored. The account is built by hand because con_pagos expects the sums to
  // succeed.
  c.monto_pagado = dec("7");
  auto r = sumar_pagos(c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Pago b: ", 0), 0u) << r.error();
  EXPECT_EQ(c.monto_pagado.a_texto(), "7");
}

}  // namespace
