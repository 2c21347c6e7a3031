/*
 * Records, cancels and imports the payments of an account, closes the account and sees to its
 * ticket. A change to the payments is followed by a new sum of the totals and a save, and a sum
 * that fails brings back the earlier payments. The functions that lock the account themselves
 * release it before recomputing the open cuts, so the two are not held together here. Closing
 * works on a copy, replaces the account in one step and then either asks about the ticket or
 * prints the configured copies; the answer is picked up later by `atender_modal_impr_ticket`.
 */
#include "basedatos/pagos_cierre.hpp"

#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "basedatos/cortes_logica.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "librerias/formateos.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/registro.hpp"
#include "sistema/contadores.hpp"
#include "sistema/hilos.hpp"
#include "sistema/textos.hpp"

namespace basedatos::cuentas {

namespace {

using librerias::Decimal;

constexpr std::uint32_t TEXTO_CAMBIO = 121;
constexpr std::uint32_t TEXTO_MONTO_PENDIENTE = 188;
constexpr std::uint32_t TEXTO_PAGOS_LOGICOS = 189;
constexpr std::uint32_t TEXTO_PREGUNTA_TICKET = 368;
constexpr std::uint32_t TEXTO_CUENTA_CERRADA = 369;
constexpr std::uint32_t TEXTO_MAXIMO_EFECTIVO = 386;

// Used by the closing steps, which return a flag or a `CierreCuenta` and so tell the user the
// reason for a refusal through this message.
void aviso_rojo(const sistema::Contexto& ctx, std::string texto) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), mensajes::kVidaCorta, *ctx.reloj);
}

/// Sums the paid totals and saves; a sum beyond the decimal type puts the
/// payments back as they were (`antes`) and saves nothing.
Resultado<void> sumar_y_guardar(Cuenta& cuenta, const sistema::Contexto& ctx,
                                MapaOrdenado<std::string, Pago> antes) {
  // The caller changes `cuenta.pagos` first, so `antes` must be copied before that change. Only a
  // failed sum is undone: when the save fails, the new payments stay in memory and the error is
  // returned.
  if (auto r = sumar_pagos(cuenta); !r) {
    cuenta.pagos = std::move(antes);
    return falla("No se pudieron sumar los pagos de la cuenta: " + r.error());
  }
  return guardar_cuenta(ctx, cuenta);
}

/// The change given by one closing: what the cash payments' `cambio` grew by.
Decimal cambio_dado(const MapaOrdenado<std::string, Pago>& antes, const MapaOrdenado<std::string, Pago>& despues) {
  Decimal total;
  for (const auto& [id, p] : despues) {
    // A payment that was not there before counts from zero. One whose `cambio` goes from 20 to 50
    // adds 30, so change handed out at an earlier closing is not announced again.
    const Pago* previo = antes.buscar(id);
    const Decimal base = previo != nullptr ? previo->cambio : Decimal();
    auto dado = p.cambio.restar(base);
    if (!dado) continue;
    if (auto s = total.sumar(*dado)) total = *s;
  }
  return total;
}

}  // namespace

// =============================================================================
// Payments
// =============================================================================

Resultado<PreviaPago> preparar_pago(const sistema::Contexto& ctx) {
  auto id = cortes::obt_id_corte_abierto_res(ctx);
  if (!id) return falla(std::move(id.error()));
  PreviaPago previa;
  {
    auto tabla = ctx.sistema.cortes->bloquear();
    const cortes::Corte* corte = tabla->buscar(*id);
    // Closed or removed since it was found: as if there were none.
    if (corte == nullptr || !corte->es_abierto) return falla(std::string(sistema::texto(ctx, 111)));
    previa.id_corte = corte->id;
    previa.saldo_fs_fin = corte->saldo_fs_fin;
  }
  // The configuration lock lives only for this statement, and the cut table is already released.
  // The values are copied into `previa` so that none of these locks is needed while the account is
  // held.
  previa.maximo_efectivo = ctx.sistema.configuracion->bloquear()->maximo_efectivo;
  previa.dob = fecha_negocio(ctx);
  return previa;
}

Resultado<void> registrar_pago(Cuenta& cuenta, const sistema::Contexto& ctx, const PreviaPago& previa,
                               std::string id, const modelo::catalogo::TipoPago& tipo, const DatosPago& datos) {
  // Amounts in a currency are divided by its rate: a rate of 0 or below
  // would divide by zero or turn the amount's sign.
  if (!(tipo.tipo_cambio > Decimal())) return falla(std::string(sistema::texto_propio(ctx, sistema::TextoPropio::TipoCambioNoValido)));
  // The cash limit is checked against the cut balance read in `preparar_pago`, and only for class
  // `F`. Both refusals come before the account is touched, so it needs no restoring.
  if (tipo.tipo == ClasePago::F && modelo::config::efectivo_excedido(previa.maximo_efectivo, previa.saldo_fs_fin))
    return falla(std::string(sistema::texto(ctx, TEXTO_MAXIMO_EFECTIVO)));

  Pago p;
  p.id = std::move(id);
  p.dob = previa.dob;
  p.estado = datos.estado;
  p.tipo = tipo.id;
  p.nat = tipo.tipo;
  p.corte = previa.id_corte;
  p.registro = nuevo_sello(ctx);
  p.venta = datos.venta;
  p.prop = datos.prop;
  p.cambio = Decimal();
  p.moneda = tipo.moneda;
  p.tipo_cambio = tipo.tipo_cambio;
  p.refer = datos.refer;
  p.nombre = datos.nombre;
  // A SAT payment form given with the payment takes precedence; an empty one falls back to that of
  // the payment type.
  p.formapago_sat = datos.formapago_sat.empty() ? tipo.formapago_sat : datos.formapago_sat;
  p.trans_js = datos.trans_js;
  p.store_id = datos.store_id;

  auto antes = cuenta.pagos;
  const std::string clave = p.id;
  cuenta.pagos.insertar(clave, std::move(p));
  return sumar_y_guardar(cuenta, ctx, std::move(antes));
}

Resultado<void> registrar_pago(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta, std::string id,
                               const modelo::catalogo::TipoPago& tipo, const DatosPago& datos) {
  // Lock order: the cut table, the configuration and the day counters are
  // read and released first; only then the account; the cut is recomputed
  // once the account is released again.
  auto previa = preparar_pago(ctx);
  if (!previa) return falla(std::move(previa.error()));
  const std::string clave = id;
  Resultado<void> r;
  bool registrado = false;
  {
    auto c = cuenta->bloquear();
    r = registrar_pago(*c, ctx, *previa, std::move(id), tipo, datos);
    // An error in `r` does not tell whether the payment was kept: a refusal or failed sum leaves
    // it out, a failed save leaves it in. Looking it up with this cut's id tells the cases apart.
    // If it was kept, the cuts are recomputed even though `r` carries an error, and that error is
    // returned first.
    const Pago* p = c->pagos.buscar(clave);
    registrado = p != nullptr && p->corte == previa->id_corte;
  }
  if (!registrado) return r;
  auto corte = cortes::recalc_cortes_abiertos(ctx);
  if (!r) return r;
  return corte;
}

Resultado<void> cancelar_pago(Cuenta& cuenta, const sistema::Contexto& ctx, const std::string& id,
                              std::string trans_canc_js) {
  auto antes = cuenta.pagos;
  // The payment stays in the account with state `C` and a cancellation stamp. An unknown id
  // changes no payment, yet the totals are still summed and the account saved. The caller holds
  // the account, and recomputing the cuts is left to it.
  if (Pago* p = cuenta.pagos.buscar(id)) {
    p->estado = EstadoPago::C;
    p->respon_can = nuevo_sello(ctx);
    p->trans_canc_js = std::move(trans_canc_js);
  }
  return sumar_y_guardar(cuenta, ctx, std::move(antes));
}

// =============================================================================
// Closing
// =============================================================================

Decimal tolerancia_pagos(const Cuenta& cuenta) {
  // The payment that settled the account is the last one applied: only the
  // rounding of its amount to cents of its currency is forgiven. A payment
  // in the branch's currency is taken at rate 1, half a cent.
  const Pago* ultimo = nullptr;
  for (const auto& [id, p] : cuenta.pagos)
    if (aplicado(p)) ultimo = &p;
  if (ultimo == nullptr) return Decimal();
  // 5 with three decimals is 0.005. At a rate of 20 the tolerance is 0.10 in the branch's
  // currency. With no applied payment, or a product that does not fit the decimal type, it is zero
  // and nothing is forgiven.
  const Decimal medio_centavo = *Decimal::desde_partes(5, 3, false);
  return medio_centavo.multiplicar(ultimo->tipo_cambio).value_or(Decimal());
}

Resultado<Decimal> pendiente_cuenta(const Cuenta& cuenta) {
  auto d = cuenta.total.restar(cuenta.monto_pagado);
  if (!d) return d;
  // The sign is kept outside the tolerance: positive is still owed, negative is overpaid. With a
  // total of 100 at rate 1, 99.996 paid leaves 0.004 and counts as settled, 99.99 leaves 0.01
  // pending, and 120 gives -20.
  if (d->absoluto() <= tolerancia_pagos(cuenta)) return Decimal();
  return d;
}

bool validar_pagos_logicos(const Cuenta& cuenta, const sistema::Contexto& ctx) {
  auto pendiente = pendiente_cuenta(cuenta);
  if (!pendiente) {
    aviso_rojo(ctx, "No se pudo calcular el monto pendiente: " + pendiente.error());
    return false;
  }
  if (*pendiente > Decimal()) {
    aviso_rojo(ctx, std::string(sistema::texto(ctx, TEXTO_MONTO_PENDIENTE)));
    return false;
  }
  // A negative pending amount passed the check above, since overpaid cash can be returned as
  // change. Payments of class `L` are therefore summed on their own and may not exceed the total:
  // for a total of 100 at rate 1, 100.004 is accepted and 101 is refused.
  Decimal logicos;
  for (const auto& [id, p] : cuenta.pagos) {
    if (!aplicado(p) || p.nat != ClasePago::L) continue;
    auto s = logicos.sumar(p.venta);
    if (!s) {
      aviso_rojo(ctx, "No se pudieron sumar los pagos lógicos: " + s.error());
      return false;
    }
    logicos = *s;
  }
  auto exceso = logicos.restar(cuenta.total);
  if (exceso && *exceso > tolerancia_pagos(cuenta)) {
    aviso_rojo(ctx, std::string(sistema::texto(ctx, TEXTO_PAGOS_LOGICOS)));
    return false;
  }
  return true;
}

std::string texto_cambio(const sistema::Contexto& ctx, const Decimal& cambio) {
  // No change gives an empty string, so the closing messages can insert the result without a test
  // of their own.
  if (cambio.es_cero()) return {};
  const Decimal redondo = cambio.redondear(2);
  const Decimal dos = redondo.con_escala(2).value_or(redondo);
  return fmt::format("\n\n\n{}:       {}\n", sistema::texto(ctx, TEXTO_CAMBIO),
                     librerias::formateos::monto_con_miles(dos));
}

CierreCuenta cerrar_cuenta(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                           const AccionesVentas& acciones) {
  CierreCuenta res;
  bool efectivo = false;
  {
    auto c = cuenta->bloquear();
    // Tested under the same lock that later sets `cerrado`, so of two closings at once the second
    // stops here and takes no folio.
    if (c->cerrado) {
      aviso_rojo(ctx, std::string(sistema::texto_propio(ctx, sistema::TextoPropio::CuentaCerrada)));
      return res;
    }
    // Everything is worked out on a copy: a refusal or an amount beyond the
    // decimal type leaves the account and the folio counter as they were.
    Cuenta nueva = *c;
    // The totals are refreshed before validation, because the pending amount is computed from
    // `monto_pagado`.
    if (auto r = sumar_pagos(nueva); !r) {
      aviso_rojo(ctx, "No se pudieron sumar los pagos de la cuenta: " + r.error());
      return res;
    }
    if (!validar_pagos_logicos(nueva, ctx)) return res;
    for (const auto& [id, p] : nueva.pagos)
      if (aplicado(p) && p.nat == ClasePago::F) efectivo = true;
    // Only what is still to give: `monto_pagado` already counts the cash
    // payments reduced by the change of an earlier closing.
    if (auto r = devolver_cambio(nueva); !r) {
      aviso_rojo(ctx, "No se pudo calcular el cambio: " + r.error());
      return res;
    }
    // Giving change alters the cash payments, so the totals are summed a second time. For a total
    // of 80 paid with 100 in cash, `monto_pagado` goes from 100 to 80 once 20 is returned.
    if (auto r = sumar_pagos(nueva); !r) {
      aviso_rojo(ctx, "No se pudieron sumar los pagos de la cuenta: " + r.error());
      return res;
    }
    // This has to run before `*c` is overwritten, because `c->pagos` still holds the earlier
    // change amounts.
    res.cambio = cambio_dado(c->pagos, nueva.pagos);
    nueva.cerrado = true;
    nueva.dob = fecha_negocio(ctx);
    // The folio is taken after the last step that can refuse, so a rejected closing does not use
    // one up.
    nueva.folio = sistema::siguiente_folio_terminal(ctx);
    nueva.respon_cierre = nuevo_sello(ctx);
    *c = std::move(nueva);
    res.cerrada = true;
    // A failed save does not reopen the account: `cerrada` stays true and the error travels in
    // `guardado`, where it takes precedence over a failed recomputation of the cuts.
    res.guardado = guardar_cuenta(ctx, *c);
  }

  auto corte = cortes::recalc_cortes_abiertos(ctx);
  if (res.guardado && !corte) res.guardado = std::move(corte);
  if (efectivo && acciones.abrir_cajon) acciones.abrir_cajon(ctx);

  const std::string cambio = texto_cambio(ctx, res.cambio);
  const bool impresora = ctx.sistema.config_interfaz->bloquear()->impresora_predet.has_value();
  const modelo::config::ImpresionAlCerrar impresion =
      modelo::config::impresion_al_cerrar(*ctx.sistema.configuracion->bloquear(), impresora);
  if (impresion.preguntar) {
    // The account is stored before the question is shown, so that an answer finds the account it
    // refers to.
    ctx.pregunta_ticket->poner(cuenta);
    mensajes::pedir_confirmacion_texto(*ctx.confirmacion, ID_PREGUNTA_TICKET,
                                       fmt::format("{}{}\n\n{}", sistema::texto(ctx, TEXTO_CUENTA_CERRADA), cambio,
                                                   sistema::texto(ctx, TEXTO_PREGUNTA_TICKET)),
                                       1);
  } else {
    if (impresion.copias > 0 && acciones.imprimir_cuenta)
      acciones.imprimir_cuenta(ctx, cuenta, static_cast<std::uint32_t>(impresion.copias));
    mensajes::pedir_confirmacion_texto(*ctx.confirmacion, ID_AVISO_CIERRE,
                                       fmt::format("{}{}", sistema::texto(ctx, TEXTO_CUENTA_CERRADA), cambio), 0);
  }
  return res;
}

// =============================================================================
// The ticket after closing
// =============================================================================

void atender_modal_impr_ticket(const sistema::Contexto& ctx, const AccionesVentas& acciones) {
  // Any other reply returns at once and leaves both the confirmation and the stored account as
  // they are.
  if (mensajes::respuesta_confirmacion(*ctx.confirmacion, ID_PREGUNTA_TICKET) != 2) return;
  mensajes::cerrar_confirmacion(*ctx.confirmacion);
  std::optional<sistema::Parte<Cuenta>> cuenta;
  {
    auto pendiente = ctx.pregunta_ticket->bloquear();
    // Moving from an optional leaves it engaged, so `reset` is needed for a later call to find
    // nothing. The account is taken out so that the lock is released before printing starts.
    cuenta = std::move(*pendiente);
    pendiente->reset();
  }
  if (cuenta && *cuenta) lanzar_impresion_ticket(ctx, *cuenta, acciones);
}

void lanzar_impresion_ticket(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                             const AccionesVentas& acciones) {
  // The local server prints within this call. Elsewhere the work goes to a job, which captures the
  // account and the actions by value because it can outlive this call, and uses the context it is
  // handed.
  if (sistema::es_servidor_local(ctx)) {
    if (acciones.imprimir_cuenta) acciones.imprimir_cuenta(ctx, cuenta, 1);
    return;
  }
  (void)sistema::lanzar_trabajo(ctx, [cuenta, acciones](const sistema::Contexto& clon) {
    trabajo_impresion_ticket(clon, cuenta, acciones);
  });
}

void trabajo_impresion_ticket(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                              const AccionesVentas& acciones) {
  auto imprimir = [&] {
    if (acciones.imprimir_cuenta) acciones.imprimir_cuenta(ctx, cuenta, 1);
  };
  // `imprimir` captures by reference, so `cambio_sincronizado` must call it before this function
  // returns and must not keep it. Without that action the ticket is printed directly.
  if (acciones.cambio_sincronizado) acciones.cambio_sincronizado(ctx, imprimir);
  else imprimir();
}

// =============================================================================
// Payments registered in the cloud
// =============================================================================

Resultado<void> obt_pagos_nube(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                               const AccionesVentas& acciones) {
  // The id is copied under a brief lock so that the account is not held during the cloud request.
  const std::string id = cuenta->bloquear()->id;
  if (!acciones.pagos_nube) return falla(std::string(SIN_NUBE));
  auto pagos = acciones.pagos_nube(ctx, id);
  if (!pagos) return falla(std::move(pagos.error()));
  Resultado<void> r;
  {
    auto c = cuenta->bloquear();
    auto antes = c->pagos;
    for (auto& p : *pagos) {
      // The key is copied before `p` is moved into the map. All payments go in before the single
      // sum, so if that sum fails, none of them remains.
      std::string clave = p.id;
      c->pagos.insertar(std::move(clave), std::move(p));
    }
    r = sumar_y_guardar(*c, ctx, std::move(antes));
  }
  auto corte = cortes::recalc_cortes_abiertos(ctx);
  if (!r) return r;
  return corte;
}

namespace {

/// The one member of a cloud error reply that is read.
struct MensajeNube {
  std::optional<std::string> message;
};
// The pointer parameter is never read; its type alone selects this descriptor.
inline auto descriptor_json(const MensajeNube*) {
  return modelo::registro<MensajeNube>("MensajeNube", modelo::opcional("message", &MensajeNube::message));
}

}  // namespace

std::optional<std::string> obt_mensaje_json(std::string_view respuesta) {
  // Only an object: the reader would also take an array as the record's
  // positional form.
  const auto inicio = respuesta.find_first_not_of(" \t\r\n");
  // Blank input is caught first, since `npos` must not be used as an index. `{"message":"x"}`
  // gives x, while `["x"]` is refused here; an object that does not decode or has no `message`
  // also gives nothing.
  if (inicio == std::string_view::npos || respuesta[inicio] != '{') return std::nullopt;
  auto m = modelo::deserializar<MensajeNube>(respuesta);
  if (!m) return std::nullopt;
  return std::move(m->message);
}

}  // namespace basedatos::cuentas
