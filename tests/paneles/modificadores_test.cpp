// Building a line from an article's recipe, the taps of the modifiers
// dialog and its acceptance, without drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basedatos/cuentas_abiertas.hpp"
#include "mensajes/mensajes.hpp"
#include "paneles/ventas/cuenta/modificadores.hpp"
#include "comun/recetas_prueba.hpp"
#include "sistema/prueba.hpp"

namespace modificadores_test {

namespace mod = paneles::ventas::cuenta::modificadores;
using basedatos::cuentas::Nota;
using basedatos::cuentas::SubPartida;
using modelo::TipoNota;
using paneles::ventas::cuenta::Prepartida;
using recetas_prueba::d;

struct Modificadores : ::testing::Test {
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  const sistema::Contexto& ctx = p.ctx;
  Modificadores() { recetas_prueba::preparar(ctx); }

  Prepartida nueva(std::int32_t id_art = 1, std::int32_t modo = 9,
                   const std::optional<mod::LineaExistente>& existente = std::nullopt, const char* pu = "100") {
    modelo::recetas::PropArticulo receta = *ctx.sistema.recetas->bloquear()->articulos.buscar(id_art);
    auto articulos = ctx.sistema.articulos->bloquear();
    auto r = mod::aplicar(ctx, *articulos, mod::DatosLinea{"L1", "", 1, id_art, d("1"), d("1"), d(pu), modo}, receta,
                          existente);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return std::move(*r);
  }
  bool opcion(Prepartida& pp, const char* grupo, std::int32_t art) {
    auto articulos = ctx.sistema.articulos->bloquear();
    return mod::tocar_opcion(ctx, pp, *articulos, grupo, art);
  }
  std::vector<std::string> avisos() {
    std::vector<std::string> v;
    for (const auto& m : ctx.mensajes->bloquear()->mensajes) v.push_back(m.texto);
    ctx.mensajes->bloquear()->mensajes.clear();
    return v;
  }
  static std::vector<std::pair<std::int32_t, std::string>> subs(const Prepartida& pp) {
    std::vector<std::pair<std::int32_t, std::string>> v;
    for (const auto& s : pp.sub_partidas) v.push_back({s.id_art, (s.opcion ? "o:" + s.id_go + " " : "c ") + s.cant.a_texto()});
    return v;
  }
  static std::vector<std::string> claves(const auto& mapa) {
    std::vector<std::string> v;
    for (const auto& [k, g] : mapa) v.push_back(k);
    return v;
  }
};

using V = std::vector<std::pair<std::int32_t, std::string>>;

TEST_F(Modificadores, ComponentesGruposYPredeterminadosDeUnaLineaNueva) {
  Prepartida pp = nueva();
  // Own components in map order (forced 13 left out), then those of the
  // active article group (12 a second time); the default option.
  EXPECT_EQ(subs(pp), (V{{10, "c 1"}, {11, "c 2"}, {12, "c 1"}, {99, "c 1"}, {12, "c 1"}, {20, "o:g11 1"}}));
  const SubPartida& lechuga = pp.sub_partidas[0];
  EXPECT_EQ(lechuga.med, 3);
  EXPECT_EQ(lechuga.tasas_imp.imp1, d("0.16"));
  EXPECT_EQ(lechuga.tasas_imp.imp2, d("0.08"));
  EXPECT_TRUE(lechuga.mu.es_cero());
  EXPECT_TRUE(lechuga.id_go.empty());
  const SubPartida& falta = pp.sub_partidas[3];  // article missing from the table
  EXPECT_EQ(falta.med, 0);
  EXPECT_TRUE(falta.tasas_imp.imp1.es_cero());
  EXPECT_TRUE(falta.tasas_imp.imp2.es_cero());
  EXPECT_NE(pp.sub_partidas[0].id, pp.sub_partidas[1].id);
  // Hidden (every option at quantity 0), inactive and missing groups are
  // not there; the note not offered is not listed.
  EXPECT_EQ(claves(pp.grupos_opciones), (std::vector<std::string>{"g11", "g00", "g22", "g13", "g03", "gbeb"}));
  EXPECT_EQ(claves(pp.grupos_notas), (std::vector<std::string>{"n1", "n2"}));
  EXPECT_EQ(pp.grupos_notas.buscar("n1")->notas.size(), 2u);
  EXPECT_EQ(pp.notas, (std::vector<Nota>{{TipoNota::Grupo, "n1", "Término medio"}}));
  EXPECT_EQ(pp.nom, "Hamburguesa");
  EXPECT_EQ(pp.nivel, 1u);
  EXPECT_FALSE(pp.cerrado);
  EXPECT_FALSE(pp.cambiado);
  // Mode 8: the component at quantity 0 is left out; of two usable ambit
  // entries the last one gives quantity and price.
  Prepartida comedor = nueva(1, 8);
  EXPECT_EQ(subs(comedor)[1], (std::pair<std::int32_t, std::string>{12, "c 1"}));
  EXPECT_EQ(comedor.grupos_opciones.buscar("g11")->subarticulos.buscar(21)->cantpu_ambito.pu, d("7"));
  EXPECT_EQ(pp.grupos_opciones.buscar("g11")->subarticulos.buscar(21)->cantpu_ambito.pu, d("5"));
  // No ambits at all: nothing applies.
  ctx.sistema.ambitos->bloquear()->clear();
  Prepartida vacia = nueva();
  EXPECT_TRUE(vacia.sub_partidas.empty());
  EXPECT_TRUE(vacia.grupos_opciones.empty());
  EXPECT_TRUE(vacia.cerrado && vacia.aceptado);
}

TEST_F(Modificadores, SinNadaQueElegirQuedaAceptada) {
  Prepartida pp = nueva(60);
  EXPECT_TRUE(pp.cerrado);
  EXPECT_TRUE(pp.aceptado);
  EXPECT_EQ(pp.nom, "Agua");
}

TEST_F(Modificadores, Requisitos) {
  struct Caso {
    std::uint32_t min, max;
    const char* texto;
  } casos[] = {{0, 0, "opcional"}, {1, 1, "1 requerido"}, {2, 2, "2 requeridos"},
               {1, 3, "de 1 hasta 3"}, {0, 3, "máximo 3"}, {1, 0, "mínimo 1"}};
  for (const Caso& c : casos) EXPECT_EQ(mod::texto_requisito(ctx, c.min, c.max), c.texto) << c.min << c.max;
}

TEST_F(Modificadores, ToquesDeOpcionesPorGrupo) {
  Prepartida pp = nueva();
  const auto del_grupo = [&](const char* g) {
    std::vector<std::int32_t> v;
    for (const auto& s : pp.sub_partidas)
      if (s.opcion && s.id_go == g) v.push_back(s.id_art);
    return v;
  };
  using I = std::vector<std::int32_t>;
  // Maximum 1: a tap replaces the choice.
  EXPECT_TRUE(opcion(pp, "g11", 21));
  EXPECT_EQ(del_grupo("g11"), I{21});
  EXPECT_EQ(pp.sub_partidas.back().mu, d("5"));
  EXPECT_TRUE(pp.cambiado);
  // Maximum 3: the fourth tap does nothing.
  for (std::int32_t a : {20, 21, 20}) EXPECT_TRUE(opcion(pp, "g13", a));
  EXPECT_FALSE(opcion(pp, "g13", 23));
  EXPECT_EQ(del_grupo("g13"), (I{20, 21, 20}));
  // Maximum 0: no limit, equal choices not merged.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(opcion(pp, "g00", 22));
  EXPECT_EQ(del_grupo("g00").size(), 5u);
  // `no_repetir` per group; the group title as a system note.
  EXPECT_TRUE(opcion(pp, "g03", 23));
  EXPECT_FALSE(opcion(pp, "g03", 23));
  EXPECT_TRUE(opcion(pp, "g03", 22));
  EXPECT_EQ(del_grupo("g03"), (I{23, 22}));
  EXPECT_EQ(pp.sub_partidas.back().notas, (std::vector<Nota>{{TipoNota::Sistema, "", "Picante"}}));
  EXPECT_TRUE(pp.sub_partidas[pp.sub_partidas.size() - 3].notas.empty());  // g00 has no titulo_nota
  // An option the group does not offer, or an unknown group: nothing.
  EXPECT_FALSE(opcion(pp, "g11", 99));
  EXPECT_FALSE(opcion(pp, "gcero", 22));
}

TEST_F(Modificadores, ToquesDeNotas) {
  Prepartida pp = nueva();
  // (1, 2): the default and one more; a third is ignored.
  EXPECT_TRUE(mod::tocar_nota(pp, "n1", 2));
  EXPECT_FALSE(mod::tocar_nota(pp, "n1", 2));
  EXPECT_EQ(pp.notas.size(), 2u);
  // (0, 1) with `no_repetir`: the same note again replaces itself, one note.
  EXPECT_TRUE(mod::tocar_nota(pp, "n2", 4));
  EXPECT_TRUE(mod::tocar_nota(pp, "n2", 4));
  EXPECT_EQ(std::count_if(pp.notas.begin(), pp.notas.end(), [](const Nota& n) { return n.id_gn == "n2"; }), 1);
  EXPECT_EQ(pp.notas.back(), (Nota{TipoNota::Grupo, "n2", "Para llevar"}));
  EXPECT_FALSE(mod::tocar_nota(pp, "n1", 3));  // not offered
  // Removing a note by its icon: gone at the cleanup, as a component icon
  // takes it out and back, and an option's icon removes it.
  mod::quitar_nota(pp, 0);
  mod::alternar_sub_partida(pp, 0);
  mod::alternar_sub_partida(pp, 5);  // the default option of g11
  mod::limpiar(pp);
  EXPECT_EQ(pp.notas.size(), 2u);
  EXPECT_EQ(pp.notas[0].texto, "Bien cocido");
  EXPECT_EQ(subs(pp).front(), (std::pair<std::int32_t, std::string>{10, "c -1"}));
  EXPECT_EQ(pp.sub_partidas.size(), 5u);
  mod::alternar_sub_partida(pp, 0);
  EXPECT_EQ(subs(pp).front(), (std::pair<std::int32_t, std::string>{10, "c 1"}));
}

TEST_F(Modificadores, ValidarMensajesNotasSinYComponentes) {
  Prepartida pp = nueva();
  // (2, 2) with one choice.
  ASSERT_TRUE(opcion(pp, "g22", 20));
  EXPECT_FALSE(mod::validar(pp, ctx));
  EXPECT_EQ(avisos(), (std::vector<std::string>{"Elija 2 opciones para Extras"}));
  EXPECT_FALSE(pp.cerrado);
  ASSERT_TRUE(opcion(pp, "g22", 21));
  // (1, 3) with none.
  EXPECT_FALSE(mod::validar(pp, ctx));
  EXPECT_EQ(avisos(), (std::vector<std::string>{"Elija mínimo 1 opción para Toppings"}));
  ASSERT_TRUE(opcion(pp, "g13", 23));
  // The note group's minimum.
  mod::quitar_nota(pp, 0);
  mod::limpiar(pp);
  EXPECT_FALSE(mod::validar(pp, ctx));
  EXPECT_EQ(avisos(), (std::vector<std::string>{"Elija mínimo 1 opción para Cocción"}));
  EXPECT_TRUE(pp.notas.empty());  // the "SIN" notes made so far are dropped
  ASSERT_TRUE(mod::tocar_nota(pp, "n1", 2));
  // A component taken out stays; the ones left in go.
  mod::alternar_sub_partida(pp, 1);
  pp.notas.push_back(Nota{TipoNota::Sistema, "", "SIN viejo"});
  EXPECT_TRUE(mod::validar(pp, ctx));
  EXPECT_TRUE(pp.cerrado && pp.aceptado);
  EXPECT_EQ(subs(pp), (V{{11, "c -2"}, {20, "o:g11 1"}, {20, "o:g22 1"}, {21, "o:g22 1"}, {23, "o:g13 1"}}));
  // "SIN" for the empty group with nota_ninguno, not for the others; the
  // old system note dropped.
  EXPECT_EQ(pp.notas, (std::vector<Nota>{{TipoNota::Grupo, "n1", "Bien cocido"}, {TipoNota::Sistema, "", "SIN Salsas"}}));
  // One choice in that group: no "SIN" note.
  Prepartida otra = nueva();
  for (auto [g, a] : {std::pair{"g22", 20}, {"g22", 21}, {"g13", 20}, {"g00", 22}}) ASSERT_TRUE(opcion(otra, g, a));
  EXPECT_TRUE(mod::validar(otra, ctx));
  EXPECT_EQ(otra.notas.size(), 1u);
}

TEST_F(Modificadores, DialogoAnidado) {
  Prepartida pp = nueva();
  ASSERT_TRUE(opcion(pp, "gbeb", 30));
  ASSERT_TRUE(pp.hija);
  Prepartida& h = *pp.hija;
  EXPECT_EQ(h.nivel, 2u);
  EXPECT_EQ(h.id_go, "gbeb");
  EXPECT_EQ(h.cant, d("1"));
  EXPECT_EQ(h.pu, d("15"));
  EXPECT_TRUE(h.notas.empty());
  EXPECT_FALSE(pp.cambiado);
  ASSERT_TRUE(opcion(h, "hielo", 31));
  ASSERT_TRUE(mod::validar(h, ctx));
  {
    auto articulos = ctx.sistema.articulos->bloquear();
    mod::aceptar_hija(ctx, pp, *articulos, h);
  }
  pp.hija.reset();
  EXPECT_TRUE(pp.cambiado);
  const SubPartida& s = pp.sub_partidas.back();
  EXPECT_EQ(s.id_art, 30);
  EXPECT_EQ(s.id_go, "gbeb");
  EXPECT_EQ(s.mu, d("15"));
  EXPECT_TRUE(s.opcion);
  ASSERT_EQ(s.sub_partidas.size(), 1u);
  EXPECT_EQ(s.sub_partidas[0].id_art, 31);
  // Maximum 1 with `no_repetir`: re-tapping the chosen option replaces the
  // choice, so its nested dialog opens again.
  {
    Prepartida q = nueva();
    auto* g = q.grupos_opciones.buscar("gbeb");
    ASSERT_TRUE(g);
    g->no_repetir = true;
    ASSERT_TRUE(opcion(q, "gbeb", 30));
    ASSERT_TRUE(q.hija);
    {
      auto articulos = ctx.sistema.articulos->bloquear();
      mod::aceptar_hija(ctx, q, *articulos, *q.hija);
    }
    q.hija.reset();
    ASSERT_TRUE(opcion(q, "gbeb", 30));
    EXPECT_TRUE(q.hija);
  }
  // Maximum 1: a tap that opens a nested dialog removes the earlier choice
  // at once; cancelled, the group is left empty.
  ASSERT_TRUE(opcion(pp, "gbeb", 30));
  ASSERT_TRUE(pp.hija);
  EXPECT_EQ(subs(pp).back().first, 20);
  pp.hija.reset();
  EXPECT_TRUE(std::none_of(pp.sub_partidas.begin(), pp.sub_partidas.end(), [](const SubPartida& x) { return x.id_go == "gbeb"; }));
}

TEST_F(Modificadores, ReglaDeProfundidadEnUnaRecetaQueSeRepite) {
  Prepartida raiz = nueva(50);
  Prepartida* p = &raiz;
  while (opcion(*p, "bucle", 50)) {
    ASSERT_TRUE(p->hija);
    p = p->hija.get();
  }
  // The deepest dialog is the level the store can still read back; the tap
  // there is ignored without a message and leaves it unchanged.
  EXPECT_EQ(p->nivel, static_cast<std::uint32_t>(basedatos::cuentas::MAX_NIVELES_SUB_PARTIDAS));
  EXPECT_FALSE(p->hija);
  EXPECT_TRUE(avisos().empty());
}

TEST_F(Modificadores, EditarConservaLasEleccionesDeLaLinea) {
  std::vector<SubPartida> viejas(3);
  viejas[0].id_art = 12;
  viejas[0].cant = d("-1");
  viejas[1].id_art = 12;
  viejas[1].cant = d("-1");
  viejas[2].id = "op1";
  viejas[2].id_art = 21;
  viejas[2].opcion = true;
  viejas[2].id_go = "g11";
  viejas[2].cant = d("1");
  viejas[2].mu = d("5");
  viejas[2].montos.total = d("5");
  const std::vector<Nota> notas{{TipoNota::Manual, "", "sin sal"},
                                {TipoNota::Grupo, "n1", "Bien cocido"},
                                {TipoNota::Sistema, "", "SIN Salsas"}};
  Prepartida pp = nueva(1, 9, mod::LineaExistente{viejas, notas});
  // Each taken-out component flips the first still-in one of its article:
  // the component listed twice (own and through its group) stays out twice.
  EXPECT_EQ(subs(pp), (V{{10, "c 1"}, {11, "c 2"}, {12, "c -1"}, {99, "c 1"}, {12, "c -1"}, {21, "o:g11 1"}}));
  EXPECT_EQ(pp.sub_partidas.back(), viejas[2]);  // copied whole, no default added
  EXPECT_EQ(pp.notas, (std::vector<Nota>{notas[0], notas[1]}));
  EXPECT_EQ(pp.id, "L1");
}

}  // namespace modificadores_test
