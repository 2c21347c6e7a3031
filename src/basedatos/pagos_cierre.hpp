#pragma once
// Payments and closing of an account: registering a payment against this
// terminal's open cash cut (with the cash limit), cancelling one, merging
// the payments an integrated payment service registered in the cloud, the
// checks before closing, the closing itself (change out of the cash
// payments, business date, folio, closing stamp, save, cut, drawer) and the
// ticket that follows it.
//
// Lock order. Nothing here takes the cut table while it holds an account:
// what a payment needs from the cut table (the open cut's id and cash
// balance), from the configuration (the cash limit) and from the day
// counters (the business date) is read first, with nothing held, into a
// `PreviaPago`; only then is the account locked. Closing and the cloud merge
// lock the account themselves and release it before they recompute the cut,
// which takes the open-accounts map and each account (cortes_logica.hpp).
// Inside an account's lock only brief, inner parts are taken: the day
// counters (the closing folio), the id generator, the stamp's parts and the
// data store.
//
// Failures. Refusals (no open cut, the cash limit, a non-positive exchange
// rate, an unpaid or already closed account) change nothing. An amount
// beyond the decimal type changes nothing and is returned. A failed save
// keeps the change in memory and is returned so the screen can show it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "basedatos/acciones_ventas.hpp"
#include "basedatos/cuentas.hpp"
#include "librerias/decimal.hpp"
#include "librerias/resultado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/catalogo.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::cuentas {

/// The confirmation that asks whether to print the ticket of a closed account.
inline constexpr std::string_view ID_PREGUNTA_TICKET = "7aa7b126-4401-418f-935a-759ab232456d";
/// The notice that an account was closed.
inline constexpr std::string_view ID_AVISO_CIERRE = "ef8ca867-10b2-48ef-ba00-fca131fdfb0d";

/// What registering a payment reads before it locks the account.
struct PreviaPago {
  std::string id_corte;                // this terminal's open cut
  librerias::Decimal saldo_fs_fin;     // that cut's cash balance before the payment
  librerias::Decimal maximo_efectivo;  // the cash limit; in force above 0.01
  librerias::tiempo::Fecha dob;        // the business date
};

/// Reads this terminal's open cut, the cash limit and the business date,
/// each under its own lock and one at a time; text 111 "Se requiere un corte
/// de caja abierto" when the terminal has no open cut.
Resultado<PreviaPago> preparar_pago(const sistema::Contexto& ctx);

/// The amounts and texts of a payment as its caller gives them.
struct DatosPago {
  modelo::EstadoPago estado = modelo::EstadoPago::A;
  librerias::Decimal venta;    // amount applied to the account
  librerias::Decimal prop;     // tip
  std::string refer;           // reference typed with it
  std::string nombre;
  std::string formapago_sat;   // empty: the payment type's
  std::string trans_js;        // integrated payment's transaction text
  std::string store_id;
};

/// Registers a payment on the account (locked by the caller) with what
/// `preparar_pago` read before the lock. Refuses a payment type whose
/// exchange rate is not above 0, and a cash payment when the limit is above
/// 0.01 and the cut's balance before the payment is above the limit (text
/// 386). Otherwise the payment {the id, the business date, the state, the
/// type's id, class, currency and rate, the open cut, a new stamp, the
/// amounts, change 0, the texts} replaces a payment with the same id or is
/// appended; the paid totals are summed and the account saved. A failed save
/// keeps the payment. The caller recomputes the open cut after releasing the
/// account (`basedatos::cortes::recalc_cortes_abiertos`).
///
/// Lock order of a payment: `preparar_pago` takes the cut table, then the
/// configuration, then the day counters, each alone and released, with no
/// account held; then the caller locks the account and calls this, which
/// takes only inner parts (the stamp's, the id generator, the store). The
/// cut table is never taken while an account is held, so a cut
/// recomputation (map, then each account, then the cut table) can never
/// wait on a payment that waits on it.
Resultado<void> registrar_pago(Cuenta& cuenta, const sistema::Contexto& ctx, const PreviaPago& previa,
                               std::string id, const modelo::catalogo::TipoPago& tipo, const DatosPago& datos);

/// The whole sequence on an unlocked account: `preparar_pago`, the
/// registration under the account's lock, then, once the account is
/// released and when the payment was registered, the open cut's
/// recomputation. The first failure is returned.
Resultado<void> registrar_pago(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta, std::string id,
                               const modelo::catalogo::TipoPago& tipo, const DatosPago& datos);

/// Cancels the payment with that id (the account locked by the caller):
/// state C, a cancellation stamp, the cancellation text. In every case the
/// paid totals are summed and the account saved.
Resultado<void> cancelar_pago(Cuenta& cuenta, const sistema::Contexto& ctx, const std::string& id,
                              std::string trans_canc_js);

/// The largest difference between total and payments that does not count:
/// half a cent of the currency of the last applied payment in the account's
/// payment order, at its rate (0.005 × its `tipo_cambio`; a payment in the
/// branch's currency is registered at rate 1, so half a cent); zero without
/// applied payments. The payment that settles an account pays what was
/// pending rounded to cents of its currency, and a total with a half cent (a
/// percentage service) cannot be paid in cents: that rounding is nothing to
/// pay. The rounding of earlier payments is never forgiven: a shortfall left
/// after them is paid by the last one.
librerias::Decimal tolerancia_pagos(const Cuenta& cuenta);

/// What is still to pay (total − paid; negative when overpaid), zero when
/// its size is at most `tolerancia_pagos`. The closing checks, the payments
/// table's "Pendiente", the payment entry's "Saldo Pendiente" and "Exacto"
/// and the ticket's balance line all read it.
Resultado<librerias::Decimal> pendiente_cuenta(const Cuenta& cuenta);

/// The checks before closing, in this order: something still to pay (text
/// 188 "Se debe pagar el monto pendiente", read through `pendiente_cuenta`),
/// then logical payments above the total by more than `tolerancia_pagos`
/// (text 189); each refusal is posted as a red toast for
/// 6 s. An overpayment in cash is allowed: it becomes change.
bool validar_pagos_logicos(const Cuenta& cuenta, const sistema::Contexto& ctx);

/// What a closing did.
struct CierreCuenta {
  bool cerrada = false;          // the account was closed now (also when a save then failed)
  librerias::Decimal cambio;     // the change taken at this closing
  Resultado<void> guardado;      // a failed save of the account or of the cut
};

/// Closes the account (its handle, unlocked): the checks, then the change
/// out of the applied cash payments in map order (only what is still to
/// give: a reopened account keeps the change it gave before), closed, the
/// business date, this terminal's next folio, the closing stamp, the paid
/// totals, saved; then, released, the open cut recomputed, the drawer opened
/// when a cash payment was applied, and the notice or the print question
/// ("Cuenta cerrada" with the change). A closed account is refused (a red
/// toast): it never gets a second folio.
CierreCuenta cerrar_cuenta(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                           const AccionesVentas& acciones = {});

/// The change text of a closing notice: empty for no change, else three line
/// breaks, "Cambio" (text 121), ":" and seven blanks, the change rounded to
/// 2 places with exactly 2 decimals and thousands commas, and a line break.
std::string texto_cambio(const sistema::Contexto& ctx, const librerias::Decimal& cambio);

/// Once per frame: when the print question was accepted, closes it, empties
/// the pending ticket slot and prints the ticket of the account it held
/// through `acciones` (the screens pass the program's, as every other sales
/// operation gets them: there is no default).
void atender_modal_impr_ticket(const sistema::Contexto& ctx, const AccionesVentas& acciones);

/// Prints one copy of the account's ticket: at once on the local server;
/// elsewhere in a job of its own (`trabajo_impresion_ticket`).
void lanzar_impresion_ticket(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                             const AccionesVentas& acciones);

/// A client terminal's ticket job: the print as the change of
/// `acciones.cambio_sincronizado` (pull, print, push).
void trabajo_impresion_ticket(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                              const AccionesVentas& acciones);

/// Merges the payments the cloud holds for the account (its handle,
/// unlocked): a known id is replaced in its place, a new one appended; the
/// totals are summed and the account saved; released, the open cut is
/// recomputed. A failed request changes nothing and is returned.
Resultado<void> obt_pagos_nube(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                               const AccionesVentas& acciones);

/// The "message" text of a cloud reply that is a JSON object holding one as
/// a string; nothing for anything else.
std::optional<std::string> obt_mensaje_json(std::string_view respuesta);

}  // namespace basedatos::cuentas
