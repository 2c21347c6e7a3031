#pragma once
// Order modes and ambits.
//
//   ModoOrden  the way a line is ordered (table "modos_orden", by id)
//   Ambito     a named group of order modes (table "ambitos", by id); the
//              recipe tables give quantities, prices and settings per ambit
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/registro.hpp"

namespace modelo::ambitos {

/// An order mode. Account lines, kitchen orders and ambits hold mode ids.
struct ModoOrden {
  std::int32_t id = 0;
  bool activo = false;        // offered by the account screen
  std::string nom;            // label of the mode's button
  std::string col_fnd;        // button background colour
  std::string col_txt;        // button text colour
  bool tiene_integr = false;  // belongs to an integration: not offered as a button

  /// What the screens show for a mode id missing from the table.
  static ModoOrden marcador() { return ModoOrden{0, false, "???", "#FFFFFF", "#000000", false}; }
  friend bool operator==(const ModoOrden&, const ModoOrden&) = default;
};
inline ModoOrden valor_por_defecto(const ModoOrden*) { return ModoOrden::marcador(); }  // modelo::por_defecto<ModoOrden>
inline auto descriptor_json(const ModoOrden*) {
  return modelo::registro<ModoOrden>("ModoOrden",
      modelo::requerido("id", &ModoOrden::id),
      modelo::requerido("activo", &ModoOrden::activo),
      modelo::requerido("nom", &ModoOrden::nom),
      modelo::requerido("col_fnd", &ModoOrden::col_fnd),
      modelo::requerido("col_txt", &ModoOrden::col_txt),
      modelo::requerido("tiene_integr", &ModoOrden::tiene_integr));
}

/// An ambit: the order modes in which its per-ambit recipe entries apply.
struct Ambito {
  std::int32_t id = 0;
  std::string nom;
  std::vector<std::int32_t> mod_ord;  // empty: every order mode

  /// Whether the ambit applies to lines of the order mode `modo`: an empty
  /// list covers every mode.
  bool aplica_a(std::int32_t modo) const {
    return mod_ord.empty() || std::find(mod_ord.begin(), mod_ord.end(), modo) != mod_ord.end();
  }
  friend bool operator==(const Ambito&, const Ambito&) = default;
};
inline auto descriptor_json(const Ambito*) {
  return modelo::registro<Ambito>("Ambito",
      modelo::requerido("id", &Ambito::id),
      modelo::requerido("nom", &Ambito::nom),
      modelo::requerido("mod_ord", &Ambito::mod_ord));
}

using TablaModosOrden = librerias::MapaOrdenado<std::int32_t, ModoOrden>;
using TablaAmbitos = librerias::MapaOrdenado<std::int32_t, Ambito>;

}  // namespace modelo::ambitos

// Their JSON reader and writer are compiled once, in ambitos.cpp.
QUOVI_JSON_EXTERNO(modelo::ambitos::ModoOrden)
QUOVI_JSON_EXTERNO(modelo::ambitos::Ambito)
