#pragma once
// Production data as the cloud keeps it: the groups of batch definitions a
// new production order can be made of (`Grupo`, `Lote`, `Articulo`), the
// production-order list by category (`InfCategorias` with `InfOrdenMini`
// summaries) and the detail of one order (`DetalleOrden` with its lines
// `Partida`).
//
// Every record arrives only in cloud replies and is never written by the
// system: each has the text reader (`modelo::deserializar_txt`). Every key
// is required but `confirm` of a line (false when missing). Maps keep the
// order in which their keys were read. The groups reply is a map of groups
// (`Grupos`), the order-list reply an array of `InfCategorias`.
#include <cstdint>
#include <string>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"

namespace basedatos::produccion {

using librerias::Decimal;
using librerias::MapaOrdenado;
using librerias::tiempo::FechaHora;
using modelo::EstadoProduccion;

/// One ingredient or result of a batch definition.
struct Articulo {
  std::string nom;
  Decimal cant;     // for one batch
  std::string med;  // the measure's name
  friend bool operator==(const Articulo&, const Articulo&) = default;
};

/// One batch definition: what one batch consumes and produces.
struct Lote {
  std::string nom;
  std::string color_txt;  // button label colour, "#RRGGBB"
  std::string color_btn;  // button face colour
  std::vector<Articulo> ingredientes;
  std::vector<Articulo> resultados;
  friend bool operator==(const Lote&, const Lote&) = default;
};

/// A group of batch definitions.
struct Grupo {
  std::string nom;
  std::string color_txt;  // button label colour
  std::string color_btn;  // button face colour
  MapaOrdenado<std::string, Lote> lotes;  // in the order read
  friend bool operator==(const Grupo&, const Grupo&) = default;
};

/// The groups reply: groups by text key, in the order read.
using Grupos = MapaOrdenado<std::string, Grupo>;

/// One ingredient or result line of a production order.
struct Partida {
  std::string id;
  std::string nom;      // the article's name
  Decimal cant_r;       // quantity the recipe asks for
  std::string cant_u;   // quantity used, as the cloud writes it
  std::string med;      // the measure's name
  bool confirm = false; // the line is confirmed
  friend bool operator==(const Partida&, const Partida&) = default;
};

/// The detail of one production order.
struct DetalleOrden {
  std::string id;
  EstadoProduccion stat = EstadoProduccion::A;  // only "A" offers actions
  std::string nom;         // the recipe's name
  Decimal num_lotes;       // batches ordered; may hold a fraction
  FechaHora fecha_ap;      // when it was opened
  std::string nom_usu_ap;  // who opened it
  bool ingredientes_confirmados = false;
  std::vector<Partida> ingredientes;
  std::vector<Partida> resultados;
  friend bool operator==(const DetalleOrden&, const DetalleOrden&) = default;
};

/// One production order in the list.
struct InfOrdenMini {
  std::string id;          // asks for the detail
  std::string nom;         // the recipe's name
  Decimal num_lotes;
  FechaHora fecha_ap;      // when it was opened
  std::string nom_usu_ap;  // who opened it
  friend bool operator==(const InfOrdenMini&, const InfOrdenMini&) = default;
};

/// One named group of the production-order list.
struct InfCategorias {
  std::string nom;
  std::vector<InfOrdenMini> ordenes;
  friend bool operator==(const InfCategorias&, const InfCategorias&) = default;
};

// =============================================================================
// JSON forms
// =============================================================================

inline auto descriptor_json(const Articulo*) {
  return modelo::registro<Articulo>("Articulo",
      modelo::requerido("nom", &Articulo::nom),
      modelo::requerido("cant", &Articulo::cant),
      modelo::requerido("med", &Articulo::med));
}

inline auto descriptor_json(const Lote*) {
  return modelo::registro<Lote>("Lote",
      modelo::requerido("nom", &Lote::nom),
      modelo::requerido("color_txt", &Lote::color_txt),
      modelo::requerido("color_btn", &Lote::color_btn),
      modelo::requerido("ingredientes", &Lote::ingredientes),
      modelo::requerido("resultados", &Lote::resultados));
}

inline auto descriptor_json(const Grupo*) {
  return modelo::registro<Grupo>("Grupo",
      modelo::requerido("nom", &Grupo::nom),
      modelo::requerido("color_txt", &Grupo::color_txt),
      modelo::requerido("color_btn", &Grupo::color_btn),
      modelo::requerido("lotes", &Grupo::lotes));
}

inline auto descriptor_json(const Partida*) {
  return modelo::registro<Partida>("Partida",
      modelo::requerido("id", &Partida::id),
      modelo::requerido("nom", &Partida::nom),
      modelo::requerido("cant_r", &Partida::cant_r),
      modelo::requerido("cant_u", &Partida::cant_u),
      modelo::requerido("med", &Partida::med),
      modelo::con_defecto("confirm", &Partida::confirm));
}

inline auto descriptor_json(const DetalleOrden*) {
  using D = DetalleOrden;
  return modelo::registro<D>("DetalleOrden",
      modelo::requerido("id", &D::id),
      modelo::requerido("stat", &D::stat),
      modelo::requerido("nom", &D::nom),
      modelo::requerido("num_lotes", &D::num_lotes),
      modelo::requerido("fecha_ap", &D::fecha_ap),
      modelo::requerido("nom_usu_ap", &D::nom_usu_ap),
      modelo::requerido("ingredientes_confirmados", &D::ingredientes_confirmados),
      modelo::requerido("ingredientes", &D::ingredientes),
      modelo::requerido("resultados", &D::resultados));
}

inline auto descriptor_json(const InfOrdenMini*) {
  using I = InfOrdenMini;
  return modelo::registro<I>("InfOrdenMini",
      modelo::requerido("id", &I::id),
      modelo::requerido("nom", &I::nom),
      modelo::requerido("num_lotes", &I::num_lotes),
      modelo::requerido("fecha_ap", &I::fecha_ap),
      modelo::requerido("nom_usu_ap", &I::nom_usu_ap));
}

inline auto descriptor_json(const InfCategorias*) {
  return modelo::registro<InfCategorias>("InfCategorias",
      modelo::requerido("nom", &InfCategorias::nom),
      modelo::requerido("ordenes", &InfCategorias::ordenes));
}

}  // namespace basedatos::produccion

// Their JSON reader and writer are compiled once, in produccion.cpp.
QUOVI_JSON_EXTERNO(basedatos::produccion::Articulo)
QUOVI_JSON_EXTERNO(basedatos::produccion::Lote)
QUOVI_JSON_EXTERNO(basedatos::produccion::Grupo)
QUOVI_JSON_EXTERNO(basedatos::produccion::Partida)
QUOVI_JSON_EXTERNO(basedatos::produccion::DetalleOrden)
QUOVI_JSON_EXTERNO(basedatos::produccion::InfOrdenMini)
QUOVI_JSON_EXTERNO(basedatos::produccion::InfCategorias)
