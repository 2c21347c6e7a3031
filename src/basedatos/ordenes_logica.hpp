#pragma once
// Kitchen orders of an account: sending its unsent lines, the grouping of
// one send (or one cancellation) into orders by destination, kitchen
// category and order mode, the storing of those orders, and the local
// server's two answers to the kitchen displays.
//
// Routing. A line goes, for each kitchen category of its article (an id of 0
// is ignored), to the destination of the first routing rule whose origin is
// the account's table (`Mesa`) or, for an account without a table, the
// terminal of the line's stamp (`Term`), whose category is that category and
// whose destination is of the category's kind (printer or display). The
// line's sub-lines travel inside it; a sub-line whose own article routes to
// a destination that its line (or an ancestor sub-line that became an order
// line of its own) does not reach becomes an order line of its own there:
//   - its `mult` is the top line's `mult` and its `cant` its own quantity,
//     since a sub-line's quantity is per unit of its line: routed with
//     `mult` 1, a line of 3 burgers with one drink each would ask the bar
//     for one drink when three were sold;
//   - it carries its own sub-lines, so those are not routed again to the
//     destinations it reaches (they would reach the kitchen twice).
// Equal lines of one order are merged (ordenes.hpp, `agregar_linea`). A
// cancellation is grouped and merged as a send is; then every line of its
// orders (sub-lines routed as lines of their own included) is made
// inactive before they are saved, which is how a kitchen display tells a
// cancellation from a new order. A kitchen ticket prints them all the same.
//
// Lock order of a send: the account (held by the caller), the article table,
// the day counters (briefly, for the business date), the id generator and
// the stamp's parts (briefly), the routing rules (held by the grouping until
// it is stored), the order table (while storing). The saves of the orders
// happen under the order table's lock so that a display never sees an order
// whose index entry is older than the order.
//
// Saves. A failed save of an order keeps the order published in the order
// table and is returned; a failed save of the account keeps the sent marks
// (the kitchen has the orders: nothing is ever sent twice) and is returned.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "basedatos/ordenes.hpp"
#include "basedatos/responsable.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/resultado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/menus.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::cuentas {

/// The texts of the notes of a line or sub-line, sorted by bytes (a text
/// that is a prefix of another comes first).
std::vector<std::string> notas_ordenadas(const Partida& partida);
std::vector<std::string> notas_ordenadas(const SubPartida& sub_partida);

/// Sends the account's unsent lines (the caller holds the account): every
/// line without an order id, active or not, gets the send's id, business
/// date and stamp and is routed; the orders are stored; then, when any line
/// was unsent, no line stays selected, the account is recomputed and saved.
/// With no unsent line nothing changes and nothing is saved. A line whose
/// sub-lines nest deeper than allowed is refused before anything changes.
/// Errors: no id for the send, the refusal above, then (the send kept) the
/// first failed save of an order, a failed recomputation or a failed save
/// of the account.
Resultado<void> comandar(Cuenta& cuenta, const sistema::Contexto& ctx);

}  // namespace basedatos::cuentas

namespace basedatos::ordenes {

/// The kitchen sub-lines of a list of sub-lines: every one, whatever its
/// amount or option flag, with its sorted notes and its own sub-lines
/// converted the same way; sorted stably by article, then quantity.
std::vector<SubArtGrup> convertir_sub_partidas(const std::vector<cuentas::SubPartida>& sub_partidas);

/// The grouping of one send or one cancellation into kitchen orders. It
/// holds the routing rules locked from `nuevo` until `guardar`, and reads
/// the article table that its caller holds locked for as long.
class AgrupadorOrdenes {
 public:
  /// A new grouping: a new send id, the business date, the send stamp, then
  /// the routing rules locked. `titulo` is empty for a send; a grouping
  /// with a title announces cancelled lines (see `guardar`). Fails only
  /// when no id can be issued.
  static Resultado<AgrupadorOrdenes> nuevo(const sistema::Contexto& ctx,
                                           const sistema::PorId<modelo::menus::Articulo>& articulos,
                                           std::string titulo, std::string subtitulo, const std::string& id_c,
                                           const std::string& nom_c, const std::string& nom_ms, std::int32_t ms);

  AgrupadorOrdenes(AgrupadorOrdenes&&) noexcept = default;
  AgrupadorOrdenes& operator=(AgrupadorOrdenes&&) noexcept = default;

  const std::string& id_envio() const noexcept { return id_envio_; }
  const librerias::tiempo::Fecha& dob() const noexcept { return dob_; }
  const Responsable& registro() const noexcept { return registro_; }
  /// The orders built so far, by order key, in creation order.
  const librerias::MapaOrdenado<std::string, Orden>& ordenes() const noexcept { return ordenes_; }

  /// Routes one line and its sub-lines (see the file comment). The line's
  /// stamp gives the terminal of an account without a table.
  void agregar_partida(const cuentas::Partida& partida);

  /// Saves every built order (kind `Ordenes`, its key as the file key,
  /// expiring one day after the business date), the lines of a titled
  /// grouping made inactive first (`anunciar_anulacion`, once they are
  /// merged), and puts it into the order
  /// table under its key, replacing an order with the same key; then
  /// releases the routing rules. A failed save is remembered and the order
  /// is published all the same; the first failure is returned.
  Resultado<void> guardar(const sistema::Contexto& ctx) &&;

 private:
  /// A (kitchen category, destination) pair that already carries a line.
  using Par = std::pair<modelo::Dispositivo, modelo::Dispositivo>;

  AgrupadorOrdenes(const sistema::PorId<modelo::menus::Articulo>& articulos,
                   sistema::Compartido<DirOrdenes>::Guardia reglas)
      : articulos_(&articulos), reglas_(std::move(reglas)) {}

  /// Routes the sub-lines of a line: `mult` is the top line's, `pares` what
  /// the line and the sub-line's ancestors already reach.
  void agregar_sub_partidas(const std::vector<cuentas::SubPartida>& sub_partidas, const librerias::Decimal& mult,
                            std::int32_t mod_ord, std::int32_t tiempo, const modelo::Origen& origen,
                            const std::vector<Par>& pares);

  /// Adds an order line to the order of (category, destination, mode),
  /// creating the order when it is the first line to go there.
  void agregar_a_orden(ArtGrup linea, std::int32_t mod_ord, const modelo::Dispositivo& categoria,
                       const modelo::Dispositivo& destino);

  const sistema::PorId<modelo::menus::Articulo>* articulos_;  // locked by the caller
  sistema::Compartido<DirOrdenes>::Guardia reglas_;             // the routing rules, held
  std::string id_envio_;                                        // the send id: `id_ord` of every order
  librerias::tiempo::Fecha dob_;                                // business date of the send
  Responsable registro_;                                        // the send stamp
  std::string titulo_;                                          // empty for a plain send, else a cancellation
  std::string subtitulo_;
  std::string id_c_;                                            // the account's id, name, table
  std::string nom_c_;
  std::string nom_ms_;
  std::int32_t ms_ = 0;
  librerias::MapaOrdenado<std::string, Orden> ordenes_;         // by order key
};

/// Saves one kitchen order: kind `Ordenes`, its key as the file key, expiring
/// one day after the business date.
Resultado<void> guardar_orden(const sistema::Contexto& ctx, const std::string& clave, const Orden& orden);

// =============================================================================
// The kitchen displays' requests, answered on the local server
// =============================================================================

/// The text of a request for an order that is not there.
inline constexpr std::string_view ORDEN_NO_ENCONTRADA = "Orden no encontrada";

/// "vid_obt_vers_ord": the body is `ParmsVidObtVersOrd`; the reply is the
/// JSON object of the key of every order routed to that display, and found
/// in the local file index, to its local version. A body that does not
/// decode gives the body codec's text ("Error al deserializar CuerpoVn: …"). Holds the order table and then the
/// file index together.
Resultado<std::string> vid_obt_vers_ord(const sistema::Contexto& ctx, std::string_view cuerpo);

/// "vid_obt_detalle_ord": the body is `ParmsVidObtDetalleOrd`; the reply is
/// the `OrdenVid` {local version, `borrar` false, the order}, or "Orden no
/// encontrada" when the order or its index entry is missing. Holds the order
/// table, releases it, then takes the file index.
Resultado<std::string> vid_obt_detalle_ord(const sistema::Contexto& ctx, std::string_view cuerpo);

}  // namespace basedatos::ordenes
