/*
 * Derives what a kitchen display shows from the orders it holds: how long each has waited and how
 * much of each counted article is pending or finished. The counts are rebuilt from zero, never
 * adjusted, so a change to the orders shows in them only after another recount.
 * `recalc_contadores_vid` finds this display's counters and hands them to `recontar`, which walks
 * the lines and their nested sub-lines.
 */
#include "basedatos/videos.hpp"

#include <chrono>

#include "modelo/pandora.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::videos {

void terminar(OrdenVid& orden, const FechaHora& reloj_servidor) {
  // Finishing twice keeps the first closing time, so the wait measured up to it does not grow.
  if (!orden.o.cierre) orden.o.cierre = reloj_servidor;
  orden.version = 0;
}

std::int64_t segundos_espera(const ordenes::Orden& orden, const FechaHora& ahora) {
  const FechaHora desde{orden.registro.fecha, orden.registro.hora};
  const FechaHora& hasta = orden.cierre ? *orden.cierre : ahora;
  const auto espera = librerias::tiempo::duracion_entre(desde, hasta);
  return std::chrono::duration_cast<std::chrono::seconds>(espera).count();
}

std::int64_t minutos_espera(const ordenes::Orden& orden, const FechaHora& ahora) {
  return segundos_espera(orden, ahora) / 60;
}

namespace {

/// Adds `a` × `b` to the chosen count of the first counter of `id_art`.
/// A product or sum beyond the decimal range adds nothing.
void contar_art_vid(std::vector<ContaArt>& contadores, std::int32_t id_art, const Decimal& a, const Decimal& b,
            bool terminada) {
  for (auto& c : contadores) {
    if (c.id_art != id_art) continue;
    auto producto = a.multiplicar(b);
    if (!producto) return;
    Decimal& cuenta = terminada ? c.terminado : c.pendiente;
    auto suma = cuenta.sumar(*producto);
    if (suma) cuenta = *suma;
    return;
  }
}

void contar_subs_vid(std::vector<ContaArt>& contadores, const std::vector<ordenes::SubArtGrup>& subs,
                 const Decimal& mult, bool terminada) {
  for (const auto& s : subs) {
    // The parent sub-line's quantity plays no part: with `mult` 2, a nested quantity of 3 adds 6
    // at whatever depth.
    contar_art_vid(contadores, s.id_art, mult, s.cant, terminada);
    contar_subs_vid(contadores, s.sub_partidas, mult, terminada);
  }
}

}  // namespace

void recontar(std::vector<ContaArt>& contadores, const OrdenesVid& ordenes) {
  for (auto& c : contadores) {
    c.pendiente = Decimal();
    c.terminado = Decimal();
  }
  if (contadores.empty()) return;
  for (const auto& [clave, ov] : ordenes) {
    const bool terminada = ov.o.cierre.has_value();
    for (const auto& linea : ov.o.partidas) {
      // An inactive line takes its whole tree of sub-lines out of the count.
      if (!linea.activo) continue;
      contar_art_vid(contadores, linea.id_art, linea.mult, linea.cant, terminada);
      contar_subs_vid(contadores, linea.sub_partidas, linea.mult, terminada);
    }
  }
}

void recalc_contadores_vid(const sistema::Contexto& ctx, const OrdenesVid& ordenes) {
  auto videos = ctx.sistema.videos->bloquear();
  // `video` points into the table, so the "videos" lock stays held until the recount ends.
  const std::int32_t id_disp = ctx.pandora->bloquear()->id_disp;
  Video* video = videos->buscar(id_disp);
  if (!video) return;
  recontar(video->contadores, ordenes);
}

}  // namespace basedatos::videos

