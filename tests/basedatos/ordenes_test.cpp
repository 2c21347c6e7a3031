/*
 * Checks kitchen orders from end to end: how they are read from and written to JSON, how equal
 * lines merge, which device a line is routed to and which versions a display is told about. The
 * JSON tests compare text, either the rewritten value or the exact error with its column, and many
 * start from one valid order in which a fragment is swapped. A change to that base text therefore
 * moves the fixed column numbers. The line builders sort notes while equality compares them in
 * sequence, and merging depends on both halves of that arrangement. The tests share helpers but no
 * state.
 */
#include "basedatos/ordenes.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fixturas_registros.hpp"

namespace ordenes_test {

using basedatos::ordenes::ArtGrup;
using basedatos::ordenes::DireccionOrden;
using basedatos::ordenes::DirOrdenes;
using basedatos::ordenes::Orden;
using basedatos::ordenes::OrdenVid;
using basedatos::ordenes::ParmsVidObtDetalleOrd;
using basedatos::ordenes::ParmsVidObtVersOrd;
using basedatos::ordenes::SubArtGrup;
using fixturas::Lectores;
using librerias::Decimal;
using modelo::Dispositivo;
using modelo::Origen;

// Dereferences the parse result unchecked, so the text must be a valid decimal. Its scale is kept:
// "0.250" is written back with all three decimals.
Decimal dec(std::string_view t) { return *Decimal::desde_texto(t); }

// Goes through the builder, which sorts the notes. A test that needs notes in a given sequence has
// to fill SubArtGrup directly, as the equality test does.
SubArtGrup sub(std::string_view cant, std::int32_t art, std::vector<std::string> notas = {},
               std::vector<SubArtGrup> subs = {}) {
  return basedatos::ordenes::nueva_sub_linea(dec(cant), art, std::move(notas), std::move(subs));
}

// =============================================================================
// JSON forms
// =============================================================================

TEST(Orden, LasOrdenesDeLosFixturesSeLeenYSeEscribenIgual) {
  const std::string json = fixturas::leer("ordenes/orden.json");
  auto r = modelo::deserializar<Orden>(json);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dispositivo, Dispositivo::vid(4));
  EXPECT_EQ(r->tip_disp_cat, Dispositivo::vid(3));
  ASSERT_TRUE(r->cierre);
  EXPECT_EQ(r->cierre->hora.minuto, 20);
  ASSERT_EQ(r->partidas.size(), 2u);
  const auto& tercer_nivel = r->partidas[0].sub_partidas.at(0).sub_partidas.at(0);
  EXPECT_EQ(tercer_nivel.id_art, 502);
  EXPECT_EQ(tercer_nivel.notas, std::vector<std::string>{"Aparte"});
  EXPECT_FALSE(r->partidas[1].activo);
  // The fixture must match the writer's output byte for byte, so key order, spacing and the
  // decimals of quantities are all part of the check.
  EXPECT_EQ(modelo::serializar(*r), json);
  EXPECT_EQ(basedatos::ordenes::clave_orden(*r), "1B4ZK9Q2M0T3.Vid(4).3.1");

  const std::string anulacion = fixturas::leer("ordenes/orden_anulacion.json");
  auto a = modelo::deserializar<Orden>(anulacion);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->titulo, "Anulación");
  EXPECT_TRUE(a->partidas.at(0).activo);
  EXPECT_FALSE(a->cierre);
  EXPECT_EQ(modelo::serializar(*a), anulacion);
  // The last part of the key is a signed number and is written in full even at the lowest i32
  // value.
  EXPECT_EQ(basedatos::ordenes::clave_orden(*a), "1B4ZKF7Q2M11.Imp(2).5.-2147483648");

  const std::string reglas = fixturas::leer("ordenes/dirord.json");
  auto d = modelo::deserializar<DirOrdenes>(reglas);
  ASSERT_TRUE(d) << d.error();
  ASSERT_EQ(d->size(), 3u);
  // The rules keep their file order, which matters because routing takes the first match.
  EXPECT_EQ((*d)[1].origen, Origen::mesa(12));
  EXPECT_EQ((*d)[2].destino, Dispositivo::imp(-3));
  EXPECT_EQ(modelo::serializar(*d), reglas);
}

// Fixes the written form without a fixture: keys in a set order, quantities as strings with their
// scale, and an open order with a null cierre. Notes given as b, a and z, y come out sorted at
// both levels.
TEST(Orden, UnaOrdenHechaEnCodigoSeEscribeComoSeEspera) {
  Orden o;
  o.id_ord = "S";
  o.id_c = "C";
  o.nom_c = "Barra";
  o.dob = {2025, 8, 12};
  o.mod_ord = 1;
  o.registro = {{2025, 8, 12}, {21, 4, 5, 0}, 3, 1};
  o.tip_disp_cat = Dispositivo::imp(5);
  o.dispositivo = Dispositivo::imp(3);
  basedatos::ordenes::agregar_linea(
      o, basedatos::ordenes::nueva_linea(dec("1"), dec("0.250"), 9, 2, 1, {"b", "a"}, {sub("1", 10, {"z", "y"})}));
  // The key joins the order id, the device, the number of the category and mod_ord. S, Imp(3),
  // Imp(5) and 1 give "S.Imp(3).5.1"; the category appears without its Imp or Vid.
  EXPECT_EQ(basedatos::ordenes::clave_orden(o), "S.Imp(3).5.1");
  EXPECT_EQ(modelo::serializar(o),
            R"({"id_ord":"S","id_c":"C","nom_c":"Barra","dob":"2025-08-12","mod_ord":1,"ms":0,"nom_ms":"",)"
            R"("registro":{"fecha":"2025-08-12","hora":"21:04:05","usu":3,"trm":1},"tip_disp_cat":{"Imp":5},)"
            R"("dispositivo":{"Imp":3},"partidas":[{"mult":"1","cant":"0.250","id_art":9,"med":2,"tiempo":1,)"
            R"("activo":true,"notas":["a","b"],"sub_partidas":[{"cant":"1","id_art":10,"notas":["y","z"],)"
            R"("sub_partidas":[]}]}],"fue_impreso":false,"titulo":"","subtitulo":"","cierre":null})");
  o.cierre = librerias::tiempo::FechaHora{{2025, 8, 12}, {21, 4, 5, 0}};
  EXPECT_NE(modelo::serializar(o).find(R"("cierre":"2025-08-12 21:04:05"})"), std::string::npos);
}

/// A one-line order; `cambio` replaces part of it.
std::string orden_con(std::string_view de = "", std::string_view a = "") {
  std::string s =
      R"({"id_ord":"S","id_c":"C","nom_c":"N","dob":"2025-08-12","mod_ord":1,"ms":7,"nom_ms":"M7",)"
      R"("registro":{"fecha":"2025-08-12","hora":"10:00","usu":1,"trm":2},"tip_disp_cat":{"Imp":5},"dispositivo":{"Imp":3},)"
      R"("partidas":[{"mult":"1.50","cant":1,"id_art":1,"med":1,"tiempo":0,"activo":true,"notas":[],"sub_partidas":[]}],)"
      R"("fue_impreso":false,"titulo":"","subtitulo":"","cierre":null})";
  return de.empty() ? s : fixturas::cambiar(s, de, a);
}

TEST(Orden, ElCierreFaltaEsNuloOEsUnaFechaHora) {
  const std::string pendiente = orden_con();
  // Dropping the key and writing null must give the same order; the writer then puts the null back
  // in.
  EXPECT_EQ(fixturas::bytes<Orden>(orden_con(R"(,"cierre":null)", "")), fixturas::bytes<Orden>(pendiente));
  auto r = modelo::deserializar<Orden>(orden_con(R"(,"cierre":null)", ""));
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->cierre);
  EXPECT_NE(modelo::serializar(*r).find(R"("cierre":null})"), std::string::npos);
  EXPECT_NE(fixturas::bytes<Orden>(orden_con(R"("cierre":null)", R"("cierre":"2025-08-12 21:04:05")"))
                .find(R"("cierre":"2025-08-12 21:04:05"})"),
            std::string::npos);

  // A T separator, a fraction, missing seconds and a missing time are each refused; the one
  // accepted shape is date, space and time with seconds.
  for (std::string_view mal : {"2025-08-12T21:04:05", "2025-08-12 21:04:05.5", "2025-08-12 21:04", "2025-08-12"}) {
    const std::string t = orden_con(R"("cierre":null)", fmt::format(R"("cierre":"{}")", mal));
    const std::string e = fixturas::bytes<Orden>(t);
    EXPECT_TRUE(e.starts_with("Formato DateTime incorrecto: ")) << mal << ": " << e;
    // The error points at the closing quote of the date, which is the last character before the
    // final brace, hence the size minus one.
    EXPECT_TRUE(e.ends_with(fmt::format(" at line 1 column {}", t.size() - 1))) << e;
  }
  const std::string numero = orden_con(R"("cierre":null)", R"("cierre":5)");
  EXPECT_EQ(fixturas::bytes<Orden>(numero),
            fmt::format("invalid type: integer `5`, expected a string at line 1 column {}", numero.size() - 1));
}

TEST(Orden, ClavesRequeridasRepetidasYDesconocidas) {
  const std::string sin_impreso = orden_con(R"("fue_impreso":false,)", "");
  // A missing key can be noticed only once the object ends, so the column is that of the last
  // brace, equal to the length of the text.
  EXPECT_EQ(fixturas::bytes<Orden>(sin_impreso),
            fmt::format("missing field `fue_impreso` at line 1 column {}", sin_impreso.size()));
  const std::string sin_titulo = orden_con(R"("titulo":"",)", "");
  EXPECT_EQ(fixturas::bytes<Orden>(sin_titulo),
            fmt::format("missing field `titulo` at line 1 column {}", sin_titulo.size()));
  const std::string doble = orden_con(R"("fue_impreso":false,)", R"("fue_impreso":false,"fue_impreso":false,)");
  // rfind lands on the second copy of the key. Its zero-based offset plus the 13 characters of the
  // quoted name is the one-based column of its closing quote, where the repeat is detected.
  const auto p = doble.rfind(R"("fue_impreso")") + std::string_view(R"("fue_impreso")").size();
  EXPECT_EQ(fixturas::bytes<Orden>(doble), fmt::format("duplicate field `fue_impreso` at line 1 column {}", p));
  // An unknown key is skipped together with its nested value and leaves no trace when the order is
  // written again.
  EXPECT_EQ(fixturas::bytes<Orden>(orden_con(R"("titulo":"",)", R"("titulo":"","extra":{"a":[1,{"b":null}]},)")),
            fixturas::bytes<Orden>(orden_con()));
}

TEST(Orden, ValoresDeLasLineasYDeLaOrden) {
  // Both quantity forms read alike and are written back as strings.
  const std::string cantidades = fixturas::bytes<Orden>(orden_con());
  EXPECT_NE(cantidades.find(R"("mult":"1.50","cant":"1",)"), std::string::npos);
  EXPECT_NE(fixturas::bytes<Orden>(orden_con(R"("mult":"1.50")", R"("mult":1.5)")).find(R"("mult":"1.5")"),
            std::string::npos);
  // The largest i32 is accepted; the next number up is refused below rather than wrapped.
  EXPECT_NE(fixturas::bytes<Orden>(orden_con(R"("ms":7)", R"("ms":2147483647)")).find(R"("ms":2147483647,)"),
            std::string::npos);
  EXPECT_EQ(fixturas::bytes<Orden>(orden_con(R"("ms":7)", R"("ms":2147483648)")),
            "invalid value: integer `2147483648`, expected i32 at line 1 column 83");
  // The value starts at column 74 and the error names its last character: 76 for the three
  // characters of 1.0, 83 for the ten digits above.
  EXPECT_EQ(fixturas::bytes<Orden>(orden_con(R"("ms":7)", R"("ms":1.0)")),
            "invalid type: floating point `1.0`, expected i32 at line 1 column 76");
  // Quantities may be strings or numbers, but integers may not be quoted.
  EXPECT_EQ(fixturas::bytes<Orden>(orden_con(R"("mod_ord":1)", R"("mod_ord":"1")")),
            "invalid type: string \"1\", expected i32 at line 1 column 69");
  const std::string notas_nulas = orden_con(R"("notas":[])", R"("notas":null)");
  // The 12 is the length of the searched fragment, so the column falls on the last letter of null.
  // An empty list must be written as [], not null.
  EXPECT_EQ(fixturas::bytes<Orden>(notas_nulas),
            fmt::format("invalid type: null, expected a sequence at line 1 column {}",
                        notas_nulas.find(R"("notas":null)") + 12));
  const std::string mult_mal = orden_con(R"("mult":"1.50")", R"("mult":"1,5")");
  EXPECT_EQ(fixturas::bytes<Orden>(mult_mal),
            fmt::format("invalid value: string \"1,5\", expected a Decimal type representing a fixed-point number "
                        "at line 1 column {}",
                        mult_mal.find(R"("1,5")") + 5));
}

TEST(Orden, DispositivoYOrigenSonObjetosDeUnaClave) {
  // Each row pairs an input with either the text it is written back as or its error. The variant
  // name is case-sensitive and needs a value, and a second key fails at the comma, where the
  // closing brace was expected.
  fixturas::comprobar<Dispositivo>(Lectores::ambos, {
      {R"({"Vid":7})", R"({"Vid":7})"},
      {R"( { "Vid" : -1 } )", R"({"Vid":-1})"},
      {R"("Imp")", "invalid type: unit variant, expected newtype variant at line 1 column 5"},
      {R"({"IMP":3})", "unknown variant `IMP`, expected `Imp` or `Vid` at line 1 column 6"},
      {R"({"Imp":"3"})", "invalid type: string \"3\", expected i32 at line 1 column 10"},
      {R"({"Imp":null})", "invalid type: null, expected i32 at line 1 column 11"},
      {R"({"Imp":1.5})", "invalid type: floating point `1.5`, expected i32 at line 1 column 10"},
      {R"({"Imp":1,"Vid":2})", "expected value at line 1 column 9"},
      {"null", "expected value at line 1 column 1"},
      {"[1]", "expected value at line 1 column 1"},
  });
  fixturas::comprobar<Origen>(Lectores::bytes, {
      {R"({"Mesa":12})", R"({"Mesa":12})"},
      {R"({"Piso":12})", "unknown variant `Piso`, expected `Term` or `Mesa` at line 1 column 7"},
      {R"("Mesa")", "invalid type: unit variant, expected newtype variant at line 1 column 6"},
  });
}

// Structures can also be read from an array holding the fields in their written order. The closing
// time may be left off the end, so 14 elements are enough, but 13 are not.
TEST(Orden, FormaDeListaDeLaOrden) {
  // Thirteen values with the bracket left open, so that each case can add its own ending.
  const std::string c13 =
      R"(["S","C","N","2025-08-12",1,0,"",["2025-08-12","10:00",1,2],{"Imp":5},{"Imp":3},[],false,"")";
  auto r14 = modelo::deserializar<Orden>(c13 + R"(,""])");
  ASSERT_TRUE(r14) << r14.error();
  EXPECT_FALSE(r14->cierre);
  EXPECT_EQ(r14->subtitulo, "");
  auto r15 = modelo::deserializar<Orden>(c13 + R"(,"","2025-08-12 11:00:00"])");
  ASSERT_TRUE(r15) << r15.error();
  ASSERT_TRUE(r15->cierre);
  EXPECT_TRUE(modelo::deserializar<Orden>(c13 + R"(,"",null])"));
  EXPECT_EQ(fixturas::bytes<Orden>(c13 + "]"),
            fmt::format("invalid length 13, expected struct Orden with 15 elements at line 1 column {}", c13.size() + 1));
  // The extra value sits ten characters past the prefix: a comma, two quotes, a comma, the four
  // letters of null, another comma and then the 1.
  EXPECT_EQ(fixturas::bytes<Orden>(c13 + R"(,"",null,1])"),
            fmt::format("trailing characters at line 1 column {}", c13.size() + 10));
  // A line has no optional tail as the order does: all eight elements are required, even when the
  // last would be an empty list.
  fixturas::comprobar<ArtGrup>(Lectores::bytes, {
      {R"(["1","1",1,1,0,true,[]])", "invalid length 7, expected struct ArtGrup with 8 elements at line 1 column 23"},
      {R"(["1","1",1,1,0,true,[],[]])",
       R"({"mult":"1","cant":"1","id_art":1,"med":1,"tiempo":0,"activo":true,"notas":[],"sub_partidas":[]})"},
  });
  fixturas::comprobar<SubArtGrup>(Lectores::bytes, {
      {R"(["2",1,["x"]])", "invalid length 3, expected struct SubArtGrup with 4 elements at line 1 column 13"},
      {R"({"cant":"2","id_art":1,"notas":[7],"sub_partidas":[]})",
       "invalid type: integer `7`, expected a string at line 1 column 33"},
  });
}

/// An order wrapped as the display receives it, with `niveles` nested sub-lines.
std::string orden_vid_anidada(int niveles) {
  // Built from the inside out: each round wraps the text so far in one more sub-line, so the
  // highest id_art ends up outermost. With 0 levels the list stays empty.
  std::string subs = "[]";
  for (int i = 0; i < niveles; ++i) subs = fmt::format(R"([{{"cant":"1","id_art":{},"notas":[],"sub_partidas":{}}}])", i, subs);
  return fmt::format(R"({{"version":3,"borrar":false,"o":{}}})",
                     orden_con(R"("sub_partidas":[])", fmt::format(R"("sub_partidas":{})", subs)));
}

TEST(Orden, LasSubLineasAnidanHastaElLimiteDeProfundidad) {
  // OrdenVid, o, partidas, the line, its sub_partidas: 5 levels; each
  // sub-line adds its object and its own sub_partidas.
  auto r = modelo::deserializar<OrdenVid>(orden_vid_anidada(61));
  ASSERT_TRUE(r) << r.error();
  int profundidad = 0;
  // Follows the first sub-line of each level until a list is empty, which proves that no level was
  // dropped on reading.
  for (const auto* s = &r->o.partidas.at(0).sub_partidas; !s->empty(); s = &s->front().sub_partidas) ++profundidad;
  EXPECT_EQ(profundidad, 61);
  const std::string escrito = modelo::serializar(*r);
  // What the writer produces at the deepest accepted level must still be readable.
  EXPECT_EQ(fixturas::bytes<OrdenVid>(escrito), escrito);
  const std::string e = fixturas::bytes<OrdenVid>(orden_vid_anidada(62));
  EXPECT_TRUE(e.starts_with("recursion limit exceeded at line 1 column ")) << e;
}

TEST(Orden, PedidosDeLaPantallaDeCocina) {
  const std::string o = orden_con();
  // The keys arrive in reverse and leave in the fixed order. The version is the largest u64, which
  // a signed or floating-point step on the way would spoil.
  auto v = modelo::deserializar<OrdenVid>(R"({"o":)" + o + R"(,"borrar":true,"version":18446744073709551615})");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->version, 18446744073709551615u);
  EXPECT_EQ(modelo::serializar(*v), R"({"version":18446744073709551615,"borrar":true,"o":)" + fixturas::bytes<Orden>(o) + "}");
  EXPECT_EQ(fixturas::bytes<OrdenVid>(R"({"version":-1,"borrar":false,"o":)" + o + "}"),
            "invalid value: integer `-1`, expected u64 at line 1 column 13");
  EXPECT_EQ(fixturas::bytes<OrdenVid>(R"([1,false])"),
            "invalid length 2, expected struct OrdenVid with 3 elements at line 1 column 9");
  // A structure with one field follows the same array rule: a list of one element is read, and an
  // empty one is refused.
  fixturas::comprobar<ParmsVidObtVersOrd>(Lectores::bytes, {
      {R"({"id_disp":{"Vid":3}})", R"({"id_disp":{"Vid":3}})"},
      {R"([{"Vid":3}])", R"({"id_disp":{"Vid":3}})"},
      {R"({"id_disp":"Vid"})", "invalid type: unit variant, expected newtype variant at line 1 column 16"},
      {"{}", "missing field `id_disp` at line 1 column 2"},
      {"[]", "invalid length 0, expected struct ParmsVidObtVersOrd with 1 element at line 1 column 2"},
  });
  // The order key travels as plain text, in the form that clave_orden writes.
  fixturas::comprobar<ParmsVidObtDetalleOrd>(Lectores::bytes, {
      {R"({"id_hash":"S.Vid(4).3.1"})", R"({"id_hash":"S.Vid(4).3.1"})"},
      {R"(["S.Vid(4).3.1",1])", "trailing characters at line 1 column 17"},
      {"[]", "invalid length 0, expected struct ParmsVidObtDetalleOrd with 1 element at line 1 column 2"},
  });
  // The category of a rule is a bare number with no Imp or Vid of its own, and negative values are
  // read without complaint.
  fixturas::comprobar<DireccionOrden>(Lectores::bytes, {
      {R"([{"Mesa":3},5,{"Vid":2}])", R"({"origen":{"Mesa":3},"categoria":5,"destino":{"Vid":2}})"},
      {R"({"origen":{"Mesa":3},"destino":{"Vid":2}})", "missing field `categoria` at line 1 column 41"},
      {R"([{"Mesa":3},5])", "invalid length 2, expected struct DireccionOrden with 3 elements at line 1 column 14"},
      {R"({"origen":{"Mesa":3},"categoria":-1,"destino":{"Vid":2}})",
       R"({"origen":{"Mesa":3},"categoria":-1,"destino":{"Vid":2}})"},
  });
}

// =============================================================================
// Equality and merging of lines
// =============================================================================

TEST(Orden, IgualdadDeSubLineas) {
  // Filled in directly because the builder would sort the notes and the case with b, a could then
  // never differ.
  const SubArtGrup base = SubArtGrup{dec("1"), 5, {"a", "b"}, {}};
  struct Caso {
    SubArtGrup otra;
    bool igual;
  };
  // Quantities compare by value, so 1.00 equals 1, while the article, the number of notes and the
  // nested sub-lines must all agree.
  const Caso casos[] = {
      {SubArtGrup{dec("1.00"), 5, {"a", "b"}, {}}, true},
      {SubArtGrup{dec("1"), 5, {"b", "a"}, {}}, false},         // the order of the notes counts
      {SubArtGrup{dec("1"), 6, {"a", "b"}, {}}, false},
      {SubArtGrup{dec("2"), 5, {"a", "b"}, {}}, false},
      {SubArtGrup{dec("1"), 5, {"a"}, {}}, false},
      {SubArtGrup{dec("1"), 5, {"a", "b"}, {SubArtGrup{dec("1"), 7, {}, {}}}}, false},
  };
  for (const auto& c : casos) EXPECT_EQ(base == c.otra, c.igual) << modelo::serializar(c.otra);
  // Deeper levels compare by the same rule.
  const SubArtGrup a = sub("1", 1, {}, {sub("2", 2, {}, {sub("0.5", 3, {"x"})})});
  EXPECT_TRUE(a == sub("1.0", 1, {}, {sub("2.00", 2, {}, {sub("0.50", 3, {"x"})})}));
  EXPECT_FALSE(a == sub("1", 1, {}, {sub("2", 2, {}, {sub("0.5", 3, {"y"})})}));
  // An extra sibling two levels down is enough to make the outermost lines differ.
  EXPECT_FALSE(a == sub("1", 1, {}, {sub("2", 2, {}, {sub("0.5", 3, {"x"}), sub("1", 4)})}));
}

TEST(Orden, AgregarUnaLineaLaSumaALaPrimeraIgualOLaPoneAlFinal) {
  using basedatos::ordenes::agregar_linea;
  using basedatos::ordenes::nueva_linea;
  auto linea = [](std::string_view mult, std::int32_t med, std::int32_t tiempo, std::vector<std::string> notas,
                  std::vector<SubArtGrup> subs = {}) {
    // Fixes the article at 9 and cant at 1.0, so the cases vary only in the remaining fields.
    return nueva_linea(dec(mult), dec("1.0"), 9, med, tiempo, std::move(notas), std::move(subs));
  };
  Orden o;
  agregar_linea(o, linea("1", 1, 1, {"b", "a"}, {sub("1", 3)}));
  agregar_linea(o, linea("2", 4, 1, {"a", "b"}, {sub("1.00", 3)}));  // notes sorted, med differs: merges
  ASSERT_EQ(o.partidas.size(), 1u);
  // 1 + 2 = 3 on the existing line, which also keeps its own med of 1; the 4 of the merged line is
  // lost.
  EXPECT_EQ(o.partidas[0].mult.a_texto(), "3");
  EXPECT_EQ(o.partidas[0].med, 1);
  EXPECT_EQ(o.partidas[0].notas, (std::vector<std::string>{"a", "b"}));

  agregar_linea(o, linea("1", 1, 2, {"a", "b"}, {sub("1", 3)}));  // another course
  agregar_linea(o, linea("1", 1, 1, {"a"}, {sub("1", 3)}));       // other notes
  agregar_linea(o, linea("1", 1, 1, {"a", "b"}, {sub("1", 4)}));  // other sub-line
  agregar_linea(o, linea("1", 1, 1, {"a", "b"}, {}));             // fewer sub-lines
  ASSERT_EQ(o.partidas.size(), 5u);

  o.partidas[0].activo = false;  // an inactive line absorbs nothing
  // Equal to the first line in all but its active flag, so it is appended as a new sixth line.
  agregar_linea(o, linea("5", 1, 1, {"a", "b"}, {sub("1", 3)}));
  ASSERT_EQ(o.partidas.size(), 6u);
  EXPECT_EQ(o.partidas[5].mult.a_texto(), "5");
  agregar_linea(o, linea("0.5", 1, 1, {"b", "a"}, {sub("1", 3)}));  // the first active equal one is the last
  ASSERT_EQ(o.partidas.size(), 6u);
  EXPECT_EQ(o.partidas[5].mult.a_texto(), "5.5");

  // A sum beyond the decimal range keeps the new line apart.
  Orden g;
  // The largest value of a 96-bit decimal, so adding 1 cannot be represented. The second line is
  // then appended with its own quantity instead of failing or losing it.
  agregar_linea(g, linea("79228162514264337593543950335", 1, 1, {}));
  agregar_linea(g, linea("1", 1, 1, {}));
  ASSERT_EQ(g.partidas.size(), 2u);
  EXPECT_EQ(g.partidas[1].mult.a_texto(), "1");
}

// =============================================================================
// Routing
// =============================================================================

TEST(Orden, LaPrimeraReglaQueCoincideDecideElDestino) {
  using basedatos::ordenes::destino_de;
  using basedatos::ordenes::origen_de;
  // The first two rules share origin and category and differ in destination, so the result shows
  // that list order decides. The last one has category 0 and must not match.
  auto reglas = modelo::deserializar<DirOrdenes>(
      R"([{"origen":{"Term":1},"categoria":5,"destino":{"Imp":2}},{"origen":{"Term":1},"categoria":5,"destino":{"Imp":3}},)"
      R"({"origen":{"Mesa":4},"categoria":5,"destino":{"Vid":2}},{"origen":{"Term":1},"categoria":0,"destino":{"Imp":9}}])");
  ASSERT_TRUE(reglas) << reglas.error();
  // Table 0 means there is no table, so the terminal becomes the origin; any other table takes
  // precedence over the terminal.
  EXPECT_EQ(origen_de(0, 1), Origen::term(1));
  EXPECT_EQ(origen_de(7, 1), Origen::mesa(7));
  EXPECT_EQ(destino_de(*reglas, origen_de(0, 1), Dispositivo::imp(5)), Dispositivo::imp(2));
  EXPECT_FALSE(destino_de(*reglas, origen_de(7, 1), Dispositivo::imp(5)));  // needs a rule of table 7
  EXPECT_FALSE(destino_de(*reglas, origen_de(0, 1), Dispositivo::vid(5)));  // no display-side rule for it
  // The rule stores just the number 5, so the kind is taken from its destination: Vid(5) matches
  // because the rule leads to a Vid, and Imp(5) with the same number does not.
  EXPECT_EQ(destino_de(*reglas, origen_de(4, 1), Dispositivo::vid(5)), Dispositivo::vid(2));
  EXPECT_FALSE(destino_de(*reglas, origen_de(4, 1), Dispositivo::imp(5)));  // a display rule never routes a printer category
  // A rule with category 0 does exist for this terminal, so the empty result comes from rejecting
  // the id and not from a lack of rules.
  EXPECT_FALSE(destino_de(*reglas, origen_de(0, 1), Dispositivo::imp(0)));  // id 0 names no category
  EXPECT_FALSE(destino_de({}, origen_de(0, 1), Dispositivo::imp(5)));
}

TEST(Orden, LaRespuestaDeVersionesSoloListaOrdenesConEntradaEnElIndice) {
  librerias::MapaOrdenado<std::string, Orden> ordenes;
  auto poner = [&](std::string clave, Dispositivo d) {
    Orden o;
    o.dispositivo = d;
    ordenes.insertar(std::move(clave), o);
  };
  poner("S1.Vid(4).3.1", Dispositivo::vid(4));
  // Same number as the display asked for but a printer, so both kind and number have to match.
  poner("S1.Imp(4).3.1", Dispositivo::imp(4));
  poner("S2.Vid(4).3.1", Dispositivo::vid(4));  // not in the file index
  poner("S3.Vid(5).3.1", Dispositivo::vid(5));
  poner("S0.Vid(4).3.1", Dispositivo::vid(4));
  // An empty result means the order has no entry and is left out. Version 0 is a real version and
  // must be listed, so a caller may not treat it as missing.
  auto indice = [](const std::string& clave) -> std::optional<std::uint64_t> {
    if (clave.starts_with("S2")) return std::nullopt;
    return clave.starts_with("S0") ? 0 : 7;
  };
  const auto r = basedatos::ordenes::versiones_para(Dispositivo::vid(4), ordenes, indice);
  // S1 comes before S0 because the answer keeps the insertion order of the map and does not sort
  // by key.
  EXPECT_EQ(modelo::serializar(r), R"({"S1.Vid(4).3.1":7,"S0.Vid(4).3.1":0})");
}

}  // namespace
