// Menus and their element tree: defaults, the element forms, and the depth
// at which the reader stops.
#include <gtest/gtest.h>

#include <string>

#include "casos.hpp"
#include "modelo/menus.hpp"

namespace catalogo_menus_test {

using namespace modelo;
using menus::Elemento;

// Checks how menus, categories and articles are read from JSON and written back, down to the exact
// error text and column. The table cases pair one input with either its written form or its error.
// The tree cases build nested text with tabla_anidada, read it with both deserializar and
// deserializar_txt, and compare the result with what serializar writes. That comparison is by
// text, so the builder must spell its JSON just as the writer does. The closing cases pin the
// reader's nesting limit and show the writer working beyond it.
TEST(CatalogoMenus, MenuYCategoriaConSusValoresPorDefecto) {
  // A menu needs nom, while elementos may be left out, so {"elementos":[]} fails only at its
  // closing brace, column 16. The array form follows field order and may stop after nom, but a
  // third value is refused. Unknown keys are skipped with whatever they contain.
  casos::comprobar<menus::Menu>({
      {R"({"nom":"m"})", R"({"nom":"m","elementos":[]})"},
      {R"(["m"])", R"({"nom":"m","elementos":[]})"},
      {R"({"elementos":[]})", "missing field `nom` at line 1 column 16"},
      {"[]", "invalid length 0, expected struct Menu with 2 elements at line 1 column 2"},
      {R"(["m",[],1])", "trailing characters at line 1 column 9"},
      {R"({"nom":"m","extra":{"a":[1,{"b":[]}]},"elementos":[{"art":{"id":1,"otro":[{}]}}]})",
       R"({"nom":"m","elementos":[{"art":{"id":1,"pu":"0","color_fnd":"","color_txt":""}}]})"},
  });
  // Defaults cover absent fields only: color_fnd given as null is an error. The array form needs
  // id and nom, yet the length message counts all five fields.
  casos::comprobar<Elemento>({
      {R"({"cat":{"id":"x","nom":"y"}})", R"({"cat":{"id":"x","nom":"y","color_fnd":"","color_txt":"","elementos":[]}})"},
      {R"({"cat":["x","y"]})", R"({"cat":{"id":"x","nom":"y","color_fnd":"","color_txt":"","elementos":[]}})"},
      {R"({"cat":{"nom":"x"}})", "missing field `id` at line 1 column 18"},
      {R"({"cat":{}})", "missing field `id` at line 1 column 9"},
      {R"({"cat":{"id":"x","nom":"y","color_fnd":null}})", "invalid type: null, expected a string at line 1 column 43"},
      {R"({"cat":["x"]})", "invalid length 1, expected struct Categoria with 5 elements at line 1 column 12"},
  });
}

TEST(CatalogoMenus, ElementoArticulo) {
  // Prices may arrive as a number or as text and are written as text with their digits kept, so
  // "15.50" does not become "15.5". The id must be a JSON integer within i32; 2147483648 is one
  // past the largest.
  casos::comprobar<Elemento>({
      {R"({"art":{"id":-1}})", R"({"art":{"id":-1,"pu":"0","color_fnd":"","color_txt":""}})"},
      {R"({"art":[7]})", R"({"art":{"id":7,"pu":"0","color_fnd":"","color_txt":""}})"},
      {R"({"art":{"id":3,"pu":15.5}})", R"({"art":{"id":3,"pu":"15.5","color_fnd":"","color_txt":""}})"},
      {R"({"art":{"id":3,"pu":"15.50","color_txt":"#FFF"}})", R"({"art":{"id":3,"pu":"15.50","color_fnd":"","color_txt":"#FFF"}})"},
      {R"({"art":{"id":"1"}})", "invalid type: string \"1\", expected i32 at line 1 column 16"},
      {R"({"art":{"id":2147483648}})", "invalid value: integer `2147483648`, expected i32 at line 1 column 23"},
      {R"({"art":[]})", "invalid length 0, expected struct variant Elemento::Articulo with 4 elements at line 1 column 9"},
      {R"({"art":[1,"2.0","#F","#0",5]})", "trailing characters at line 1 column 27"},
  });
}

TEST(CatalogoMenus, FormasDelElementoQueSeRechazan) {
  // An element is an object with exactly one key, cat or art. A second key is refused at the
  // comma, column 16, before its name is looked at.
  casos::comprobar<Elemento>({
      {R"("art")", "invalid type: unit variant, expected struct variant at line 1 column 5"},
      {R"("cat")", "invalid type: unit variant, expected newtype variant at line 1 column 5"},
      {R"("tile")", "unknown variant `tile`, expected `cat` or `art` at line 1 column 6"},
      {R"({"tile":{}})", "unknown variant `tile`, expected `cat` or `art` at line 1 column 7"},
      {R"({"art":{"id":1},"cat":{}})", "expected value at line 1 column 16"},
      {"{}", "expected value at line 1 column 2"},
      {"null", "expected value at line 1 column 1"},
      {"[]", "expected value at line 1 column 1"},
      {"5", "expected value at line 1 column 1"},
      {R"({"art":{"id":1})", "EOF while parsing an object at line 1 column 15"},
  });
}

// A menu table whose first menu nests `niveles` categories, the innermost
// holding one article.
std::string tabla_anidada(int niveles) {
  std::string s = R"({"m":{"nom":"M","elementos":[)";
  for (int i = 0; i < niveles; ++i)
    s += fmt::format(R"({{"cat":{{"id":"c{}","nom":"N{}","color_fnd":"","color_txt":"","elementos":[)", i, i);
  s += R"({"art":{"id":1,"pu":"2.50","color_fnd":"","color_txt":""}})";
  // Each pass closes three brackets: the category's elementos, the category and the element that
  // wraps it.
  for (int i = 0; i < niveles; ++i) s += "]}}";
  s += "]}}";
  return s;
}

TEST(CatalogoMenus, ArbolDeCuarentaNivelesIdaYVuelta) {
  const std::string t = tabla_anidada(40);
  auto b = deserializar<menus::TablaMenus>(t);
  ASSERT_TRUE(b) << b.error();
  // Comparing whole strings also checks field order and the price's trailing zero.
  EXPECT_EQ(serializar(*b), t);
  auto x = deserializar_txt<menus::TablaMenus>(t);
  ASSERT_TRUE(x) << x.error();
  EXPECT_TRUE(*x == *b);
  // Walk down: every level is there, in order.
  const std::vector<Elemento>* nivel = &b->buscar("m")->elementos;
  // After step i, nivel points at the contents of category i, so the loop ends on the innermost
  // list, which holds the article.
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(nivel->size(), 1u);
    const auto& c = std::get<menus::Categoria>(nivel->front());
    EXPECT_EQ(c.id, fmt::format("c{}", i));
    nivel = &c.elementos;
  }
  EXPECT_EQ(std::get<Elemento::Articulo>(nivel->front()).pu.a_texto(), "2.50");
}

// Table, menu and elementos take three levels, each category adds three more, and the article two.
// So 40 categories give 3 + 120 + 2 = 125, and 41 give 128.
TEST(CatalogoMenus, ElLectorSeDetieneEnElNivel128) {
  // 40 categories: 125 levels; 41: the article's object is the 128th level.
  EXPECT_TRUE(deserializar<menus::TablaMenus>(tabla_anidada(40)));
  const std::string t = tabla_anidada(41);
  for (const auto& r : {deserializar<menus::TablaMenus>(t), deserializar_txt<menus::TablaMenus>(t)}) {
    ASSERT_FALSE(r);
    // Only the start of the message is compared, leaving the column free.
    EXPECT_TRUE(r.error().starts_with("recursion limit exceeded at line 1 column ")) << r.error();
  }
  // Each written table reads again: the writer never nests deeper than
  // what was read, however the input spelt it.
  const std::string espaciado = R"( { "m" : [ "M" , [ { "cat" : [ "a" , "b" , "" , "" , [ { "art" : [ 1 ] } ] ] } ] ] } )";
  // Menu, category and article are arrays here and objects when written, one bracket pair for one,
  // so this table keeps its eight levels.
  auto r = deserializar<menus::TablaMenus>(espaciado);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(deserializar<menus::TablaMenus>(serializar(*r)));
}

TEST(CatalogoMenus, ElEscritorSigueCualquierProfundidad) {
  // A tree built in code may be deeper than any reader accepts; writing it
  // still completes.
  menus::Menu m{"hondo", {}};
  std::vector<Elemento>* nivel = &m.elementos;
  for (int i = 0; i < 300; ++i) {
    nivel->emplace_back(menus::Categoria{"c", "n", "", "", {}});
    // The pointer moves into the element just added. Outer lists are not touched again, so no
    // later growth can invalidate it.
    nivel = &std::get<menus::Categoria>(nivel->back()).elementos;
  }
  const std::string s = serializar(m);
  std::size_t categorias = 0;
  // The names used in this tree never contain the searched text, so each match is one category.
  for (auto p = s.find(R"({"cat":)"); p != std::string::npos; p = s.find(R"({"cat":)", p + 1)) ++categorias;
  EXPECT_EQ(categorias, 300u);
  EXPECT_TRUE(s.starts_with(R"({"nom":"hondo","elementos":[{"cat":{"id":"c")"));
  EXPECT_TRUE(s.ends_with("]}}]}"));
  // At three levels per category this text is about 900 deep, far past what the reader takes.
  EXPECT_FALSE(deserializar<menus::Menu>(s));
}

}  // namespace
