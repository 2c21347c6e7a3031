#pragma once
// Account amounts: every derived amount of one account recomputed from its
// lines, sub-lines, discounts and service extras, in exact decimals.
//
// `calcular_montos` runs these steps, each over the lines and map entries in
// their stored order:
//   1. every applied discount's `monto` back to 0 (promotions also inactive);
//   2. line amounts: round2(mult × cant × pu), shares reset, sub-lines
//      (round2(mult × mu) each, skipped whole where mu is 0);
//   3. line discounts ("I") on each line's own subtotal;
//   4. automatic promotions ("G"), only for accounts not made from a
//      pre-account (promociones.hpp);
//   5. account discounts ("C") spread over the active lines and their
//      sub-lines by one factor, the rounding residue moved onto the last
//      lines that got a share;
//   6. totals and the taxes inside them, per line and sub-line;
//   7. service extras, a percentage one on the running total;
//   8. the account's totals, then its article counts.
// Line and sub-line amounts, shares and the account's two taxes are rounded
// to 2 places, per-item taxes to 6, half to even; the account `total` and a
// percentage service extra are not rounded.
//
// The computation works in place, with every value it may change kept aside
// first: an amount that does not fit the decimal type is returned as an
// error text and leaves the account as it was. It never saves. It takes the catalogue's
// discount table during step 4, after the caller's account lock.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "librerias/decimal.hpp"
#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::cuentas {

/// Running sums of one computation.
struct SumasMontos {
  Decimal subtotal;   // S: active lines with their sub-lines
  Decimal desc_indv;  // DI: line discounts and promotions
  Decimal desc_glob;  // DG: account discounts
  Decimal srvex;      // SX: service extras
  Decimal total;      // T
  Decimal imp1;       // I1
  Decimal imp2;       // I2
};

/// Recomputes every amount of the account (locked by the caller). On an
/// error the account is unchanged.
Resultado<void> calcular_montos(Cuenta& cuenta, const sistema::Contexto& ctx);

/// Sums the applied payments into `monto_pagado` and `monto_prop` and saves
/// the account. A sum that does not fit leaves the account unchanged and
/// saves nothing; a failed save keeps the sums and is returned.
Resultado<void> calc_pagado_y_guardar(Cuenta& cuenta, const sistema::Contexto& ctx);

// =============================================================================
// The pieces of the computation (exact; an overflow throws ErrorMonto, which
// `calcular_montos` turns into its error text)
// =============================================================================

/// Sets the amounts of the sub-lines for the top line's multiplier `m` and
/// returns their sum; a sub-line with `mu` 0 is skipped with all below it.
Decimal calcular_sub_partidas(std::vector<SubPartida>& sub_partidas, const Decimal& m);

/// Gives the sub-lines their shares of the account discount `id_trans` by
/// the factor `f`; returns the sum granted. Sub-lines with `mu` 0, which the
/// computation leaves as stored, and everything below them take no share.
/// A share missing from a sub-line is created, or, without `crear`, ends the
/// call with detalle::FaltaParte.
Decimal repartir_descuento_sub_partidas(const sistema::Contexto& ctx, std::vector<SubPartida>& sub_partidas,
                                        const std::string& id_trans, const Decimal& f, bool crear = true);

/// Sets `total`, `imp1` and `imp2` of one item and, with sums, adds them in.
void calcular_impuestos(Montos& montos, const TasasImpuestos& tasas, SumasMontos* sumas);

/// The same for every sub-line whose `mu` is not 0, recursively.
void calcular_impuestos_sub_partidas(std::vector<SubPartida>& sub_partidas, SumasMontos* sumas);

/// The tax inside a tax-inclusive amount: (x / (1 + r)) × r, unrounded; 0
/// unless r is greater than 0.
Decimal impuesto_incluido(const Decimal& x, const Decimal& r);

/// Sum of the `montos` of a line's first-level sub-lines whose `mu` is not 0
/// and of theirs, at every level, as the computation counts them. Adding it
/// to the line's own amounts gives what the line sold with its sub-lines.
Montos sumar_montos_cuentas(const Partida& partida);

namespace detalle {

/// An amount that does not fit the decimal type, or a division by zero,
/// inside the computation. Never leaves this module.
struct ErrorMonto {
  std::string texto;
};

/// Throws ErrorMonto with the text (kept out of line: the rare path).
[[noreturn]] void lanzar_error_monto(std::string texto);

inline Decimal o_error(Resultado<Decimal>&& r) {
  if (!r) [[unlikely]]
    lanzar_error_monto(std::move(r.error()));
  return *r;
}

/// Adding or taking away this zero leaves `a` exactly as the decimal
/// arithmetic would: same value, same scale, no stray minus sign. Most
/// shares and discounts of an account are 0, so this spares much of the
/// arithmetic of a recomputation.
inline bool cero_neutro(const Decimal& cero, const Decimal& a) {
  return cero.es_cero() && cero.escala() <= a.escala() && !(a.es_cero() && a.signo());
}

/// Checked arithmetic: the result, or ErrorMonto with the decimal's text.
/// The general operations out of line, for the rare operands the direct
/// paths leave to them.
Decimal sumar_general(const Decimal& a, const Decimal& b);
Decimal restar_general(const Decimal& a, const Decimal& b);
Decimal multiplicar_general(const Decimal& a, const Decimal& b);
/// Sums and differences of two amounts that are not negative and share a
/// scale inline, the rest out of line. The direct sum or difference comes
/// before the zero checks: at one scale it gives what they would give.
Decimal sumar_resto(const Decimal& a, const Decimal& b);
Decimal restar_resto(const Decimal& a, const Decimal& b);
/// The plain zero (scale 0, no sign) that a reset amount holds is neutral
/// to every value without a sign bit, as `cero_neutro` finds.
[[gnu::always_inline]] inline Decimal sumar(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (a.sumar_positivos(b, r)) [[likely]]
    return r;
  if (b.bits() == 0 && !a.signo()) return a;
  if (a.bits() == 0 && !b.signo()) return b;
  return sumar_resto(a, b);
}
[[gnu::always_inline]] inline Decimal restar(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (a.restar_positivos(b, r)) [[likely]]
    return r;
  if (b.bits() == 0 && !a.signo()) return a;
  return restar_resto(a, b);
}
inline Decimal multiplicar(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (a.multiplicar_directo(b, r)) [[likely]]
    return r;
  return multiplicar_general(a, b);
}
inline Decimal dividir(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (a.dividir_directo(b, r)) [[likely]]
    return r;
  return o_error(a.dividir(b));
}
inline Decimal r2(const Decimal& x) { return x.redondear(2); }
inline Decimal r6(const Decimal& x) { return x.redondear(6); }
/// round2(a × b), in one step where the product allows.
inline Decimal r2_producto(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (a.multiplicar_redondeado(b, 2, r)) [[likely]]
    return r;
  return r2(multiplicar_general(a, b));
}

inline const Decimal& menor(const Decimal& a, const Decimal& b) { return b < a ? b : a; }

/// A new id for a share or an entry; ErrorMonto when none can be issued.
std::string id_nuevo(const sistema::Contexto& ctx);

/// Every share back to inactive with zeros.
void reiniciar_partes(std::span<DescuentoPartida> partes);

/// The first share of the list keyed by `id_trans`, or null.
DescuentoPartida* buscar_parte(std::vector<DescuentoPartida>& partes, const std::string& id_trans);

/// The same share, appended with a new id and zeros when the list has none;
/// without `crear` a missing one ends the call with FaltaParte instead.
DescuentoPartida& parte_o_nueva(const sistema::Contexto& ctx, std::vector<DescuentoPartida>& partes,
                                const std::string& id_trans, bool crear = true);

/// A share that a walk which must not create shares found missing.
struct FaltaParte {};

/// Active lines at the end of an account whose account-discount shares are
/// given one discount at a time; the lines before them get the shares of
/// every account discount in one visit (see calcular_en).
inline constexpr std::size_t COLA_REPARTO = 8;

/// One item's share of an account discount by the factor `f`: round2(its
/// net × f), when neither is 0, written into its share of `id_trans` (found
/// or made by parte_o_nueva) counting `cant` units, and added to the item's
/// discount and to `suma`. The share's record, or null when it got none.
DescuentoPartida* dar_parte(const sistema::Contexto& ctx, Montos& montos, std::vector<DescuentoPartida>& partes,
                            const Decimal& cant, const std::string& id_trans, const Decimal& f, Decimal& suma,
                            bool crear);

/// What a computation may change in an account, kept so that a failed one
/// can be undone (defined with `calcular_montos`).
class Respaldo;

/// Recomputes in place; may leave the account half done when it throws.
/// `cola` is the number of last active lines given their account-discount
/// shares one discount at a time (all of them when it is at least the
/// account's active lines); the result is the same for every value. With a
/// `respaldo` (made before the call), step 2 adds each line to it just
/// before it resets that line, so that its shares are read once there.
void calcular_en(Cuenta& cuenta, const sistema::Contexto& ctx, std::size_t cola = COLA_REPARTO,
                 Respaldo* respaldo = nullptr);

/// Runs `cambio` on a copy of the account and, when it succeeds, puts the
/// copy in the account's place. ErrorMonto (or any other failure) becomes
/// the error text "No se pudieron calcular los montos de la cuenta: " and
/// its cause, and leaves the account as it was.
Resultado<void> cambiar_en_copia(Cuenta& cuenta, const std::function<Resultado<void>(Cuenta&)>& cambio);

}  // namespace detalle

}  // namespace basedatos::cuentas
