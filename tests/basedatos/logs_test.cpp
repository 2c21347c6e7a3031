/*
 * Checks that log entries read from JSON and written back keep their field order, time format and
 * error messages. The first test takes a whole day's table from a fixture file through reading and
 * writing, the second pins the exact text of one entry, and the third runs accepted and rejected
 * inputs through the reader. The tests share no state.
 */
#include "basedatos/logs.hpp"

#include <gtest/gtest.h>

#include "fixturas_registros.hpp"
#include "modelo/tablas.hpp"

namespace logs_test {

using basedatos::logs::Log;
using fixturas::Caso;
using fixturas::Lectores;
using modelo::EventoLog;

TEST(Log, LasEntradasDelDiaSeLeenYSeEscribenIgual) {
  const std::string json = fixturas::leer("logs/logs.json");
  auto r = modelo::deserializar<modelo::TablaTexto<Log>>(json);
  ASSERT_TRUE(r) << r.error();
  // Stops the test here on a short table, since index 5 is read below.
  ASSERT_EQ(r->size(), 6u);
  EXPECT_EQ(r->en(0).first, "1B4ZK0000L01");
  const Log& fin = r->en(0).second;
  EXPECT_EQ(fin.evento, EventoLog::FinDeDia);
  EXPECT_EQ(fin.hora.nano, 1000u);
  EXPECT_EQ(fin.detalle, "2025-08-11 -> 2025-08-12");
  // 2147483648 does not fit an int, so the lowest 32-bit value is written as a subtraction.
  EXPECT_EQ(r->en(5).second.trm, -2147483647 - 1);
  EXPECT_EQ(modelo::serializar(*r), json);
}

TEST(Log, SeEscribeConTrmAntesDeUsu) {
  Log l;
  l.fecha = {2025, 8, 12};
  l.hora = {9, 5, 0, 250'000'000};
  l.trm = 3;
  l.usu = 7;
  l.evento = EventoLog::Corte;
  l.detalle = "Impresión de corte";
  EXPECT_EQ(modelo::serializar(l),
            R"({"fecha":"2025-08-12","hora":"09:05:00.250","trm":3,"usu":7,"evento":"Corte","detalle":"Impresión de corte"})");
  // The array form has no names, so position alone tells 3 from 7; the fraction .25 must give the
  // same 250'000'000 nanoseconds that are written as .250.
  auto a = modelo::deserializar<Log>(R"(["2025-08-12","09:05:00.25",3,7,"Corte","Impresión de corte"])");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, l);
}

TEST(Log, FormasYErrores) {
  // The expected columns count these 51 characters: for `corte`, 1 for the brace, 51 here, 10 for
  // the evento key and 7 for the quoted word make 69.
  const std::string base = R"("fecha":"2025-08-12","hora":"08:00","trm":1,"usu":2)";
  fixturas::comprobar<Log>(Lectores::bytes, {
      {"{" + base + R"(,"evento":{"Corte":null},"detalle":""})",
       R"({"fecha":"2025-08-12","hora":"08:00:00","trm":1,"usu":2,"evento":"Corte","detalle":""})"},
      {"{" + base + R"(,"evento":"corte","detalle":""})",
       "unknown variant `corte`, expected one of `InicioSistema`, `AccesoEntrar`, `AccesoSalir`, `Cuenta`, "
       "`Corte`, `FinDeDia` at line 1 column 69"},
      {"{" + base + R"(,"evento":{"Corte":1},"detalle":""})",
       "invalid type: integer `1`, expected unit at line 1 column 72"},
      {"{" + base + R"(,"evento":"Cuenta"})", "missing field `detalle` at line 1 column 71"},
      {"{" + base + R"(,"evento":"Cuenta","detalle":null})",
       "invalid type: null, expected a string at line 1 column 85"},
      {R"(["2025-08-12","08:00",1,2,"Cuenta"])",
       "invalid length 5, expected struct Log with 6 elements at line 1 column 35"},
      {R"(["2025-08-12","08:00",1,2,"Cuenta","",1])", "trailing characters at line 1 column 39"},
      {R"({"fecha":"2025-08-12","hora":"08:00","trm":2147483648,"usu":2,"evento":"Cuenta","detalle":""})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 53"},
      {"5", "invalid type: integer `5`, expected struct Log at line 1 column 1"},
  });
  // Entries come from files and sync bodies: the byte reader checks their texts.
  EXPECT_EQ(fixturas::bytes<Log>("{" + base + R"(,"evento":"Cuenta","detalle":")" + "\xff\"}"),
            "invalid unicode code point at line 1 column 83");
}

}  // namespace
