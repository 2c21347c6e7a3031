/*
 * Picks a card's colour from its minutes through an alert level, and works out the column layout
 * of a kitchen screen from its video record.
 */
#include "modelo/pantallas_kds.hpp"

namespace modelo::pantallas_kds {

// The first limit not yet reached decides, so the limits must ascend for every level to occur.
// Reaching a limit already raises the level: with limits 5, 10 and 15, minute 10 gives nivel2.
NivelAlerta nivel_alerta(const TiemposParaColor& tiempos, std::int64_t minutos) {
  if (minutos < tiempos.limit1) return NivelAlerta::ninguna;
  if (minutos < tiempos.limit2) return NivelAlerta::nivel1;
  if (minutos < tiempos.limit3) return NivelAlerta::nivel2;
  return NivelAlerta::nivel3;
}

const Video* video_de(const Videos& videos, std::int32_t id_disp) { return videos.buscar(id_disp); }

colores::Color color_tarjeta(NivelAlerta nivel) {
  switch (nivel) {
    case NivelAlerta::ninguna: return colores::BLANCO;
    case NivelAlerta::nivel1: return {223, 208, 76, 255};
    case NivelAlerta::nivel2: return {238, 170, 13, 255};
    case NivelAlerta::nivel3: return {215, 75, 37, 255};
  }
  return colores::BLANCO;
}

colores::Color color_tarjeta(const TiemposParaColor& tiempos, std::int64_t minutos) {
  return color_tarjeta(nivel_alerta(tiempos, minutos));
}

// At least one column, which keeps the division in ancho_columna away from zero.
std::int32_t columnas(const Video& video) { return video.num_col_x_tip < 1 ? 1 : video.num_col_x_tip; }

float ancho_columna(const Video& video, float ancho) {
  const float n = static_cast<float>(columnas(video));
  // n columns have n - 1 gaps between them; a single column takes the full width.
  return (ancho - SEPARACION_COLUMNAS * (n - 1.0f)) / n;
}

}  // namespace modelo::pantallas_kds

// The JSON reader and writer of the records of pantallas_kds.hpp.
QUOVI_JSON_INSTANCIA(modelo::pantallas_kds::TiemposParaColor)
QUOVI_JSON_INSTANCIA(modelo::pantallas_kds::ContaArt)
QUOVI_JSON_INSTANCIA(modelo::pantallas_kds::Video)
