#pragma once
// The recipe table and the groups that come with an article.
//
//   Receta           the table "recetas": compositions and the three group maps
//   PropArticulo     the composition of one article and its group connections
//   Conexiones       ids of the article, option and note groups of an article
//   PropSubArticulo  one component, with its quantity per ambit
//   GrupoArticulos   an article group
//   GrupoOpciones    an option group: articles that may join the line
//   PropOpcion       one option, with quantity and price per ambit
//   CantPu           a quantity with a unit price
//   GrupoNotas       a note group: fixed notes that may join the line
//   PropNota         one note, offered or not per ambit
//
// Groups are keyed by text ids; articles, options, notes and ambits by
// signed 32-bit ids. `fechas` of a group is carried unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "modelo/menus.hpp"
#include "modelo/registro.hpp"

namespace modelo::recetas {

using menus::RangoFechas;

// =============================================================================
// Option and note groups
// =============================================================================

/// A quantity with a unit price.
struct CantPu {
  librerias::Decimal cant;
  librerias::Decimal pu;
  friend bool operator==(const CantPu&, const CantPu&) = default;
};
inline auto descriptor_json(const CantPu*) {
  return modelo::registro<CantPu>("CantPu",
      modelo::requerido("cant", &CantPu::cant),
      modelo::requerido("pu", &CantPu::pu));
}

/// One option of an option group.
struct PropOpcion {
  bool predeterminado = false;                          // chosen in advance on a new line
  librerias::MapaOrdenado<std::int32_t, CantPu> ambitos;  // quantity and price by ambit id
  CantPu cantpu_ambito;  // working value: what applies in the account's ambit; not in JSON
  friend bool operator==(const PropOpcion&, const PropOpcion&) = default;
};
inline auto descriptor_json(const PropOpcion*) {
  return modelo::registro<PropOpcion>("PropOpcion",
      modelo::requerido("predeterminado", &PropOpcion::predeterminado),
      modelo::requerido("ambitos", &PropOpcion::ambitos));
}

/// An option group.
struct GrupoOpciones {
  bool activo = false;             // an inactive group is not offered
  std::string titulo_interno;
  std::string titulo_publico;      // shown to the operator and used in notes
  std::uint32_t minimo = 0;        // fewest options; 0: none required
  std::uint32_t maximo = 0;        // most options; 0: no limit
  bool no_repetir = false;         // an option may be chosen once only
  bool titulo_nota = false;        // each chosen option carries a note with the title
  bool nota_ninguno = false;       // no choice: the line gets "SIN" and the title
  std::optional<RangoFechas> fechas;
  librerias::MapaOrdenado<std::int32_t, PropOpcion> subarticulos;  // the options, by article id
  friend bool operator==(const GrupoOpciones&, const GrupoOpciones&) = default;
};
inline auto descriptor_json(const GrupoOpciones*) {
  using G = GrupoOpciones;
  return modelo::registro<G>("GrupoOpciones",
      modelo::requerido("activo", &G::activo),
      modelo::requerido("titulo_interno", &G::titulo_interno),
      modelo::requerido("titulo_publico", &G::titulo_publico),
      modelo::requerido("minimo", &G::minimo),
      modelo::requerido("maximo", &G::maximo),
      modelo::requerido("no_repetir", &G::no_repetir),
      modelo::requerido("titulo_nota", &G::titulo_nota),
      modelo::requerido("nota_ninguno", &G::nota_ninguno),
      modelo::opcional("fechas", &G::fechas),
      modelo::requerido("subarticulos", &G::subarticulos));
}

/// One note of a note group.
struct PropNota {
  std::string nombre;                                  // the note's text on the line
  bool predeterminado = false;                         // added in advance on a new line
  librerias::MapaOrdenado<std::int32_t, bool> ambitos;  // offered or not, by ambit id
  friend bool operator==(const PropNota&, const PropNota&) = default;
};
inline auto descriptor_json(const PropNota*) {
  return modelo::registro<PropNota>("PropNota",
      modelo::requerido("nombre", &PropNota::nombre),
      modelo::requerido("predeterminado", &PropNota::predeterminado),
      modelo::requerido("ambitos", &PropNota::ambitos));
}

/// A note group; the fields mean what they mean in an option group.
struct GrupoNotas {
  bool activo = false;
  std::string titulo_interno;
  std::string titulo_publico;
  std::uint32_t minimo = 0;
  std::uint32_t maximo = 0;
  bool no_repetir = false;
  std::optional<RangoFechas> fechas;
  librerias::MapaOrdenado<std::int32_t, PropNota> notas;  // by note id
  friend bool operator==(const GrupoNotas&, const GrupoNotas&) = default;
};
inline auto descriptor_json(const GrupoNotas*) {
  using G = GrupoNotas;
  return modelo::registro<G>("GrupoNotas",
      modelo::requerido("activo", &G::activo),
      modelo::requerido("titulo_interno", &G::titulo_interno),
      modelo::requerido("titulo_publico", &G::titulo_publico),
      modelo::requerido("minimo", &G::minimo),
      modelo::requerido("maximo", &G::maximo),
      modelo::requerido("no_repetir", &G::no_repetir),
      modelo::opcional("fechas", &G::fechas),
      modelo::requerido("notas", &G::notas));
}

// =============================================================================
// Article composition
// =============================================================================

/// One component of an article or of an article group.
struct PropSubArticulo {
  bool forzoso = false;  // true: never turned into a sub-line
  librerias::MapaOrdenado<std::int32_t, librerias::Decimal> ambitos;  // quantity by ambit id
  friend bool operator==(const PropSubArticulo&, const PropSubArticulo&) = default;
};
inline auto descriptor_json(const PropSubArticulo*) {
  return modelo::registro<PropSubArticulo>("PropSubArticulo",
      modelo::requerido("forzoso", &PropSubArticulo::forzoso),
      modelo::requerido("ambitos", &PropSubArticulo::ambitos));
}

/// An article group.
struct GrupoArticulos {
  bool activo = false;
  std::string titulo;
  std::optional<RangoFechas> fechas;
  librerias::MapaOrdenado<std::int32_t, PropSubArticulo> subarticulos;  // by article id
  friend bool operator==(const GrupoArticulos&, const GrupoArticulos&) = default;
};
inline auto descriptor_json(const GrupoArticulos*) {
  return modelo::registro<GrupoArticulos>("GrupoArticulos",
      modelo::requerido("activo", &GrupoArticulos::activo),
      modelo::requerido("titulo", &GrupoArticulos::titulo),
      modelo::opcional("fechas", &GrupoArticulos::fechas),
      modelo::requerido("subarticulos", &GrupoArticulos::subarticulos));
}

/// The groups that come with an article, by their keys in the recipe table.
struct Conexiones {
  std::vector<std::string> ga;  // keys of `grupo_articulos`
  std::vector<std::string> go;  // keys of `grupo_opciones`
  std::vector<std::string> gn;  // keys of `grupo_notas`
  friend bool operator==(const Conexiones&, const Conexiones&) = default;
};
inline auto descriptor_json(const Conexiones*) {
  return modelo::registro_por_defecto<Conexiones>("Conexiones",
      modelo::con_defecto("ga", &Conexiones::ga),
      modelo::con_defecto("go", &Conexiones::go),
      modelo::con_defecto("gn", &Conexiones::gn));
}

/// The composition of one article.
struct PropArticulo {
  librerias::MapaOrdenado<std::int32_t, PropSubArticulo> subarticulos;  // own components
  Conexiones conexiones;
  friend bool operator==(const PropArticulo&, const PropArticulo&) = default;
};
inline auto descriptor_json(const PropArticulo*) {
  return modelo::registro_por_defecto<PropArticulo>("PropArticulo",
      modelo::con_defecto("subarticulos", &PropArticulo::subarticulos),
      modelo::con_defecto("conexiones", &PropArticulo::conexiones));
}

// =============================================================================
// The recipe table
// =============================================================================

/// The catalogue table "recetas"; every map may be absent (empty).
struct Receta {
  librerias::MapaOrdenado<std::int32_t, PropArticulo> articulos;  // by article id
  librerias::MapaOrdenado<std::string, GrupoArticulos> grupo_articulos;
  librerias::MapaOrdenado<std::string, GrupoOpciones> grupo_opciones;
  librerias::MapaOrdenado<std::string, GrupoNotas> grupo_notas;
  friend bool operator==(const Receta&, const Receta&) = default;
};
inline auto descriptor_json(const Receta*) {
  return modelo::registro_por_defecto<Receta>("Receta",
      modelo::con_defecto("articulos", &Receta::articulos),
      modelo::con_defecto("grupo_articulos", &Receta::grupo_articulos),
      modelo::con_defecto("grupo_opciones", &Receta::grupo_opciones),
      modelo::con_defecto("grupo_notas", &Receta::grupo_notas));
}

}  // namespace modelo::recetas

// Their JSON reader and writer are compiled once, in recetas.cpp.
QUOVI_JSON_EXTERNO(modelo::recetas::CantPu)
QUOVI_JSON_EXTERNO(modelo::recetas::PropOpcion)
QUOVI_JSON_EXTERNO(modelo::recetas::GrupoOpciones)
QUOVI_JSON_EXTERNO(modelo::recetas::PropNota)
QUOVI_JSON_EXTERNO(modelo::recetas::GrupoNotas)
QUOVI_JSON_EXTERNO(modelo::recetas::PropSubArticulo)
QUOVI_JSON_EXTERNO(modelo::recetas::GrupoArticulos)
QUOVI_JSON_EXTERNO(modelo::recetas::Conexiones)
QUOVI_JSON_EXTERNO(modelo::recetas::PropArticulo)
QUOVI_JSON_EXTERNO(modelo::recetas::Receta)
