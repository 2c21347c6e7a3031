#pragma once
// A catalogue of recipes for the modifiers tests: the article table, the
// ambits and the recipe table put into a test context.
//
// Ambits: 1 covers every order mode, 2 only mode 8, 3 only mode 9.
// Articles: 1 "Hamburguesa" (measure 3, rates 0.16 / 0.08), 10 "Lechuga",
// 11 "Tomate", 12 "Queso", 13 "Pan", 20 "Papas", 21 "Ensalada", 22 "Aros",
// 23 "Chile", 30 "Refresco" (recipe: group "hielo" with 31 "Hielo"), 50
// "Bucle" (its only option is itself), 60 "Agua" (recipe without anything
// to choose). Article 99 is missing from the table.
//
// Recipe of 1 (order modes 8 and 9):
//   components: 10 (1), 11 (2 for every mode, 0 for mode 8), 12 (1),
//               13 forced, 99 (1); article group "ga1" holds 12 again and
//               "ga_off" (inactive) holds 10.
//   option groups, in order:
//     "g11"  "Guarnición"  (1, 1)  20 default (cant 1, pu 0); 21 with two
//            ambits for mode 8: ambit 1 (1, 5) then ambit 2 (1, 7)
//     "g00"  "Salsas"      (0, 0)  nota_ninguno; 22 (1, 0)
//     "g22"  "Extras"      (2, 2)  20, 21, 22 (1, 2 each)
//     "g13"  "Toppings"    (1, 3)  20, 21, 22, 23 (1, 1 each)
//     "g03"  "Picante"     (0, 3)  no_repetir, titulo_nota; 23 (1, 0), 22 (1, 0)
//     "gcero" "Nada"       (1, 0)  22 at quantity 0: hidden, not enforced
//     "gbeb" "Bebida"      (0, 1)  30 (1, 15): opens a nested dialog
//     "ginact" inactive, "gfalta" missing
//   note groups: "n1" "Cocción" (1, 2): 1 "Término medio" default,
//                2 "Bien cocido", 3 "Oculta" (not offered);
//                "n2" "Extras nota" (0, 1) no_repetir: 4 "Para llevar"
#include <cstdint>
#include <string>

#include "librerias/decimal.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/menus.hpp"
#include "modelo/recetas.hpp"
#include "sistema/contexto.hpp"

namespace recetas_prueba {

inline librerias::Decimal d(const char* t) { return *librerias::Decimal::desde_texto(t); }

inline modelo::recetas::PropSubArticulo componente(std::initializer_list<std::pair<std::int32_t, const char*>> amb,
                                                   bool forzoso = false) {
  modelo::recetas::PropSubArticulo s;
  s.forzoso = forzoso;
  for (const auto& [a, c] : amb) s.ambitos.insertar(a, d(c));
  return s;
}

inline modelo::recetas::PropOpcion opcion(std::initializer_list<std::tuple<std::int32_t, const char*, const char*>> amb,
                                          bool predeterminado = false) {
  modelo::recetas::PropOpcion o;
  o.predeterminado = predeterminado;
  for (const auto& [a, c, p] : amb) o.ambitos.insertar(a, modelo::recetas::CantPu{d(c), d(p)});
  return o;
}

inline modelo::recetas::GrupoOpciones grupo(const char* titulo, std::uint32_t minimo, std::uint32_t maximo) {
  modelo::recetas::GrupoOpciones g;
  g.activo = true;
  g.titulo_publico = titulo;
  g.minimo = minimo;
  g.maximo = maximo;
  return g;
}

inline void preparar(const sistema::Contexto& ctx) {
  {
    auto a = ctx.sistema.ambitos->bloquear();
    a->insertar(1, modelo::ambitos::Ambito{1, "Todos", {}});
    a->insertar(2, modelo::ambitos::Ambito{2, "Comedor", {8}});
    a->insertar(3, modelo::ambitos::Ambito{3, "App", {9}});
  }
  {
    auto t = ctx.sistema.articulos->bloquear();
    auto art = [&](std::int32_t id, const char* nom) {
      modelo::menus::Articulo a;
      a.id_art = id;
      a.nom_art = nom;
      a.med_min_art = 3;
      a.p_i_v_art = d("0.16");
      a.p_i2_v_art = d("0.08");
      t->insertar(id, a);
    };
    art(1, "Hamburguesa");
    art(10, "Lechuga");
    art(11, "Tomate");
    art(12, "Queso");
    art(13, "Pan");
    art(20, "Papas");
    art(21, "Ensalada");
    art(22, "Aros");
    art(23, "Chile");
    art(30, "Refresco");
    art(31, "Hielo");
    art(50, "Bucle");
    art(60, "Agua");
  }
  auto r = ctx.sistema.recetas->bloquear();
  modelo::recetas::PropArticulo h;
  h.subarticulos.insertar(10, componente({{1, "1"}}));
  h.subarticulos.insertar(11, componente({{1, "2"}, {2, "0"}}));
  h.subarticulos.insertar(12, componente({{1, "1"}}));
  h.subarticulos.insertar(13, componente({{1, "1"}}, true));
  h.subarticulos.insertar(99, componente({{1, "1"}}));
  h.conexiones.ga = {"ga1", "ga_off"};
  h.conexiones.go = {"g11", "g00", "g22", "g13", "g03", "gcero", "gbeb", "ginact", "gfalta"};
  h.conexiones.gn = {"n1", "n2"};
  r->articulos.insertar(1, h);
  modelo::recetas::GrupoArticulos ga1;
  ga1.activo = true;
  ga1.subarticulos.insertar(12, componente({{1, "1"}}));
  r->grupo_articulos.insertar("ga1", ga1);
  modelo::recetas::GrupoArticulos ga_off;
  ga_off.subarticulos.insertar(10, componente({{1, "1"}}));
  r->grupo_articulos.insertar("ga_off", ga_off);

  auto g11 = grupo("Guarnición", 1, 1);
  g11.subarticulos.insertar(20, opcion({{1, "1", "0"}}, true));
  g11.subarticulos.insertar(21, opcion({{1, "1", "5"}, {2, "1", "7"}}));
  r->grupo_opciones.insertar("g11", g11);
  auto g00 = grupo("Salsas", 0, 0);
  g00.nota_ninguno = true;
  g00.subarticulos.insertar(22, opcion({{1, "1", "0"}}));
  r->grupo_opciones.insertar("g00", g00);
  auto g22 = grupo("Extras", 2, 2);
  for (std::int32_t id : {20, 21, 22}) g22.subarticulos.insertar(id, opcion({{1, "1", "2"}}));
  r->grupo_opciones.insertar("g22", g22);
  auto g13 = grupo("Toppings", 1, 3);
  for (std::int32_t id : {20, 21, 22, 23}) g13.subarticulos.insertar(id, opcion({{1, "1", "1"}}));
  r->grupo_opciones.insertar("g13", g13);
  auto g03 = grupo("Picante", 0, 3);
  g03.no_repetir = true;
  g03.titulo_nota = true;
  g03.subarticulos.insertar(23, opcion({{1, "1", "0"}}));
  g03.subarticulos.insertar(22, opcion({{1, "1", "0"}}));
  r->grupo_opciones.insertar("g03", g03);
  auto gcero = grupo("Nada", 1, 0);
  gcero.subarticulos.insertar(22, opcion({{1, "0", "3"}}));
  r->grupo_opciones.insertar("gcero", gcero);
  auto gbeb = grupo("Bebida", 0, 1);
  gbeb.subarticulos.insertar(30, opcion({{1, "1", "15"}}));
  r->grupo_opciones.insertar("gbeb", gbeb);
  auto ginact = grupo("Inactivo", 1, 1);
  ginact.activo = false;
  ginact.subarticulos.insertar(20, opcion({{1, "1", "0"}}));
  r->grupo_opciones.insertar("ginact", ginact);

  modelo::recetas::GrupoNotas n1;
  n1.activo = true;
  n1.titulo_publico = "Cocción";
  n1.minimo = 1;
  n1.maximo = 2;
  auto nota = [](const char* nombre, bool pred, bool ofrecida) {
    modelo::recetas::PropNota n;
    n.nombre = nombre;
    n.predeterminado = pred;
    n.ambitos.insertar(1, ofrecida);
    return n;
  };
  n1.notas.insertar(1, nota("Término medio", true, true));
  n1.notas.insertar(2, nota("Bien cocido", false, true));
  n1.notas.insertar(3, nota("Oculta", false, false));
  r->grupo_notas.insertar("n1", n1);
  modelo::recetas::GrupoNotas n2;
  n2.activo = true;
  n2.titulo_publico = "Extras nota";
  n2.maximo = 1;
  n2.no_repetir = true;
  n2.notas.insertar(4, nota("Para llevar", false, true));
  r->grupo_notas.insertar("n2", n2);

  // 30 "Refresco": one option group of its own.
  modelo::recetas::PropArticulo refresco;
  refresco.conexiones.go = {"hielo"};
  r->articulos.insertar(30, refresco);
  auto hielo = grupo("Hielo", 0, 0);
  hielo.subarticulos.insertar(31, opcion({{1, "1", "0"}}));
  r->grupo_opciones.insertar("hielo", hielo);
  // 50 "Bucle": its only option is itself.
  modelo::recetas::PropArticulo bucle;
  bucle.conexiones.go = {"bucle"};
  r->articulos.insertar(50, bucle);
  auto gb = grupo("Otra vez", 0, 0);
  gb.subarticulos.insertar(50, opcion({{1, "1", "0"}}));
  r->grupo_opciones.insertar("bucle", gb);
  // 60 "Agua": a recipe entry with nothing to choose.
  r->articulos.insertar(60, modelo::recetas::PropArticulo{});
}

}  // namespace recetas_prueba
