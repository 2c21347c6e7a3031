#pragma once
// The payments dialog "modal pagos" of an open account: the payment-type
// column, the payment-entry window ("modal intento pago <id>") with its
// amount, reference, tip and percentage fields and keypad, the payments
// table, the bar with "Regresar", "Cerrar cuenta", "Facturar" and the
// cloud revalidation "🔃"; registering and cancelling payments; payments of
// an integrated type (through the cloud, or the cash recycler); closing.
//
// The owner (the account screen, the pre-account viewer) makes the value
// with `nuevo_modal`, calls `modal_pagos` every frame while it holds it and
// drops it in the frame its `cerrar` is set.
//
// Neighbours reached through seams, so tests can put recording doubles in:
// the cash-recycler conversation (`poner_cobrar_reciclador`), the invoice
// job that "Facturar" starts after a closing (the invoicing module's
// `paneles::facturacion::poner_lanzar_factura`) and the calls the sales
// logic makes into the printer, the drawer, the cloud and the sync layer
// (`poner_acciones`; the program's by default).
//
// Threads. Everything here runs on the interface thread except the
// registration job of a client terminal, the integrated-payment worker and
// the recycler worker. An entry's `terminado` and `ocupado` are the values
// they share with it, each behind its own lock.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/acciones_ventas.hpp"
#include "basedatos/cuentas.hpp"
#include "librerias/decimal.hpp"
#include "librerias/resultado.hpp"
#include "modelo/catalogo.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {
using CuentaCompartida = sistema::Parte<basedatos::cuentas::Cuenta>;
}

namespace paneles::ventas::cuenta::pagos {

using librerias::Decimal;

/// The confirmation that asks whether to cancel a payment.
inline constexpr std::string_view ID_CONFIRMAR_ANULAR_PAGO = "0069d33b-43bd-41a3-9042-33cde9f657b7";
/// The cloud client's text for a connection that could not be made.
inline constexpr std::string_view ERROR_CONEXION = "Error de conexión (Es)";
/// Polls of an integrated payment's outcome, one second apart.
inline constexpr int kSondeosPago = 240;

/// The payment-entry window of one payment type.
struct IntentoPago {
  std::string id_cuenta;                   // account id, sent as "id_c"
  modelo::catalogo::TipoPago tipo_pago;    // copy of the pressed type
  std::string monto;                       // field 0: amount, in the type's currency
  std::string referencia;                  // field 1
  std::string propina;                     // field 2: tip amount
  std::string porcentaje;                  // field 3: tip percentage
  std::string total;                       // amount plus tip ("Total a Cobrar")
  sistema::Parte<bool> terminado = sistema::nueva_parte<bool>(false);  // the window closes
  CuentaCompartida cuenta;
  Decimal pendiente;                       // pending amount in the type's currency, fixed at opening
  Decimal valor_monto;                     // value of `monto` (0 when it does not read)
  Decimal valor_propina;                   // value of `propina`
  bool redondear = false;                  // a derived tip is rounded to whole units
  std::uint8_t modo_propina = 3;           // 2: the tip drives; 3: the percentage drives
  std::uint8_t campo = 0;                  // field the keypad edits
  sistema::Parte<bool> ocupado = sistema::nueva_parte<bool>(false);  // its registration or attempt runs
  sistema::Parte<std::vector<std::string>> intentos =
      sistema::nueva_parte<std::vector<std::string>>();  // payment ids of its cloud attempts
};

/// The payments dialog.
struct ModalPagos {
  std::string id_cuenta;                    // the account being paid
  std::optional<IntentoPago> intento;       // the open entry window
  std::optional<std::string> id_pago_anular;  // payment whose cancellation awaits the answer
  CuentaCompartida cuenta;
  bool cerrar = false;                      // "Regresar": the owner drops the dialog
  bool facturar = false;                    // the "Facturar" toggle handed to closing
};

/// A new dialog: "Facturar" starts on only in Guatemala.
ModalPagos nuevo_modal(const sistema::Contexto& ctx, std::string id_cuenta, CuentaCompartida cuenta);

/// The frame: the dialog, the entry window over it, the cancellation answer.
void modal_pagos(ModalPagos& m, sistema::Contexto& ctx);

// --- payment types and the entry -----------------------------------------

/// The fill of a payment-type button: white when the text is not "#RRGGBB".
/// Whether it gets the grey border: red and green both 221 or more and blue
/// not 0.
struct EstiloTipo {
  std::uint8_t fondo[3] = {255, 255, 255};
  std::uint8_t texto[3] = {0, 0, 0};
  bool borde = false;
};
EstiloTipo estilo_tipo(const modelo::catalogo::TipoPago& tipo);

/// The types offered as buttons, in table order: active and shown.
std::vector<modelo::catalogo::TipoPago> tipos_ofrecidos(const sistema::Contexto& ctx);

/// A new entry for the type: pending = the account's pending amount as the
/// table and the closing count it (`basedatos::cuentas::pendiente_cuenta`,
/// read under the account's lock) ÷ rate, 2 places half to even; then one
/// recalculation. A rate
/// of 0 or below is refused, in the current language.
Resultado<IntentoPago> nuevo_intento(const ModalPagos& m, const modelo::catalogo::TipoPago& tipo,
                                     const sistema::Contexto& ctx);

/// The recalculation after a field changed.
void recalcular_entrada(IntentoPago& e);

/// The payment-type column; a press replaces the dialog's entry.
void panel_tipos_pago(ModalPagos& m, sistema::Contexto& ctx);
void botones_tipos_pago(ModalPagos& m, sistema::Contexto& ctx);
/// The entry window's body, field column and buttons.
void cuerpo_intento(IntentoPago& e, sistema::Contexto& ctx);
void campos_intento(IntentoPago& e, sistema::Contexto& ctx);
void botones_intento(IntentoPago& e, sistema::Contexto& ctx);

// --- registering and cancelling -------------------------------------------

/// What the registration hands its action.
struct SolicitudPago {
  modelo::catalogo::TipoPago tipo;
  CuentaCompartida cuenta;
  sistema::Parte<bool> terminado;
  sistema::Parte<bool> ocupado;
  std::string referencia;
  Decimal venta;  // amount × rate
  Decimal prop;   // tip × rate
  std::string cobro;  // a recycler collection ("<operation id>, <amount>"): refusals stay, with it
};

/// The checks of "Aceptar" (texts 217, 112, 370, 367, 369), then the action.
/// A refusal comes back; nothing comes back while an earlier one runs.
std::optional<std::string> registrar_pago(IntentoPago& e, const sistema::Contexto& ctx);

/// The amounts in the branch currency: sale and tip times the rate. Text
/// 217 when a product leaves the decimal range.
Resultado<std::pair<Decimal, Decimal>> montos_pago(const IntentoPago& e);

/// The background account action that adds the payment (state A).
void lanzar_registrar_pago(const sistema::Contexto& ctx, SolicitudPago s);

/// The answer of the cancellation question (every frame).
void atender_anulacion(ModalPagos& m, const sistema::Contexto& ctx);

// --- the payments table ----------------------------------------------------

void tabla_pagos(ModalPagos& m, sistema::Contexto& ctx);

// --- integrated payments ---------------------------------------------------

/// The request body of a cloud integration, keys in their order.
Resultado<std::string> cuerpo_pago_integrado(const sistema::Contexto& ctx, const IntentoPago& e,
                                             const std::string& id_cp);

/// "Procesar": text 370 for a logical type above the pending amount; the
/// recycler's or the cloud's worker. A refusal comes back.
std::optional<std::string> intentar_pago(IntentoPago& e, const sistema::Contexto& ctx);

/// What the cloud worker carries.
struct SolicitudIntegrada {
  std::string cuerpo;  // the request body
  CuentaCompartida cuenta;
  sistema::Parte<bool> terminado;
  sistema::Parte<bool> ocupado;
  sistema::Parte<std::vector<std::string>> intentos;  // earlier attempts' ids; this one's is appended
  std::string id_cp;
};

/// The status text of a failed fetch: the failure, "... " and "Reconectando"
/// for the connection failure, else "Reintentando".
std::string texto_reintento(const sistema::Contexto& ctx, const std::string& falla);

/// The cloud worker: the earlier attempts' check, the start request, then
/// up to 240 polls one second apart on the context's clock. Each poll also
/// looks at the earlier unfinished attempts (the window's, and the account's
/// pending ones): when one turned paid, this attempt is cancelled through
/// the cloud (`basedatos::cuentas::trabajo_anular_pago_nube`), the green
/// text 375 names the paid attempt's id and the entry ends.
void esperar_pago_integrado(const sistema::Contexto& ctx, const SolicitudIntegrada& s,
                            sistema::Parte<std::string> estado, const basedatos::AccionesVentas& acciones);

/// The cash-recycler conversation: the recycler's host, the total to
/// collect, the worker's status text and the cancellation flag; the
/// operation id or a failure text.
using CobrarReciclador = std::function<Resultado<std::string>(
    const sistema::Contexto&, const std::string& host, const Decimal& total, sistema::Parte<std::string> estado,
    sistema::Parte<bool> cancelar)>;
void poner_cobrar_reciclador(CobrarReciclador f);
/// The error when no recycler client is plugged in.
inline constexpr std::string_view SIN_RECICLADOR = "Cliente del reciclador no enlazado";

/// What the recycler worker carries.
struct SolicitudReciclador {
  std::string host;
  Decimal total;  // amount + tip
  sistema::Parte<bool> cancelar = sistema::nueva_parte<bool>(false);
  SolicitudPago pago;  // the registration that follows the collection
};

/// The recycler worker: collects, then registers the collected payment with
/// the operation id as its reference.
void cobrar_con_reciclador(const sistema::Contexto& ctx, const SolicitudReciclador& s,
                           sistema::Parte<std::string> estado);

// --- the bar and closing ---------------------------------------------------

void barra_cierre(ModalPagos& m, sistema::Contexto& ctx);

/// "Cerrar cuenta": the pre-account path, or the ordinary closing.
void cerrar(const ModalPagos& m, const sistema::Contexto& ctx);

/// The ordinary closing as an account action: closed, the main menu, then
/// the invoice job when `facturar` (`paneles::facturacion::iniciar_factura`).
void lanzar_cerrar(const sistema::Contexto& ctx, CuentaCompartida cuenta, bool facturar);


/// The calls into the printer, the drawer, the cloud and the sync layer;
/// none set: the program's (`interface::acciones_ventas`).
void poner_acciones(std::optional<basedatos::AccionesVentas> acciones);
basedatos::AccionesVentas acciones(const sistema::Contexto& ctx);

}  // namespace paneles::ventas::cuenta::pagos
