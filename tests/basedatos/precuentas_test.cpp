/*
 * Checks how pre-account data sent by the cloud is read from JSON and written back, and how two
 * functions use it once read. Sample documents from the fixtures pass through deserializar_txt and
 * serializar and must come out identical. Small inline cases go through fixturas::comprobar, whose
 * tables pair an input with either the rewritten JSON or the error text, position included. The
 * last two tests feed the samples to por_aceptar_solas, which picks entries for a terminal, and to
 * precuenta_de, which joins a list entry and its detail into one stamp. Each test loads its own
 * data, so their order does not matter.
 */
#include "basedatos/precuentas.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "basedatos/cuentas.hpp"
#include "fixturas_registros.hpp"

namespace precuentas_test {

using basedatos::precuentas::Articulo;
using basedatos::precuentas::DetallePrecuenta;
using basedatos::precuentas::Precuentas;
using basedatos::precuentas::Prepagos;
using basedatos::precuentas::SubArticulo;
using fixturas::Lectores;
using librerias::Decimal;
namespace apps = basedatos::precuentas::apps;

TEST(Precuenta, LasRespuestasDeLaNubeSeLeenYSeEscribenIgual) {
  const std::string lista = fixturas::leer("precuentas/precuentas.json");
  // The apps are checked by position because the map must keep the order of the document. A
  // container that sorted or hashed its keys would still find them but would break the text
  // comparison below.
  auto p = modelo::deserializar_txt<Precuentas>(lista);
  ASSERT_TRUE(p) << p.error();
  ASSERT_EQ(p->apps.size(), 3u);
  EXPECT_EQ(p->apps.en(0).first, "app_norte");
  EXPECT_EQ(p->apps.en(1).first, "app_sur");
  EXPECT_EQ(p->apps.en(2).first, "");
  EXPECT_EQ(p->apps.en(1).second.precuentas.at(0).id_prc, -7);
  EXPECT_EQ(p->apps.en(0).second.precuentas.at(1).status_prc, modelo::EstadoPrecuenta::A);
  // The comparison is on the whole text, so the fixture has to be in exactly the form the writer
  // produces: same key order, same spacing, decimals in quotes and optional fields spelled out.
  EXPECT_EQ(modelo::serializar(*p), lista);

  const std::string detalle = fixturas::leer("precuentas/detalle_precuenta.json");
  auto d = modelo::deserializar_txt<DetallePrecuenta>(detalle);
  ASSERT_TRUE(d) << d.error();
  ASSERT_EQ(d->articulos.size(), 2u);
  EXPECT_EQ(d->articulos[0].subarts.at(0).subarts.at(0).notas, "Aparte");
  // A sub-article can hold sub-articles of its own, and a note on the inner one must not leak to
  // its parent, whose optional stays empty.
  EXPECT_FALSE(d->articulos[0].subarts.at(0).notas);
  EXPECT_EQ(d->lng_entrega.a_texto(), "-99.1332");
  EXPECT_EQ(modelo::serializar(*d), detalle);

  const std::string prepagos = fixturas::leer("precuentas/prepagos.json");
  auto pp = modelo::deserializar_txt<Prepagos>(prepagos);
  ASSERT_TRUE(pp) << pp.error();
  ASSERT_EQ(pp->listado.size(), 3u);
  // JSON keys are text, but this map is keyed by integers, so the keys are converted on reading
  // and back on writing. The order 7, -7, 3 is sorted neither way, which shows that document order
  // is what is kept.
  EXPECT_EQ(pp->listado.en(0).first, 7);
  EXPECT_EQ(pp->listado.en(1).first, -7);
  EXPECT_EQ(pp->listado.en(2).first, 3);
  EXPECT_EQ(pp->listado.buscar(-7)->c_prp, "PP-M7");
  EXPECT_EQ(modelo::serializar(*pp), prepagos);
}

TEST(Precuenta, EntradasDeLaListaConEnterosEnTexto) {
  // The first three arguments are raw JSON fragments, quotes included, so a case can put a number
  // or an object where a string belongs. Only the date gets its quotes from the template.
  const auto entrada = [](std::string_view id, std::string_view trm = R"("2")", std::string_view estado = R"("P")",
                          std::string_view fecha = "2025-08-12 13:05:00") {
    return fmt::format(R"({{"id_prc":{},"nom_appex_prc":"N","trm_autoacept":{},"status_prc":{},"nom_c_prc":"C",)"
                       R"("nom_cli_prc":"L","fecha_creado_prc":"{}"}})",
                       id, trm, estado, fecha);
  };
  // Here the template supplies the quotes, because the writer gives both integers as text whatever
  // sign they were read with: "+7" comes back as "7".
  const auto escrita = [](std::string_view id, std::string_view trm = "2", std::string_view estado = "P") {
    return fmt::format(R"({{"id_prc":"{}","nom_appex_prc":"N","trm_autoacept":"{}","status_prc":"{}","nom_c_prc":"C",)"
                       R"("nom_cli_prc":"L","fecha_creado_prc":"2025-08-12 13:05:00"}})",
                       id, trm, estado);
  };
  // Integers in text accept a sign but no spaces, letters or empty text, and must fit 32 bits:
  // -2147483648 passes and one less is too small. The error column is the last character of the
  // offending value: the key and colon end at column 10, so a bare 1043 ends at 14 and "10a3" with
  // its quotes at 16. A state may also come as an object with a null value, {"A":null}, and is
  // written back as plain "A"; its letters are case-sensitive. An array of fields is accepted too,
  // if none is missing.
  fixturas::comprobar<apps::Precuenta>(Lectores::texto, {
      {entrada(R"("1043")"), escrita("1043")},
      {entrada(R"("+7")"), escrita("7")},
      {entrada(R"("-2147483648")", R"("-1")"), escrita("-2147483648", "-1")},
      {entrada("1043"), "invalid type: integer `1043`, expected a string at line 1 column 14"},
      {entrada(R"("10a3")"), "invalid digit found in string at line 1 column 16"},
      {entrada(R"(" 7")"), "invalid digit found in string at line 1 column 14"},
      {entrada(R"("")"), "cannot parse integer from empty string at line 1 column 12"},
      {entrada(R"("2147483648")"), "number too large to fit in target type at line 1 column 22"},
      {entrada(R"("-2147483649")"), "number too small to fit in target type at line 1 column 23"},
      {entrada(R"("1")", R"("2")", R"({"A":null})"), escrita("1", "2", "A")},
      {entrada(R"("1")", R"("2")", R"("a")"),
       "unknown variant `a`, expected one of `P`, `A`, `R`, `C` at line 1 column 70"},
      {entrada(R"("1")", R"("2")", R"("X")"),
       "unknown variant `X`, expected one of `P`, `A`, `R`, `C` at line 1 column 70"},
      {entrada(R"("1")", R"(2)"), "invalid type: integer `2`, expected a string at line 1 column 51"},
      {R"(["1","N","2","P","C","L"])", "invalid length 6, expected struct Precuenta with 7 elements at line 1 column 25"},
  });
  // The seconds are required. Only the start of the message is pinned, so the wording after it can
  // change without touching this test.
  const std::string sin_segundos = entrada(R"("1")", R"("2")", R"("P")", "2025-08-12 13:05");
  const std::string e = fixturas::texto<apps::Precuenta>(sin_segundos);
  EXPECT_TRUE(e.starts_with("Formato DateTime incorrecto: ")) << e;
}

TEST(Precuenta, SubArticulosYArticulosConSusValoresPorDefecto) {
  // The object form and the array form treat a missing note differently. In an object it reads as
  // null, while in an array it is an error, and only the trailing subarts may be left out. That is
  // why [5,"2"] reports length 3: monto at index 2 takes its default, and the reader stops at
  // index 3, the note. A missing subarts gives an empty list, but an explicit null is refused.
  fixturas::comprobar<SubArticulo>(Lectores::texto, {
      {R"({"id_art":5,"cant":"2"})", R"({"id_art":5,"cant":"2","monto":"0","notas":null,"subarts":[]})"},
      {R"({"id_art":5,"cant":2,"notas":null})", R"({"id_art":5,"cant":"2","monto":"0","notas":null,"subarts":[]})"},
      {R"({"id_art":5,"monto":"1"})", "missing field `cant` at line 1 column 24"},
      {R"([5,"2","0.5",null])", R"({"id_art":5,"cant":"2","monto":"0.5","notas":null,"subarts":[]})"},
      {R"([5,"2","0.5"])", "invalid length 3, expected struct SubArticulo with 5 elements at line 1 column 13"},
      {R"([5,"2"])", "invalid length 3, expected struct SubArticulo with 5 elements at line 1 column 7"},
      {R"({"id_art":5,"cant":"1","subarts":[{"id_art":6,"cant":"1","notas":"x","subarts":[[7,"1","0",null]]}]})",
       R"({"id_art":5,"cant":"1","monto":"0","notas":null,"subarts":[{"id_art":6,"cant":"1","monto":"0","notas":"x",)"
       R"("subarts":[{"id_art":7,"cant":"1","monto":"0","notas":null,"subarts":[]}]}]})"},
      {R"({"id_art":5,"cant":"1","subarts":null})", "invalid type: null, expected a sequence at line 1 column 37"},
      {R"({"id_art":5,"cant":"1","notas":3})", "invalid type: integer `3`, expected a string at line 1 column 32"},
  });
  // The price keeps its trailing zero, "9.90" and not "9.9". Unlike the list entry's id_prc,
  // id_art must be a JSON number, and the same digits in quotes are refused.
  fixturas::comprobar<Articulo>(Lectores::texto, {
      {R"({"id_art":1,"cant":"1","pu":"9.90"})", R"({"id_art":1,"cant":"1","pu":"9.90","notas":null,"subarts":[]})"},
      {R"({"id_art":1,"cant":"1","pu":"9.90","notas":null})",
       R"({"id_art":1,"cant":"1","pu":"9.90","notas":null,"subarts":[]})"},
      {R"([1,"1","9.90",null])", R"({"id_art":1,"cant":"1","pu":"9.90","notas":null,"subarts":[]})"},
      {R"([1,"1","9.90"])", "invalid length 3, expected struct Articulo with 5 elements at line 1 column 14"},
      {R"({"id_art":"1","cant":"1","pu":"9.90"})", "invalid type: string \"1\", expected i32 at line 1 column 13"},
  });
}

TEST(Precuenta, DetalleYPrepagos) {
  const std::string detalle = fixturas::leer("precuentas/detalle_precuenta.json");
  // A coordinate may arrive as a bare number instead of text. It must give the same decimal, with
  // no digits gained or lost on the way, as a detour through binary floating point could cause.
  auto numero = modelo::deserializar_txt<DetallePrecuenta>(
      fixturas::cambiar(detalle, R"("lng_entrega":"-99.1332")", R"("lng_entrega":-99.1332)"));
  ASSERT_TRUE(numero) << numero.error();
  EXPECT_EQ(numero->lng_entrega, *Decimal::desde_texto("-99.1332"));
  EXPECT_EQ(numero->lng_entrega.a_texto(), "-99.1332");
  // A missing field is noticed when the object closes, so the reported column is that of the last
  // brace. The fixture is one line, which makes that column equal to the length of the text.
  const std::string sin_lat = fixturas::cambiar(detalle, R"("lat_entrega":"19.4326",)", "");
  EXPECT_EQ(fixturas::texto<DetallePrecuenta>(sin_lat),
            fmt::format("missing field `lat_entrega` at line 1 column {}", sin_lat.size()));
  const std::string mal_estado = fixturas::cambiar(detalle, R"("status":"A")", R"("status":"Z")");
  EXPECT_EQ(fixturas::texto<DetallePrecuenta>(mal_estado),
            "unknown variant `Z`, expected one of `P`, `A`, `R`, `C` at line 1 column 56");
  // A bad sub-article fails the whole detail.
  const std::string mal_sub = fixturas::cambiar(detalle, R"("id_art":502,"cant":"0.5")", R"("id_art":502)");
  EXPECT_TRUE(fixturas::texto<DetallePrecuenta>(mal_sub).starts_with("missing field `cant` at line 1 column "));

  // This prefix is left open on purpose: each case adds the value of listado and the closing
  // brace. It is 44 characters long, so the value starts at column 45, which explains the columns
  // expected below.
  const std::string pre = R"({"version":"1","num_pendientes":0,"listado":)";
  const std::string uno = R"({"c_prp":"A","fecha_hora":"2025-08-12 09:15:00","nom_app":"N","monto_prp":"1","grat_prp":"0"})";
  // A repeated key adds no second entry and does not move the first: 7, -7, 7 is written as 7, -7.
  // Keys must be numbers in JSON form, so "abc" fails at its first letter, column 47, and "07" at
  // the digit after the leading zero, column 48. The pending count is unsigned, so -1 is refused.
  fixturas::comprobar<Prepagos>(Lectores::texto, {
      {pre + "{}}", pre + "{}}"},
      {pre + R"({"7":)" + uno + R"(,"-7":)" + uno + R"(,"7":)" + uno + "}}",
       pre + R"({"7":)" + uno + R"(,"-7":)" + uno + "}}"},
      {pre + R"({"abc":)" + uno + "}}", "invalid value: expected key to be a number in quotes at line 1 column 47"},
      {pre + R"({"07":)" + uno + "}}", "invalid number at line 1 column 48"},
      {pre + "[]}", "invalid type: sequence, expected a map at line 1 column 45"},
      {R"({"version":"1","num_pendientes":-1,"listado":{}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 34"},
      {R"({"version":"1","listado":{}})", "missing field `num_pendientes` at line 1 column 28"},
  });
  const std::string sin_hora = pre + R"({"1":{"c_prp":"A","fecha_hora":"2025-08-12","nom_app":"N","monto_prp":"1","grat_prp":"0"}}})";
  EXPECT_TRUE(fixturas::texto<Prepagos>(sin_hora).starts_with("Formato DateTime incorrecto: "));
}

TEST(Precuenta, ListaDePendientesSinClavesOConClavesMalas) {
  // Objects and arrays can be mixed at different levels: here the list is an array, app "b" an
  // array and app "a" an object. They are written back as objects, with "b" still before "a". No
  // field has a default here, so a short array reports its real length.
  fixturas::comprobar<Precuentas>(Lectores::texto, {
      {R"({"version":"1","apps":{}})", "missing field `num_pendientes` at line 1 column 25"},
      {R"({"version":"1","num_pendientes":-1,"apps":{}})", "invalid value: integer `-1`, expected u32 at line 1 column 34"},
      {R"(["1",0,{"b":["B",[]],"a":{"nom":"A","precuentas":[]}}])",
       R"({"version":"1","num_pendientes":0,"apps":{"b":{"nom":"B","precuentas":[]},"a":{"nom":"A","precuentas":[]}}})"},
      {R"(["1",0])", "invalid length 2, expected struct Precuentas with 3 elements at line 1 column 7"},
      {R"({"version":"1","num_pendientes":0,"apps":{"a":["A"]}})",
       "invalid length 1, expected struct InfoApp with 2 elements at line 1 column 51"},
  });
}

TEST(Precuenta, AceptacionAutomaticaPorTerminalEnElOrdenDeLaLista) {
  auto p = modelo::deserializar_txt<Precuentas>(fixturas::leer("precuentas/precuentas.json"));
  ASSERT_TRUE(p) << p.error();
  // Collects just the ids, in the order returned, so the comparisons below check both which
  // entries were chosen and their sequence.
  auto ids = [&](std::int32_t trm) {
    std::vector<std::int32_t> r;
    for (const auto& x : basedatos::precuentas::por_aceptar_solas(*p, trm)) r.push_back(x.id_prc);
    return r;
  };
  EXPECT_EQ(ids(2), (std::vector<std::int32_t>{1043, 88}));  // 1044 is already accepted
  EXPECT_EQ(ids(3), (std::vector<std::int32_t>{-7}));
  // A terminal that no entry names gets an empty result, not an error.
  EXPECT_TRUE(ids(9).empty());
}

TEST(Precuenta, ElSelloDeLaCuentaTomaDatosDeLaEntradaYDelDetalle) {
  auto p = modelo::deserializar_txt<Precuentas>(fixturas::leer("precuentas/precuentas.json"));
  auto d = modelo::deserializar_txt<DetallePrecuenta>(fixturas::leer("precuentas/detalle_precuenta.json"));
  ASSERT_TRUE(p && d);
  // The list entry has no payment type, address or notes, so those three values must come from the
  // detail, while the id is the entry's own 1043.
  const auto sello = basedatos::precuentas::precuenta_de(p->apps.en(0).second.precuentas.at(0), *d);
  EXPECT_EQ(modelo::serializar(sello),
            R"({"id_prc":1043,"nom_appex":"Pedidos Norte","nom_c":"PN #1043","nom_cli":"Ana López",)"
            R"("fecha_creado":"2025-08-12 13:05:00","tipo_pago":4,"dir_entrega":"Av. Reforma 222, int. 4",)"
            R"("notas":"Tocar el timbre"})");
  // The account's stamp reads back from bytes, its payment type defaulted.
  using basedatos::cuentas::Precuenta;
  // This reads through deserializar, the byte reader, and not through deserializar_txt as the
  // cloud replies do. Comparing the objects shows that no field is lost in the round trip.
  auto r = modelo::deserializar<Precuenta>(modelo::serializar(sello));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, sello);
  // tipo_pago becomes 0 when absent, in the array form as well. An array of five elements
  // therefore reports length 6: index 5 takes the default and index 6, the address, is the first
  // one really missing. The notes are required here, though they may be empty.
  fixturas::comprobar<Precuenta>(Lectores::bytes, {
      {R"({"id_prc":-1,"nom_appex":"A","nom_c":"C","nom_cli":"L","fecha_creado":"2025-03-07 13:45:00",)"
       R"("dir_entrega":"D","notas":""})",
       R"({"id_prc":-1,"nom_appex":"A","nom_c":"C","nom_cli":"L","fecha_creado":"2025-03-07 13:45:00",)"
       R"("tipo_pago":0,"dir_entrega":"D","notas":""})"},
      {R"({"id_prc":1,"nom_appex":"A","nom_c":"C","nom_cli":"L","fecha_creado":"2025-03-07 13:45:00","dir_entrega":"D"})",
       "missing field `notas` at line 1 column 109"},
      {R"([1,"A","C","L","2025-03-07 13:45:00"])",
       "invalid length 6, expected struct Precuenta with 8 elements at line 1 column 37"},
  });
}

}  // namespace
