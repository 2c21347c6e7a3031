// The recipe table with its article compositions and article, option and
// note groups.
#include <gtest/gtest.h>

#include <string>

#include "casos.hpp"
#include "modelo/recetas.hpp"

namespace catalogo_recetas_test {

using namespace modelo;
using namespace modelo::recetas;

// Covers the recipe table and its groups, from the smallest accepted input to the exact error for
// a bad one. Most cases read a single type and compare the text written back, which also shows the
// defaults that were filled in and the field order. The nested types are checked alone and inside
// their parents, so a change to one can alter the expected text of several cases. Two checks look
// at the objects themselves, for a value that is never written and for the independence of copies.
constexpr const char* RECETA_VACIA = R"({"articulos":{},"grupo_articulos":{},"grupo_opciones":{},"grupo_notas":{}})";
// Written form of an article with nothing set; the writer spells out all three connection lists
// even when they are empty.
constexpr const char* COMPOSICION_VACIA = R"({"subarticulos":{},"conexiones":{"ga":[],"go":[],"gn":[]}})";

TEST(CatalogoRecetas, RecetaPropArticuloYConexionesConTodoPorDefecto) {
  casos::comprobar<Receta>({
      {"{}", RECETA_VACIA},
      {"[]", RECETA_VACIA},
      {R"([{"1":{}},{"g":{"activo":true,"titulo":"t","subarticulos":{}}}])",
       R"({"articulos":{"1":{"subarticulos":{},"conexiones":{"ga":[],"go":[],"gn":[]}}},)"
       R"("grupo_articulos":{"g":{"activo":true,"titulo":"t","fechas":null,"subarticulos":{}}},"grupo_opciones":{},"grupo_notas":{}})"},
      {"[{},{},{},{},{}]", "trailing characters at line 1 column 14"},
      {R"({"articulos":{},"articulos":{}})", "duplicate field `articulos` at line 1 column 27"},
      {R"({"articulos":null})", "invalid type: null, expected a map at line 1 column 17"},
      {"null", "invalid type: null, expected struct Receta at line 1 column 4"},
  });
  // Either part may be missing, and so may any list inside conexiones: giving only gn still writes
  // ga and go as empty lists.
  casos::comprobar<PropArticulo>({
      {"{}", COMPOSICION_VACIA},
      {"[]", COMPOSICION_VACIA},
      {R"({"conexiones":{"gn":["x"]},"otro":[{"a":{}}]})",
       R"({"subarticulos":{},"conexiones":{"ga":[],"go":[],"gn":["x"]}})"},
      {"null", "invalid type: null, expected struct PropArticulo at line 1 column 4"},
  });
  // Array positions stand for ga, go and gn in that order. The entries are plain text and are kept
  // as they come, including an empty one.
  casos::comprobar<Conexiones>({
      {R"([["a"],[],["b",""]])", R"({"ga":["a"],"go":[],"gn":["b",""]})"},
      {R"([["a"],[],["b"],[]])", "trailing characters at line 1 column 17"},
      {R"({"ga":null})", "invalid type: null, expected a sequence at line 1 column 10"},
      {R"({"go":[1]})", "invalid type: integer `1`, expected a string at line 1 column 8"},
  });
}

TEST(CatalogoRecetas, ClavesDeLosMapas) {
  // Articles are keyed by i32 in quotes, and the text between the quotes must be a plain JSON
  // number: "05" fails on its leading zero and "5 " on the space. Unlike a repeated struct field,
  // a repeated key is accepted. The later value replaces the earlier one whole, so article 5 ends
  // with go holding "b" and an empty ga, not a merge of the two.
  casos::comprobar<Receta>({
      // a repeated id keeps its first place and takes the later value
      {R"({"articulos":{"5":{"conexiones":{"ga":["a"]}},"-7":{},"5":{"conexiones":{"go":["b"]}}}})",
       R"({"articulos":{"5":{"subarticulos":{},"conexiones":{"ga":[],"go":["b"],"gn":[]}},)"
       R"("-7":{"subarticulos":{},"conexiones":{"ga":[],"go":[],"gn":[]}}},"grupo_articulos":{},"grupo_opciones":{},"grupo_notas":{}})"},
      {R"({"articulos":{"abc":{}}})", "invalid value: expected key to be a number in quotes at line 1 column 16"},
      {R"({"articulos":{"1.5":{}}})", "invalid type: floating point `1.5`, expected i32 at line 1 column 19"},
      {R"({"articulos":{"2147483648":{}}})", "invalid value: integer `2147483648`, expected i32 at line 1 column 26"},
      {R"({"articulos":{"05":{}}})", "invalid number at line 1 column 17"},
      {R"({"articulos":{"5 ":{}}})", "expected `\"` at line 1 column 17"},
      // text ids: any key, the empty one included; order as read
      {R"({"grupo_opciones":{"z":[true,"","",0,0,false,false,false,null,{}],"":[false,"","",0,0,false,false,false,null,{}]}})",
       R"({"articulos":{},"grupo_articulos":{},"grupo_opciones":{"z":{"activo":true,"titulo_interno":"","titulo_publico":"","minimo":0,"maximo":0,"no_repetir":false,"titulo_nota":false,"nota_ninguno":false,"fechas":null,"subarticulos":{}},)"
       R"("":{"activo":false,"titulo_interno":"","titulo_publico":"","minimo":0,"maximo":0,"no_repetir":false,"titulo_nota":false,"nota_ninguno":false,"fechas":null,"subarticulos":{}}},"grupo_notas":{}})"},
  });
}

TEST(CatalogoRecetas, GrupoDeArticulosYComponentes) {
  // Shared by the rows that leave fechas out and that give it as null, since both must produce the
  // same group.
  const std::string sin_fechas = R"({"activo":true,"titulo":"t","fechas":null,"subarticulos":{}})";
  // An object may omit fechas but an array may not skip a position, so three values are too few.
  // When several fields are missing, the first in declaration order is named: with only
  // subarticulos present, the error is about activo. A date range that is present must be
  // complete.
  casos::comprobar<GrupoArticulos>({
      {R"({"activo":true,"titulo":"t","subarticulos":{}})", sin_fechas},
      {R"([true,"t",null,{}])", sin_fechas},
      {R"([true,"t",null])", "invalid length 3, expected struct GrupoArticulos with 4 elements at line 1 column 15"},
      {R"({"activo":true,"subarticulos":{}})", "missing field `titulo` at line 1 column 33"},
      {R"({"subarticulos":{}})", "missing field `activo` at line 1 column 19"},
      {R"({"activo":true,"titulo":"t","fechas":{"ini":"a"},"subarticulos":{}})", "missing field `fin` at line 1 column 48"},
  });
  // Each ambit id maps to a decimal that may be read from a number or from text. Both fields are
  // required, even when ambitos would be empty.
  casos::comprobar<PropSubArticulo>({
      {R"({"forzoso":false,"ambitos":{"1":1.5,"2":"0.50"}})", R"({"forzoso":false,"ambitos":{"1":"1.5","2":"0.50"}})"},
      {R"({"forzoso":false})", "missing field `ambitos` at line 1 column 17"},
      {R"([true])", "invalid length 1, expected struct PropSubArticulo with 2 elements at line 1 column 6"},
  });
}

TEST(CatalogoRecetas, GrupoDeOpciones) {
  // The minimum of 1 is above the maximum of 0 on purpose of the data alone: reading does not
  // compare the two.
  const std::string escrito =
      R"({"activo":true,"titulo_interno":"I","titulo_publico":"P","minimo":1,"maximo":0,"no_repetir":false,)"
      R"("titulo_nota":true,"nota_ninguno":false,"fechas":null,"subarticulos":{}})";
  // Key order in the input does not matter, because the writer uses declaration order. The limits
  // are u32: 4294967295 is kept, while 4294967296 and -1 are out of range, and a quoted "2" is not
  // converted. The long array row nests three array forms, so [1,15.5] becomes cant "1" and pu
  // "15.5". The nine-value array ends at the dates and therefore lacks subarticulos.
  casos::comprobar<GrupoOpciones>({
      // keys in reverse order
      {R"({"subarticulos":{},"fechas":null,"nota_ninguno":false,"titulo_nota":true,"no_repetir":false,"maximo":0,"minimo":1,"titulo_publico":"P","titulo_interno":"I","activo":true})",
       escrito},
      {R"({"activo":true,"titulo_interno":"I","titulo_publico":"P","minimo":1,"maximo":0,"no_repetir":false,"titulo_nota":true,"nota_ninguno":false,"subarticulos":{}})",
       escrito},
      {R"({"activo":true,"titulo_interno":"I","titulo_publico":"P","minimo":1,"maximo":0,"no_repetir":false,"titulo_nota":true,"subarticulos":{}})",
       "missing field `nota_ninguno` at line 1 column 135"},
      {R"({"activo":true,"titulo_interno":"I","titulo_publico":"P","minimo":1,"minimo":2})",
       "duplicate field `minimo` at line 1 column 76"},
      {R"({"minimo":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {R"({"minimo":"2"})", "invalid type: string \"2\", expected u32 at line 1 column 13"},
      {R"({"maximo":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 20"},
      {R"([true,"I","P",0,4294967295,false,false,false,{"ini":"","fin":"x"},{"12":[true,{}],"-3":[false,{"1":[1,15.5]}]}])",
       R"({"activo":true,"titulo_interno":"I","titulo_publico":"P","minimo":0,"maximo":4294967295,"no_repetir":false,)"
       R"("titulo_nota":false,"nota_ninguno":false,"fechas":{"ini":"","fin":"x"},"subarticulos":{"12":{"predeterminado":true,"ambitos":{}},)"
       R"("-3":{"predeterminado":false,"ambitos":{"1":{"cant":"1","pu":"15.5"}}}}})"},
      // the array must hold `fechas`, as null at least
      {R"([true,"I","P",0,0,false,false,false,{"ini":"","fin":""}])",
       "invalid length 9, expected struct GrupoOpciones with 10 elements at line 1 column 56"},
      {R"({"subarticulos":{"x":[true,{}]}})", "invalid value: expected key to be a number in quotes at line 1 column 19"},
      {"5", "invalid type: integer `5`, expected struct GrupoOpciones at line 1 column 1"},
  });
}

TEST(CatalogoRecetas, OpcionYCantidadConPrecio) {
  // Quantity and price accept numbers or text, but neither may be null or absent.
  casos::comprobar<CantPu>({
      {R"({"cant":1,"pu":15.5})", R"({"cant":"1","pu":"15.5"})"},
      {R"({"cant":"1","pu":"15.50"})", R"({"cant":"1","pu":"15.50"})"},
      {R"(["1"])", "invalid length 1, expected struct CantPu with 2 elements at line 1 column 5"},
      {R"({"cant":null,"pu":"1"})", "invalid type: null, expected a Decimal type representing a fixed-point number at line 1 column 12"},
  });
  // In the array form only predeterminado and ambitos have a position. A cantpu_ambito key in the
  // input is skipped like an unknown one and does not appear in the output.
  casos::comprobar<PropOpcion>({
      {R"([true,{}])", R"({"predeterminado":true,"ambitos":{}})"},
      {R"({"predeterminado":false,"ambitos":{"2":["0","1"]},"cantpu_ambito":{"cant":"9","pu":"9"}})",
       R"({"predeterminado":false,"ambitos":{"2":{"cant":"0","pu":"1"}}})"},
      {R"([true])", "invalid length 1, expected struct PropOpcion with 2 elements at line 1 column 6"},
  });
  // The working value is not read: it starts at zero whatever the input says.
  auto r = deserializar<PropOpcion>(R"({"predeterminado":true,"ambitos":{},"cantpu_ambito":{"cant":"9","pu":"9"}})");
  ASSERT_TRUE(r) << r.error();
  // The written text leaves this field out, so the tables above could not notice a wrong value; it
  // has to be read from the object.
  EXPECT_EQ(r->cantpu_ambito.cant, librerias::Decimal());
  EXPECT_EQ(r->cantpu_ambito.pu, librerias::Decimal());
}

TEST(CatalogoRecetas, GrupoDeNotasYNota) {
  // Because titulo_nota and nota_ninguno are unknown to this type, even an object in place of a
  // boolean passes. The array form has eight positions, and the seven-value row stops before
  // notas.
  casos::comprobar<GrupoNotas>({
      // the option-group keys are not declared here: skipped
      {R"({"activo":true,"titulo_interno":"I","titulo_publico":"P","minimo":0,"maximo":0,"no_repetir":false,"titulo_nota":true,"nota_ninguno":{"a":[1]},"notas":{}})",
       R"({"activo":true,"titulo_interno":"I","titulo_publico":"P","minimo":0,"maximo":0,"no_repetir":false,"fechas":null,"notas":{}})"},
      {R"([true,"I","P",0,0,false,null])", "invalid length 7, expected struct GrupoNotas with 8 elements at line 1 column 29"},
      {R"("x")", "invalid type: string \"x\", expected struct GrupoNotas at line 1 column 3"},
  });
  // Here each ambit id maps to a boolean, and the number 1 is not taken as true.
  casos::comprobar<PropNota>({
      {R"(["n",true,{"3":false,"-1":true}])", R"({"nombre":"n","predeterminado":true,"ambitos":{"3":false,"-1":true}})"},
      {R"({"nombre":"n","predeterminado":false,"ambitos":{"1":1}})", "invalid type: integer `1`, expected a boolean at line 1 column 53"},
      {R"(["n",true])", "invalid length 2, expected struct PropNota with 3 elements at line 1 column 10"},
  });
  // Both ends are free text: "hoy" and "mañana" are accepted, so reading checks neither a date
  // format nor the order of the two.
  casos::comprobar<menus::RangoFechas>({
      {R"({"ini":"","fin":""})", R"({"ini":"","fin":""})"},
      {R"({"fin":"mañana","ini":"hoy"})", R"({"ini":"hoy","fin":"mañana"})"},
      {R"({"ini":1,"fin":""})", "invalid type: integer `1`, expected a string at line 1 column 8"},
      {R"(["a"])", "invalid length 1, expected struct RangoFechas with 2 elements at line 1 column 5"},
      {"true", "invalid type: boolean `true`, expected struct RangoFechas at line 1 column 4"},
  });
}

TEST(CatalogoRecetas, CopiaProfunda) {
  auto r = deserializar<Receta>(R"({"articulos":{"1":{"subarticulos":{"2":{"forzoso":false,"ambitos":{"1":"1"}}}}}})");
  ASSERT_TRUE(r) << r.error();
  Receta copia = *r;
  // Key 9 is new, so if the copy shared its nested map with the original, the size checked below
  // would be 2 instead of 1.
  copia.articulos.buscar(1)->subarticulos.buscar(2)->ambitos.insertar(9, librerias::Decimal(3));
  copia.articulos.buscar(1)->conexiones.go.push_back("g");
  EXPECT_EQ(r->articulos.buscar(1)->subarticulos.buscar(2)->ambitos.size(), 1u);
  EXPECT_TRUE(r->articulos.buscar(1)->conexiones.go.empty());
  // Equality has to reach the nested maps and lists, as the two recipes differ only there.
  EXPECT_FALSE(copia == *r);
}

}  // namespace
