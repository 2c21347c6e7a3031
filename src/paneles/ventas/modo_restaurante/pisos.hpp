#pragma once
// What the restaurant floor shares with the order-routing screen and the
// move-lines dialog: the row of floor buttons, the rectangle of a table on
// the map, and the drawing of one table.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
/// be converted counts as 0; nothing is clamped), `modelo::pisos::rect_mesa`.
struct RectMesa {
  ImVec2 min, max;
};
RectMesa rect_mesa(const modelo::pisos::Mesa& mesa, ImVec2 min, float ancho, float alto);

/// The icon of a table shape (`modelo::pisos::textura_mesa`): a built-in
/// shape's "mesas/{img}.svg", any other "mesas/a-1.svg".
std::string icono_mesa(const modelo::pisos::Mesa& mesa);

/// Tints of a table on a plan: its open account is the current user's, or
/// another user's.
inline constexpr controles_ui::Color kTinteMesaPropia = controles_ui::rgb(0xB4, 0xDD, 0xFE);
inline constexpr controles_ui::Color kTinteMesaAjena = controles_ui::rgb(0xCB, 0xD3, 0xDA);

/// Fills and badges of a table on a plan.
inline constexpr controles_ui::Color kFondoImpresionesMesa = controles_ui::rgb(0xB6, 0x3C, 0x3C);
inline constexpr controles_ui::Color kFondoCandadoMesa = controles_ui::rgb(0xAA, 0x00, 0x00);
inline constexpr controles_ui::Color kTinteGrupoMesa = controles_ui::rgb(0x00, 0x00, 0x8B);

/// What a plan shows of one table.
struct DibujoMesa {
  std::string nombre;                        // centred, in the bold face
  std::string textura;                       // the icon's texture name, as drawn
  std::shared_ptr<void> icono;               // that texture's handle; null: no icon
  std::optional<controles_ui::Color> tinte;  // none: untinted
  bool con_cuenta = false;                   // an open account: the two texts below
  std::string usuario;                       // its opener's short name, just above the 38 % line
  std::string tiempo;                        // its age ("5 m"), just below the 62 % line
  std::uint32_t impresiones = 0;             // tickets printed: a badge top right when not 0
  bool retenida = false;                     // a session holds it: the lock badge bottom right
  std::optional<bool> principal;             // in a group: the crown (main table) or the link, top left
};

/// Notes a drawn piece of a plan (a table's name, a badge, the map's
/// frame) in the widget record, under the current path; nothing when the
/// record is off.
void anotar_pieza(std::string_view segmento, std::string_view etiqueta, ImVec2 min, ImVec2 max);

/// The icon of the table shape `forma` (`icono_mesa`) for `d`: its texture
/// name and handle, "mesas/a-1.svg"'s when the shape has no texture.
void icono_de_mesa(const sistema::Contexto& ctx, const modelo::pisos::Mesa& forma, DibujoMesa& d);

/// One table on a plan, in `r`, as the floor map and the move dialog draw
/// it: the icon filling the rectangle, the name centred, the account's
/// texts and the badges, then the tap area over the whole rectangle, noted
/// as `segmento` with the name as its label; each piece is noted beside it
/// ("icono", "nombre", "usuario", "tiempo", "impresiones", "candado",
/// "grupo"). True when tapped.
bool dibujar_mesa(const sistema::Contexto& ctx, const DibujoMesa& d, const RectMesa& r, std::string_view segmento);

}  // namespace paneles::ventas::modo_restaurante
