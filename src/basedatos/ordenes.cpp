/*
 * Builds order lines, merges equal ones within an order, and picks the device an order goes to.
 * Lines should come from `nueva_linea` and `nueva_sub_linea`, whose sorted notes let
 * `agregar_linea` recognise equal lines by plain position-by-position comparison. Routing first
 * turns an account's table or terminal into an origin with `origen_de`, then `destino_de` looks
 * that origin up in the rules.
 */
#include "basedatos/ordenes.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace basedatos::ordenes {

bool operator==(const SubArtGrup& a, const SubArtGrup& b) {
  if (!(a.cant == b.cant)) return false;
  if (a.id_art != b.id_art) return false;
  if (a.notas != b.notas) return false;
  if (a.sub_partidas.size() != b.sub_partidas.size()) return false;
  // Both lists have the same length here, so `i` is valid in each; comparing elements calls this
  // operator again for deeper levels.
  for (std::size_t i = 0; i < a.sub_partidas.size(); ++i)
    if (!(a.sub_partidas[i] == b.sub_partidas[i])) return false;
  return true;
}

std::string clave_orden(const Orden& orden) {
  return fmt::format("{}.{}.{}.{}", orden.id_ord, modelo::texto(orden.dispositivo), orden.tip_disp_cat.id,
                     orden.mod_ord);
}

SubArtGrup nueva_sub_linea(const Decimal& cant, std::int32_t id_art, std::vector<std::string> notas,
                           std::vector<SubArtGrup> sub_partidas) {
  // Equality compares notes by position, so {"b", "a"} and {"a", "b"} must both be stored as {"a",
  // "b"} to match.
  std::sort(notas.begin(), notas.end());
  return SubArtGrup{cant, id_art, std::move(notas), std::move(sub_partidas)};
}

ArtGrup nueva_linea(const Decimal& mult, const Decimal& cant, std::int32_t id_art, std::int32_t med,
                    std::int32_t tiempo, std::vector<std::string> notas, std::vector<SubArtGrup> sub_partidas) {
  std::sort(notas.begin(), notas.end());
  return ArtGrup{mult, cant, id_art, med, tiempo, true, std::move(notas), std::move(sub_partidas)};
}

namespace {

// `mult` and `med` are not compared: `mult` is what gets added up, and lines that differ only in
// `med` do merge.
bool absorbe(const ArtGrup& existente, const ArtGrup& nueva) {
  return existente.activo && nueva.activo && existente.id_art == nueva.id_art && existente.cant == nueva.cant &&
         existente.tiempo == nueva.tiempo && existente.notas == nueva.notas &&
         existente.sub_partidas.size() == nueva.sub_partidas.size() &&
         std::equal(existente.sub_partidas.begin(), existente.sub_partidas.end(), nueva.sub_partidas.begin());
}

}  // namespace

void agregar_linea(Orden& orden, ArtGrup linea) {
  for (auto& p : orden.partidas) {
    // With lines of `mult` 2 and 1 that match otherwise, the first becomes 3 and no line is added.
    if (!absorbe(p, linea)) continue;
    auto suma = p.mult.sumar(linea.mult);
    // Leaves the loop without trying later lines; `linea` is still intact for the append below.
    if (!suma) break;  // beyond the decimal range: kept as a line of its own
    p.mult = *suma;
    return;
  }
  orden.partidas.push_back(std::move(linea));
}

void anunciar_anulacion(Orden& orden) {
  // Call it after the last `agregar_linea`, since inactive lines absorb nothing and later
  // additions would stay active.
  for (auto& p : orden.partidas) p.activo = false;
}

Origen origen_de(std::int32_t ms, std::int32_t trm_registro) {
  return ms != 0 ? Origen::mesa(ms) : Origen::term(trm_registro);
}

std::optional<Dispositivo> destino_de(const DirOrdenes& reglas, const Origen& origen, const Dispositivo& referencia) {
  if (referencia.id == 0) return std::nullopt;
  // List order decides: if two rules for table 4 and category 5 both lead to printers, a printer
  // reference gets the earlier one's destination. A display reference with id 5 skips both.
  for (const auto& r : reglas)
    if (r.origen == origen && r.categoria == referencia.id && r.destino.tipo == referencia.tipo) return r.destino;
  return std::nullopt;
}

VersionesOrdenes versiones_para(const Dispositivo& id_disp, const MapaOrdenado<std::string, Orden>& ordenes,
                                const std::function<std::optional<std::uint64_t>(const std::string&)>& version_de) {
  VersionesOrdenes r;
  for (const auto& [clave, o] : ordenes) {
    if (!(o.dispositivo == id_disp)) continue;
    // An order without a version is left out of the reply rather than sent with 0.
    if (auto v = version_de(clave)) r.insertar(clave, *v);
  }
  return r;
}

}  // namespace basedatos::ordenes

// The JSON reader and writer of the records of ordenes.hpp.
QUOVI_JSON_INSTANCIA(basedatos::ordenes::SubArtGrup)
QUOVI_JSON_INSTANCIA(basedatos::ordenes::ArtGrup)
QUOVI_JSON_INSTANCIA(basedatos::ordenes::Orden)
QUOVI_JSON_INSTANCIA(basedatos::ordenes::DireccionOrden)
QUOVI_JSON_INSTANCIA(basedatos::ordenes::OrdenVid)
QUOVI_JSON_INSTANCIA(basedatos::ordenes::ParmsVidObtVersOrd)
QUOVI_JSON_INSTANCIA(basedatos::ordenes::ParmsVidObtDetalleOrd)
