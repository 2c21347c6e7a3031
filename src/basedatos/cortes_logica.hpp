#pragma once
// Cash cuts at work: finding this terminal's open cut, recomputing a cut's
// totals from its manual movements and from the applied payments of the
// open accounts, recording a manual movement, closing a cut with or without
// the counted cash, and closing every open cut at the end of the day.
//
// Lock order. A recomputation reads the payments first and takes the cut
// table only to put the sums in:
//   recalculation turn → open-accounts map → one account at a time
//   (all released) → cut table → the data store's own locks
// The cut table is never held while an account is awaited. A thread that
// holds an account may wait for the day counters (closing takes a folio,
// saving a closed account reads the business date), and the end of day holds
// the day counters while it closes the cuts: a recomputation that waited for
// an account while holding the cut table could close that circle. The
// recalculation turn (one per process) keeps two recomputations from
// putting their sums in out of order; it is never taken while an account or
// the cut table is held, and the end of day does not take it (closing
// without a count recomputes nothing).
//
// Operations name the cut by its id rather than receive it locked, so that
// they can read the payments before they lock the table. The device number
// and the stamps are read before the cut table is taken. A cut is saved
// (kind `Cortes`, no expiry) while the table is still held, so its saves land
// in the order of its changes; the audit entry of a closing is written after
// the table is released.
//
// Failures. An amount beyond the decimal type leaves the cut as it was and
// is returned; a failed save or audit entry keeps the change in memory and
// is returned; none is dropped.
#include <cstdint>
#include <optional>
#include <string>

#include "basedatos/acciones_ventas.hpp"
#include "basedatos/cortes.hpp"
#include "librerias/decimal.hpp"
#include "librerias/resultado.hpp"
#include "modelo/enums.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::cortes {

/// The id of this terminal's open cut: the first cut in table order whose
/// `trm` is this terminal's number and that is open.
std::optional<std::string> obt_id_corte_abierto(const sistema::Contexto& ctx);

/// The same, or text 111 "Se requiere un corte de caja abierto".
Resultado<std::string> obt_id_corte_abierto_res(const sistema::Contexto& ctx);

/// The applied payments tied to the cut `id_corte` among the accounts of the
/// open-accounts map, summed per payment type and as cash sales. Takes the
/// map and each account in turn; the caller holds no account and not the
/// cut table. An amount beyond the decimal type is an error.
Resultado<RecalculoCorte> reunir_pagos(const sistema::Contexto& ctx, const std::string& id_corte);

/// Recomputes the cut `id_corte`, open or not, and saves it: movements,
/// payments per type, cash sales, refunds 0, final balance. A cut that is not
/// in the table is an error.
Resultado<void> recalc_corte(const sistema::Contexto& ctx, const std::string& id_corte);

/// Recomputes and saves this terminal's open cut; nothing at all when it has
/// none. Called after every payment change, with no account held.
Resultado<void> recalc_cortes_abiertos(const sistema::Contexto& ctx);

/// Records a manual cash movement in the cut (a new id, category 0, a new
/// stamp, active), recomputes and saves the cut, then opens the cash drawer
/// and prints the movement's ticket with a copy of the cut. An amount that
/// cannot be added leaves the cut without the movement; a cut that is no
/// longer open is refused with text 387 and nothing is recorded.
Resultado<void> agregar_movimiento_fisico(const sistema::Contexto& ctx, const std::string& id_corte,
                                          modelo::TipoMovimiento tipo, std::string concepto,
                                          const librerias::Decimal& monto, const AccionesVentas& acciones = {});

/// Closes the cut: no longer open, the closing stamp. With the counted cash,
/// the cut is first recomputed and its difference becomes the balance minus
/// the count, so the final balance is the count (a positive difference is
/// missing cash); without it the amounts stay as they are. Saves the cut and
/// writes the audit entry `Corte` "{id}, Cerrar Corte" (text 84).
Resultado<void> cerrar_corte(const sistema::Contexto& ctx, const std::string& id_corte,
                             const std::optional<librerias::Decimal>& contado);

/// Closes every open cut of any terminal without a count, in table order.
/// Takes neither the day counters nor the recalculation turn, so the end of
/// day may call it while it holds the day counters. Returns the first
/// failure; every cut is closed and saved all the same.
Resultado<void> cerrar_cortes_abiertos(const sistema::Contexto& ctx);

/// The end of day's link: `cerrar_cortes_abiertos`, its failure posted as a
/// red toast without a lifetime.
void cerrar_cortes_abiertos_fin_de_dia(const sistema::Contexto& ctx);

/// Saves the cut: kind `Cortes`, its id as the file key, no expiry.
Resultado<void> guardar_corte(const sistema::Contexto& ctx, const Corte& corte);

}  // namespace basedatos::cortes
