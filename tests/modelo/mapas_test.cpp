// Insertion-ordered maps and their key kinds; the id-keyed table forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "casos.hpp"
#include "modelo/enums.hpp"
#include "modelo/tablas.hpp"

namespace mapas_test {

using casos::comprobar;
using modelo::TablaId;
using modelo::TablaTexto;

// A stand-in of the catalogue's ambit, the shape the tables carry.
struct Ambito {
  std::int32_t id = 0;
  std::string nom;
  std::vector<std::int32_t> mod_ord;
};
// The pointer is unnamed and never read; its type alone picks this overload. The order of the
// members also fixes the array form, so `[3,"b",[1]]` fills id, nom and mod_ord in turn.
inline auto descriptor_json(const Ambito*) {
  return modelo::registro<Ambito>("Ambito", modelo::requerido("id", &Ambito::id), modelo::requerido("nom", &Ambito::nom),
                                  modelo::requerido("mod_ord", &Ambito::mod_ord));
}

TEST(Mapas, OrdenDeInsercionYClavesRepetidas) {
  // Each pair holds an input and the text it must give, either the rewritten document or the
  // error. A repeated key keeps its first place but takes the last value: `{"5":1,"9":2,"5":3}`
  // becomes `{"5":3,"9":2}`. The trailing comma is reported at the closing brace, column 8, not at
  // the comma itself.
  comprobar<TablaId<std::int32_t>>({
      {R"({"12":1,"7":2,"30":3})", R"({"12":1,"7":2,"30":3})"},
      {R"({"5":1,"9":2,"5":3})", R"({"5":3,"9":2})"},
      {R"({"-3":1,"0":2})", R"({"-3":1,"0":2})"},
      {R"({ "1" : 1 , "2" : 2 })", R"({"1":1,"2":2})"},
      {"{}", "{}"},
      {"null", "invalid type: null, expected a map at line 1 column 4"},
      {"[]", "invalid type: sequence, expected a map at line 1 column 1"},
      {R"({"1":1,})", "trailing comma at line 1 column 8"},
      {R"({"1":"x"})", "invalid type: string \"x\", expected i32 at line 1 column 8"},
  });
  // Mixes both record forms under one table and repeats key 7, so the later array must replace the
  // whole earlier object while 7 stays ahead of 3.
  auto t = modelo::deserializar<TablaId<Ambito>>(R"({"7":{"id":7,"nom":"a","mod_ord":[]},"3":[3,"b",[1]],"7":[7,"c",[2]]})");
  ASSERT_TRUE(t) << t.error();
  ASSERT_EQ(t->size(), 2u);
  EXPECT_EQ(t->en(0).first, 7);
  EXPECT_EQ(t->en(0).second.nom, "c");
  // Records are written in object form even when they were read from arrays.
  EXPECT_EQ(modelo::serializar(*t), R"({"7":{"id":7,"nom":"c","mod_ord":[2]},"3":{"id":3,"nom":"b","mod_ord":[1]}})");
}

TEST(Mapas, ClavesDeIdentificador) {
  // The quoted key is parsed as a JSON number, so leading zeros, a plus sign and spaces are
  // refused. Fractions, exponents and `-0` parse as floating point and then fail the integer type.
  // That type error is placed at the closing quote: `1.0` fills columns 3 to 5 and the error says
  // 6.
  comprobar<TablaId<std::int32_t>>({
      {R"({"-2147483648":1,"2147483647":2})", R"({"-2147483648":1,"2147483647":2})"},
      {R"({"012":1})", "invalid number at line 1 column 4"},
      {R"({"+5":1})", "invalid value: expected key to be a number in quotes at line 1 column 3"},
      {R"({" 5":1})", "invalid value: expected key to be a number in quotes at line 1 column 3"},
      {R"({"5 ":1})", "expected `\"` at line 1 column 4"},
      {R"({"5x":1})", "expected `\"` at line 1 column 4"},
      {R"({"1.0":1})", "invalid type: floating point `1.0`, expected i32 at line 1 column 6"},
      {R"({"1.5":1})", "invalid type: floating point `1.5`, expected i32 at line 1 column 6"},
      {R"({"1e2":1})", "invalid type: floating point `100.0`, expected i32 at line 1 column 6"},
      {R"({"-0":1})", "invalid type: floating point `-0.0`, expected i32 at line 1 column 5"},
      {R"({"2147483648":1})", "invalid value: integer `2147483648`, expected i32 at line 1 column 13"},
      {R"({"":1})", "invalid value: expected key to be a number in quotes at line 1 column 3"},
      {R"({"abc":1})", "invalid value: expected key to be a number in quotes at line 1 column 3"},
      {R"({"-":1})", "invalid number at line 1 column 4"},
      {R"({"1":1,"x":2})", "invalid value: expected key to be a number in quotes at line 1 column 9"},
  });
  // Range is checked after the number is parsed, so 256 and -1 are reported as integers out of
  // range rather than as malformed keys.
  comprobar<modelo::TablaU8<bool>>({
      {R"({"0":true,"255":false})", R"({"0":true,"255":false})"},
      {R"({"256":true})", "invalid value: integer `256`, expected u8 at line 1 column 6"},
      {R"({"-1":true})", "invalid value: integer `-1`, expected u8 at line 1 column 5"},
  });
}

TEST(Mapas, ClavesDeTexto) {
  comprobar<TablaTexto<std::string>>({
      {R"({"":"a"," b ":"c","0012":"x","12":"y","12 ":"z"})", R"({"":"a"," b ":"c","0012":"x","12":"y","12 ":"z"})"},
      {R"({"\u0041":"1","A":"2"})", R"({"A":"2"})"},
      {R"({"a\"b":"1"})", R"({"a\"b":"1"})"},
  });
  auto t = modelo::deserializar<TablaTexto<std::int32_t>>(R"({"0012":1,"12":2})");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->size(), 2u);
}

TEST(Mapas, ClavesDeTipoDeTabla) {
  using modelo::TipoArchivoNube;
  // Keys must match a variant name exactly, capitals included. A repeated kind follows the same
  // rule as a repeated id: first position, last value.
  comprobar<modelo::TablaNube<std::string>>({
      {R"({"articulos":"1","medidas":"2","articulos":"3"})", R"({"articulos":"3","medidas":"2"})"},
      {R"({"Articulos":"1"})",
       "unknown variant `Articulos`, expected one of `identidad`, `configuracion`, `terminales`, `impresoras`, "
       "`videos`, `arbol_imagenes`, `articulos_cat`, `articulos`, `medidas`, `pisos`, `menus`, `ambitos`, "
       "`recetas`, `modos_orden`, `tipos_pago`, `tipo_anulacion_art`, `tipo_impresoras`, `tipo_videos`, "
       "`permisos`, `usuarios`, `usuarios_hll`, `clientes`, `descuentos`, `servicios_extras`, `empleados`, "
       "`empleados_hll`, `precuentas`, `prepagos` at line 1 column 12"},
  });
  // The two kinds come in the reverse of the order in which the error text above lists them, so
  // this fails if the table sorts by kind instead of keeping insertion order.
  auto t = modelo::deserializar<modelo::TablaNube<std::string>>(R"({"prepagos":"a","identidad":"b"})");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->en(0).first, TipoArchivoNube::prepagos);
  EXPECT_EQ(t->en(1).first, TipoArchivoNube::identidad);
}

TEST(Mapas, UnaEntradaMalaFallaLaTablaEntera) {
  // No entry is skipped: the first bad one fails the read, and the caller's
  // table stays as it was.
  TablaId<Ambito> anterior;
  anterior.insertar(1, Ambito{1, "x", {}});
  // The first entry is complete and the second lacks mod_ord. The error sits at column 59, the
  // brace closing the second record, because a member is known to be missing once its object ends.
  auto r = modelo::deserializar<TablaId<Ambito>>(R"({"2":{"id":2,"nom":"b","mod_ord":[]},"3":{"id":3,"nom":"c"}})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "missing field `mod_ord` at line 1 column 59");
  EXPECT_EQ(anterior.size(), 1u);
  // An array that ends early gives a length error instead of naming the missing member, and null
  // does not stand for an empty record.
  comprobar<TablaId<Ambito>>({
      {R"({"1":[1,"a"]})", "invalid length 2, expected struct Ambito with 3 elements at line 1 column 12"},
      {R"({"1":{"id":1,"nom":"a","mod_ord":[]}})", R"({"1":{"id":1,"nom":"a","mod_ord":[]}})"},
      {R"({"1":null})", "invalid type: null, expected struct Ambito at line 1 column 9"},
  });
}

TEST(Mapas, MapasAnidadosYDeValores) {
  using Anidado = TablaId<TablaId<librerias::Decimal>>;
  // A Decimal is read from a string or a number but written as a string. Its scale survives, so
  // "1.50" keeps the final zero while the number 2 becomes "2".
  comprobar<Anidado>({
      {R"({"1":{"2":"1.50","3":2}})", R"({"1":{"2":"1.50","3":"2"}})"},
      {R"({"1":{"2":true}})",
       "invalid type: boolean `true`, expected a Decimal type representing a fixed-point number at line 1 column 14"},
  });
}

}  // namespace
