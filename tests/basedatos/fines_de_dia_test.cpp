/*
 * Checks the end-of-day record from its JSON form to its creation. A fixture is read and written
 * back, a table of inputs then covers accepted shapes and exact error texts, and last the record
 * is built from a closed day and a clock reading. The tests share no state, so their order does
 * not matter.
 */
#include "basedatos/fines_de_dia.hpp"

#include <gtest/gtest.h>

#include "fixturas_registros.hpp"

namespace fines_de_dia_test {

using basedatos::fines_de_dia::FinDeDia;
using fixturas::Lectores;

TEST(FinDeDia, SeLeeYSeEscribeIgual) {
  const std::string json = fixturas::leer("fines_de_dia/fin_de_dia.json");
  auto r = modelo::deserializar<FinDeDia>(json);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dob, (librerias::tiempo::Fecha{2025, 8, 11}));
  // The fraction of a second is kept in nanoseconds, so half a second is 500'000'000.
  EXPECT_EQ(r->hora.nano, 500'000'000u);
  EXPECT_EQ(modelo::serializar(*r), json);
}

TEST(FinDeDia, FormasYErrores) {
  // Keys may come in any order and an array is taken by position, but both are written back as an
  // object in field order. Errors give the column where reading stopped: the three-element array
  // is 31 characters long, hence column 31, while 2025-02-30 fails at column 28, the closing quote
  // of `dob`.
  fixturas::comprobar<FinDeDia>(Lectores::bytes, {
      {R"({"hora":"00:00:03","fecha":"2025-08-12","dob":"2025-08-11","id":"X"})",
       R"({"id":"X","dob":"2025-08-11","fecha":"2025-08-12","hora":"00:00:03"})"},
      {R"(["X","2025-08-11","2025-08-12","00:00:03"])",
       R"({"id":"X","dob":"2025-08-11","fecha":"2025-08-12","hora":"00:00:03"})"},
      {R"(["X","2025-08-11","2025-08-12"])",
       "invalid length 3, expected struct FinDeDia with 4 elements at line 1 column 31"},
      {R"({"id":"X","dob":"2025-08-11","fecha":"2025-08-12"})", "missing field `hora` at line 1 column 50"},
      {R"({"id":"X","dob":"2025-02-30","fecha":"2025-08-12","hora":"00:00"})",
       "input is out of range at line 1 column 28"},
      {R"({"id":"X","dob":"2025-08-11","fecha":"2025-08-12","hora":"24:00"})",
       "input is out of range at line 1 column 64"},
      {R"({"id":7,"dob":"2025-08-11","fecha":"2025-08-12","hora":"00:00"})",
       "invalid type: integer `7`, expected a string at line 1 column 7"},
  });
}

TEST(FinDeDia, SoloSeHaceCuandoLaFechaCerradaFueFijada) {
  const librerias::tiempo::FechaHora ahora{{2025, 8, 12}, {0, 0, 3, 500'000'000}};
  auto f = basedatos::fines_de_dia::nuevo_fin_de_dia("ID1", {2025, 8, 11}, ahora);
  ASSERT_TRUE(f);
  EXPECT_EQ(modelo::serializar(*f), R"({"id":"ID1","dob":"2025-08-11","fecha":"2025-08-12","hora":"00:00:03.500"})");
  // 1970-01-01 stands for a day never set, so no record is made.
  EXPECT_FALSE(basedatos::fines_de_dia::nuevo_fin_de_dia("ID2", {1970, 1, 1}, ahora));
  EXPECT_EQ(basedatos::fines_de_dia::detalle_fin_de_dia({2025, 8, 11}, {2025, 8, 12}), "2025-08-11 -> 2025-08-12");
  // Years are padded to four digits: 999 becomes 0999.
  EXPECT_EQ(basedatos::fines_de_dia::detalle_fin_de_dia({999, 1, 2}, {2025, 12, 31}), "0999-01-02 -> 2025-12-31");
}

}  // namespace
