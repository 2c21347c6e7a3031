#pragma once
// Automatic promotions: step 4 of the account computation.
//
// Each promotion is a catalogue discount of kind "G" whose grouping rule is
// automatic and has groups. For each one, in table order:
//  - collecting: every active line with available units (its `mult` minus
//    the units its shares already cover) that passes the promotion's day,
//    hour and order-mode limits goes, with those units, into the first group
//    that lists its article; the groups' entries are pooled in buckets, one
//    per article when the rule accumulates equal articles only, otherwise one
//    for all;
//  - applying: a bucket holds n whole promotions (the smallest quotient of a
//    group's units by its `acumular`, rounded down); in each group the
//    cheapest units up to n × `afectar` receive the action, and n ×
//    `acumular` units are consumed, each consumed unit recorded as a share
//    of the promotion's account entry, also when it received nothing.
// The account entry of a promotion is created once and found again by its
// catalogue id on later computations.
#include "basedatos/cuentas.hpp"
#include "librerias/decimal.hpp"
#include "modelo/descuentos.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::cuentas {

/// Applies the promotions of `tabla` to the account, adding the amounts to
/// the lines' `desc` and to `desc_indv`. Exact; an overflow throws
/// detalle::ErrorMonto (the account computation catches it).
void aplicar_promociones(Cuenta& cuenta, const sistema::Contexto& ctx, const modelo::descuentos::TablaDescuentos& tabla,
                         librerias::Decimal& desc_indv);

/// The discount of a new unit price `valor` on `aff` units of a line priced
/// `pu`, whose gross is `bruto` = round2(aff × pu): the gross minus
/// round2(aff × valor), kept between 0 and the gross. A new price above the
/// line's price grants nothing (a promotion never raises a price) and a
/// negative one counts as 0 (no unit ever costs less than nothing).
librerias::Decimal descuento_nuevo_pu(const librerias::Decimal& aff, const librerias::Decimal& bruto,
                                      const librerias::Decimal& valor);

}  // namespace basedatos::cuentas
