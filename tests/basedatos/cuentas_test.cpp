// The account record: fixtures of real shape read and written back byte for
// byte, a hand-built account against a hand-written golden text, the default
// account, the array form, map order and the working values.
#include <gtest/gtest.h>

#include <string>

#include "basedatos/cuentas.hpp"
#include "cuentas_apoyo.hpp"

namespace cuentas_test {

using namespace basedatos::cuentas;
using prueba_cuentas::dec;
using prueba_cuentas::fixture;
using prueba_cuentas::sello;

// --- fixtures ----------------------------------------------------------------

TEST(CuentaFixture, CuentaCompletaSeLeeYSeEscribeIgual) {
  const std::string texto = fixture("cuenta_completa.json");
  // Stops here with a clear failure if the fixture gave no text, rather than with a parse error
  // further down.
  ASSERT_FALSE(texto.empty());
  auto c = modelo::deserializar<Cuenta>(texto);
  ASSERT_TRUE(c) << c.error();
  // This one comparison covers every written field; the checks that follow make sure the values
  // also landed in the right members, which a text compared with itself cannot show.
  EXPECT_EQ(modelo::serializar(*c), texto);

  EXPECT_EQ(c->id, "2M4KQ8ZJ1P0S7");
  EXPECT_TRUE(c->cerrado);
  EXPECT_EQ(c->folio, 1532u);
  EXPECT_EQ(c->registro.hora, (librerias::tiempo::Hora{13, 5, 9, 250'000'000}));
  ASSERT_TRUE(c->respon_cierre);
  EXPECT_FALSE(c->precuenta);
  // Compared as text because the two decimals are part of what must survive: a comparison by value
  // could accept 352 as well.
  EXPECT_EQ(c->subtotal.a_texto(), "352.00");

  // Lines: a nested option inside an option, a removed ingredient, a
  // cancelled line pointing at its cancellation, a moved line.
  ASSERT_EQ(c->partidas.size(), 3u);
  const Partida& tacos = c->partidas[0];
  // The sizes are asserted, not merely expected, before indexing: a shorter list must end the test
  // before an element that does not exist is touched.
  ASSERT_EQ(tacos.sub_partidas.size(), 2u);
  ASSERT_EQ(tacos.sub_partidas[0].sub_partidas.size(), 1u);
  EXPECT_EQ(tacos.sub_partidas[0].sub_partidas[0].notas.at(0).tipo, modelo::TipoNota::Grupo);
  EXPECT_TRUE(tacos.sub_partidas[1].cant.es_negativo());
  EXPECT_EQ(tacos.notas.at(0).texto, "Sin \"chile\" — bien dorados");
  ASSERT_EQ(tacos.traslados.size(), 1u);
  EXPECT_EQ(tacos.traslados[0].id_c_org, "2M4KQ7Y9W0001");
  const Partida& cancelada = c->partidas[1];
  EXPECT_FALSE(cancelada.activo);
  ASSERT_TRUE(cancelada.anulacion);
  // buscar returns a pointer that is null when the key is absent, so this has to be asserted
  // before the next line dereferences it. The line holds only the key; the reason for the
  // cancellation lives in the account's own map.
  ASSERT_NE(c->anulaciones.buscar(*cancelada.anulacion), nullptr);
  EXPECT_EQ(c->anulaciones.buscar(*cancelada.anulacion)->motivo, "Cliente cambió\nde opinión");
  EXPECT_EQ(cancelada.registro.hora.nano, 100u);

  // Maps in document order; payments in every state.
  ASSERT_EQ(c->pagos.size(), 5u);
  // The first key sorts after the second (2M4KQA7... against 2M4KQA1...), so a container ordered
  // by key would swap these two and fail here.
  EXPECT_EQ(c->pagos.en(0).first, "2M4KQA70B0B21");
  EXPECT_EQ(c->pagos.en(1).first, "2M4KQA10A0A20");
  EXPECT_EQ(c->pagos.en(0).second.nat, modelo::ClasePago::F);
  EXPECT_EQ(c->pagos.en(2).second.estado, modelo::EstadoPago::C);
  EXPECT_TRUE(c->pagos.en(2).second.respon_can);
  EXPECT_EQ(c->pagos.en(3).second.estado, modelo::EstadoPago::P);
  EXPECT_EQ(c->pagos.en(3).second.registro.trm, -1);
  EXPECT_EQ(c->pagos.en(4).second.estado, modelo::EstadoPago::D);
  ASSERT_EQ(c->descuentos.size(), 4u);
  EXPECT_EQ(c->descuentos.en(1).second.tipo, modelo::TipoDescuento::G);
  EXPECT_EQ(c->descuentos.en(3).second.respon_can->hora.nano, 750'000'000u);
  EXPECT_FALSE(c->servicios_extras.en(1).second.activo);
  ASSERT_EQ(c->reaperturas.size(), 1u);
  ASSERT_EQ(c->traslados_mesa.size(), 1u);
  EXPECT_EQ(c->traslados_mesa[0].ms, 4);
  EXPECT_EQ(c->traslados_mesa[0].nom_ms, "Barra 4");
}

TEST(CuentaFixture, CuentaDeAppConSuPrecuenta) {
  const std::string texto = fixture("cuenta_app.json");
  auto c = modelo::deserializar<Cuenta>(texto);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(modelo::serializar(*c), texto);
  ASSERT_TRUE(c->precuenta);
  // The number is signed, unlike folio; the discount checked at the end of this test even has -1
  // as its id_dsc, so negative ids must be readable.
  EXPECT_EQ(c->precuenta->id_prc, 1532);
  EXPECT_EQ(c->precuenta->tipo_pago, 4);
  EXPECT_EQ(c->precuenta->fecha_creado, (librerias::tiempo::FechaHora{{2025, 3, 7}, {13, 45, 0, 0}}));
  EXPECT_EQ(c->descuentos.en(0).second.id_dsc, -1);
}

TEST(CuentaFixture, LaFormaDeListaDeLaCuentaDaLaMismaCuenta) {
  // The same account as an array of its 33 values, keys in any order inside.
  auto objeto = modelo::deserializar<Cuenta>(fixture("cuenta_app.json"));
  ASSERT_TRUE(objeto);
  // The list form goes by position, so these pieces must follow the order of the written fields
  // exactly: 11 values here, 2 in the next piece and 10 in the one after, 23 before the lines
  // begin.
  std::string lista = "[\"2M4KR00000AP1\",false,\"2025-3-7\",0,\"Pedido 8812\",\"1\",false,0,\"\",1,0,";
  // The stamp keeps its object form with the keys reversed, and "13:05:09.25" has a two-digit
  // fraction that the writer does not produce, so the list is equal in value without being a copy
  // of the written text.
  lista += R"({"trm":3,"usu":7,"hora":"13:05:09.25","fecha":"2025-03-07"},null,)";
  lista += R"("190.00","0","10.00",0,"180.00","24.827586",0,"180.00",0,false,)";
  const std::string completo = modelo::serializar(*objeto);
  // Cuts out the text between two markers of the written account. The end marker is searched from
  // the end of the start marker, so an earlier occurrence of it cannot end the piece too soon.
  auto tramo = [&](const char* desde, const char* hasta) {
    const auto a = completo.find(desde) + std::string(desde).size();
    return completo.substr(a, completo.find(hasta, a) - a);
  };
  lista += tramo("\"partidas\":", ",\"anulaciones\"") + ",{},";
  // The marker includes the empty anulaciones because lines have a descuentos key of their own,
  // and that one comes first in the text. The literal {} added after each of these pieces supplies
  // the empty map that follows it.
  lista += tramo("\"anulaciones\":{},\"descuentos\":", ",\"servicios_extras\"") + ",{},";
  lista += tramo("\"pagos\":", ",\"reaperturas\"") + ",[],[],";
  // The precuenta is value 31 and the two flags complete the 33.
  lista += tramo("\"precuenta\":", ",\"usa_sep_comensales\"") + ",false,false]";
  auto leida = modelo::deserializar<Cuenta>(lista);
  ASSERT_TRUE(leida) << leida.error();
  EXPECT_EQ(*leida, *objeto);
  EXPECT_EQ(modelo::serializar(*leida), completo);
}

// --- golden text of a hand-built account ---------------------------------------

TEST(CuentaEscritura, CuentaHechaAManoDaElTextoEsperado) {
  Cuenta c;
  c.id = "2M4KS0000000A";
  c.dob = {2025, 1, 5};
  c.nom = "C3";
  c.cli = "1";
  c.ms = 7;
  c.nom_ms = "Mesa 7";
  c.num_comensales = 2;
  // The braces fill fecha, hora, usu and trm in that order, and the last number of the hour is
  // nanoseconds: 500'000'000 has to appear as .500 in the expected text.
  c.registro = basedatos::Responsable{{2025, 1, 5}, {14, 3, 9, 500'000'000}, 0, -4};
  c.subtotal = dec("12.50");
  c.total = dec("12.50");
  // The tax contained in 12.50 at a rate of 0.16: 12.50 * 0.16 / 1.16 = 1.724138 after rounding to
  // six decimals. It is entered by hand, like the other amounts.
  c.imp1 = dec("1.724138");

  Partida p;
  p.id = "2M4KS0000000B";
  p.dob = {2025, 1, 5};
  p.activo = true;
  p.id_art = 12;
  p.mult = dec("1");
  // 1.500 * 8.33 is 12.495, while the amounts below store 12.50. Writing takes both as given, so
  // quantity and price need not reproduce the stored subtotal.
  p.cant = dec("1.500");
  p.med = 2;
  p.pu = dec("8.33");
  p.tasas_imp = {dec("0.16"), dec("0")};
  // The order is subtotal, desc, total, imp1 and imp2. Subtotal and total are equal here, so the
  // distinct tax value is what reveals a shift by one place.
  p.montos = {dec("12.50"), dec("0"), dec("12.50"), dec("1.724138"), dec("0")};
  p.registro = basedatos::Responsable{{2025, 1, 5}, {14, 3, 10, 1000}, 0, -4};
  p.mod_ord = -1;
  p.comensal = 2;
  p.tiempo = -1;
  p.notas.push_back({modelo::TipoNota::Sistema, "", "SIN Salsa"});
  p.descuentos.push_back({true, "2M4KS0000000D", "2M4KS0000000C", dec("1"), dec("1"), dec("0")});
  SubPartida s;
  s.id = "2M4KS0000000E";
  s.id_art = 40;
  s.cant = dec("-1");
  s.med = 2;
  s.mu = dec("0");
  s.tasas_imp = {dec("0"), dec("0")};
  s.montos = {dec("0"), dec("0"), dec("0"), dec("0"), dec("0")};
  s.id_go = "";
  p.sub_partidas.push_back(s);
  // No cancellation with this key is added to the account, and the expected text has an empty
  // anulaciones map. Neither writing nor reading checks that the reference leads anywhere.
  p.anulacion = "2M4KS0000000F";
  c.partidas.push_back(p);

  Pago pago;
  pago.id = "2M4KS0000000G";
  pago.dob = {2025, 1, 5};
  pago.estado = modelo::EstadoPago::C;
  pago.tipo = 1;
  pago.nat = modelo::ClasePago::L;
  pago.corte = "2M4KS00000001";
  pago.registro = basedatos::Responsable{{2025, 1, 5}, {14, 10, 0, 0}, 3, 1};
  pago.respon_can = basedatos::Responsable{{2025, 1, 5}, {14, 11, 0, 0}, 3, 1};
  pago.venta = dec("12.50");
  pago.prop = dec("0");
  pago.cambio = dec("0");
  pago.moneda = "MXN";
  pago.tipo_cambio = dec("1");
  // This is a string that happens to contain JSON. It must be written with its quotes escaped and
  // not as a nested object.
  pago.trans_canc_js = "{\"ok\":true}";
  // The id appears twice in the output, once as the map key and once inside the payment. The map
  // does not derive one from the other, so both have to be supplied.
  c.pagos.insertar(pago.id, pago);
  c.traslados_mesa.push_back({basedatos::Responsable{{2025, 1, 5}, {14, 5, 0, 0}, 3, 1}, 4, "Barra"});
  // Only one of the two neighbouring flags is set, so writing them in the wrong order would change
  // the text.
  c.usa_sep_tiempos = true;

  // The expected text is typed out instead of produced by the writer, so an error shared by writer
  // and reader cannot hide. Fields not set above appear with their defaults, such as "0" for
  // desc_indv.
  const std::string esperado =
      R"({"id":"2M4KS0000000A","cerrado":false,"dob":"2025-01-05","folio":0,"nom":"C3","cli":"1",)"
      R"("libre":false,"ms":7,"nom_ms":"Mesa 7","num_comensales":2,"num_impr":0,)"
      R"("registro":{"fecha":"2025-01-05","hora":"14:03:09.500","usu":0,"trm":-4},"respon_cierre":null,)"
      R"("subtotal":"12.50","desc_indv":"0","desc_glob":"0","srvex":"0","total":"12.50",)"
      R"("imp1":"1.724138","imp2":"0","monto_pagado":"0","monto_prop":"0","liquidado":false,)"
      R"("partidas":[{"id":"2M4KS0000000B","dob":"2025-01-05","activo":true,"id_art":12,"mult":"1",)"
      R"("cant":"1.500","med":2,"pu":"8.33","tasas_imp":{"imp1":"0.16","imp2":"0"},)"
      R"("montos":{"subtotal":"12.50","desc":"0","total":"12.50","imp1":"1.724138","imp2":"0"},)"
      R"("registro":{"fecha":"2025-01-05","hora":"14:03:10.000001","usu":0,"trm":-4},"mod_ord":-1,)"
      R"("id_ord":"","comensal":2,"tiempo":-1,"notas":[{"tipo":"Sistema","id_gn":"","texto":"SIN Salsa"}],)"
      R"("descuentos":[{"activo":true,"id":"2M4KS0000000D","id_trans":"2M4KS0000000C","cant":"1",)"
      R"("afectado":"1","monto":"0"}],"sub_partidas":[{"id":"2M4KS0000000E","id_art":40,"cant":"-1",)"
      R"("med":2,"mu":"0","tasas_imp":{"imp1":"0","imp2":"0"},)"
      R"("montos":{"subtotal":"0","desc":"0","total":"0","imp1":"0","imp2":"0"},"opcion":false,)"
      R"("id_go":"","notas":[],"descuentos":[],"sub_partidas":[]}],"anulacion":"2M4KS0000000F",)"
      R"("traslados":[]}],"anulaciones":{},"descuentos":{},"servicios_extras":{},)"
      R"("pagos":{"2M4KS0000000G":{"id":"2M4KS0000000G","dob":"2025-01-05","estado":"C","tipo":1,)"
      R"("nat":"L","corte":"2M4KS00000001","registro":{"fecha":"2025-01-05","hora":"14:10:00","usu":3,"trm":1},)"
      R"("respon_can":{"fecha":"2025-01-05","hora":"14:11:00","usu":3,"trm":1},"venta":"12.50","prop":"0",)"
      R"("cambio":"0","moneda":"MXN","tipo_cambio":"1","refer":"","nombre":"","formapago_sat":"",)"
      R"("trans_js":"","store_id":"","trans_canc_js":"{\"ok\":true}"}},"reaperturas":[],)"
      R"("traslados_mesa":[{"registro":{"fecha":"2025-01-05","hora":"14:05:00","usu":3,"trm":1},)"
      R"("ms":4,"nom_ms":"Barra"}],"precuenta":null,"usa_sep_comensales":false,"usa_sep_tiempos":true})";
  EXPECT_EQ(modelo::serializar(c), esperado);
  auto leida = modelo::deserializar<Cuenta>(esperado);
  ASSERT_TRUE(leida) << leida.error();
  EXPECT_EQ(*leida, c);
}

TEST(CuentaEscritura, PrecuentaEscritaConSegundosEnteros) {
  // The fraction is cut off, not rounded: 13:45:00.999 is written as 13:45:00 and not as 13:45:01.
  Precuenta p{1532, "Comelón", "Pedido 1", "Luis", {{2025, 3, 7}, {13, 45, 0, 999'000'000}}, 4, "Centro", ""};
  EXPECT_EQ(modelo::serializar(p),
            R"({"id_prc":1532,"nom_appex":"Comelón","nom_c":"Pedido 1","nom_cli":"Luis",)"
            R"("fecha_creado":"2025-03-07 13:45:00","tipo_pago":4,"dir_entrega":"Centro","notas":""})");
  auto leida = modelo::deserializar<Precuenta>(modelo::serializar(p));
  ASSERT_TRUE(leida) << leida.error();
  // Writing and reading a precuenta therefore does not give back an equal value when the original
  // had a fraction, unlike a Responsable, whose hour keeps its nanoseconds.
  EXPECT_EQ(leida->fecha_creado.hora.nano, 0u);
}

// --- the default account and missing keys --------------------------------------

TEST(CuentaDefecto, ObjetoVacioYListaVaciaDanLaCuentaPorDefecto) {
  const std::string esperado =
      R"({"id":"","cerrado":false,"dob":"1970-01-01","folio":0,"nom":"","cli":"","libre":false,"ms":0,)"
      R"("nom_ms":"","num_comensales":0,"num_impr":0,)"
      R"("registro":{"fecha":"1970-01-01","hora":"00:00:00","usu":0,"trm":0},"respon_cierre":null,)"
      R"("subtotal":"0","desc_indv":"0","desc_glob":"0","srvex":"0","total":"0","imp1":"0","imp2":"0",)"
      R"("monto_pagado":"0","monto_prop":"0","liquidado":false,"partidas":[],"anulaciones":{},)"
      R"("descuentos":{},"servicios_extras":{},"pagos":{},"reaperturas":[],"traslados_mesa":[],)"
      R"("precuenta":null,"usa_sep_comensales":false,"usa_sep_tiempos":false})";
  // An account accepts any number of missing fields, even all of them, in both the object and the
  // list form. The last entry has only an undeclared key, which is skipped with everything nested
  // in it.
  for (const char* entrada : {"{}", "[]", " [ ] \n", R"({"otra":{"a":[1,{"b":null}]}})"}) {
    auto c = modelo::deserializar<Cuenta>(entrada);
    ASSERT_TRUE(c) << entrada << ": " << c.error();
    EXPECT_EQ(*c, modelo::por_defecto<Cuenta>()) << entrada;
    EXPECT_EQ(modelo::serializar(*c), esperado) << entrada;
  }
  // The constructor, the reader and por_defecto must agree on the same defaults, including
  // 1970-01-01 for the dates; changing one alone breaks this test.
  EXPECT_EQ(modelo::serializar(Cuenta{}), esperado);
}

TEST(CuentaDefecto, SoloAlgunasClavesYListaCorta) {
  auto c = modelo::deserializar<Cuenta>(R"({"partidas":[],"id":"X1"})");
  ASSERT_TRUE(c) << c.error();
  Cuenta esperada;
  esperada.id = "X1";
  EXPECT_EQ(*c, esperada);

  // A short list fills the fields from the front: id, cerrado and dob get these three values and
  // the other thirty keep their defaults.
  auto l = modelo::deserializar<Cuenta>(R"(["X2",true,"2025-8-12"])");
  ASSERT_TRUE(l) << l.error();
  EXPECT_EQ(l->id, "X2");
  EXPECT_TRUE(l->cerrado);
  EXPECT_EQ(l->dob, (Fecha{2025, 8, 12}));
  EXPECT_EQ(l->nom, "");
  EXPECT_FALSE(l->respon_cierre);
}

TEST(CuentaDefecto, FolioEnTodoSuRango) {
  // This is 2^64 - 1, the largest unsigned 64-bit value. Reading it by way of a double would round
  // it, and a signed type could not hold it.
  auto c = modelo::deserializar<Cuenta>(R"({"folio":18446744073709551615})");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->folio, 18446744073709551615u);
  // The trailing comma makes sure that the number ends there.
  EXPECT_NE(modelo::serializar(*c).find(R"("folio":18446744073709551615,)"), std::string::npos);
}

// --- maps ----------------------------------------------------------------------------

TEST(CuentaMapas, LosPagosGuardanElOrdenDelDocumento) {
  Pago base;
  base.trans_canc_js = "";
  const std::string pago = modelo::serializar(base);
  // B goes before A so that document order and alphabetical order differ; both entries share the
  // same payment text, which leaves the key as the only way to tell them apart.
  const std::string b = R"("B":)" + pago;
  const std::string a = R"("A":)" + pago;
  auto c = modelo::deserializar<Cuenta>("{\"pagos\":{" + b + "," + a + "}}");
  ASSERT_TRUE(c) << c.error();
  ASSERT_EQ(c->pagos.size(), 2u);
  EXPECT_EQ(c->pagos.en(0).first, "B");
  EXPECT_EQ(c->pagos.en(1).first, "A");
  EXPECT_NE(modelo::serializar(*c).find("\"pagos\":{" + b + "," + a + "}"), std::string::npos);

  // The same key twice: one entry, the later value, at the first place. The
  // reader does not compare keys with the ids inside the entries.
  Pago otro = base;
  otro.id = "ignorado";
  otro.venta = dec("5.5");
  // The entries arrive as B, A, B. The last B replaces the value of the first without moving to
  // the end, so the result is B with 5.5 and then A.
  auto r = modelo::deserializar<Cuenta>("{\"pagos\":{" + b + "," + a + ",\"B\":" + modelo::serializar(otro) + "}}");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->pagos.size(), 2u);
  EXPECT_EQ(r->pagos.en(0).first, "B");
  EXPECT_EQ(r->pagos.en(0).second.venta.a_texto(), "5.5");
  EXPECT_EQ(r->pagos.en(0).second.id, "ignorado");
}

TEST(CuentaMapas, UnaEntradaQueFallaHaceFallarLaCuenta) {
  // A payment without trans_canc_js inside the account: the account is not read.
  std::string pago = modelo::serializar(Pago{});
  // trans_canc_js is the last key of a payment, so cutting from its comma and closing the brace
  // removes that field alone. The defaults that fill a missing account field do not extend to the
  // payments inside it.
  pago = pago.substr(0, pago.find(",\"trans_canc_js\"")) + "}";
  auto c = modelo::deserializar<Cuenta>(R"({"id":"X","pagos":{"P1":)" + pago + "}}");
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().rfind("missing field `trans_canc_js` at line 1 column ", 0), 0u) << c.error();
}

// --- working values --------------------------------------------------------------------

TEST(CuentaValoresDeTrabajo, LaCopiaComparteElIndiceYCopiaLaMarca) {
  Cuenta original;
  original.id = "X";
  original.imprimiendo = true;
  Cuenta copia = original;
  EXPECT_TRUE(copia.imprimiendo);

  // Rebuilding the index through the copy is seen through the original.
  {
    // The object returned by bloquear lives until the end of this block. The braces make it go
    // away before copia is called below on the same shared index.
    auto indice = copia.indice_articulos.bloquear();
    indice->clear();
    // Positional values: 2 goes to the first sum and 1.5 to enviadas, the one read back through
    // the original.
    indice->insertar(12, SumasArticulo{dec("2"), dec("1.5")});
  }
  auto visto = original.indice_articulos.copia();
  ASSERT_EQ(visto.size(), 1u);
  EXPECT_EQ(visto.buscar(12)->enviadas.a_texto(), "1.5");

  // The mark is a value of each copy.
  copia.imprimiendo = false;
  EXPECT_TRUE(original.imprimiendo);
}

TEST(CuentaValoresDeTrabajo, CadaCuentaNuevaOLeidaTieneSuPropioIndice) {
  Cuenta a;
  Cuenta b;
  // The object returned by bloquear is a temporary here, so it is gone at the end of the statement
  // and the later calls to copia find the index released.
  a.indice_articulos.bloquear()->insertar(1, {});
  EXPECT_TRUE(b.indice_articulos.copia().empty());
  auto l1 = modelo::deserializar<Cuenta>("{}");
  auto l2 = modelo::deserializar<Cuenta>(R"({"id":"Y"})");
  ASSERT_TRUE(l1 && l2);
  EXPECT_TRUE(l1->indice_articulos.copia().empty());
  // Because copies share their index, a reader that copied one stored default account would make
  // this entry appear in l2. Each read has to create an index of its own.
  l1->indice_articulos.bloquear()->insertar(1, {});
  EXPECT_TRUE(l2->indice_articulos.copia().empty());
  EXPECT_FALSE(l1->imprimiendo);
  // Checked after the insertions into a and l1, so an index shared with the default account would
  // show up as not empty.
  EXPECT_TRUE(modelo::por_defecto<Cuenta>().indice_articulos.copia().empty());
}

TEST(CuentaValoresDeTrabajo, NoSeEscribenNiCuentanEnLaIgualdad) {
  Cuenta a;
  a.id = "X";
  // The second account comes from the written text, so it starts without the working values that
  // are then set on the first; equality has to ignore them for the two to match.
  Cuenta b = modelo::deserializar<Cuenta>(modelo::serializar(a)).value();
  a.imprimiendo = true;
  a.indice_articulos.bloquear()->insertar(3, {});
  EXPECT_EQ(a, b);
  EXPECT_EQ(modelo::serializar(a), modelo::serializar(b));
  EXPECT_EQ(modelo::serializar(a).find("indice"), std::string::npos);
  EXPECT_EQ(modelo::serializar(a).find("imprimiendo"), std::string::npos);
  // The written fields have the indexes 0 to 32, so 33 is the result for a name that is not among
  // them. The number grows when a written field is added.
  EXPECT_EQ(modelo::ident_campo<Cuenta>("indice_articulos"), 33u);
  EXPECT_EQ(modelo::ident_campo<Cuenta>("imprimiendo"), 33u);

  Partida p;
  Partida q = p;
  q.seleccionada = true;
  EXPECT_EQ(p, q);
  EXPECT_EQ(modelo::serializar(p), modelo::serializar(q));
  auto leida = modelo::deserializar<Partida>(modelo::serializar(q));
  ASSERT_TRUE(leida) << leida.error();
  // The mark was set on the line that was written, yet the one read back has the default: a
  // selection is lost on saving.
  EXPECT_FALSE(leida->seleccionada);

  // A change in any written field still counts.
  b.usa_sep_tiempos = true;
  EXPECT_NE(a, b);
}

}  // namespace
