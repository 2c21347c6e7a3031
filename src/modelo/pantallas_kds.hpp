#pragma once
// Kitchen-display screens of the catalogue table "videos" (keyed by the
// display's device id) and what a display takes from its record:
//
// - `Video`: name, colours, font size, columns, display categories, alert
//   times (`TiemposParaColor`) and article counters (`ContaArt`). Read from
//   local catalogue files (bytes) and from cloud replies (text); both
//   readers take the same documents. Every key is required.
// - The alert level of a wait, the colour of an order card by its waiting
//   time and the width of the card columns. A column count below 1 is used
//   as 1, so a bad record never stops the display.
//
// A counter's two counts are working values: never written or read, zero
// after every read; `basedatos::videos::recontar` sets them.
#include <cstdint>
#include <string>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "modelo/colores.hpp"
#include "modelo/registro.hpp"

namespace modelo::pantallas_kds {

using librerias::Decimal;

/// A screen's alert times, in whole minutes of waiting.
struct TiemposParaColor {
  std::int64_t limit1 = 0;  // from here: level 1
  std::int64_t limit2 = 0;  // from here: level 2
  std::int64_t limit3 = 0;  // from here: level 3
  friend bool operator==(const TiemposParaColor&, const TiemposParaColor&) = default;
};

/// One article counter of a screen.
struct ContaArt {
  std::int32_t id_art = 0;
  std::string nom;     // name shown for the counter
  Decimal pendiente;   // working value: quantity in unfinished orders
  Decimal terminado;   // working value: quantity in finished orders
  friend bool operator==(const ContaArt&, const ContaArt&) = default;
};

/// One kitchen-display screen.
struct Video {
  bool activo = false;
  std::int32_t id = 0;                 // the display's device id
  std::string nom;
  std::string color_fnd;               // background colour text
  std::string color_txt;               // text colour text
  float tam_fuente = 0;                // font size
  std::int32_t num_col_x_tip = 0;      // card columns per display category
  std::vector<std::int32_t> tipos;     // display categories shown
  TiemposParaColor tiempos_alertas;
  std::vector<ContaArt> contadores;
  friend bool operator==(const Video&, const Video&) = default;
};

using Videos = librerias::MapaOrdenado<std::int32_t, Video>;

/// 0 no alert, 1 to 3 the alert levels.
enum class NivelAlerta : std::uint8_t { ninguna, nivel1, nivel2, nivel3 };

/// The level of a wait of `minutos`: below `limit1` none, below `limit2`
/// level 1, below `limit3` level 2, else level 3. Limits are taken as they
/// are, increasing or not.
NivelAlerta nivel_alerta(const TiemposParaColor& tiempos, std::int64_t minutos);

/// The gap between two card columns.
inline constexpr float SEPARACION_COLUMNAS = 20.0f;

/// The screen record of the display with that device id, or none (the
/// display then counts nothing).
const Video* video_de(const Videos& videos, std::int32_t id_disp);

/// The card colour of an alert level: white, yellow (223, 208, 76), orange
/// (238, 170, 13) or red (215, 75, 37), all opaque.
colores::Color color_tarjeta(NivelAlerta nivel);

/// The card colour of an order that has waited `minutos` whole minutes.
colores::Color color_tarjeta(const TiemposParaColor& tiempos, std::int64_t minutos);

/// The number of card columns: `num_col_x_tip`, or 1 when it is below 1.
std::int32_t columnas(const Video& video);

/// The width of one card column in `ancho` units: (ancho − 20 × (n − 1)) / n.
float ancho_columna(const Video& video, float ancho);

// =============================================================================
// JSON forms
// =============================================================================

inline auto descriptor_json(const TiemposParaColor*) {
  using T = TiemposParaColor;
  return modelo::registro<T>("TiemposParaColor",
      modelo::requerido("limit1", &T::limit1),
      modelo::requerido("limit2", &T::limit2),
      modelo::requerido("limit3", &T::limit3));
}

inline auto descriptor_json(const ContaArt*) {
  return modelo::registro<ContaArt>("ContaArt",
      modelo::requerido("id_art", &ContaArt::id_art),
      modelo::requerido("nom", &ContaArt::nom));
}

inline auto descriptor_json(const Video*) {
  using V = Video;
  return modelo::registro<V>("Video",
      modelo::requerido("activo", &V::activo),
      modelo::requerido("id", &V::id),
      modelo::requerido("nom", &V::nom),
      modelo::requerido("color_fnd", &V::color_fnd),
      modelo::requerido("color_txt", &V::color_txt),
      modelo::requerido("tam_fuente", &V::tam_fuente),
      modelo::requerido("num_col_x_tip", &V::num_col_x_tip),
      modelo::requerido("tipos", &V::tipos),
      modelo::requerido("tiempos_alertas", &V::tiempos_alertas),
      modelo::requerido("contadores", &V::contadores));
}

}  // namespace modelo::pantallas_kds

// Their JSON reader and writer are compiled once, in pantallas_kds.cpp.
QUOVI_JSON_EXTERNO(modelo::pantallas_kds::TiemposParaColor)
QUOVI_JSON_EXTERNO(modelo::pantallas_kds::ContaArt)
QUOVI_JSON_EXTERNO(modelo::pantallas_kds::Video)
