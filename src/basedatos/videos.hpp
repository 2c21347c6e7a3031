#pragma once
// Kitchen-display screens and what a display does with its orders.
//
// - `Video`: one kitchen-display screen of the catalogue table "videos"
//   (keyed by the display's device id): name, colours, font size, columns,
//   display categories, alert times (`TiemposParaColor`) and article
//   counters (`ContaArt`). Read from local catalogue files (bytes) and from
//   cloud replies (text); both readers take the same documents. Every key
//   is required.
// - The display's own order map (`OrdenesVid`, by order key) and the
//   operations on it: the refresh against the local server's version reply,
//   finishing an order, alert levels and the article counts.
//
// A counter's two counts are working values: never written or read, zero
// after every read; `recontar` sets them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "basedatos/ordenes.hpp"
#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/resultado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/registro.hpp"

namespace basedatos::videos {

using librerias::Decimal;
using librerias::tiempo::FechaHora;
using ordenes::OrdenVid;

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

/// The orders a display holds, by order key.
using OrdenesVid = librerias::MapaOrdenado<std::string, OrdenVid>;

// =============================================================================
// Refresh and finishing
// =============================================================================

/// Brings the display's orders in line with the server's version reply:
/// every held order not listed is removed; a listed order is fetched with
/// `pedir_detalle` (its key as `id_hash`) when it is not held or its copy's
/// version is neither 0 nor the listed one; a copy of version 0 (finished
/// here, not yet sent back) stays as it is. A fetch that fails keeps what
/// was held; its error text is returned, and the refresh goes on.
std::vector<std::string> refrescar(OrdenesVid& ordenes, const ordenes::VersionesOrdenes& versiones,
                                   const std::function<Resultado<OrdenVid>(const std::string&)>& pedir_detalle);

/// The kitchen finished the order: `cierre` becomes `reloj_servidor` (the
/// server's clock as last read) unless it was already set, and the copy's
/// version 0 until the server has it back.
void terminar(OrdenVid& orden, const FechaHora& reloj_servidor);

// =============================================================================
// Alert levels and counters
// =============================================================================

/// 0 no alert, 1 to 3 the alert levels.
enum class NivelAlerta : std::uint8_t { ninguna, nivel1, nivel2, nivel3 };

/// Whole minutes from the order's stamp to `ahora`, or to its `cierre` once
/// finished: whole seconds truncated toward zero, then divided by 60.
std::int64_t minutos_espera(const ordenes::Orden& orden, const FechaHora& ahora);
/// The level of a wait of `minutos`: below `limit1` none, below `limit2`
/// level 1, below `limit3` level 2, else level 3. Limits are taken as they
/// are, increasing or not.
NivelAlerta nivel_alerta(const TiemposParaColor& tiempos, std::int64_t minutos);

/// Recounts the counters over the held orders: both counts to zero, then
/// for each active line the first counter of its article adds `mult` ×
/// `cant` (to the finished count when the order has a `cierre`, else to the
/// pending one), and for each of its sub-lines at any depth the first
/// counter of the sub-line's article adds the line's `mult` × the
/// sub-line's `cant`. A product or sum beyond the decimal range is skipped
/// and the count goes on.
void recontar(std::vector<ContaArt>& contadores, const OrdenesVid& ordenes);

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

}  // namespace basedatos::videos

// Their JSON reader and writer are compiled once, in videos.cpp.
QUOVI_JSON_EXTERNO(basedatos::videos::TiemposParaColor)
QUOVI_JSON_EXTERNO(basedatos::videos::ContaArt)
QUOVI_JSON_EXTERNO(basedatos::videos::Video)
