#pragma once
// What a kitchen display takes from its screen record (`basedatos::videos::
// Video`): the record of this display, the colour of an order card by its
// waiting time and the width of the card columns. A column count below 1
// is used as 1, so a bad record never stops the display.
#include <cstdint>

#include "basedatos/videos.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "modelo/colores.hpp"

namespace modelo::pantallas_kds {

using Videos = librerias::MapaOrdenado<std::int32_t, basedatos::videos::Video>;

/// The gap between two card columns.
inline constexpr float SEPARACION_COLUMNAS = 20.0f;

/// The screen record of the display with that device id, or none (the
/// display then counts nothing).
const basedatos::videos::Video* video_de(const Videos& videos, std::int32_t id_disp);

/// The card colour of an alert level: white, yellow (223, 208, 76), orange
/// (238, 170, 13) or red (215, 75, 37), all opaque.
colores::Color color_tarjeta(basedatos::videos::NivelAlerta nivel);

/// The card colour of an order that has waited `minutos` whole minutes.
colores::Color color_tarjeta(const basedatos::videos::TiemposParaColor& tiempos, std::int64_t minutos);

/// The number of card columns: `num_col_x_tip`, or 1 when it is below 1.
std::int32_t columnas(const basedatos::videos::Video& video);

/// The width of one card column in `ancho` units: (ancho − 20 × (n − 1)) / n.
float ancho_columna(const basedatos::videos::Video& video, float ancho);

}  // namespace modelo::pantallas_kds
