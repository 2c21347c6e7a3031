#pragma once
// What a kitchen display does with its orders: the display's own order map
// (`OrdenesVid`, by order key), finishing an order, the waiting time of an
// order and the article counts of the display's counters. The screen
// records themselves (`Video`, its alert times and counters) are catalogue
// records of `modelo::pantallas_kds`.
#include <cstdint>
#include <string>
#include <vector>

#include "basedatos/ordenes.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/pantallas_kds.hpp"

namespace sistema {
struct Contexto;
}

namespace basedatos::videos {

using librerias::Decimal;
using librerias::tiempo::FechaHora;
using modelo::pantallas_kds::ContaArt;
using modelo::pantallas_kds::NivelAlerta;
using modelo::pantallas_kds::TiemposParaColor;
using modelo::pantallas_kds::Video;
using ordenes::OrdenVid;

/// The orders a display holds, by order key.
using OrdenesVid = librerias::MapaOrdenado<std::string, OrdenVid>;

/// The kitchen finished the order: `cierre` becomes `reloj_servidor` (the
/// server's clock as last read) unless it was already set, and the copy's
/// version 0 until the server has it back.
void terminar(OrdenVid& orden, const FechaHora& reloj_servidor);

/// Whole seconds, truncated toward zero, from the order's stamp to `ahora`,
/// or to its `cierre` once finished: the wait a card shows.
std::int64_t segundos_espera(const ordenes::Orden& orden, const FechaHora& ahora);

/// The same wait in whole minutes (its seconds divided by 60, truncated
/// toward zero): what the alert times are compared with.
std::int64_t minutos_espera(const ordenes::Orden& orden, const FechaHora& ahora);

/// Recounts the counters over the held orders: both counts to zero, then
/// for each active line the first counter of its article adds `mult` ×
/// `cant` (to the finished count when the order has a `cierre`, else to the
/// pending one), and for each of its sub-lines at any depth the first
/// counter of the sub-line's article adds the line's `mult` × the
/// sub-line's `cant`. A product or sum beyond the decimal range is skipped
/// and the count goes on.
void recontar(std::vector<ContaArt>& contadores, const OrdenesVid& ordenes);

/// `recontar` over this display's counters in the catalogue: takes the
/// "videos" table's lock, then briefly the installation record's (for the
/// display's id); nothing when the table holds no screen for this display.
/// Callers hold the display's order state, whose lock comes first.
void recalc_contadores_vid(const sistema::Contexto& ctx, const OrdenesVid& ordenes);

}  // namespace basedatos::videos
