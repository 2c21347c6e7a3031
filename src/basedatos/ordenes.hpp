#pragma once
// Kitchen orders and their routing.
//
// - `Orden`: what one account sends at one time to one kitchen destination
//   (a ticket printer or a kitchen display), with its lines `ArtGrup` and
//   their nested modifiers `SubArtGrup`. Saved one per file (kind
//   `Ordenes`) under its order key, pushed with "post_orden", printed as a
//   kitchen ticket or shown on a display until the kitchen finishes it.
// - `DireccionOrden`: one routing rule. The branch keeps one ordered list
//   (`DirOrdenes`, the file "dirord"); the first matching rule wins.
// - `OrdenVid`, `ParmsVidObtVersOrd`, `ParmsVidObtDetalleOrd`: what a kitchen
//   display pulls its orders with ("vid_obt_vers_ord", "vid_obt_detalle_ord").
//
// All of them are read only from bytes (data files, sync bodies). Every key
// is required except `cierre` of an order (missing, null, or a missing 15th
// array element: pending). `cierre` is the text "%Y-%m-%d %H:%M:%S".
//
// Order key: `id_ord`, the destination as Imp(3) or Vid(4), the category id
// of `tip_disp_cat` and `mod_ord`, joined by "." ("S.Imp(3).5.1"). The lines
// of one send with the same destination, category and order mode go into
// the same order.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/responsable.hpp"
#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"

namespace basedatos::ordenes {

using librerias::Decimal;
using librerias::MapaOrdenado;
using librerias::tiempo::Fecha;
using librerias::tiempo::FechaHora;
using modelo::Dispositivo;
using modelo::Origen;

// =============================================================================
// Records
// =============================================================================

/// A modifier or component of an order line or of another sub-line.
struct SubArtGrup {
  Decimal cant;
  std::int32_t id_art = 0;
  std::vector<std::string> notas;         // note texts, sorted by bytes
  std::vector<SubArtGrup> sub_partidas;   // its own sub-lines, any depth
};
/// Equal when, in this order: `cant` numerically (1.0 equals 1.00), `id_art`,
/// the note texts position by position, and the sub-lines position by
/// position by this same rule.
bool operator==(const SubArtGrup& a, const SubArtGrup& b);

/// One line of an order: `mult` × `cant` of the article.
struct ArtGrup {
  Decimal mult;                           // portions; merged lines add theirs
  Decimal cant;                           // quantity in the line's measure
  std::int32_t id_art = 0;
  std::int32_t med = 0;                   // measure id
  std::int32_t tiempo = 0;                // course number
  bool activo = true;                     // still to be prepared
  std::vector<std::string> notas;         // note texts, sorted by bytes
  std::vector<SubArtGrup> sub_partidas;
  friend bool operator==(const ArtGrup&, const ArtGrup&) = default;
};

/// One kitchen order.
struct Orden {
  std::string id_ord;                     // the send's id, shared by its orders
  std::string id_c;                       // the account
  std::string nom_c;                      // its name
  Fecha dob;                              // business date
  std::int32_t mod_ord = 0;               // order mode of the lines
  std::int32_t ms = 0;                    // the account's table; 0 for none
  std::string nom_ms;                     // the table's name
  Responsable registro;                   // who sent it, where, when
  Dispositivo tip_disp_cat;               // the kitchen category that routed it
  Dispositivo dispositivo;                // the destination device
  std::vector<ArtGrup> partidas;
  bool fue_impreso = false;               // printed on its kitchen printer
  std::string titulo;                     // empty, or the cancellation heading
  std::string subtitulo;                  // empty, or "reason: detail"
  std::optional<FechaHora> cierre;        // when the display finished it
  friend bool operator==(const Orden&, const Orden&) = default;
};

/// One routing rule: the items of `origen` whose article lists a kitchen
/// category `categoria` of the kind of `destino` go to `destino`.
struct DireccionOrden {
  Origen origen;                          // {"Term": id} or {"Mesa": id}
  std::int32_t categoria = 0;             // printer or display category id
  Dispositivo destino;                    // {"Imp": id} or {"Vid": id}
  friend bool operator==(const DireccionOrden&, const DireccionOrden&) = default;
};
/// The branch's rule list, in order.
using DirOrdenes = std::vector<DireccionOrden>;

/// An order as a kitchen display holds it.
struct OrdenVid {
  std::uint64_t version = 0;  // the server's version; 0 on the display: finished here, not yet sent
  bool borrar = false;        // removal mark during a refresh; the server sends false
  Orden o;
  friend bool operator==(const OrdenVid&, const OrdenVid&) = default;
};

/// Body of "vid_obt_vers_ord": the asking display ({"Vid": its device id}).
struct ParmsVidObtVersOrd {
  Dispositivo id_disp;
  friend bool operator==(const ParmsVidObtVersOrd&, const ParmsVidObtVersOrd&) = default;
};

/// Body of "vid_obt_detalle_ord": the key of the wanted order.
struct ParmsVidObtDetalleOrd {
  std::string id_hash;
  friend bool operator==(const ParmsVidObtDetalleOrd&, const ParmsVidObtDetalleOrd&) = default;
};

/// The reply to "vid_obt_vers_ord": order key to version.
using VersionesOrdenes = MapaOrdenado<std::string, std::uint64_t>;

// =============================================================================
// Keys, lines and routing
// =============================================================================

/// The order key: "S.Imp(3).5.1".
std::string clave_orden(const Orden& orden);

/// A sub-line with its note texts sorted.
SubArtGrup nueva_sub_linea(const Decimal& cant, std::int32_t id_art, std::vector<std::string> notas,
                           std::vector<SubArtGrup> sub_partidas);
/// An active order line with its note texts sorted. The lines of a
/// cancellation are built active too, so that they merge as a send's do;
/// `anunciar_anulacion` marks them afterwards.
ArtGrup nueva_linea(const Decimal& mult, const Decimal& cant, std::int32_t id_art, std::int32_t med,
                    std::int32_t tiempo, std::vector<std::string> notas, std::vector<SubArtGrup> sub_partidas);

/// Adds a line to an order. The first active line with the same article,
/// a numerically equal quantity, the same course, the same note texts
/// position by position and equal sub-lines position by position absorbs it
/// (its `mult` grows by the new line's; its own `med` stays). Otherwise, or
/// when the sum would leave the decimal range, the line is appended.
void agregar_linea(Orden& orden, ArtGrup linea);

/// Makes an order announce cancelled lines: every line of it inactive, so
/// that a kitchen display shows each as cancelled and counts none of it.
/// Sub-lines carry no mark of their own: they follow their line.
void anunciar_anulacion(Orden& orden);

/// The origin of an account's line: its table when it has one (`ms` not 0),
/// else the terminal of the line's registration stamp.
Origen origen_de(std::int32_t ms, std::int32_t trm_registro);

/// The destination of one kitchen-category reference of an article from
/// `origen`: the `destino` of the first rule whose origin equals `origen`,
/// whose `categoria` is the reference's id and whose destination is of the
/// reference's kind. None for a reference of id 0 or when no rule matches.
std::optional<Dispositivo> destino_de(const DirOrdenes& reglas, const Origen& origen, const Dispositivo& referencia);

/// The local server's reply to "vid_obt_vers_ord": every order of `ordenes`
/// (by key) whose destination is `id_disp` and for which `version_de` (the
/// file index) gives a version, mapped to that version, in map order.
VersionesOrdenes versiones_para(const Dispositivo& id_disp, const MapaOrdenado<std::string, Orden>& ordenes,
                                const std::function<std::optional<std::uint64_t>(const std::string&)>& version_de);

// =============================================================================
// JSON forms
// =============================================================================

inline auto descriptor_json(const SubArtGrup*) {
  using S = SubArtGrup;
  return modelo::registro<S>("SubArtGrup",
      modelo::requerido("cant", &S::cant),
      modelo::requerido("id_art", &S::id_art),
      modelo::requerido("notas", &S::notas),
      modelo::requerido("sub_partidas", &S::sub_partidas));
}

inline auto descriptor_json(const ArtGrup*) {
  using A = ArtGrup;
  return modelo::registro<A>("ArtGrup",
      modelo::requerido("mult", &A::mult),
      modelo::requerido("cant", &A::cant),
      modelo::requerido("id_art", &A::id_art),
      modelo::requerido("med", &A::med),
      modelo::requerido("tiempo", &A::tiempo),
      modelo::requerido("activo", &A::activo),
      modelo::requerido("notas", &A::notas),
      modelo::requerido("sub_partidas", &A::sub_partidas));
}

inline auto descriptor_json(const Orden*) {
  using O = Orden;
  return modelo::registro<O>("Orden",
      modelo::requerido("id_ord", &O::id_ord),
      modelo::requerido("id_c", &O::id_c),
      modelo::requerido("nom_c", &O::nom_c),
      modelo::requerido("dob", &O::dob),
      modelo::requerido("mod_ord", &O::mod_ord),
      modelo::requerido("ms", &O::ms),
      modelo::requerido("nom_ms", &O::nom_ms),
      modelo::requerido("registro", &O::registro),
      modelo::requerido("tip_disp_cat", &O::tip_disp_cat),
      modelo::requerido("dispositivo", &O::dispositivo),
      modelo::requerido("partidas", &O::partidas),
      modelo::requerido("fue_impreso", &O::fue_impreso),
      modelo::requerido("titulo", &O::titulo),
      modelo::requerido("subtitulo", &O::subtitulo),
      modelo::con_defecto("cierre", &O::cierre));
}

inline auto descriptor_json(const DireccionOrden*) {
  using D = DireccionOrden;
  return modelo::registro<D>("DireccionOrden",
      modelo::requerido("origen", &D::origen),
      modelo::requerido("categoria", &D::categoria),
      modelo::requerido("destino", &D::destino));
}

inline auto descriptor_json(const OrdenVid*) {
  return modelo::registro<OrdenVid>("OrdenVid",
      modelo::requerido("version", &OrdenVid::version),
      modelo::requerido("borrar", &OrdenVid::borrar),
      modelo::requerido("o", &OrdenVid::o));
}

inline auto descriptor_json(const ParmsVidObtVersOrd*) {
  return modelo::registro<ParmsVidObtVersOrd>("ParmsVidObtVersOrd",
      modelo::requerido("id_disp", &ParmsVidObtVersOrd::id_disp));
}

inline auto descriptor_json(const ParmsVidObtDetalleOrd*) {
  return modelo::registro<ParmsVidObtDetalleOrd>("ParmsVidObtDetalleOrd",
      modelo::requerido("id_hash", &ParmsVidObtDetalleOrd::id_hash));
}

}  // namespace basedatos::ordenes

// Their JSON reader and writer are compiled once, in ordenes.cpp.
QUOVI_JSON_EXTERNO(basedatos::ordenes::SubArtGrup)
QUOVI_JSON_EXTERNO(basedatos::ordenes::ArtGrup)
QUOVI_JSON_EXTERNO(basedatos::ordenes::Orden)
QUOVI_JSON_EXTERNO(basedatos::ordenes::DireccionOrden)
QUOVI_JSON_EXTERNO(basedatos::ordenes::OrdenVid)
QUOVI_JSON_EXTERNO(basedatos::ordenes::ParmsVidObtVersOrd)
QUOVI_JSON_EXTERNO(basedatos::ordenes::ParmsVidObtDetalleOrd)
