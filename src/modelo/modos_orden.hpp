#pragma once
// What the screens take from the order modes (`ambitos::ModoOrden`): the
// mode of a line or a kitchen order looked up by id, with the placeholder
// each screen shows for a mode missing from the table, and the colours of
// its header. A colour text that does not parse is drawn white.
#include <cstdint>

#include "modelo/ambitos.hpp"
#include "modelo/colores.hpp"

namespace modelo::modos_orden {

/// The kitchen display's placeholder: "S/M" on grey, white text.
ambitos::ModoOrden marcador_kds();

/// The mode for a kitchen-order card, or the kitchen display's placeholder.
ambitos::ModoOrden modo_kds(const ambitos::TablaModosOrden& tabla, std::int32_t id);

/// The mode for an account line, or the account screen's placeholder "???".
ambitos::ModoOrden modo_cuenta(const ambitos::TablaModosOrden& tabla, std::int32_t id);

/// The header colours of a mode; white for a text that does not parse.
colores::Color color_fondo(const ambitos::ModoOrden& modo);
colores::Color color_texto(const ambitos::ModoOrden& modo);

}  // namespace modelo::modos_orden
