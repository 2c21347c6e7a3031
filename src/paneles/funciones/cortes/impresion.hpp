#pragma once
// The cash-cut report ("Corte de caja") of one cut: its identification,
// the cash block from the opening to the final balance, then the payment
// types in summary (one row per type) or in detail (every applied payment
// of the cut, account by account).
#include "basedatos/cortes.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::funciones::cortes::impresion {

/// Prints the report of the copy of the cut on the default printer, then
/// writes the audit entry (also after a failed send). Without a default
/// printer nothing is printed or written.
void imprimir_corte(const ::sistema::Contexto& ctx, const basedatos::cortes::Corte& corte, bool detalle);

/// Starts `imprimir_corte` on a thread of its own.
void lanzar_imprimir_corte(const ::sistema::Contexto& ctx, basedatos::cortes::Corte corte, bool detalle);

}  // namespace paneles::funciones::cortes::impresion
