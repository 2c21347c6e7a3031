#pragma once
// What the restaurant floor shares with the order-routing screen and the
// move-lines dialog: the row of floor buttons, the rectangle of a table on
// the map, and the drawing of one table.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <imgui.h>

#include "controles_ui/colores.hpp"
#include "modelo/pisos.hpp"
#include "sistema/contexto.hpp"

namespace paneles::ventas::modo_restaurante {

/// One selectable button per floor of the floor table, in table order,
/// labelled with its `nom` and selected when its `id` equals `piso`; a
/// click stores that `id` in `piso`. The floor table is locked only while
/// the row is drawn.
void mostrar_pisos(const sistema::Contexto& ctx, std::int32_t& piso);

/// Selectables answer in a box half the item spacing larger on every side:
/// `cuerpo` is drawn that far inside the cursor's corner and the space after
/// it is counted, so that those boxes stay inside the window they are in.
void con_holgura_selectables(const std::function<void()>& cuerpo);
/// How much narrower than the width left a selectable inside
/// `con_holgura_selectables` is drawn, so that its box ends at the edge.
float holgura_derecha_selectables();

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

/// Tints of a table on a plan: its open account is the current user's, or
/// another user's.
inline constexpr controles_ui::Color kTinteMesaPropia = controles_ui::rgb(0xB4, 0xDD, 0xFE);
inline constexpr controles_ui::Color kTinteMesaAjena = controles_ui::rgb(0xCB, 0xD3, 0xDA);

/// One table on a plan, in `r`: the icon of `dibujada` (`textura_mesa`)
/// sized to the rectangle and tinted when `tinte` is given, `nom` over it
/// in the bold face, and, with `candado`, the lock badge (the icon
/// "sistema/ico_candado.svg" 24 × 24 on #AA0000, rounding 10, margin 2).
/// The rectangle takes taps: true when tapped. Noted as "mesa <id>".
bool boton_mesa(const sistema::Contexto& ctx, const modelo::pisos::Mesa& dibujada, std::string_view nom,
                const RectMesa& r, std::optional<controles_ui::Color> tinte, bool candado);

}  // namespace paneles::ventas::modo_restaurante
