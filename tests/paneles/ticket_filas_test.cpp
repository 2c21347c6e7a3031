// The detail rows under each printed line of the account ticket: which
// discount shares give a row, the modifier rows' order, equality and
// merging, and their geometry by depth.
#include <gtest/gtest.h>

#include "ticket_apoyo.hpp"

namespace {

using namespace ticket_prueba;
using modelo::TipoDescuento;

// A share gives a row when it is in force, acts on some units and points to an existing, active
// discount that is not account-wide. Of the seven shares below, two pass, and their rows keep the
// order of the shares.
TEST(FilasTicket, SoloLasPartesDeDescuentoVigentesDanFila) {
  Cuenta c = cuenta();
  c.descuentos.insertar("d1", descuento("d1", 7, "Promo martes", "", TipoDescuento::I, "5"));
  c.descuentos.insertar("d2", descuento("d2", 8, "Cuenta", "", TipoDescuento::C, "5"));
  c.descuentos.insertar("d3", descuento("d3", 9, "Anulado", "", TipoDescuento::I, "5", false));
  c.descuentos.insertar("d4", descuento("d4", 4, "2x1", "", TipoDescuento::G, "5"));
  const std::vector<DescuentoPartida> partes = {
      parte_descuento("d1", "5"),            // a row
      parte_descuento("d1", "5", false),     // share not in force
      parte_descuento("d2", "5"),            // an account-wide discount spread over lines
      parte_descuento("d3", "5"),            // its discount was cancelled
      parte_descuento("nada", "5"),          // no such discount
      parte_descuento("d1", "5", true, "0"), // acts on no unit
      parte_descuento("d4", "2.5"),          // a row
  };
  const auto filas = imp::lista_descuentos(partes, c);
  ASSERT_EQ(filas.size(), 2u);
  EXPECT_EQ(filas[0], (imp::FilaDescuento{"Promo martes", "", 7, D("5")}));
  // The amount is taken from the share: discount d4 is worth 5, but its row carries the 2.5 of its
  // share.
  EXPECT_EQ(filas[1], (imp::FilaDescuento{"2x1", "", 4, D("2.5")}));
}

TEST(FilasTicket, ImpresionDeNotasDescuentosYModificadoresPorProfundidad) {
  Terminal t("127.0.0.71");
  t.catalogo();
  auto doc = imp::ImpresionEscpos::nueva(modelo::MetodoCom::TcpIpv4, "127.0.0.1", 576, 1);
  imp::filas_notas(doc, {"Sin sal", "Bien cocido"}, 1);
  // The first discount prints its note in place of its name, the second its name although it has a
  // note. Both amounts come out negative whichever sign they had: 12.50 as -12.5, and -3 as -3.
  imp::filas_descuentos(doc, {{"Cortesía", "Cliente frecuente", 1, D("12.50")}, {"Promo", "Ignorada", 7, D("-3")}}, 1);
  // Added as article 30, then 12: printed 12 first. Depth 2 below.
  const Cuenta c = cuenta();
  // A negative quantity prints as "SIN" plus the article, and a zero amount leaves its column
  // blank.
  auto subs = imp::lista_subpartidas({sub(30, "1", "10.00", {"Rallado"}, {sub(40, "-1", "0")}), sub(12, "-1", "0")}, c);
  imp::filas_subpartidas(t.ctx(), doc, subs, 1);
  EXPECT_EQ(prueba_impresion::describir(doc.traza()),
            (V{"C|20:•:12:2:0|57:Sin sal:12:0:0|23::12:0:0", "C|20:•:12:2:0|57:Bien cocido:12:0:0|23::12:0:0",
               "C|20:-:12:2:0|57:Cliente frecuente:12:0:0|23:-12.5:12:2:0",
               "C|20:-:12:2:0|57:Promo:12:0:0|23:-3:12:2:0", "C|20:•:12:2:0|57:SIN Cebolla:12:0:0|23::12:2:0",
               "C|20:•:12:2:0|57:Queso:12:0:0|23:10:12:2:0", "C|25:•:12:2:0|52:Rallado:12:0:0|23::12:0:0",
               "C|25:•:12:2:0|52:SIN Refresco:12:0:0|23::12:2:0"}));
  // The first column takes 15 + 5 × depth, the last stays at 23 and the middle gets what is left
  // of 100: depth 2 gives 25, 52, 23.
  EXPECT_EQ(imp::pesos_detalle(2), (std::array<std::uint32_t, 3>{25, 52, 23}));
  EXPECT_EQ(imp::pesos_detalle(11), (std::array<std::uint32_t, 3>{70, 7, 23}));
  // Depth 12 would give 75 and leave the article's text 2, so the first column stops at 71 and the
  // text keeps at least 6.
  EXPECT_EQ(imp::pesos_detalle(12), (std::array<std::uint32_t, 3>{71, 6, 23}));
  EXPECT_EQ(imp::pesos_detalle(40), (std::array<std::uint32_t, 3>{71, 6, 23}));
}

TEST(FilasTicket, IgualdadYSumaDeModificadoresYDescuentos) {
  const Cuenta c = cuenta();
  // Same article and notes count as equal whatever the quantities.
  const auto a = imp::lista_subpartidas({sub(12, "-1", "0", {"x"})}, c);
  const auto b = imp::lista_subpartidas({sub(12, "1", "3", {"x"})}, c);
  const auto otra_nota = imp::lista_subpartidas({sub(12, "-1", "0", {"y"})}, c);
  // Equality goes down into nested modifiers: the top level matches a, and the extra child alone
  // makes the lists differ.
  const auto mas_hondo = imp::lista_subpartidas({sub(12, "-1", "0", {"x"}, {sub(40, "1", "0")})}, c);
  EXPECT_TRUE(imp::subpartidas_iguales(a, b));
  EXPECT_FALSE(imp::subpartidas_iguales(a, otra_nota));
  EXPECT_FALSE(imp::subpartidas_iguales(a, mas_hondo));
  EXPECT_FALSE(imp::subpartidas_iguales(a, {}));

  // The sum is written into the second argument, so each check starts from a new copy of a.
  auto grupo = a;
  imp::sumar_subpartidas(a, grupo);
  EXPECT_EQ(grupo[0].cant, D("-2"));
  grupo = a;
  imp::sumar_subpartidas(b, grupo);
  EXPECT_EQ(grupo[0].cant, D("0"));
  // The zero from -1 + 1 must carry no sign, because a negative quantity is what prints as "SIN".
  EXPECT_FALSE(grupo[0].cant->signo());
  EXPECT_EQ(grupo[0].subtotal, D("3"));

  std::vector<imp::FilaDescuento> ds = {{"Cuatro", "", 4, D("1")}};
  // The row already in the group grows to 1 + 2.5 = 3.5, and the one without a partner is
  // appended.
  imp::sumar_descuentos({{"Cuatro", "", 4, D("2.5")}, {"Nueve", "", 9, D("7")}}, ds);
  EXPECT_EQ(ds, (std::vector<imp::FilaDescuento>{{"Cuatro", "", 4, D("3.5")}, {"Nueve", "", 9, D("7")}}));
}

TEST(FilasTicket, LineasIgualesSeFundenConSusModificadores) {
  Terminal t("127.0.0.71");
  t.catalogo();
  Cuenta c = cuenta();
  // Lines with the same article and price merge when their modifiers match. Tacos adds up to 1 + 2
  // = 3 units and 75. The two Refresco lines have opposite quantities of Queso, which cancel to 0,
  // so it prints without "SIN" and with the amount 5 + 0 = 5.
  c.partidas = {linea(10, "1", "25", "25", 7, {}, {sub(12, "-1", "0")}),
                linea(10, "2", "25", "50", 7, {}, {sub(12, "-1", "0")}),
                linea(40, "1", "20", "20", 7, {}, {sub(30, "1", "5")}),
                linea(40, "1", "20", "20", 7, {}, {sub(30, "-1", "0")})};
  const auto r = imprimir(t, c);
  ASSERT_TRUE(r.resultado);
  EXPECT_TRUE(prueba_impresion::contiene_en_orden(
      r.elementos, {"C|12:3:14:2:0|52:Tacos:14:0:0|15:25:14:2:0|21:75:14:2:0",
                    "C|20:•:12:2:0|57:SIN Cebolla:12:0:0|23::12:2:0",
                    "C|12:2:14:2:0|52:Refresco:14:0:0|15:20:14:2:0|21:40:14:2:0",
                    "C|20:•:12:2:0|57:Queso:12:0:0|23:5:12:2:0"}));
}

}  // namespace
