#pragma once
// The cloud's side of payments: the payments an integrated payment service
// registered for an account, and the two operations on an integrated
// payment (cancelling it, reprinting its voucher), which the cloud must
// accept before anything changes here.
#include <string>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::cuentas {

/// The payments the cloud holds for the account (body {"id_c": id}).
Resultado<std::vector<Pago>> pedir_pagos_nube(const sistema::Contexto& ctx, const std::string& id_c);

/// Cancels the payment after the cloud accepted {"id_cp": id}: state C with
/// the reply text as `trans_canc_js`, totals summed, account saved, open
/// cuts recomputed. A refusal is a red toast without lifetime and changes
/// nothing; a failed save is shown (red toast, stderr) and the cancellation
/// stands.
void trabajo_anular_pago_nube(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                              const std::string& id_pago);

/// Asks the cloud to reprint the payment's voucher: the reply as a green
/// toast for 10 s, an error as a red toast without lifetime.
void trabajo_reimprimir_pago_nube(const sistema::Contexto& ctx, const std::string& id_pago);

/// Start the jobs above in the worker slot, with texts 116 "Procesando
/// anulación" and 364 "Procesando reimpresión"; false when the slot is busy.
bool lanzar_anular_pago_nube(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                             const std::string& id_pago);
bool lanzar_reimprimir_pago_nube(const sistema::Contexto& ctx, const std::string& id_pago);

}  // namespace basedatos::cuentas
