#pragma once
// Article categories and units of measure (the articles themselves are
// `menus::Articulo`).
//
//   Categoria  a category of articles (table "articulos_cat", by id)
//   Medida     a unit of measure (table "medidas", by id); its id is carried
//              as a JSON string ("12")
#include <cstdint>
#include <string>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/registro.hpp"

namespace modelo::articulos {

/// A category of articles, named by `cat_art` of an article.
struct Categoria {
  bool activo = false;  // in use
  std::int32_t id = 0;
  std::string nom;
  bool seleccionada = false;  // working value: chosen in the products-sold filter; never in JSON
  friend bool operator==(const Categoria&, const Categoria&) = default;
};
inline auto descriptor_json(const Categoria*) {
  return modelo::registro<Categoria>("Categoria",
      modelo::requerido("activo", &Categoria::activo),
      modelo::requerido("id", &Categoria::id),
      modelo::requerido("nom", &Categoria::nom));
}

/// A unit of measure, named by `med_min_art` of an article and `med` of lines.
struct Medida {
  std::int32_t id_med = 0;  // carried as text
  std::string nom_med;      // name of the unit
  std::string abr_med;      // abbreviation
  friend bool operator==(const Medida&, const Medida&) = default;
};
inline auto descriptor_json(const Medida*) {
  return modelo::registro<Medida>("Medida",
      modelo::requerido("id_med", &Medida::id_med, modelo::entero_texto),
      modelo::requerido("nom_med", &Medida::nom_med),
      modelo::requerido("abr_med", &Medida::abr_med));
}

using TablaCategorias = librerias::MapaOrdenado<std::int32_t, Categoria>;
using TablaMedidas = librerias::MapaOrdenado<std::int32_t, Medida>;

}  // namespace modelo::articulos

// Their JSON reader and writer are compiled once, in articulos.cpp.
QUOVI_JSON_EXTERNO(modelo::articulos::Categoria)
QUOVI_JSON_EXTERNO(modelo::articulos::Medida)
