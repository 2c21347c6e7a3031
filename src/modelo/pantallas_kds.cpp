#include "modelo/pantallas_kds.hpp"

namespace modelo::pantallas_kds {

using basedatos::videos::NivelAlerta;

const basedatos::videos::Video* video_de(const Videos& videos, std::int32_t id_disp) {
  return videos.buscar(id_disp);
}

colores::Color color_tarjeta(NivelAlerta nivel) {
  switch (nivel) {
    case NivelAlerta::ninguna: return colores::BLANCO;
    case NivelAlerta::nivel1: return {223, 208, 76, 255};
    case NivelAlerta::nivel2: return {238, 170, 13, 255};
    case NivelAlerta::nivel3: return {215, 75, 37, 255};
  }
  return colores::BLANCO;
}

colores::Color color_tarjeta(const basedatos::videos::TiemposParaColor& tiempos, std::int64_t minutos) {
  return color_tarjeta(basedatos::videos::nivel_alerta(tiempos, minutos));
}

std::int32_t columnas(const basedatos::videos::Video& video) {
  return video.num_col_x_tip < 1 ? 1 : video.num_col_x_tip;
}

float ancho_columna(const basedatos::videos::Video& video, float ancho) {
  const float n = static_cast<float>(columnas(video));
  return (ancho - SEPARACION_COLUMNAS * (n - 1.0f)) / n;
}

}  // namespace modelo::pantallas_kds
