// The recipe rules: the ambit in force, the groups and components of an
// article, the options and notes offered, choosing in a group, and the
// requirement and refusal words in the current language.
#include <gtest/gtest.h>

#include <string>

#include "modelo/reglas_receta.hpp"
#include "sistema/textos.hpp"

namespace config_recetas_test {

using librerias::Decimal;
using modelo::ambitos::Ambito;
using modelo::ambitos::TablaAmbitos;
using namespace modelo::recetas;
using namespace modelo::reglas_receta;

// The parse result is dereferenced unchecked, so this is only for literals known to be valid
// decimals.
Decimal dec(const char* t) { return *Decimal::desde_texto(t); }

// The lookup is tied to one language, so the expected words do not depend on which language is
// current when the tests run.
const modelo::BuscarTexto ESPANOL = [](std::uint32_t f) {
  return sistema::texto_en(sistema::IDIOMA_ESPANOL, f);
};
const modelo::BuscarTexto INGLES = [](std::uint32_t f) {
  return sistema::texto_en(sistema::IDIOMA_INGLES, f);
};

// Ambit 1 covers every mode, ambit 2 modes 5 and 6, ambit 3 mode 7.
TablaAmbitos ambitos() {
  // The third field lists the modes an ambit covers, and an empty list means all of them. That is
  // why ambit 1 serves as the general case below.
  TablaAmbitos t;
  t.insertar(1, Ambito{1, "Todos", {}});
  t.insertar(2, Ambito{2, "Llevar", {5, 6}});
  t.insertar(3, Ambito{3, "Domicilio", {7}});
  return t;
}

librerias::MapaOrdenado<std::int32_t, Decimal> cantidades(
    std::initializer_list<std::pair<std::int32_t, const char*>> e) {
  // The entries keep the order of the list given. That order is part of the test data, because
  // en_ambito searches from the end.
  librerias::MapaOrdenado<std::int32_t, Decimal> m;
  for (auto [k, v] : e) m.insertar(k, dec(v));
  return m;
}

TEST(ConfigRecetas, AmbitoEnVigor) {
  const TablaAmbitos t = ambitos();
  // Visited from the last entry: the later applicable entry wins.
  const auto m = cantidades({{1, "1"}, {2, "2"}, {3, "3"}, {99, "9"}});
  struct Caso {
    std::int32_t modo;
    const char* esperado;  // nullptr: none applies
  };
  // For mode 5 the search passes 99, which has no ambit, then 3, which covers only mode 7, and
  // stops at 2. Mode 7 stops at 3 at once. Modes 1 and 0 are in no list and fall through to the
  // general ambit 1.
  const Caso casos[] = {{5, "2"}, {6, "2"}, {7, "3"}, {1, "1"}, {0, "1"}};
  for (const auto& c : casos) {
    const Decimal* v = en_ambito(m, t, c.modo);
    ASSERT_NE(v, nullptr) << c.modo;
    EXPECT_EQ(*v, dec(c.esperado)) << c.modo;
  }
  // Entries of missing ambits and of ambits that do not cover the mode.
  const auto solo_llevar = cantidades({{99, "9"}, {2, "2"}});
  // When no entry applies the result is a null pointer, not a zero quantity, so callers have to
  // check it before reading the value.
  EXPECT_EQ(en_ambito(solo_llevar, t, 7), nullptr);
  EXPECT_NE(en_ambito(solo_llevar, t, 6), nullptr);
  EXPECT_EQ(en_ambito(cantidades({}), t, 5), nullptr);
  // An empty mode list covers every mode, even one no ambit names.
  EXPECT_EQ(*en_ambito(cantidades({{3, "3"}, {1, "1"}}), t, 7), dec("1"));
}

Receta receta() {
  // One article, 10, is linked to groups of the three kinds. Each kind holds entries that must be
  // filtered out, so the tests below can tell a skipped entry from one that was never there.
  Receta r;
  GrupoArticulos salsas{true, "Salsas", std::nullopt, {}};
  salsas.subarticulos.insertar(30, PropSubArticulo{false, cantidades({{1, "1"}})});
  // The leading true marks component 31 as fixed. It is left out of the component list even though
  // its quantity of 1 applies in every mode.
  salsas.subarticulos.insertar(31, PropSubArticulo{true, cantidades({{1, "1"}})});
  r.grupo_articulos.insertar("ga1", salsas);
  // This group exists and is linked from the article, so only its false flag keeps it out of the
  // result of grupos_de.
  r.grupo_articulos.insertar("ga2", GrupoArticulos{false, "Inactivo", std::nullopt, {}});

  GrupoOpciones guarnicion;
  guarnicion.activo = true;
  guarnicion.titulo_publico = "Guarnición";
  guarnicion.minimo = 1;
  guarnicion.maximo = 1;
  PropOpcion papas{true, {}, {}};
  papas.ambitos.insertar(1, CantPu{dec("1"), dec("0")});
  PropOpcion ensalada{false, {}, {}};
  ensalada.ambitos.insertar(1, CantPu{dec("1"), dec("15.50")});
  // The zero in ambit 2 hides the option for modes 5 and 6. The later entry is the one in force,
  // so the search does not fall back to the quantity of 1 under ambit 1.
  ensalada.ambitos.insertar(2, CantPu{dec("0"), dec("15.50")});  // not for take-away
  PropOpcion arroz{false, {}, {}};
  // There is no entry for ambit 1, so outside mode 7 nothing applies and the option is not
  // offered.
  arroz.ambitos.insertar(3, CantPu{dec("2"), dec("5")});  // only home delivery
  guarnicion.subarticulos.insertar(40, papas);
  guarnicion.subarticulos.insertar(41, ensalada);
  guarnicion.subarticulos.insertar(42, arroz);
  r.grupo_opciones.insertar("go1", guarnicion);

  GrupoNotas termino;
  termino.activo = true;
  termino.titulo_publico = "Término";
  PropNota medio{"Término medio", true, {}};
  medio.ambitos.insertar(1, true);
  PropNota crudo{"Crudo", false, {}};
  crudo.ambitos.insertar(1, true);
  // For notes the value per ambit is a plain yes or no. This false overrides the true of ambit 1
  // in modes 5 and 6.
  crudo.ambitos.insertar(2, false);
  termino.notas.insertar(1, medio);
  termino.notas.insertar(2, crudo);
  r.grupo_notas.insertar("gn1", termino);

  PropArticulo hamburguesa;
  hamburguesa.subarticulos.insertar(20, PropSubArticulo{false, cantidades({{1, "1"}, {2, "2"}})});
  hamburguesa.subarticulos.insertar(21, PropSubArticulo{false, cantidades({{1, "0"}})});
  hamburguesa.subarticulos.insertar(22, PropSubArticulo{true, cantidades({{1, "1"}})});
  hamburguesa.subarticulos.insertar(23, PropSubArticulo{false, cantidades({{3, "1"}})});
  // The links name an inactive group, a key that no group has, and an active group. Only the last
  // one may come through.
  hamburguesa.conexiones.ga = {"ga2", "falta", "ga1"};
  hamburguesa.conexiones.go = {"go1", "falta"};
  hamburguesa.conexiones.gn = {"gn1"};
  r.articulos.insertar(10, hamburguesa);
  return r;
}

TEST(ConfigRecetas, GruposYComponentes) {
  const Receta r = receta();
  // The reference points into the recipe, so r has to outlive it.
  const PropArticulo& a = *r.articulos.buscar(10);
  const GruposArticulo g = grupos_de(r, a);
  // Three links leave one group: the inactive and the missing one are dropped silently, and a
  // dangling link is not an error.
  ASSERT_EQ(g.articulos.size(), 1u);
  EXPECT_EQ(g.articulos[0].first, "ga1");
  ASSERT_EQ(g.opciones.size(), 1u);
  ASSERT_EQ(g.notas.size(), 1u);

  const TablaAmbitos t = ambitos();
  // Own components first (20 yes, 21 zero, 22 fixed, 23 not this mode), then
  // group ga1 (30 yes, 31 fixed).
  EXPECT_EQ(componentes(r, a, t, 1), (std::vector<Componente>{{20, dec("1")}, {30, dec("1")}}));
  // Each component resolves its ambit on its own. In mode 5 article 20 takes 2 from ambit 2, while
  // 30 has only the general entry and stays at 1.
  EXPECT_EQ(componentes(r, a, t, 5), (std::vector<Componente>{{20, dec("2")}, {30, dec("1")}}));
  // Mode 7 brings in 23, whose only entry is for ambit 3. Article 20 goes back to 1, since ambit 2
  // does not cover this mode. Components of the article still come before those of its group.
  EXPECT_EQ(componentes(r, a, t, 7),
            (std::vector<Componente>{{20, dec("1")}, {23, dec("1")}, {30, dec("1")}}));
  // An article entry with nothing in it gives nothing.
  EXPECT_TRUE(componentes(r, PropArticulo{}, t, 1).empty());
  EXPECT_TRUE(grupos_de(r, PropArticulo{}).opciones.empty());
}

TEST(ConfigRecetas, OpcionesYNotasOfrecidas) {
  const Receta r = receta();
  const TablaAmbitos t = ambitos();
  const GrupoOpciones& go = *r.grupo_opciones.buscar("go1");
  // Option 42 is missing because its only entry is for ambit 3. The last field repeats the flag
  // the option was built with, true only for 40.
  EXPECT_EQ(opciones_ofrecidas(go, t, 1),
            (std::vector<OpcionOfrecida>{{40, dec("1"), dec("0"), true}, {41, dec("1"), dec("15.50"), false}}));
  // Option 41 does have an entry in force in mode 5, but its quantity is 0, and that removes it
  // from the offer.
  EXPECT_EQ(opciones_ofrecidas(go, t, 5), (std::vector<OpcionOfrecida>{{40, dec("1"), dec("0"), true}}));
  // Ambit 2 does not cover mode 7, so 41 returns with the values of ambit 1. The vectors are
  // compared in order, so the options must also come out in the order they were inserted.
  EXPECT_EQ(opciones_ofrecidas(go, t, 7),
            (std::vector<OpcionOfrecida>{{40, dec("1"), dec("0"), true},
                                         {41, dec("1"), dec("15.50"), false},
                                         {42, dec("2"), dec("5"), false}}));
  const GrupoNotas& gn = *r.grupo_notas.buscar("gn1");
  EXPECT_EQ(notas_ofrecidas(gn, t, 1),
            (std::vector<NotaOfrecida>{{1, "Término medio", true}, {2, "Crudo", false}}));
  // The false under ambit 2 is the later applicable entry for mode 6, so the second note
  // disappears.
  EXPECT_EQ(notas_ofrecidas(gn, t, 6), (std::vector<NotaOfrecida>{{1, "Término medio", true}}));
}

TEST(ConfigRecetas, ElegirEnUnGrupo) {
  struct Caso {
    std::vector<std::int32_t> antes;
    std::int32_t id;
    std::uint32_t maximo;
    bool no_repetir;
    std::vector<std::int32_t> despues;
    bool cambio;
  };
  // The rows fix the order of the checks: a maximum of 1 replaces the choice, then a full list
  // refuses, then a repeat is refused. The flag means that the choice was accepted, not that the
  // list differs: choosing 4 again with a maximum of 1 leaves {4} and still gives true.
  const Caso casos[] = {
      {{}, 4, 1, false, {4}, true},
      {{3}, 4, 1, false, {4}, true},        // maximo 1: replaces
      {{4}, 4, 1, true, {4}, true},         // maximo 1 replaces before no_repetir looks
      {{3, 4}, 4, 3, true, {3, 4}, false},     // already chosen
      {{3, 4}, 4, 2, true, {3, 4}, false},     // full: the limit refuses first
      {{3, 4}, 5, 0, false, {3, 4, 5}, true},  // no limit
      {{3, 4}, 4, 0, false, {3, 4, 4}, true},  // repeats allowed
      {{3, 4}, 4, 0, true, {3, 4}, false},
      {{3, 4}, 5, 2, false, {3, 4}, false},    // beyond the maximum
      {{3}, 5, 2, false, {3, 5}, true},
  };
  for (const auto& c : casos) {
    // elegir edits the list it receives, and the table is const, so each case works on its own
    // copy.
    std::vector<std::int32_t> v = c.antes;
    EXPECT_EQ(elegir(v, c.id, c.maximo, c.no_repetir), c.cambio);
    // This also holds for refusals: a false result must leave the list exactly as it was.
    EXPECT_EQ(v, c.despues);
  }
}

TEST(ConfigRecetas, TextoDelRequisito) {
  struct Caso {
    std::uint32_t minimo, maximo;
    const char* espanol;
  };
  // A zero in either bound means that there is no such bound. Equal non-zero bounds read as an
  // exact requirement, singular at 1 and plural at 2. The last row shows that 1500 is written
  // without a thousands separator.
  const Caso casos[] = {
      {0, 0, "opcional"}, {1, 1, "1 requerido"},  {2, 2, "2 requeridos"},
      {0, 3, "máximo 3"}, {2, 0, "mínimo 2"},     {1, 3, "de 1 hasta 3"},
      {12, 1500, "de 12 hasta 1500"},
  };
  for (const auto& c : casos) EXPECT_EQ(texto_requisito(c.minimo, c.maximo, ESPANOL), c.espanol);
  EXPECT_EQ(texto_requisito(1, 1, INGLES), "1 required");
  EXPECT_EQ(texto_requisito(1, 3, INGLES), "from 1 to 3");
}

TEST(ConfigRecetas, MensajesDeValidacion) {
  // The count in the message is the whole minimum, not what is still missing: with 1 chosen out of
  // 2 it asks for 2.
  EXPECT_EQ(falta_eleccion(1, 2, 2, "Salsas", ESPANOL), "Elija 2 opciones para Salsas");
  EXPECT_EQ(falta_eleccion(0, 1, 1, "Guarnición", ESPANOL), "Elija 1 opción para Guarnición");
  // The word for minimum appears when the maximum differs from the minimum. The next case shows
  // that a maximum of 0, no limit, counts as different too.
  EXPECT_EQ(falta_eleccion(0, 1, 3, "Extras", ESPANOL), "Elija mínimo 1 opción para Extras");
  EXPECT_EQ(falta_eleccion(1, 2, 0, "Extras", ESPANOL), "Elija mínimo 2 opciones para Extras");
  // No message at all means that the group is satisfied, either because the minimum is reached or,
  // in the next line, because the minimum is 0.
  EXPECT_EQ(falta_eleccion(2, 2, 2, "Salsas", ESPANOL), std::nullopt);
  EXPECT_EQ(falta_eleccion(0, 0, 0, "Salsas", ESPANOL), std::nullopt);
  EXPECT_EQ(falta_eleccion(0, 1, 1, "Side", INGLES), "Choose 1 option for Side");
  EXPECT_EQ(nota_ninguno("Guarnición", ESPANOL), "SIN Guarnición");
  EXPECT_EQ(nota_ninguno("Side", INGLES), "NO Side");
}

}  // namespace

namespace config_recetas_test {

TEST(ConfigRecetas, FormaJsonDeLaReceta) {
  const char* vacia = R"({"articulos":{},"grupo_articulos":{},"grupo_opciones":{},"grupo_notas":{}})";
  // The empty object and the empty array both give an empty recipe, and writing it back spells out
  // all four maps.
  for (const char* json : {"{}", "[]"}) {
    auto r = modelo::deserializar<Receta>(json);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(modelo::serializar(*r), vacia);
  }
  auto orden = modelo::deserializar<Receta>(R"({"articulos":{"10":{},"2":{},"-7":{}}})");
  ASSERT_TRUE(orden) << orden.error();
  // The keys come back as 10, 2, -7, in document order and sorted neither as numbers nor as text.
  // Order carries meaning in these maps, so reading and saving a recipe must not rearrange it.
  EXPECT_EQ(modelo::serializar(*orden),
            R"({"articulos":{"10":{"subarticulos":{},"conexiones":{"ga":[],"go":[],"gn":[]}},)"
            R"("2":{"subarticulos":{},"conexiones":{"ga":[],"go":[],"gn":[]}},)"
            R"("-7":{"subarticulos":{},"conexiones":{"ga":[],"go":[],"gn":[]}}},)"
            R"("grupo_articulos":{},"grupo_opciones":{},"grupo_notas":{}})");
  EXPECT_FALSE(modelo::deserializar<Receta>(R"({"articulos":{"abc":{}}})"));

  const std::string opciones =
      R"({"activo":true,"titulo_interno":"i","titulo_publico":"p","minimo":0,"maximo":1,)"
      R"("no_repetir":false,"titulo_nota":false,"nota_ninguno":true,"subarticulos":{}})";
  auto g = modelo::deserializar<GrupoOpciones>(opciones);
  ASSERT_TRUE(g) << g.error();
  // The text above has no key for fechas, and it still reads: the field stays without a value and
  // is then written as an explicit null.
  EXPECT_FALSE(g->fechas);
  EXPECT_NE(modelo::serializar(*g).find(R"("fechas":null)"), std::string::npos);
  std::string sin_nota = opciones;
  // The 20 characters are the whole pair with its comma, so what remains is valid JSON and the
  // failure can only come from the missing field.
  sin_nota.erase(sin_nota.find(R"("nota_ninguno":true,)"), 20);
  EXPECT_TRUE(modelo::deserializar<GrupoOpciones>(sin_nota).error().starts_with("missing field `nota_ninguno`"));
  for (const char* malo : {R"("minimo":-1)", R"("minimo":"1")"}) {
    std::string s = opciones;
    // The 10 characters replaced are exactly the key with its value 0. A negative number and a
    // quoted one are both refused.
    s.replace(s.find(R"("minimo":0)"), 10, malo);
    EXPECT_FALSE(modelo::deserializar<GrupoOpciones>(s)) << s;
  }

  // The null counts as an element, so the array has 7 and lacks only the closing map. The next
  // check adds an empty map and the same array reads.
  EXPECT_TRUE(modelo::deserializar<GrupoNotas>(R"([true,"i","p",0,0,false,null])")
                  .error()
                  .starts_with("invalid length 7, expected struct GrupoNotas with 8 elements"));
  EXPECT_TRUE(modelo::deserializar<GrupoNotas>(R"([true,"i","p",0,0,false,null,{}])"));
}

}  // namespace
