// Articles, article categories and units of measure.
#include <gtest/gtest.h>

#include <string>

#include "casos.hpp"
#include "modelo/articulos.hpp"
#include "modelo/menus.hpp"

namespace catalogo_articulos_test {

using namespace modelo;

// An article with every key, given its "cat_comandas" and "p_i_v_art" texts.
std::string articulo(std::string_view cat_comandas, std::string_view iva = "0.16") {
  // Doubled braces give literal ones, and each single pair takes an argument: first the tax rate,
  // then the list, the reverse of the parameter order. Both are inserted as raw JSON, so the
  // caller decides whether the rate is a number or a quoted string.
  return fmt::format(
      R"({{"id_art":1,"nom_art":"a","cat_art":1,"cod_art":"","sku_art":"","familia_art":"","descrip_art":"","med_min_art":1,)"
      R"("p_i_v_art":{},"fprop_i_v_art":"0","p_i2_v_art":"0","fprop_i2_v_art":"0","cat_comandas":{},"perm_modif_prec_art":false}})",
      iva, cat_comandas);
}

TEST(CatalogoArticulos, Articulo) {
  // The one text that both spellings of the rate must produce.
  const std::string escrito =
      R"({"id_art":1,"nom_art":"a","cat_art":1,"cod_art":"","sku_art":"","familia_art":"","descrip_art":"","med_min_art":1,)"
      R"("p_i_v_art":"0.16","fprop_i_v_art":"0","p_i2_v_art":"0","fprop_i2_v_art":"0","cat_comandas":[],"perm_modif_prec_art":false})";
  // Each list entry needs its number, as in {"Imp":1}; the bare name "Imp" is refused. A repeated
  // key fails as soon as its name is read: in the short example column 20 is the end of the second
  // "id_art", before its value. A missing field is noticed at the closing brace, so its column is
  // the length of the input. An array must have exactly 14 elements: 13 are too few, and a
  // fifteenth counts as trailing characters.
  casos::comprobar<menus::Articulo>({
      // a tax rate as a JSON number is written back as a string
      {articulo("[]", "0.16"), escrito},
      {articulo("[]", R"("0.16")"), escrito},
      {articulo("null"), "invalid type: null, expected a sequence at line 1 column 208"},
      {articulo(R"(["Imp"])"), "invalid type: unit variant, expected newtype variant at line 1 column 210"},
      {R"({"id_art":1,"nom_art":"a","cat_art":1,"cod_art":"","sku_art":"","familia_art":"","descrip_art":"","med_min_art":1,"p_i_v_art":0.16,"fprop_i_v_art":"0","p_i2_v_art":"0","fprop_i2_v_art":"0","cat_comandas":[]})",
       "missing field `perm_modif_prec_art` at line 1 column 207"},
      {R"({"id_art":1,"cat_art":1,"cod_art":"","sku_art":"","familia_art":"","descrip_art":"","med_min_art":1,"p_i_v_art":0.16,"fprop_i_v_art":"0","p_i2_v_art":"0","fprop_i2_v_art":"0","perm_modif_prec_art":false})",
       "missing field `nom_art` at line 1 column 203"},
      // the key in capitals is another key: skipped, then "id_art" is missing
      {R"({"ID_ART":1,"nom_art":"a","cat_art":1,"cod_art":"","sku_art":"","familia_art":"","descrip_art":"","med_min_art":1,"p_i_v_art":0.16,"fprop_i_v_art":"0","p_i2_v_art":"0","fprop_i2_v_art":"0","cat_comandas":[],"perm_modif_prec_art":false})",
       "missing field `id_art` at line 1 column 235"},
      {R"({"id_art":"1"})", "invalid type: string \"1\", expected i32 at line 1 column 13"},
      {R"({"id_art":1,"id_art":2})", "duplicate field `id_art` at line 1 column 20"},
      {R"([1,"a",1,"","","","",1,"0","0","0","0",[{"Imp":1},{"Vid":-5}],true])",
       R"({"id_art":1,"nom_art":"a","cat_art":1,"cod_art":"","sku_art":"","familia_art":"","descrip_art":"","med_min_art":1,)"
       R"("p_i_v_art":"0","fprop_i_v_art":"0","p_i2_v_art":"0","fprop_i2_v_art":"0","cat_comandas":[{"Imp":1},{"Vid":-5}],"perm_modif_prec_art":true})"},
      {R"([1,"a",1,"","","","",1,"0","0","0","0",[{"Imp":1}]])",
       "invalid length 13, expected struct Articulo with 14 elements at line 1 column 51"},
      {R"([1,"a",1,"","","","",1,"0","0","0","0",[],true,5])", "trailing characters at line 1 column 48"},
  });
  // A field is identified by its position in the record, from 0 to 13.
  EXPECT_EQ(ident_campo<menus::Articulo>("id_art"), 0u);
  EXPECT_EQ(ident_campo<menus::Articulo>("perm_modif_prec_art"), 13u);
  // 14, the number of fields, is the answer for an unknown key; the reader skips such keys instead
  // of failing. Case counts, so "Id_art" is unknown.
  EXPECT_EQ(ident_campo<menus::Articulo>("Id_art"), 14u);
}

TEST(CatalogoArticulos, CategoriaYMedida) {
  // Keys may come in any order and are written as activo, id, nom. A number is not taken for a
  // boolean, not even 1.
  casos::comprobar<articulos::Categoria>({
      {R"({"nom":"x","id":-2,"activo":true})", R"({"activo":true,"id":-2,"nom":"x"})"},
      {R"({"id":1})", "missing field `activo` at line 1 column 8"},
      {R"({"activo":1,"id":1,"nom":"x"})", "invalid type: integer `1`, expected a boolean at line 1 column 11"},
      {R"([true,1])", "invalid length 2, expected struct Categoria with 3 elements at line 1 column 8"},
  });
  // This id is an i32 that travels as a quoted string, the opposite of the article id above: a
  // bare 3 fails. The text is parsed and written back in its shortest form, so "+3" becomes "3"
  // and "-0003" becomes "-3". Spaces and empty text are refused, and so is 2147483648, one more
  // than an i32 can hold.
  casos::comprobar<articulos::Medida>({
      {R"({"id_med":"+3","nom_med":"a","abr_med":"b"})", R"({"id_med":"3","nom_med":"a","abr_med":"b"})"},
      {R"({"id_med":"-0003","nom_med":"a","abr_med":"b"})", R"({"id_med":"-3","nom_med":"a","abr_med":"b"})"},
      {R"({"id_med":3,"nom_med":"a","abr_med":"b"})", "invalid type: integer `3`, expected a string at line 1 column 11"},
      {R"({"id_med":" 3","nom_med":"a","abr_med":"b"})", "invalid digit found in string at line 1 column 14"},
      {R"({"id_med":"","nom_med":"a","abr_med":"b"})", "cannot parse integer from empty string at line 1 column 12"},
      {R"({"id_med":"2147483648","nom_med":"a","abr_med":"b"})",
       "number too large to fit in target type at line 1 column 22"},
      {R"({"nom_med":"a"})", "missing field `id_med` at line 1 column 15"},
      {R"(["1","a"])", "invalid length 2, expected struct Medida with 3 elements at line 1 column 9"},
  });
  // One record that does not read fails the whole table.
  casos::comprobar<articulos::TablaCategorias>({
      {R"({"5":{"activo":true,"id":5,"nom":"a"},"6":{"activo":true,"id":6,"nom":7}})",
       "invalid type: integer `7`, expected a string at line 1 column 71"},
  });
}

}  // namespace
