#pragma once
// Floors (`Piso`) and their tables (`Mesa`), with the placement of a table
// on the floor map and the name lookup by table id.
//
// A table's place and size are percentages of the map area: (0, 0) is its
// top-left corner and 100 its full width or height. Nothing keeps them
// within 0 to 100 or keeps tables from overlapping; later tables are drawn
// over earlier ones.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "modelo/registro.hpp"

namespace modelo::pisos {

struct Mesa {
  std::int32_t id = 0;
  std::string nom;
  std::string img;           // built-in shape ("a-1" ...); empty stands for "a-1"
  librerias::Decimal cor_x;  // left edge, percent of the map's width
  librerias::Decimal cor_y;  // top edge, percent of the map's height
  librerias::Decimal cor_w;  // width, percent of the map's width
  librerias::Decimal cor_h;  // height, percent of the map's height
  std::int32_t img_rot = 0;  // carried unchanged; tables are drawn unrotated
  friend bool operator==(const Mesa&, const Mesa&) = default;
};

inline auto descriptor_json(const Mesa*) {
  using modelo::requerido;
  return modelo::registro<Mesa>("Mesa", requerido("id", &Mesa::id), requerido("nom", &Mesa::nom),
                                requerido("img", &Mesa::img), requerido("cor_x", &Mesa::cor_x),
                                requerido("cor_y", &Mesa::cor_y), requerido("cor_w", &Mesa::cor_w),
                                requerido("cor_h", &Mesa::cor_h),
                                requerido("img_rot", &Mesa::img_rot));
}

struct Piso {
  std::int32_t id = 0;
  std::string nom;
  /// The floor's tables by id, in drawing order.
  librerias::MapaOrdenado<std::int32_t, Mesa> mesas;
  friend bool operator==(const Piso&, const Piso&) = default;
};

inline auto descriptor_json(const Piso*) {
  return modelo::registro<Piso>("Piso", modelo::requerido("id", &Piso::id),
                                modelo::requerido("nom", &Piso::nom),
                                modelo::requerido("mesas", &Piso::mesas));
}

/// The floors by id.
using Pisos = librerias::MapaOrdenado<std::int32_t, Piso>;

/// The built-in table shapes.
inline constexpr std::array<std::string_view, 14> FORMAS = {
    "a-1", "a-2", "a-3", "a-4", "b-1", "b-2", "c-1", "c-2", "d-1", "d-2", "e-1", "e-2", "e-3", "e-4"};

/// A rectangle in screen units.
struct Rect {
  float x = 0;
  float y = 0;
  float ancho = 0;
  float alto = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// The table's rectangle inside the map area: left + cor_x × W / 100, top +
/// cor_y × H / 100, cor_w × W / 100 wide and cor_h × H / 100 high, the
/// percentages taken as 32-bit floats.
Rect rect_mesa(const Mesa& mesa, const Rect& area);

/// The built-in texture that draws the table: "mesas/" + its shape + ".svg",
/// "mesas/a-1.svg" for an empty shape or one that is not built in.
std::string textura_mesa(const Mesa& mesa);

/// The first table with that id, searching the floors in order; none when no
/// floor has it.
const Mesa* buscar_mesa(const Pisos& pisos, std::int32_t id);

/// The name of that table, or the empty text when no floor has it.
std::string nombre_mesa(const Pisos& pisos, std::int32_t id);

}  // namespace modelo::pisos

// Their JSON reader and writer are compiled once, in pisos.cpp.
QUOVI_JSON_EXTERNO(modelo::pisos::Mesa)
QUOVI_JSON_EXTERNO(modelo::pisos::Piso)
