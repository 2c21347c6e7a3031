/*
 * Checks how production orders, batches and their summaries are read from JSON and written back.
 * The first test sends three sample cloud replies through deserializar_txt and serializar and
 * expects the same text again. The others use fixturas::comprobar tables that pair a small input
 * with its rewritten form or with the error and its column, and so fix which fields have defaults
 * and which forms are accepted. Each test builds or loads its own data and depends on no other.
 */
#include "basedatos/produccion.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fixturas_registros.hpp"

namespace produccion_test {

using basedatos::produccion::Articulo;
using basedatos::produccion::DetalleOrden;
using basedatos::produccion::Grupo;
using basedatos::produccion::Grupos;
using basedatos::produccion::InfCategorias;
using basedatos::produccion::InfOrdenMini;
using basedatos::produccion::Lote;
using basedatos::produccion::Partida;
using fixturas::Lectores;
using modelo::EstadoProduccion;

TEST(Produccion, LasRespuestasDeLaNubeSeLeenYSeEscribenIgual) {
  const std::string grupos = fixturas::leer("produccion/grupos.json");
  auto g = modelo::deserializar_txt<Grupos>(grupos);
  ASSERT_TRUE(g) << g.error();
  ASSERT_EQ(g->size(), 2u);
  // This reference points into the parsed map, so g has to outlive it and stay unchanged while the
  // batches are checked.
  const Grupo& pan = g->en(0).second;
  ASSERT_EQ(pan.lotes.size(), 3u);
  // The batch keys are deliberately out of alphabetical order, so a map that sorted them would
  // fail here before the text comparison does.
  EXPECT_EQ(pan.lotes.en(0).first, "b2");
  EXPECT_EQ(pan.lotes.en(1).first, "a1");
  EXPECT_EQ(pan.lotes.en(2).first, "c3");
  EXPECT_TRUE(pan.lotes.en(1).second.ingredientes.empty());
  // The decimal remembers its scale: "5.000" must not shrink to "5", or the rewritten text would
  // differ from the reply.
  EXPECT_EQ(pan.lotes.en(0).second.ingredientes.at(0).cant.a_texto(), "5.000");
  EXPECT_TRUE(g->en(1).second.lotes.empty());
  EXPECT_EQ(modelo::serializar(*g), grupos);

  const std::string detalle = fixturas::leer("produccion/detalle_orden.json");
  auto d = modelo::deserializar_txt<DetalleOrden>(detalle);
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->stat, EstadoProduccion::A);
  EXPECT_EQ(d->num_lotes.a_texto(), "1.5");
  EXPECT_TRUE(d->ingredientes.at(0).confirm);
  EXPECT_EQ(d->ingredientes.at(1).cant_u, "");
  EXPECT_EQ(modelo::serializar(*d), detalle);

  const std::string categorias = fixturas::leer("produccion/categorias.json");
  auto c = modelo::deserializar_txt<std::vector<InfCategorias>>(categorias);
  ASSERT_TRUE(c) << c.error();
  ASSERT_EQ(c->size(), 2u);
  // The time is kept down to the second.
  EXPECT_EQ(c->at(0).ordenes.at(1).fecha_ap.hora.segundo, 5);
  EXPECT_TRUE(c->at(1).ordenes.empty());
  EXPECT_EQ(modelo::serializar(*c), categorias);
}

TEST(Produccion, LineasDeUnaOrden) {
  const std::string escrita = R"({"id":"L","nom":"Harina","cant_r":"2.5","cant_u":"2","med":"kg","confirm":false})";
  // The two quantities have different types. cant_r is a decimal and takes 2.5 with or without
  // quotes, while cant_u is text and refuses a bare number. confirm is false when absent, so an
  // array of five elements is complete and one of four is not, but an explicit null is not taken
  // as absent.
  fixturas::comprobar<Partida>(Lectores::texto, {
      {R"({"id":"L","nom":"Harina","cant_r":"2.5","cant_u":"2","med":"kg"})", escrita},
      {R"({"id":"L","nom":"Harina","cant_r":2.5,"cant_u":"2","med":"kg","confirm":false})", escrita},
      {R"(["L","Harina","2.5","2","kg"])", escrita},
      {R"(["L","Harina","2.5","2","kg",true])",
       R"({"id":"L","nom":"Harina","cant_r":"2.5","cant_u":"2","med":"kg","confirm":true})"},
      {R"(["L","Harina","2.5","2"])", "invalid length 4, expected struct Partida with 6 elements at line 1 column 24"},
      {R"({"id":"L","nom":"Harina","cant_r":"2.5","med":"kg"})", "missing field `cant_u` at line 1 column 51"},
      {R"({"id":"L","nom":"Harina","cant_r":"2.5","cant_u":2.5,"med":"kg"})",
       "invalid type: floating point `2.5`, expected a string at line 1 column 52"},
      {R"({"id":"L","nom":"Harina","cant_r":"2.5","cant_u":"2","med":"kg","confirm":null})",
       "invalid type: null, expected a boolean at line 1 column 78"},
  });
}

TEST(Produccion, DetalleLotesArticulosYResumenes) {
  const std::string d = R"({"id":"O","stat":"D","nom":"R","num_lotes":1.5,"fecha_ap":"2025-08-12 07:30:00",)"
                        R"("nom_usu_ap":"U","ingredientes_confirmados":true,"ingredientes":[],"resultados":[]})";
  // Differs from the input above only in num_lotes, which may be read as a number but is written
  // as text.
  const std::string d_escrito = R"({"id":"O","stat":"D","nom":"R","num_lotes":"1.5","fecha_ap":"2025-08-12 07:30:00",)"
                                R"("nom_usu_ap":"U","ingredientes_confirmados":true,"ingredientes":[],"resultados":[]})";
  // The object form of the state, {"D":null}, gives the same result as "D". An unknown letter is
  // reported at its closing quote, column 20, while a number fails at once at column 18, where the
  // value begins. Neither list has room for omission in the ingredients case: leaving that field
  // out is an error, not an empty list.
  fixturas::comprobar<DetalleOrden>(Lectores::texto, {
      {d, d_escrito},
      {fixturas::cambiar(d, R"("stat":"D")", R"("stat":{"D":null})"), d_escrito},
      {fixturas::cambiar(d, R"("stat":"D")", R"("stat":"B")"),
       "unknown variant `B`, expected one of `A`, `C`, `D` at line 1 column 20"},
      {fixturas::cambiar(d, R"("stat":"D")", R"("stat":1)"), "expected value at line 1 column 18"},
      {fixturas::cambiar(d, R"("ingredientes":[],)", ""), "missing field `ingredientes` at line 1 column 145"},
  });
  // Array elements are matched by position alone. With the last two swapped, "kg" lands in the
  // quantity and is refused there, at column 14.
  fixturas::comprobar<Articulo>(Lectores::texto, {
      {R"(["Harina","2.5","kg"])", R"({"nom":"Harina","cant":"2.5","med":"kg"})"},
      {R"({"nom":"Harina","cant":2.5,"med":"kg"})", R"({"nom":"Harina","cant":"2.5","med":"kg"})"},
      {R"(["Harina","kg","2.5"])",
       "invalid value: string \"kg\", expected a Decimal type representing a fixed-point number at line 1 column 14"},
      {R"(["Harina","2.5"])", "invalid length 2, expected struct Articulo with 3 elements at line 1 column 16"},
  });
  fixturas::comprobar<Lote>(Lectores::texto, {
      {R"({"nom":"L","color_txt":"#000","color_btn":"#FFF","ingredientes":[],"resultados":[]})",
       R"({"nom":"L","color_txt":"#000","color_btn":"#FFF","ingredientes":[],"resultados":[]})"},
      {R"({"nom":"L","color_txt":"#000","color_btn":"#FFF","resultados":[]})",
       "missing field `ingredientes` at line 1 column 65"},
  });
  // Batches form a map by key, so even an empty array is refused. That error points at the opening
  // bracket, column 58, while a short array is reported at its closing one.
  fixturas::comprobar<Grupo>(Lectores::texto, {
      {R"({"nom":"G","color_txt":"#000","color_btn":"#FFF","lotes":[]})",
       "invalid type: sequence, expected a map at line 1 column 58"},
      {R"(["G","#000","#FFF"])", "invalid length 3, expected struct Grupo with 4 elements at line 1 column 19"},
  });
  // Already in the written form, with num_lotes in quotes, so it serves as both input and expected
  // output.
  const std::string m = R"({"id":"O","nom":"R","num_lotes":"2","fecha_ap":"2025-08-12 07:30:00","nom_usu_ap":"U"})";
  fixturas::comprobar<InfOrdenMini>(Lectores::texto, {
      {m, m},
      {fixturas::cambiar(m, R"(,"nom_usu_ap":"U")", ""), "missing field `nom_usu_ap` at line 1 column 69"},
      {R"(["O","R","2","2025-08-12 07:30:00"])",
       "invalid length 4, expected struct InfOrdenMini with 5 elements at line 1 column 35"},
  });
  // A date without a time is refused. The start of the message and its position are pinned and the
  // middle is left free; column 59 is the closing quote of the shortened date.
  const std::string sin_hora = fixturas::texto<InfOrdenMini>(fixturas::cambiar(m, "2025-08-12 07:30:00", "2025-08-12"));
  EXPECT_TRUE(sin_hora.starts_with("Formato DateTime incorrecto: ")) << sin_hora;
  EXPECT_TRUE(sin_hora.ends_with(" at line 1 column 59")) << sin_hora;
}

}  // namespace
