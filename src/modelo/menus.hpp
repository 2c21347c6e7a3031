#pragma once
// Articles, menus with their element tree, and the date range of the recipe
// groups.
//
//   Articulo     an article that can be sold (table "articulos", by id); it
//                carries no price: the menu element it is picked from does
//   Menu         one named tree of categories and articles (table "menus",
//                by text key)
//   Categoria    a category tile of a menu, with its own elements
//   Elemento     a category ("cat") or an article tile ("art", Elemento::Articulo)
//   RangoFechas  {ini, fin}: the date range of the recipe groups, kept as text
//
// The element tree has no depth limit of its own; reading is bounded by the
// JSON reader's nesting limit (each category level costs three), and the
// writer writes back the very nesting that was read.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"

namespace modelo::menus {

// =============================================================================
// Articles
// =============================================================================

/// An article of the catalogue.
struct Articulo {
  std::int32_t id_art = 0;
  std::string nom_art;               // shown on screens, tickets and kitchen orders
  std::int32_t cat_art = 0;          // key of "articulos_cat"
  std::string cod_art;
  std::string sku_art;
  std::string familia_art;
  std::string descrip_art;
  std::int32_t med_min_art = 0;      // key of "medidas"; a new line's unit
  librerias::Decimal p_i_v_art;      // tax 1 rate as a fraction (0.16), "I.V.A."
  librerias::Decimal fprop_i_v_art;  // second figure of tax 1, carried unchanged
  librerias::Decimal p_i2_v_art;     // tax 2 rate as a fraction, "I.E.P.S."
  librerias::Decimal fprop_i2_v_art; // second figure of tax 2, carried unchanged
  std::vector<Dispositivo> cat_comandas;  // kitchen categories, in routing order
  bool perm_modif_prec_art = false;  // carried unchanged
  friend bool operator==(const Articulo&, const Articulo&) = default;
};
inline auto descriptor_json(const Articulo*) {
  return modelo::registro<Articulo>("Articulo",
      modelo::requerido("id_art", &Articulo::id_art),
      modelo::requerido("nom_art", &Articulo::nom_art),
      modelo::requerido("cat_art", &Articulo::cat_art),
      modelo::requerido("cod_art", &Articulo::cod_art),
      modelo::requerido("sku_art", &Articulo::sku_art),
      modelo::requerido("familia_art", &Articulo::familia_art),
      modelo::requerido("descrip_art", &Articulo::descrip_art),
      modelo::requerido("med_min_art", &Articulo::med_min_art),
      modelo::requerido("p_i_v_art", &Articulo::p_i_v_art),
      modelo::requerido("fprop_i_v_art", &Articulo::fprop_i_v_art),
      modelo::requerido("p_i2_v_art", &Articulo::p_i2_v_art),
      modelo::requerido("fprop_i2_v_art", &Articulo::fprop_i2_v_art),
      modelo::requerido("cat_comandas", &Articulo::cat_comandas),
      modelo::requerido("perm_modif_prec_art", &Articulo::perm_modif_prec_art));
}

// =============================================================================
// Menus and the element tree
// =============================================================================

struct Elemento;

/// A category tile: opens its own elements.
struct Categoria {
  std::string id;
  std::string nom;                  // shown on its tile
  std::string color_fnd;            // tile background
  std::string color_txt;            // tile text colour
  std::vector<Elemento> elementos;  // in display order
  friend bool operator==(const Categoria&, const Categoria&) = default;
};

/// An article tile: puts the article on the account at `pu`.
struct ArticuloElemento {
  std::int32_t id = 0;       // `id_art` of the article table
  librerias::Decimal pu;     // unit price from this tile
  std::string color_fnd;
  std::string color_txt;
  friend bool operator==(const ArticuloElemento&, const ArticuloElemento&) = default;
};

/// One element of a menu: a category or an article tile.
struct Elemento : std::variant<Categoria, ArticuloElemento> {
  using variant::variant;
  using Articulo = ArticuloElemento;
};

/// A menu of the table "menus" (its id is the table key).
struct Menu {
  std::string nom;
  std::vector<Elemento> elementos;  // top level, in display order
  friend bool operator==(const Menu&, const Menu&) = default;
};

inline auto descriptor_json(const Categoria*) {
  return modelo::registro<Categoria>("Categoria",
      modelo::requerido("id", &Categoria::id),
      modelo::requerido("nom", &Categoria::nom),
      modelo::con_defecto("color_fnd", &Categoria::color_fnd),
      modelo::con_defecto("color_txt", &Categoria::color_txt),
      modelo::con_defecto("elementos", &Categoria::elementos));
}
inline auto descriptor_json(const ArticuloElemento*) {
  return modelo::registro<ArticuloElemento>("variant Elemento::Articulo",
      modelo::requerido("id", &ArticuloElemento::id),
      modelo::con_defecto("pu", &ArticuloElemento::pu),
      modelo::con_defecto("color_fnd", &ArticuloElemento::color_fnd),
      modelo::con_defecto("color_txt", &ArticuloElemento::color_txt));
}
inline auto descriptor_json(const Elemento*) {
  return modelo::variantes<Elemento>(modelo::variante("cat"), modelo::variante("art", "struct variant"));
}
inline auto descriptor_json(const Menu*) {
  return modelo::registro<Menu>("Menu",
      modelo::requerido("nom", &Menu::nom),
      modelo::con_defecto("elementos", &Menu::elementos));
}

// =============================================================================
// Date range of the recipe groups
// =============================================================================

/// The date range of an article, option or note group; both ends are kept
/// as the texts the catalogue gave.
struct RangoFechas {
  std::string ini;
  std::string fin;
  friend bool operator==(const RangoFechas&, const RangoFechas&) = default;
};
inline auto descriptor_json(const RangoFechas*) {
  return modelo::registro<RangoFechas>("RangoFechas",
      modelo::requerido("ini", &RangoFechas::ini),
      modelo::requerido("fin", &RangoFechas::fin));
}

// =============================================================================
// Tables
// =============================================================================

using TablaArticulos = librerias::MapaOrdenado<std::int32_t, Articulo>;
using TablaMenus = librerias::MapaOrdenado<std::string, Menu>;

}  // namespace modelo::menus

// Their JSON reader and writer are compiled once, in menus.cpp.
QUOVI_JSON_EXTERNO(modelo::menus::Articulo)
QUOVI_JSON_EXTERNO(modelo::menus::Categoria)
QUOVI_JSON_EXTERNO(modelo::menus::ArticuloElemento)
QUOVI_JSON_EXTERNO(modelo::menus::Menu)
QUOVI_JSON_EXTERNO(modelo::menus::RangoFechas)
