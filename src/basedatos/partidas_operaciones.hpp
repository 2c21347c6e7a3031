#pragma once
// Line operations of an open account: building a line, duplicating and
// cancelling the selected lines, applying and withdrawing discounts and
// service extras, picking the one selected unsent line for a line dialog,
// moving the selected lines to another account; and the catalogue lookups
// used around them.
//
// Every operation that takes an account runs with the caller holding that
// account's lock, except the move, which locks both accounts itself. Each
// works on a copy of the account and commits it with its recomputation: an
// amount that does not fit the decimal type is an error text and changes
// nothing. Save rules:
//   - building and duplicating lines save nothing;
//   - discounts and service extras (applied or withdrawn) save only when
//     every line has been sent to the kitchen (an account without lines
//     counts as sent); otherwise the change stays in memory until the next
//     operation that saves;
//   - cancelling lines always saves; moving always saves both accounts.
// A failed save keeps the change in memory and is returned.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "librerias/decimal.hpp"
#include "librerias/resultado.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/servicios.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::cuentas {

/// Error text of a move whose origin and destination are one account.
inline constexpr const char* ERROR_TRASLADO_MISMA_CUENTA =
    "No se pueden trasladar partidas a la misma cuenta de origen";

/// Every line has been sent to the kitchen (true for an account without lines).
bool todas_enviadas(const Cuenta& cuenta);

/// A new unselected line for the article, not yet in any account: measure
/// and tax rates from the article (0 when it is not in `articulos`), the
/// business date, a new stamp, zero amounts, not sent. The caller holds the
/// article table.
Partida nueva_partida(std::string id, const sistema::Contexto& ctx,
                      const sistema::PorId<modelo::menus::Articulo>& articulos, std::int32_t id_art,
                      const librerias::Decimal& mult, const librerias::Decimal& cant, const librerias::Decimal& pu,
                      std::int32_t mod_ord, std::uint32_t comensal, std::int32_t tiempo);

/// Appends a selected, unsent copy of every selected line (new ids at every
/// level, no discount shares) and unselects the sources; orders the lines
/// when the account separates them and recomputes. True when any line was
/// copied; with none selected nothing changes.
Resultado<bool> duplicar_partidas(Cuenta& cuenta, const sistema::Contexto& ctx);

/// Copies sub-lines with new ids at every level, zero amounts and no
/// shares. Refuses a list that nests deeper than allowed.
Resultado<std::vector<SubPartida>> copiar_sub_partidas(const sistema::Contexto& ctx,
                                                       const std::vector<SubPartida>& sub_partidas);

/// Cancels the selected lines: one new cancellation record (the reason's
/// type id and text, a new stamp) that every selected line is linked to and
/// made inactive by, sent or not; the lines go to the kitchen again in one
/// grouping titled text 373 in the operator's language ("Anulación" in
/// Spanish), its lines inactive, with the reason's name (or "---"),
/// ": " and the text as subtitle, each taking the grouping's send id. No
/// line stays selected; the account is recomputed and saved. The article
/// table is held from the grouping to the end (after the account, as a send
/// holds it). A recomputation that fails changes nothing and stores no
/// order; a failed save of an order or of the account keeps the
/// cancellation and is returned.
Resultado<void> anular_partidas(Cuenta& cuenta, const sistema::Contexto& ctx, std::int32_t tipo, std::string motivo);

/// Applies a discount. A line discount ("I") of a catalogue discount that
/// is already applied with the same value reuses that discount's key; the
/// selected lines get a share of it (a share of an earlier value of the same
/// catalogue discount is re-pointed). Account discounts and promotions are
/// inserted under their key. Recomputes; saves when every line is sent.
Resultado<void> agregar_descuento(Cuenta& cuenta, const sistema::Contexto& ctx, Descuento descuento);

/// Withdraws the discount with that key (inactive, cancellation stamp; its
/// shares stay). Recomputes and saves when every line is sent, also for a
/// key that is not there.
Resultado<void> cancelar_descuento(Cuenta& cuenta, const sistema::Contexto& ctx, const std::string& clave);

/// Applies a service extra of the catalogue under a new key, with the tax
/// rates and measure of its article; an article missing from the catalogue
/// adds nothing. Recomputes; saves when every line is sent.
Resultado<void> agregar_serv_extra(Cuenta& cuenta, const sistema::Contexto& ctx, std::int32_t id_srvex,
                                   const modelo::servicios::ServExtra& definicion);

/// Withdraws the service extra with that key. Recomputes; saves when every
/// line is sent.
Resultado<void> cancelar_serv_extra(Cuenta& cuenta, const sistema::Contexto& ctx, const std::string& clave);

/// The one selected line, when it is unsent: text 146 when none is selected
/// or a selected one was sent, text 34 when more than one is selected. With
/// `mostrar` the error is also posted as a red toast for 6 s.
Resultado<Partida*> obt_partidas_sel_no_ordenadas(Cuenta& cuenta, const sistema::Contexto& ctx, bool mostrar);

/// Moves the selected lines of `origen` to the end of `destino`, each with
/// one more move record naming the origin, together with the line discounts
/// their shares name (an active one left with no share in the origin leaves
/// the origin's discounts), then recomputes and saves both
/// (both saves always run; the first error is returned). The caller holds
/// neither account: both are locked together here, in one fixed order
/// whichever is the origin, so two opposite moves never wait on each other.
/// The same account as origin and destination is refused.
Resultado<void> trasladar_partidas(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& origen,
                                   const sistema::Parte<Cuenta>& destino);

// =============================================================================
// Catalogue lookups
// =============================================================================

/// A copy of the payment type, or nothing.
std::optional<modelo::catalogo::TipoPago> obt_tipo_pago(const sistema::Contexto& ctx, std::int32_t id);

/// The payment type's name, or "???".
std::string obt_nom_catalogo(const sistema::Contexto& ctx, std::int32_t id);

}  // namespace basedatos::cuentas
