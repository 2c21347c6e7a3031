#pragma once
// The drawing steps of the order cards (tarjetas.cpp), for the screen and its tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "basedatos/ordenes.hpp"
#include "controles_ui/colores.hpp"
#include "kds/principal.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/menus.hpp"
#include "modelo/usuarios.hpp"
#include "sistema/contexto.hpp"

namespace kds::principal {

/// The card flow of one frame: the current column's left edge and the next
/// row's top, the card width and the column's top and bottom.
struct AreaFlujo {
  float x = 0;         // left edge of the current column
  float y = 0;         // top of the next row
  float ancho = 0;     // the card (column) width
  float y_inicio = 0;  // the columns' top
  float y_fin = 0;     // the columns' bottom
  /// Where a row `alto` high goes: here, or at the top of the next column
  /// when it does not fit below (a row at a column's top always stays).
  ImVec2 colocar(float alto);
};

/// What every row of a card needs while the tables are locked.
struct ContextoTarjeta {
  const sistema::Contexto& ctx;
  PantallaKds& pantalla;
  sistema::Compartido<AreaTarjetas>& area;
  AreaFlujo& flujo;
  const modelo::usuarios::Usuarios& usuarios;
  const sistema::PorId<modelo::menus::Articulo>& articulos;
  const sistema::PorId<modelo::ambitos::ModoOrden>& modos;
  const modelo::pantallas_kds::Video& video;
  std::optional<controles_ui::Color> color_espera;  // the waiting bar's colour, if any
};

/// One card: header (number or finish time, waiting time, user), mode,
/// table and customer, then the lines with their notes and sub-lines. A
/// click anywhere on a pending card (`numero` above 0) finishes it.
void tarjeta_orden(const ContextoTarjeta& t, const std::string& clave, const basedatos::ordenes::Orden& orden,
                   std::uint32_t numero);

/// The notes ("✏ ") and sub-lines ("🔵 ", with their own, 15 more to the
/// right) of an item, in #1B3DB7, struck through for a cancelled line; true
/// when a row was clicked.
bool detalle_partida(const ContextoTarjeta& t, const std::vector<std::string>& notas,
                     const std::vector<basedatos::ordenes::SubArtGrup>& subs, float sangria, bool activo);
/// One detail row; true when clicked.
bool fila_detalle(const ContextoTarjeta& t, std::string_view id, const std::string& texto, float sangria,
                  bool activo);

/// The column-break decoration (see tarjetas.cpp): records the flow's
/// position, and with `dibujar` set after the flow moved to a new column,
/// draws the bands and triangle rows of both columns in `color` first.
void borde_columna(const sistema::Contexto& ctx, sistema::Compartido<AreaTarjetas>& area, const AreaFlujo& flujo,
                   bool dibujar, controles_ui::Color color);

}  // namespace kds::principal
