#pragma once
// What the restaurant floor shares with the order-routing screen: the row
// of floor buttons and the rectangle of a table on the map.
#include <cstdint>

#include <imgui.h>

#include "modelo/pisos.hpp"
#include "sistema/contexto.hpp"

namespace paneles::ventas::modo_restaurante {

/// One selectable button per floor of the floor table, in table order,
/// labelled with its `nom` and selected when its `id` equals `piso`; a
/// click stores that `id` in `piso`. The floor table is locked only while
/// the row is drawn.
void mostrar_pisos(const sistema::Contexto& ctx, std::int32_t& piso);

/// The rectangle of a table in a map area from `min`, `ancho` × `alto`:
/// its position and size are percentages of the area (a value that cannot
/// be converted counts as 0; nothing is clamped).
struct RectMesa {
  ImVec2 min, max;
};
RectMesa rect_mesa(const modelo::pisos::Mesa& mesa, ImVec2 min, float ancho, float alto);

/// The icon of a table shape: "mesas/{img}.svg", "mesas/a-1.svg" for an
/// empty `img`.
std::string icono_mesa(const modelo::pisos::Mesa& mesa);

}  // namespace paneles::ventas::modo_restaurante
