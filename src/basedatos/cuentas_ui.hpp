#pragma once
// The sideways-scrolling strip of items too wide for the screen: the lost
// tables of the restaurant floor, the tables of the move-lines dialog, the
// accounts at the foot of the account screen.
#include <functional>

#include "controles_ui/desplazamiento.hpp"

namespace sistema {
struct Contexto;
}

namespace basedatos::cuentas {

/// A scroll area that moves sideways only and is no larger than its items,
/// holding a row in which `contenido` draws them: left to right, or right
/// to left (the first item at the right end) when the strip is drawn inside
/// a right-to-left row. Dragging
/// the row scrolls it unless this terminal's `pantalla_resistiva` is set.
void ui_con_layout(sistema::Contexto& ctx,
                   const std::function<void(controles_ui::desplazamiento::FilaHorizontal&)>& contenido);

}  // namespace basedatos::cuentas
