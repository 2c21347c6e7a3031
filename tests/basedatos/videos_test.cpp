/*
 * Checks the order screens from stored settings to live figures. The JSON tests read screens
 * through both the byte and the text reader and compare what is written back, or the exact error.
 * The others build orders in memory and pass them to the functions that measure the wait, choose
 * an alert level, recount the article counters and finish an order. The closing time links these:
 * it stops the wait, moves amounts from pending to finished, and is set once by terminar.
 */
#include "basedatos/videos.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fixturas_registros.hpp"
#include "modelo/tablas.hpp"

namespace videos_test {

using basedatos::ordenes::ArtGrup;
using basedatos::ordenes::Orden;
using basedatos::ordenes::OrdenVid;
using basedatos::ordenes::SubArtGrup;
using basedatos::videos::ContaArt;
using basedatos::videos::NivelAlerta;
using basedatos::videos::OrdenesVid;
using basedatos::videos::TiemposParaColor;
using basedatos::videos::Video;
using fixturas::Lectores;
using librerias::Decimal;
using librerias::tiempo::FechaHora;

// The result is dereferenced without a check, so the text passed in must be a valid decimal.
Decimal dec(std::string_view t) { return *Decimal::desde_texto(t); }

// =============================================================================
// JSON forms
// =============================================================================

TEST(Video, LaTablaDePantallasSeLeeConAmbosLectoresEnSuOrden) {
  const std::string json = fixturas::leer("videos/videos.json");
  // Both readers must give the same table from the same text, so every check runs once with each.
  for (bool bytes : {true, false}) {
    auto r = bytes ? modelo::deserializar<modelo::TablaId<Video>>(json)
                   : modelo::deserializar_txt<modelo::TablaId<Video>>(json);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 2u);
    // Id 4 comes before id 2: the table keeps the order of the file and does not sort by key.
    EXPECT_EQ(r->en(0).first, 4);
    EXPECT_EQ(r->en(1).first, 2);
    const Video& v = r->en(0).second;
    EXPECT_EQ(v.tam_fuente, 14.5f);
    EXPECT_EQ(v.tipos, (std::vector<std::int32_t>{3, 7}));
    EXPECT_EQ(v.tiempos_alertas.limit3, 15);
    ASSERT_EQ(v.contadores.size(), 2u);
    // Counts are not part of the stored form, so they start at zero after reading.
    EXPECT_TRUE(v.contadores[0].pendiente.es_cero() && v.contadores[0].terminado.es_cero());
    EXPECT_EQ(r->en(1).second.tiempos_alertas.limit3, INT64_MIN);
    // Writing must give back the same bytes, so the fixture has to be kept exactly in the form the
    // writer produces.
    EXPECT_EQ(modelo::serializar(*r), json);
  }
}

TEST(Video, UnaPantallaHechaEnCodigoSeEscribeComoSeEspera) {
  Video v;
  v.activo = true;
  v.id = -3;
  v.nom = "Frío";
  v.color_fnd = "#000000";
  v.color_txt = "#FFFFFF";
  // A float with no fraction is written as 16, without a decimal point.
  v.tam_fuente = 16;
  v.num_col_x_tip = 2;
  v.tipos = {1};
  v.tiempos_alertas = {5, 10, 15};
  v.contadores = {ContaArt{12, "Ensalada", dec("3"), dec("4")}};  // the counts are not written
  EXPECT_EQ(modelo::serializar(v),
            R"({"activo":true,"id":-3,"nom":"Frío","color_fnd":"#000000","color_txt":"#FFFFFF","tam_fuente":16,)"
            R"("num_col_x_tip":2,"tipos":[1],"tiempos_alertas":{"limit1":5,"limit2":10,"limit3":15},)"
            R"("contadores":[{"id_art":12,"nom":"Ensalada"}]})");
}

TEST(Video, FormasYErrores) {
  // Each pair is an input and either its written form or the error. An array is read by position
  // and an object by key, and both are written as objects. The "pendiente" key is ignored, even
  // though it holds text.
  fixturas::comprobar<ContaArt>(Lectores::ambos, {
      {R"([12,"Tacos"])", R"({"id_art":12,"nom":"Tacos"})"},
      {R"({"nom":"Tacos","id_art":12,"pendiente":"5"})", R"({"id_art":12,"nom":"Tacos"})"},
      {R"(["Tacos",12])", "invalid type: string \"Tacos\", expected i32 at line 1 column 8"},
      {R"([12])", "invalid length 1, expected struct ContaArt with 2 elements at line 1 column 4"},
      {R"([12,"Tacos",3])", "trailing characters at line 1 column 13"},
      {R"({})", "missing field `id_art` at line 1 column 2"},
  });
  // 9223372036854775808 is one more than the largest i64, so it is refused as a value out of range
  // and not as a wrong type.
  fixturas::comprobar<TiemposParaColor>(Lectores::ambos, {
      {R"([1,2,3])", R"({"limit1":1,"limit2":2,"limit3":3})"},
      {R"([1,2])", "invalid length 2, expected struct TiemposParaColor with 3 elements at line 1 column 5"},
      {R"([1,2,3.5])", "invalid type: floating point `3.5`, expected i64 at line 1 column 8"},
      {R"([1,2,9223372036854775808])",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 24"},
      {R"([1,2,"3"])", "invalid type: string \"3\", expected i64 at line 1 column 8"},
  });
  // The two halves surround the value of tam_fuente. This one is 75 characters long, so a value of
  // four characters such as null ends at column 79, the column given in the errors below.
  const std::string a = R"({"activo":true,"id":1,"nom":"x","color_fnd":"","color_txt":"","tam_fuente":)";
  const std::string b = R"(,"num_col_x_tip":1,"tipos":[],"tiempos_alertas":[1,2,3],"contadores":[]})";
  const std::string escrito = a + "14" + b;
  // 14, 14.0 and 1.4e1 are the same number and are all written as 14. The limits go in as an array
  // and come out as an object.
  const std::string escrito_bien =
      R"({"activo":true,"id":1,"nom":"x","color_fnd":"","color_txt":"","tam_fuente":14,"num_col_x_tip":1,"tipos":[],)"
      R"("tiempos_alertas":{"limit1":1,"limit2":2,"limit3":3},"contadores":[]})";
  fixturas::comprobar<Video>(Lectores::ambos, {
      {escrito, escrito_bien},
      {a + "14.0" + b, escrito_bien},
      {a + "1.4e1" + b, escrito_bien},
      {a + "\"14\"" + b, "invalid type: string \"14\", expected f32 at line 1 column 79"},
      {a + "null" + b, "invalid type: null, expected f32 at line 1 column 79"},
      {fixturas::cambiar(escrito, R"(,"contadores":[])", ""),
       "missing field `contadores` at line 1 column 133"},
      {fixturas::cambiar(escrito, R"("tipos":[])", R"("tipos":[1.5])"),
       "invalid type: floating point `1.5`, expected i32 at line 1 column 108"},
  });
}

// =============================================================================
// Alert levels
// =============================================================================

Orden orden_registrada(FechaHora registro) {
  // Only the registration time is filled in. With no closing time, the wait runs up to the moment
  // passed by the test.
  Orden o;
  o.registro.fecha = registro.fecha;
  o.registro.hora = registro.hora;
  return o;
}

TEST(Video, NivelDeAlertaPorMinutosCompletosDeEspera) {
  using basedatos::videos::minutos_espera;
  using modelo::pantallas_kds::nivel_alerta;
  // Registered 0.9 s past the minute, so the fraction decides whether a minute or a second is
  // complete.
  const Orden o = orden_registrada({{2025, 8, 12}, {13, 0, 0, 900'000'000}});
  auto a_las = [](std::uint8_t h, std::uint8_t m, std::uint8_t s, std::uint32_t nano = 0) {
    return FechaHora{{2025, 8, 12}, {h, m, s, nano}};
  };
  EXPECT_EQ(minutos_espera(o, a_las(13, 5, 0, 800'000'000)), 4);  // 4 min 59.9 s
  EXPECT_EQ(minutos_espera(o, a_las(13, 5, 0, 900'000'000)), 5);
  EXPECT_EQ(minutos_espera(o, a_las(12, 59, 0)), -1);              // the clock went back: toward zero
  // 30.9 s before the registration: less than a whole minute, so it gives 0 and not -1.
  EXPECT_EQ(minutos_espera(o, a_las(12, 59, 30)), 0);
  Orden terminada = o;
  // 20 min 0.1 s after the registration; the 23:00 passed below must have no effect.
  terminada.cierre = a_las(13, 20, 1);
  EXPECT_EQ(minutos_espera(terminada, a_las(23, 0, 0)), 20);       // counts up to the closing
  // The seconds the card shows are the same wait's.
  using basedatos::videos::segundos_espera;
  EXPECT_EQ(segundos_espera(o, a_las(13, 5, 0, 800'000'000)), 299);
  // The difference is -66.9 s, and dropping the fraction toward zero gives -66.
  EXPECT_EQ(segundos_espera(o, a_las(12, 58, 54)), -66);
  EXPECT_EQ(segundos_espera(terminada, a_las(23, 0, 0)), 1200);

  const TiemposParaColor t{5, 10, 15};
  struct Caso {
    std::int64_t minutos;
    NivelAlerta nivel;
  };
  // A limit belongs to the level it opens: 5 is already level 1 and 4 is still none. A negative
  // wait gives no alert.
  for (const auto& c : {Caso{-1, NivelAlerta::ninguna}, Caso{4, NivelAlerta::ninguna}, Caso{5, NivelAlerta::nivel1},
                        Caso{9, NivelAlerta::nivel1}, Caso{10, NivelAlerta::nivel2}, Caso{14, NivelAlerta::nivel2},
                        Caso{15, NivelAlerta::nivel3}, Caso{1000, NivelAlerta::nivel3}})
    EXPECT_EQ(nivel_alerta(t, c.minutos), c.nivel) << c.minutos;
  // Limits are taken as they are.
  EXPECT_EQ(nivel_alerta({20, 10, 30}, 15), NivelAlerta::ninguna);
  // The limits are tried in their order. With 20, 10, 30, a wait of 15 gives none because it has
  // not reached the first, though it is past the second; 25 passes the first two and stops before
  // 30.
  EXPECT_EQ(nivel_alerta({20, 10, 30}, 25), NivelAlerta::nivel2);
  EXPECT_EQ(nivel_alerta({INT64_MIN, INT64_MIN, INT64_MIN}, INT64_MIN), NivelAlerta::nivel3);
}

// =============================================================================
// Article counters
// =============================================================================

ArtGrup linea(std::int32_t art, std::string_view mult, std::string_view cant, bool activo = true,
              std::vector<SubArtGrup> subs = {}) {
  ArtGrup l = basedatos::ordenes::nueva_linea(dec(mult), dec(cant), art, 1, 0, {}, std::move(subs));
  // Set afterwards because nueva_linea is not given this flag.
  l.activo = activo;
  return l;
}

OrdenesVid pantalla(std::vector<ArtGrup> partidas, bool terminada) {
  OrdenVid ov;
  ov.version = 1;
  ov.o.partidas = std::move(partidas);
  // The closing time is the one difference between a pending and a finished order here.
  if (terminada) ov.o.cierre = FechaHora{{2025, 8, 12}, {14, 0, 0, 0}};
  OrdenesVid r;
  r.insertar("K", ov);
  return r;
}

TEST(Video, LosContadoresSumanPendientesYTerminados) {
  // Starts from 99 so that a recount which added to the old values, instead of starting from zero,
  // would be noticed.
  std::vector<ContaArt> c = {ContaArt{5, "Cinco", dec("99"), dec("99")}};
  basedatos::videos::recontar(c, pantalla({linea(5, "2", "3")}, false));
  EXPECT_EQ(c[0].pendiente.a_texto(), "6");
  EXPECT_TRUE(c[0].terminado.es_cero());
  // The same counters are used again with the order now finished: the 2 × 3 = 6 moves across, and
  // pending must return to zero.
  basedatos::videos::recontar(c, pantalla({linea(5, "2", "3")}, true));
  EXPECT_TRUE(c[0].pendiente.es_cero());
  EXPECT_EQ(c[0].terminado.a_texto(), "6");
}

TEST(Video, LasSubLineasCuentanConElMultiplicadorDeSuLinea) {
  using basedatos::ordenes::nueva_sub_linea;
  std::vector<ContaArt> c = {ContaArt{5, "Queso", {}, {}}, ContaArt{7, "Pan", {}, {}}, ContaArt{5, "Queso otra vez", {}, {}}};
  // Line of article 9 (no counter) ×2, with cheese 0.5 and, inside it, cheese 1 and bread 3.
  const auto subs = std::vector<SubArtGrup>{
      nueva_sub_linea(dec("0.5"), 5, {}, {nueva_sub_linea(dec("1"), 5, {}, {}), nueva_sub_linea(dec("3"), 7, {}, {})})};
  // Only the multiplier of the line reaches its sub-lines, at every depth: neither the quantity 10
  // of the line nor the 0.5 of the outer cheese multiplies what is inside.
  OrdenesVid o = pantalla({linea(9, "2", "10", true, subs), linea(5, "4", "1", false, subs), linea(7, "1", "1.5")}, false);
  OrdenesVid otra = pantalla({linea(5, "1", "0.25")}, true);
  // A second key puts a finished order beside the pending one, so a single recount has to fill
  // both columns.
  o.insertar("K2", otra.en(0).second);
  basedatos::videos::recontar(c, o);
  EXPECT_EQ(c[0].pendiente.a_texto(), "3.0");    // 2 × 0.5 + 2 × 1; the inactive line counts nothing
  EXPECT_EQ(c[0].terminado.a_texto(), "0.25");
  EXPECT_EQ(c[1].pendiente.a_texto(), "7.5");    // 2 × 3 + 1 × 1.5
  EXPECT_TRUE(c[2].pendiente.es_cero() && c[2].terminado.es_cero());  // a second counter of an article stays at 0
}

TEST(Video, UnDesbordeSeSaltaYElConteoSigue) {
  const std::string max = "79228162514264337593543950335";
  std::vector<ContaArt> c = {ContaArt{5, "Cinco", {}, {}}, ContaArt{6, "Seis", {}, {}}};
  // The order of the lines matters: the second overflow needs the 1 already counted for article 5,
  // since max × 1 fits by itself and fails when added.
  basedatos::videos::recontar(c, pantalla({linea(5, max, "2"), linea(6, "1", "1"), linea(5, "1", "1"), linea(5, max, "1"),
                                           linea(6, "2", "1")},
                                          false));
  EXPECT_EQ(c[0].pendiente.a_texto(), "1");   // max × 2 skipped; then 1; then max + 1 skipped
  // 1 + 2: lines after a skipped one are still counted, and an overflow in one article does not
  // touch another.
  EXPECT_EQ(c[1].pendiente.a_texto(), "3");
}

// =============================================================================
// Finishing
// =============================================================================

OrdenVid con_version(std::uint64_t version, std::string nom) {
  OrdenVid o;
  o.version = version;
  o.o.nom_c = std::move(nom);
  return o;
}

TEST(Video, TerminarUnaOrdenFijaElCierreUnaVez) {
  const FechaHora t1{{2025, 8, 12}, {21, 4, 5, 0}};
  const FechaHora t2{{2025, 8, 12}, {22, 0, 0, 0}};
  OrdenVid o = con_version(8, "x");
  basedatos::videos::terminar(o, t1);
  // Finishing puts the version back to 0, whatever it was.
  EXPECT_EQ(o.version, 0u);
  EXPECT_EQ(o.o.cierre, t1);
  // A new version is set so that the second call shows both effects apart: the closing time stays
  // at t1, while the version is cleared again.
  o.version = 9;
  basedatos::videos::terminar(o, t2);
  EXPECT_EQ(o.o.cierre, t1);
  EXPECT_EQ(o.version, 0u);
}

}  // namespace
