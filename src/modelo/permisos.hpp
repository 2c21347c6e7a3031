#pragma once
// Permission levels (`Permiso`): what the users of one level may do.
//
// A level grants a key when it is active (`stat`) and the key's value in
// `mapas` is a non-empty text other than exactly "false" and exactly "0";
// the comparison is exact and case-sensitive, so "False", "00" and " 0"
// grant. One key ("v.impr_lim") is read as a number instead.
#include <cstdint>
#include <string>
#include <string_view>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/registro.hpp"

namespace modelo::permisos {

struct Permiso {
  std::int32_t id = 0;   // the level id, referred to by the users' prm_usu
  std::string nom;
  bool stat = false;     // active; an inactive level grants nothing
  std::int32_t rango = 0;  // rank; the account-user selector compares it
  /// Permission keys (dotted paths) and their values, in the order read.
  librerias::MapaOrdenado<std::string, std::string> mapas;
  friend bool operator==(const Permiso&, const Permiso&) = default;
};

inline auto descriptor_json(const Permiso*) {
  return modelo::registro<Permiso>("Permiso", modelo::requerido("id", &Permiso::id),
                                   modelo::requerido("nom", &Permiso::nom),
                                   modelo::requerido("stat", &Permiso::stat),
                                   modelo::requerido("rango", &Permiso::rango),
                                   modelo::requerido("mapas", &Permiso::mapas));
}

/// The permission levels by id.
using Permisos = librerias::MapaOrdenado<std::int32_t, Permiso>;

/// Whether the level grants the key.
bool permite(const Permiso& nivel, std::string_view clave);

/// The key's value read as a signed 32-bit decimal (an optional sign, then
/// digits only); 0 for an inactive level, a missing key or any other text.
std::int32_t permiso_entero(const Permiso& nivel, std::string_view clave);

/// The permission value rule on its own: a value grants when it is not
/// empty and is neither "false" nor "0".
bool valor_concede(std::string_view valor);

}  // namespace modelo::permisos

// Their JSON reader and writer are compiled once, in permisos.cpp.
QUOVI_JSON_EXTERNO(modelo::permisos::Permiso)
