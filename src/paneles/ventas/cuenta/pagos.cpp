// Sections:
//   seams ............ the recycler, the invoice job, the sales-logic calls
//   the entry ........ types, the new entry, the recalculation
//   registering ...... checks, the action, cancelling
//   integrated ....... the request body, "Procesar", the cloud and recycler workers
//   closing .......... "Cerrar cuenta" and its action
//   drawing .......... the dialog, the type column, the entry window, the table, the bar
#include "paneles/ventas/cuenta/pagos.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cortes_logica.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "basedatos/pagos_nube.hpp"
#include "basedatos/peticion_ws.hpp"
#include "controles_ui/ancho_celdas.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/acciones_ventas.hpp"
#include "librerias/formateos.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/estado_tarea.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/facturacion.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/integraciones.hpp"
#include "modelo/pandora.hpp"
#include "modelo/registro.hpp"
#include "modelo/vars.hpp"
#include "paneles/facturacion/solicitud.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "paneles/ventas/cuenta/catalogo.hpp"
#include "paneles/ventas/cuenta/pagos_precuenta.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/contexto.hpp"
#include "sistema/ids.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta::pagos {

/// The integrated-payment request body, keys in their order.
struct CuerpoPagoIntegrado {
  // Member names match the JSON keys registered in descriptor_json. Amounts travel as text written
  // by Decimal::a_texto, so no binary floating point comes between the entry window and the cloud.
  std::int32_t id_tip_pag = 0;
  std::string id_appag;
  std::int32_t id_disp = 0;
  std::string id_c, id_cp, id_crt, dob, monto, grat;
  std::uint32_t id_usu = 0;
};
// Binds each JSON key to its member; the unnamed pointer only selects the overload for this type.
// Every key is registered as required, so a field added to the struct needs its line here as well.
inline auto descriptor_json(const CuerpoPagoIntegrado*) {
  using C = CuerpoPagoIntegrado;
  return modelo::registro<C>("CuerpoPagoIntegrado", modelo::requerido("id_tip_pag", &C::id_tip_pag),
                             modelo::requerido("id_appag", &C::id_appag), modelo::requerido("id_disp", &C::id_disp),
                             modelo::requerido("id_c", &C::id_c), modelo::requerido("id_cp", &C::id_cp),
                             modelo::requerido("id_crt", &C::id_crt), modelo::requerido("dob", &C::dob),
                             modelo::requerido("monto", &C::monto), modelo::requerido("grat", &C::grat),
                             modelo::requerido("id_usu", &C::id_usu));
}

namespace {

using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Pago;
using modelo::catalogo::TipoPago;

// Row colours of the payments table: black for an applied payment (state A), red for a payment in
// any other state.
constexpr controles_ui::Color kRojoFila = controles_ui::rgb(255, 0, 0);
constexpr controles_ui::Color kNegroFila = controles_ui::rgb(0, 0, 0);
constexpr controles_ui::Color kCaptura = controles_ui::rgb(0x5E, 0x6A, 0x94);

// The replaceable outside calls, shared by the whole process. The mutex guards both members, since
// the setters may run on a different thread from the workers that read them. Readers copy the
// member out under the lock and call it afterwards, so a slow device or cloud call never keeps the
// mutex taken.
struct Enchufes {
  std::mutex m;
  CobrarReciclador reciclador;
  std::optional<basedatos::AccionesVentas> acciones;
};
Enchufes& enchufes() {
  // A function-local static is built on first use, and C++ guarantees that this happens once even
  // when several threads arrive together.
  static Enchufes e;
  return e;
}

// The caller picks the lifetime: refusals and local failures pass kVidaCorta, while results of
// device or cloud work pass nullopt, because the cashier may not be looking at the screen when
// they arrive.
void rojo_pagos(const sistema::Contexto& ctx, std::string texto, std::optional<float> vida) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), vida, *ctx.reloj);
}
void verde_pagos(const sistema::Contexto& ctx, std::string texto) {
  mensajes::agregar(*ctx.mensajes, mensajes::kVerde, std::move(texto), mensajes::kVidaLarga, *ctx.reloj);
}
std::string t_pagos(const sistema::Contexto& ctx, std::uint32_t id) { return std::string(sistema::texto(ctx, id)); }

// Text that does not parse reads as zero. A half-typed field therefore counts as nothing in the
// recalculation instead of stopping it.
Decimal leer_pagos(std::string_view texto) {
  auto d = Decimal::desde_texto_plano(texto);
  return d ? *d : Decimal();
}

// The smallest sum, amount and tip together in the account's currency, that registrar_pago
// accepts; below it the entry is refused with text 112.
const Decimal& centavo() {
  static const Decimal c = *Decimal::desde_texto("0.01");
  return c;
}

// Reads "#RRGGBB" in either letter case: "#5E6A94" gives 94, 106 and 148, the first from 5 * 16 +
// 14. On a bad digit it returns false after possibly writing earlier components, so a caller has
// to reset all three, as estilo_tipo does.
bool hex_pagos(std::string_view t, std::uint8_t (&rgb)[3]) {
  if (t.size() != 7 || t[0] != '#') return false;
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (int i = 0; i < 3; ++i) {
    const int a = nib(t[1 + 2 * i]), b = nib(t[2 + 2 * i]);
    if (a < 0 || b < 0) return false;
    rgb[i] = static_cast<std::uint8_t>(a * 16 + b);
  }
  return true;
}

/// Clears a running mark when its worker or action ends, however it ends.
struct LiberarOcupado {
  // Null means the mark was handed on to somebody else and the destructor must leave it alone;
  // cobrar_con_reciclador relies on this when it passes the mark to the registration.
  sistema::Parte<bool> ocupado;
  ~LiberarOcupado() {
    if (ocupado) ocupado->poner(false);
  }
};

/// Marks `ocupado`; false when it was already set.
bool tomar_ocupado(const sistema::Parte<bool>& ocupado) {
  // Test and set happen under one lock, so two callers can't both find the mark free. Whoever gets
  // true must see to its release: through LiberarOcupado in the worker, or by hand when the worker
  // doesn't start.
  auto g = ocupado->bloquear();
  if (*g) return false;
  *g = true;
  return true;
}

/// What a registration would refuse before anything is collected: the open
/// cut (111), the cash limit for a cash type (386), a closed account (369).
std::optional<std::string> comprobar_registro(const sistema::Contexto& ctx, const TipoPago& tipo,
                                              const CuentaCompartida& cuenta) {
  // The cheap refusals are asked here without changing anything. registrar_en asks preparar_pago
  // and the closed mark again, because the account and the cut can change while the device is
  // collecting.
  auto previa = basedatos::cuentas::preparar_pago(ctx);
  if (!previa) return previa.error();
  if (tipo.tipo == modelo::ClasePago::F &&
      modelo::config::efectivo_excedido(previa->maximo_efectivo, previa->saldo_fs_fin))
    return t_pagos(ctx, 386);
  if (cuenta->bloquear()->cerrado) return t_pagos(ctx, 369);
  return std::nullopt;
}

/// The change of the registration action.
void registrar_en(const sistema::Contexto& ctx, const SolicitudPago& s) {
  // Declared first so that every way out of the action frees the entry window for another try.
  LiberarOcupado liberar{s.ocupado};
  Resultado<void> r;
  // Whether the payment is in the account, kept apart from r: registrar_pago may report an error
  // although the payment was added. The cut and the window follow this flag, the message follows
  // r.
  bool esta = false;
  auto previa = basedatos::cuentas::preparar_pago(ctx);
  if (!previa) {
    r = falla(previa.error());
  } else {
    // Both the preparation and the new id are obtained before the account is locked, which keeps
    // the locked stretch down to the check and the change itself.
    auto id = sistema::nuevo_id(ctx);
    if (!id) {
      r = falla(id.error());
    } else {
      auto g = s.cuenta->bloquear();
      // Checked again under the same lock as the change. The window's own check was made earlier,
      // and the account could have been closed between the two.
      if (g->cerrado) {
        r = falla(t_pagos(ctx, 369));
      } else {
        basedatos::cuentas::DatosPago datos;
        datos.estado = modelo::EstadoPago::A;
        datos.venta = s.venta;
        datos.prop = s.prop;
        datos.refer = s.referencia;
        r = basedatos::cuentas::registrar_pago(*g, ctx, *previa, *id, s.tipo, datos);
        // Must be asked while the account is still locked; once released, another thread could
        // alter the payments.
        esta = g->pagos.buscar(*id) != nullptr;
      }
    }
  }
  // Runs after the account lock is released. The open cuts are recalculated whenever the payment
  // is in the account, even if r holds an error, so that their totals take it in.
  if (esta) {
    if (auto corte = basedatos::cortes::recalc_cortes_abiertos(ctx); !corte)
      rojo_pagos(ctx, corte.error(), mensajes::kVidaCorta);
  }
  // A non-empty cobro means the device has already taken the money. The message then adds its
  // reference and total and gets no short lifetime, so that the cashier can trace the cash that
  // has no registered payment.
  if (!r) {
    if (s.cobro.empty())
      rojo_pagos(ctx, r.error(), mensajes::kVidaCorta);
    else
      rojo_pagos(ctx, fmt::format("{} ({})", r.error(), s.cobro), std::nullopt);
  }
  // The window closes as soon as the payment is in the account, error or not: left open, it would
  // invite a second registration of the same money. Without a payment it stays for another try.
  if (esta) s.terminado->poner(true);
}

}  // namespace

// ===========================================================================
// Seams
// ===========================================================================

void poner_cobrar_reciclador(CobrarReciclador f) {
  // Replaces the recycler call under the lock. A collection already running keeps the copy it
  // took; the next one uses the new function.
  std::lock_guard g(enchufes().m);
  enchufes().reciclador = std::move(f);
}

// Passing nullopt takes the override away and brings back the calls of the interface layer.
void poner_acciones(std::optional<basedatos::AccionesVentas> a) {
  std::lock_guard g(enchufes().m);
  enchufes().acciones = std::move(a);
}

// Returns a copy, so the result stays valid even if poner_acciones replaces the override
// meanwhile. The fallback is called after the inner block has released the mutex.
basedatos::AccionesVentas acciones(const sistema::Contexto& ctx) {
  (void)ctx;
  {
    std::lock_guard g(enchufes().m);
    if (enchufes().acciones) return *enchufes().acciones;
  }
  return interface::acciones_ventas();
}

// ===========================================================================
// The entry
// ===========================================================================

ModalPagos nuevo_modal(const sistema::Contexto& ctx, std::string id_cuenta, CuentaCompartida cuenta) {
  ModalPagos m;
  m.id_cuenta = std::move(id_cuenta);
  m.cuenta = std::move(cuenta);
  // Invoicing starts switched on in this one country; elsewhere the cashier has to tick it in the
  // bar, where the button is offered.
  m.facturar = ctx.pandora->bloquear()->pais == modelo::Pais::GTM;
  return m;
}

EstiloTipo estilo_tipo(const TipoPago& tipo) {
  // Each colour falls back to white as a whole when its text is not a valid "#RRGGBB"; this also
  // wipes components that hex_pagos had written before it met the bad digit.
  EstiloTipo e;
  if (!hex_pagos(tipo.col_fnd, e.fondo)) e.fondo[0] = e.fondo[1] = e.fondo[2] = 255;
  if (!hex_pagos(tipo.col_txt, e.texto)) e.texto[0] = e.texto[1] = e.texto[2] = 255;
  e.borde = e.fondo[0] >= 221 && e.fondo[1] >= 221 && e.fondo[2] != 0;
  return e;
}

std::vector<TipoPago> tipos_ofrecidos(const sistema::Contexto& ctx) {
  // Same condition as the loop in botones_tipos_pago, active and with a button. The two have to
  // change together, or the list and the drawn column would differ. Copies are returned, so the
  // table's lock ends with the call.
  std::vector<TipoPago> v;
  auto tipos = ctx.sistema.tipos_pago->bloquear();
  for (const auto& [id, t] : *tipos)
    if (t.activo && t.ver_btn) v.push_back(t);
  return v;
}

// Builds the entry for one payment type. It takes the account lock itself, so it must be called
// without the payment-type table locked: the table drawing and the cancelling lock the account
// first and the types second.
Resultado<IntentoPago> nuevo_intento(const ModalPagos& m, const TipoPago& tipo, const sistema::Contexto& ctx) {
  // The rate is a divisor below and a factor in montos_pago, so zero or a negative rate is refused
  // before any amount is worked out.
  if (tipo.tipo_cambio <= Decimal())
    return falla(std::string(sistema::texto_propio(ctx, sistema::TextoPropio::TipoCambioNoValido)));
  Decimal resto;
  {
    // What the table and the closing count as pending: a difference within
    // the last payment's rounding is nothing.
    auto g = m.cuenta->bloquear();
    auto d = basedatos::cuentas::pendiente_cuenta(*g);
    if (!d) return falla(d.error());
    resto = *d;
  }
  // The pending amount is turned into the type's own currency and rounded to cents: 100 pending at
  // a rate of 7.5 gives 13.33. The limit for type L and the exact-amount button both work with
  // this rounded figure.
  auto p = resto.dividir(tipo.tipo_cambio);
  if (!p) return falla(p.error());
  IntentoPago e;
  e.id_cuenta = m.id_cuenta;
  e.tipo_pago = tipo;
  e.cuenta = m.cuenta;
  e.pendiente = p->redondear(2);
  // Cash starts with the tip rounded to whole units; the other types start with cents. The button
  // in campos_intento can switch it.
  e.redondear = tipo.tipo == modelo::ClasePago::F;
  recalcular_entrada(e);
  return e;
}

// Rebuilds the derived values from the typed texts and must follow every change to monto, propina,
// porcentaje or redondear, since the registration reads valor_monto and valor_propina, not the
// texts. modo_propina tells which tip field was typed last: 2 keeps the tip and derives the
// percentage, 3 does the opposite, and any other value derives neither.
void recalcular_entrada(IntentoPago& e) {
  const Decimal a = leer_pagos(e.monto);
  const Decimal& p = e.pendiente;
  // The tip's base: the amount, at most what is pending, never below zero
  // (an overpaid account has a negative pending amount).
  const Decimal menor = a <= p ? a : p;
  // With 100 pending and 150 handed over the base is 100, so a 10 % tip is 10 and not 15. With -20
  // pending the base is zero and no percentage yields a tip.
  const Decimal m = menor < Decimal() ? Decimal() : menor;
  e.valor_monto = a;
  e.valor_propina = leer_pagos(e.propina);
  if (e.modo_propina == 2) {
    // A zero base can't be divided by, so the percentage field is blanked while the typed tip
    // stays. Otherwise a tip of 5 on a base of 40 shows 12.5.
    if (a.es_cero() || m.es_cero()) {
      e.porcentaje.clear();
    } else {
      auto q = e.valor_propina.dividir(m);
      auto pct = q ? q->multiplicar(Decimal(100)) : q;
      if (!pct) {
        e.porcentaje.clear();
      } else {
        // Normalising drops trailing zeros from the text, and a zero is written as an empty field
        // so that the next key typed starts clean.
        const Decimal r = pct->redondear(6).normalizado();
        e.porcentaje = r.es_cero() ? std::string() : r.a_texto();
      }
    }
  } else if (e.modo_propina == 3) {
    // Multiplies before dividing by 100. With a base of 85 and 10 % the product is 850 and the tip
    // 8.5; with redondear set it becomes 9.
    auto prod = m.multiplicar(leer_pagos(e.porcentaje));
    auto tip = prod ? prod->dividir(Decimal(100)) : prod;
    if (!tip) {
      // When the arithmetic fails, value and text are cleared together. Leaving the former tip
      // would register an amount the cashier no longer sees justified by the percentage.
      e.valor_propina = Decimal();
      e.propina.clear();
    } else {
      const Decimal r = tip->redondear_lejos_de_cero(e.redondear ? 0 : 2).normalizado();
      e.valor_propina = r;
      e.propina = r.es_cero() ? std::string() : r.a_texto();
    }
  }
  auto total = e.valor_monto.sumar(e.valor_propina);
  // An overflowing sum leaves the total blank instead of showing a wrong figure.
  e.total = total ? total->a_texto() : std::string();
}

// ===========================================================================
// Registering and cancelling
// ===========================================================================

Resultado<std::pair<Decimal, Decimal>> montos_pago(const IntentoPago& e) {
  // Converts from the type's currency to the account's, the reverse of the division in
  // nuevo_intento. Nothing is rounded here: 13.33 at 7.5 becomes 99.975. Both products must
  // succeed, or neither is returned.
  auto v = e.valor_monto.multiplicar(e.tipo_pago.tipo_cambio);
  auto p = e.valor_propina.multiplicar(e.tipo_pago.tipo_cambio);
  if (!v || !p) return falla(std::string("Ingrese un monto válido"));
  return std::pair{*v, *p};
}

// Returns the text of a refusal, or nullopt. Nullopt does not mean that the payment was
// registered: it also covers a call ignored because one is running, and the launched action
// reports its own result through messages and the terminado mark.
std::optional<std::string> registrar_pago(IntentoPago& e, const sistema::Contexto& ctx) {
  // Nothing while its registration runs or once it ended.
  if (*e.ocupado->bloquear() || *e.terminado->bloquear()) return std::nullopt;
  auto montos = montos_pago(e);
  if (!montos || e.valor_propina < Decimal()) return t_pagos(ctx, 217);
  auto suma = montos->first.sumar(montos->second);
  if (!suma) return t_pagos(ctx, 217);
  // The limit applies to amount and tip together after conversion, so an entry holding a tip alone
  // passes when it reaches 0.01.
  if (*suma < centavo()) return t_pagos(ctx, 112);
  // Type L may not exceed the pending amount, compared in the type's own currency with the figure
  // shown in the window. Other types may go over, which is how an account ends up with a negative
  // pending amount.
  const bool logico = e.tipo_pago.tipo == modelo::ClasePago::L;
  if (logico && e.valor_monto > e.pendiente)
    return fmt::format("{} {}", sistema::texto(ctx, 370), e.pendiente.a_texto());
  if (logico && !e.tipo_pago.appag && e.tipo_pago.req_referencia && e.referencia.empty()) return t_pagos(ctx, 367);
  if (e.cuenta->bloquear()->cerrado) return t_pagos(ctx, 369);
  // Taken last, after all the refusals, so that none of them leaves the mark set. From here on the
  // launched action owns its release.
  if (!tomar_ocupado(e.ocupado)) return std::nullopt;
  lanzar_registrar_pago(ctx, SolicitudPago{e.tipo_pago, e.cuenta, e.terminado, e.ocupado, e.referencia,
                                           montos->first, montos->second, {}});
  return std::nullopt;
}

void lanzar_registrar_pago(const sistema::Contexto& ctx, SolicitudPago s) {
  // The request is moved into the closure because the action may run after the caller has
  // returned. It holds its own handles to the account and the marks, so the entry window may be
  // gone by then.
  lanzar_accion(ctx, [s = std::move(s)](const sistema::Contexto& c) { registrar_en(c, s); });
}

// Called on each drawing of the dialog. It does nothing until the confirmation opened by
// tabla_pagos is answered with 2, and it closes the confirmation before acting so that one answer
// isn't taken twice.
void atender_anulacion(ModalPagos& m, const sistema::Contexto& ctx) {
  if (mensajes::respuesta_confirmacion(*ctx.confirmacion, ID_CONFIRMAR_ANULAR_PAGO) != 2) return;
  mensajes::cerrar_confirmacion(*ctx.confirmacion);
  if (!m.id_pago_anular) return;
  const std::string id = *m.id_pago_anular;
  bool integrado = false;
  {
    // The account may have been closed while the question was on screen, so it is checked again.
    // The account is locked before the types, the same order as in tabla_pagos; reversing it in
    // one place could deadlock the two.
    auto g = m.cuenta->bloquear();
    if (g->cerrado) {
      aviso(ctx, 369);
      return;
    }
    if (const Pago* p = g->pagos.buscar(id)) {
      auto tipos = ctx.sistema.tipos_pago->bloquear();
      const TipoPago* t = tipos->buscar(p->tipo);
      // Decided by the payment's type, not by the payment: a type with an appag needs its payment
      // undone in the cloud. If the type is no longer in the table, the payment is treated as a
      // local one.
      integrado = t && t->appag.has_value();
    }
  }
  // By now both locks are released. The cloud route gets the shared account and does its work
  // apart; the local route below cancels at once and then recalculates the cuts.
  if (integrado) {
    basedatos::cuentas::lanzar_anular_pago_nube(ctx, m.cuenta, id);
    return;
  }
  Resultado<void> r;
  {
    auto g = m.cuenta->bloquear();
    r = basedatos::cuentas::cancelar_pago(*g, ctx, id, "");
  }
  if (!r) rojo_pagos(ctx, r.error(), mensajes::kVidaCorta);
  if (auto corte = basedatos::cortes::recalc_cortes_abiertos(ctx); !corte)
    rojo_pagos(ctx, corte.error(), mensajes::kVidaCorta);
}

// ===========================================================================
// Integrated payments
// ===========================================================================

Resultado<std::string> cuerpo_pago_integrado(const sistema::Contexto& ctx, const IntentoPago& e,
                                             const std::string& id_cp) {
  CuerpoPagoIntegrado c;
  c.id_tip_pag = e.tipo_pago.id;
  // An empty id is sent when the type has no appag; intentar_pago turns such types away before it
  // gets here.
  c.id_appag = e.tipo_pago.appag ? e.tipo_pago.appag->id : std::string();
  c.id_disp = ctx.pandora->bloquear()->id_disp;
  c.id_c = e.id_cuenta;
  // The id made for this attempt goes out with the request, and esperar_pago_integrado later looks
  // for the payment in the account under the same id. The two must be equal, or the wait would
  // never find its payment.
  c.id_cp = id_cp;
  // Without an open cut there is no body, so intentar_pago stops with the error before any session
  // is started.
  auto corte = basedatos::cortes::obt_id_corte_abierto_res(ctx);
  if (!corte) return falla(corte.error());
  c.id_crt = *corte;
  const librerias::tiempo::Fecha dob = ctx.sistema.vars->bloquear()->dob;
  // Zero-padded to four, two and two digits, so month 3 is written as 03.
  c.dob = fmt::format("{:04}-{:02}-{:02}", dob.anio, dob.mes, dob.dia);
  // Amount and tip go out in the payment type's currency as typed, without the exchange rate that
  // montos_pago applies for the account.
  c.monto = e.valor_monto.a_texto();
  c.grat = e.valor_propina.a_texto();
  c.id_usu = *ctx.usuario->bloquear();
  return modelo::serializar(c);
}

// The counterpart of registrar_pago for types with an appag. It checks, takes the running mark and
// starts a worker: one for the recycler, whose payment is registered locally afterwards, or one
// for the cloud, whose payment comes back with the account's fetched payments.
std::optional<std::string> intentar_pago(IntentoPago& e, const sistema::Contexto& ctx) {
  if (*e.ocupado->bloquear() || *e.terminado->bloquear()) return std::nullopt;
  if (e.valor_propina < Decimal()) return t_pagos(ctx, 217);
  if (e.tipo_pago.tipo == modelo::ClasePago::L && e.valor_monto > e.pendiente)
    return fmt::format("{} {}", sistema::texto(ctx, 370), e.pendiente.a_texto());
  if (!e.tipo_pago.appag) return std::nullopt;
  if (e.cuenta->bloquear()->cerrado) return t_pagos(ctx, 369);
  if (modelo::integraciones::ruta_pago(*e.tipo_pago.appag) == modelo::integraciones::RutaPago::Reciclador) {
    // Two figures are kept: the device is asked for the total in the type's currency, while the
    // registration gets converted amounts. With 10, a tip of 1 and a rate of 7.5 the device
    // collects 11 and the account receives 75 and 7.50.
    auto total = e.valor_monto.sumar(e.valor_propina);
    auto montos = montos_pago(e);
    if (!total || !montos) return t_pagos(ctx, 217);
    // Collected cash must go into an open cut: what the registration would
    // refuse is refused before the device starts.
    if (auto r = comprobar_registro(ctx, e.tipo_pago, e.cuenta)) return r;
    SolicitudReciclador s;
    s.host = modelo::integraciones::host_reciclador(*e.tipo_pago.appag);
    s.total = *total;
    // The reference and the cobro text stay empty here; cobrar_con_reciclador fills them in once
    // the device has answered.
    s.pago = SolicitudPago{e.tipo_pago, e.cuenta, e.terminado, e.ocupado, {}, montos->first, montos->second, {}};
    // The mark is set before the worker starts, since the worker may finish and clear it before
    // iniciar returns. Set afterwards, it could stay on and lock the window.
    if (!tomar_ocupado(e.ocupado)) return std::nullopt;
    const bool iniciado = ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 114),
                                              [s](const sistema::Contexto& c, sistema::Parte<std::string> estado) {
                                                cobrar_con_reciclador(c, s, std::move(estado));
                                              });
    // A worker that never started has no LiberarOcupado to clear the mark, so it is cleared here;
    // otherwise the window would ignore every later try.
    if (!iniciado) e.ocupado->poner(false);
    return std::nullopt;
  }
  // A new id for every attempt. The former ones stay in e.intentos, which is how the worker
  // recognises one that was paid late.
  auto id = sistema::nuevo_id(ctx);
  if (!id) return id.error();
  auto cuerpo = cuerpo_pago_integrado(ctx, e, *id);
  if (!cuerpo) return cuerpo.error();
  if (!tomar_ocupado(e.ocupado)) return std::nullopt;
  // The list of attempts is handed over as the window's own shared one, so an id added by the
  // worker is there for the next attempt from the same window.
  SolicitudIntegrada s{std::move(*cuerpo), e.cuenta, e.terminado, e.ocupado, e.intentos, *id};
  const bool iniciado =
      ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 114),
                          [s = std::move(s)](const sistema::Contexto& c, sistema::Parte<std::string> estado) {
                            esperar_pago_integrado(c, s, std::move(estado), acciones(c));
                          });
  // Same as for the recycler: without a worker nobody else would clear the mark.
  if (!iniciado) e.ocupado->poner(false);
  return std::nullopt;
}

// Adds one advice for a lost connection and another for the remaining failures. The comparison is
// on the whole text, so the error must arrive exactly as ERROR_CONEXION for the first to be
// chosen.
std::string texto_reintento(const sistema::Contexto& ctx, const std::string& falla_texto) {
  return fmt::format("{}... {}", falla_texto, sistema::texto(ctx, falla_texto == ERROR_CONEXION ? 372 : 378));
}

// Worker of a cloud payment. It looks for earlier attempts already paid, starts the session, then
// polls until the payment is resolved or the polls run out. Setting terminado closes the entry
// window; the exits that leave it unset keep the window open for another attempt.
void esperar_pago_integrado(const sistema::Contexto& ctx, const SolicitudIntegrada& s,
                            sistema::Parte<std::string> estado, const basedatos::AccionesVentas& acc) {
  LiberarOcupado liberar{s.ocupado};
  using librerias::subhilo::SubHilo;
  // An earlier attempt from this window may have been paid after its wait
  // ended: it is looked for before anything is charged again.
  const std::vector<std::string> previos = s.intentos->copia();
  if (!previos.empty()) {
    // If the cloud can't be asked, the work stops before charging, because it is not known whether
    // an earlier attempt was paid.
    if (auto r = basedatos::cuentas::obt_pagos_nube(ctx, s.cuenta, acc); !r) {
      rojo_pagos(ctx, std::move(r.error()), std::nullopt);
      return;
    }
    auto g = s.cuenta->bloquear();
    for (const std::string& id : previos) {
      const Pago* p = g->pagos.buscar(id);
      if (p && p->estado == modelo::EstadoPago::A) {
        verde_pagos(ctx, t_pagos(ctx, 375));
        s.terminado->poner(true);
        return;
      }
    }
  }
  // The attempts that may still turn paid while this one waits: the
  // window's earlier ones and any pending one of the account.
  std::vector<std::string> anteriores = previos;
  {
    // Pending payments of the account are watched too, as they may come from another window. The
    // search through anteriores keeps an id from being listed twice.
    auto g = s.cuenta->bloquear();
    for (const auto& [id, p] : g->pagos)
      if (p.estado == modelo::EstadoPago::P && id != s.id_cp &&
          std::find(anteriores.begin(), anteriores.end(), id) == anteriores.end())
        anteriores.push_back(id);
  }
  // Noted before the request goes out, so that an attempt whose answer is lost is still looked for
  // next time. It also has to come after the copy into previos: otherwise the loop below would
  // take this attempt for an earlier one and cancel it once paid.
  s.intentos->bloquear()->push_back(s.id_cp);
  auto inicio = basedatos::peticion_ws<modelo::facturacion::WSRespSesionIniciar>(
      ctx, sincronizador::PuntoNube::sesion_pago_integrado, modelo::ValorJson{s.cuerpo});
  if (!inicio) {
    rojo_pagos(ctx, std::move(inicio.error()), std::nullopt);
    return;
  }
  SubHilo::poner_estado(*estado, sistema::texto(ctx, 376));
  for (int i = 0; i < kSondeosPago; ++i) {
    // Fetches without the account locked, as it receives the shared account and merges the
    // payments into it. The payment's state is read from the account afterwards, not from the
    // result.
    auto r = basedatos::cuentas::obt_pagos_nube(ctx, s.cuenta, acc);
    if (!r) {
      // A failed poll does not end the wait: the session is already started and the payment may
      // still go through, so only the status text changes.
      SubHilo::poner_estado_texto(*estado, texto_reintento(ctx, r.error()));
    } else {
      // An earlier attempt paid meanwhile (merged into the account by the
      // fetch): this one is cancelled through the cloud, never charged too.
      std::optional<std::string> pagado;
      {
        // This lock lives in its own block because the cancelling below is given the account and
        // must not find it held by this thread.
        auto g = s.cuenta->bloquear();
        for (const std::string& id : anteriores)
          if (const Pago* p = g->pagos.buscar(id); p && p->estado == modelo::EstadoPago::A) {
            pagado = id;
            break;
          }
      }
      if (pagado) {
        basedatos::cuentas::trabajo_anular_pago_nube(ctx, s.cuenta, s.id_cp);
        verde_pagos(ctx, fmt::format("{} ({})", t_pagos(ctx, 375), *pagado));
        s.terminado->poner(true);
        return;
      }
      // Held while the state is examined and released at the end of this branch, before the
      // one-second sleep, so that the drawing thread isn't kept waiting for the account.
      auto g = s.cuenta->bloquear();
      // A payment that has not arrived yet is no error: the loop simply polls again.
      if (const Pago* p = g->pagos.buscar(s.id_cp)) {
        switch (p->estado) {
          case modelo::EstadoPago::P:
            SubHilo::poner_estado(*estado, sistema::texto(ctx, 376));
            break;
          case modelo::EstadoPago::A:
            verde_pagos(ctx, t_pagos(ctx, 375));
            s.terminado->poner(true);
            return;
          case modelo::EstadoPago::C:
            // A cancelled payment closes the window as a paid one does, but with a red message.
            s.terminado->poner(true);
            rojo_pagos(ctx, t_pagos(ctx, 377), std::nullopt);
            return;
          // Any other state counts as a refusal. The reason is taken from the payment's own JSON,
          // or a general text when there is none, and the window stays open so that the cashier
          // can try again.
          default: {
            auto msg = basedatos::cuentas::obt_mensaje_json(p->trans_js);
            rojo_pagos(ctx, msg ? *msg : t_pagos(ctx, 379), std::nullopt);
            return;
          }
        }
      }
    }
    // One second between polls, so the wait lasts at least kSondeosPago seconds, plus the time
    // that the requests themselves take.
    ctx.reloj->dormir(std::chrono::seconds(1));
  }
  // The wait ended without a result. The payment may still turn paid later, and its id stays in
  // the list of attempts, so the next try checks it before charging.
  rojo_pagos(ctx, t_pagos(ctx, 115), std::nullopt);
}

// Worker for cash taken by the device. First the device collects, then the payment is registered
// with the device's answer as its reference. Once the device has succeeded the money is inside, so
// every later failure has to be reported along with what was collected.
void cobrar_con_reciclador(const sistema::Contexto& ctx, const SolicitudReciclador& s,
                           sistema::Parte<std::string> estado) {
  LiberarOcupado liberar{s.pago.ocupado};
  CobrarReciclador f;
  {
    std::lock_guard g(enchufes().m);
    // Copied under the lock and called outside it: the collection waits for a person to feed in
    // cash and must not block the setters meanwhile.
    f = enchufes().reciclador;
  }
  // Starts as a failure, so that an unset device function falls through to the ordinary error
  // path.
  Resultado<std::string> r = falla(std::string(SIN_RECICLADOR));
  {
    // The status dialog offers "Cancelar" while the device runs.
    mensajes::ofrecer_cancelacion(*estado, mensajes::CancelacionTarea{t_pagos(ctx, 2), s.cancelar});
    // Withdraws the cancel offer on every way out of this block, an exception included. After the
    // collection a cancel could no longer return the cash, so the offer must be gone before the
    // registration starts.
    struct Retirar {
      sistema::Parte<std::string> e;
      ~Retirar() { mensajes::ofrecer_cancelacion(*e, std::nullopt); }
    } retirar{estado};
    if (f) r = f(ctx, s.host, s.total, estado, s.cancelar);
  }
  if (!r) {
    rojo_pagos(ctx, std::move(r.error()), std::nullopt);
    return;
  }
  // The registration clears the running mark when it ends.
  liberar.ocupado = nullptr;
  // The request is const and shared with the closure, so a copy is completed. The cobro text,
  // reference and total, is what registrar_en adds to its message if the registration fails.
  SolicitudPago pago = s.pago;
  pago.referencia = *r;
  pago.cobro = fmt::format("{}, {}", *r, s.total.a_texto());
  lanzar_registrar_pago(ctx, std::move(pago));
}

// ===========================================================================
// Closing
// ===========================================================================

void cerrar(const ModalPagos& m, const sistema::Contexto& ctx) {
  // Read under the lock and acted on after it, since both launches below are given the account and
  // lock it on their own.
  bool precuenta = false;
  {
    auto g = m.cuenta->bloquear();
    if (g->cerrado) {
      aviso(ctx, 369);
      return;
    }
    precuenta = g->precuenta.has_value();
  }
  // An account with a precuenta takes a separate closing route, and lanzar_cerrar is not reached.
  if (precuenta) {
    lanzar_cierre_precuenta(ctx, m.cuenta, acciones(ctx));
    return;
  }
  lanzar_cerrar(ctx, m.cuenta, m.facturar);
}

void lanzar_cerrar(const sistema::Contexto& ctx, CuentaCompartida cuenta, bool facturar) {
  lanzar_accion(ctx, [cuenta = std::move(cuenta), facturar](const sistema::Contexto& c) {
    // Checked again inside the action: two presses of the button can queue two closings, and the
    // second has to find the account closed and stop.
    if (cuenta->bloquear()->cerrado) {
      aviso(c, 369);
      return;
    }
    const basedatos::cuentas::CierreCuenta cierre = basedatos::cuentas::cerrar_cuenta(c, cuenta, acciones(c));
    // Saving and closing are reported separately. A failed save is shown, yet the account may be
    // closed all the same, and in that case the screen still has to change.
    if (!cierre.guardado) rojo_pagos(c, cierre.guardado.error(), mensajes::kVidaCorta);
    if (!cierre.cerrada) return;
    // The menu replaces the sales screen first and the invoice starts on top of it. In the
    // opposite order the change of screen could cover or discard what the invoice opened.
    interface::cambiar_pantalla(c, menu_principal::PantallaMenu::nueva(c, false));
    if (facturar) ::paneles::facturacion::iniciar_factura(c, cuenta);
  });
}

// ===========================================================================
// Drawing
// ===========================================================================

namespace {

// A cell of the payments table in the row's colour, struck through when
// the payment is not applied.
void celda_pagos(float ancho, controles_ui::Alineacion al, std::string texto, controles_ui::Color color,
                 bool tachado, float tam = 0) {
  controles_ui::tabla::celda_rica(ancho, al, controles_ui::TextoRico(std::move(texto), tam, color));
  if (!tachado) return;
  // The line runs through the label itself (the last entry noted).
  const auto& notadas = controles_ui::registro::actual();
  // The cell's own box is the fallback when the register holds no entry.
  ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  if (!notadas.empty()) {
    a = notadas.back().min;
    b = notadas.back().max;
  }
  const float y = (a.y + b.y) / 2;
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(a.x, y), ImVec2(b.x, y + 1), IM_COL32(color.r, color.g, color.b, 255));
}

// The text size of the glyphs on a payment row's buttons.
constexpr float kIconoFilaPagos = 30;

std::string monto_pagos(const Decimal& d) { return librerias::formateos::monto_o_guiones(d, 2); }

// A selectable button `ancho` wide (0: as wide as its text), a finger's
// tap high, framed so that it shows even with nothing written in it.
bool seleccionable_pagos(const std::string& etiqueta, const char* id, bool elegido, float ancho) {
  // ImGui builds the identity from what follows "###" alone, so the button keeps its identity
  // while the amount in its label changes with each key.
  const std::string t = controles_ui::texto_imgui(etiqueta) + "###" + id;
  const ImGuiStyle& st = ImGui::GetStyle();
  // The third argument of CalcTextSize hides the part after "##", so the width fits the visible
  // text and not the id.
  const float w = ancho > 0 ? ancho : ImGui::CalcTextSize(t.c_str(), nullptr, true).x + 2 * st.FramePadding.x;
  // No item spacing while it is drawn: a selectable widens its box by half
  // of it on every side, over its neighbours.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(ancho > 0 ? 0.0f : 0.5f, 0.5f));
  const bool clic = ImGui::Selectable(t.c_str(), elegido, 0, ImVec2(w, controles_ui::kAltoToque));
  // Must match the two pushes above; ImGui's style stack would otherwise carry over into the
  // widgets that follow.
  ImGui::PopStyleVar(2);
  ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                      ImGui::GetColorU32(ImGuiCol_Border), st.FrameRounding, 0, 1);
  // Noted after the frame is drawn, with the label including its id and whether it was pressed.
  controles_ui::registro::anotar(t, "opcion", clic);
  return clic;
}

// Drawn in either case and merely recoloured, so the row does not shift when the tip mode changes.
// Black marks the field that was typed and from which the other is derived.
void pin_pagos(const char* id, bool negro) {
  controles_ui::registro::Ambito a(id);
  controles_ui::etiqueta("📌", controles_ui::fuentes::kCuerpo,
                         negro ? controles_ui::rgb(0, 0, 0) : controles_ui::rgb(255, 255, 255));
}

}  // namespace

void botones_tipos_pago(ModalPagos& m, sistema::Contexto& ctx) {
  // The choice is copied out and handled after the block, because nuevo_intento locks the account
  // and that must not happen while the type table is held.
  std::optional<TipoPago> elegido;
  {
    auto tipos = ctx.sistema.tipos_pago->bloquear();
    for (const auto& [id, t] : *tipos) {
      if (!t.activo || !t.ver_btn) continue;
      const EstiloTipo e = estilo_tipo(t);
      controles_ui::registro::Ambito a("tipo " + std::to_string(t.id));
      ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0xC8, 0xC8, 0xC8, 255));
      ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, e.borde ? 1.0f : 0.0f);
      if (boton_colores_catalogo(t.nom + "###tipo", controles_ui::rgb(e.fondo[0], e.fondo[1], e.fondo[2]),
                                 controles_ui::rgb(e.texto[0], e.texto[1], e.texto[2]), ImVec2(160, controles_ui::kAltoToque)))
        elegido = t;
      ImGui::PopStyleVar();
      ImGui::PopStyleColor();
      // The border is a visual detail with no widget of its own, so it is noted in the register by
      // hand, under the path of its button.
      if (e.borde) {
        controles_ui::registro::Entrada en;
        en.ruta = controles_ui::registro::ruta_actual() + "/borde";
        en.clase = "borde";
        controles_ui::registro::anotar_entrada(std::move(en));
      }
    }
  }
  if (!elegido) return;
  auto e = nuevo_intento(m, *elegido, ctx);
  if (!e) {
    aviso_texto(ctx, e.error());
    return;
  }
  // Replaces any former entry with a fresh one; modal_pagos draws the entry window as soon as this
  // is set, in the same frame.
  m.intento = std::move(*e);
}

void panel_tipos_pago(ModalPagos& m, sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("tipos");
  controles_ui::desplazamiento::Opciones op;
  // Dragging the list is switched off on resistive screens, according to the interface settings.
  op.arrastre = !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
  controles_ui::desplazamiento::area("lista tipos", op, [&] { botones_tipos_pago(m, ctx); });
}

void campos_intento(IntentoPago& e, sistema::Contexto& ctx) {
  auto captura = [&](std::uint32_t id) {
    controles_ui::espacio(10);
    controles_ui::etiqueta(sistema::texto(ctx, id), 16, kCaptura);
  };
  // The field numbers are shared with cuerpo_intento: 0 amount, 1 reference, 2 tip, 3 percentage.
  // Pressing a field only selects it; the keypad does the writing.
  auto campo = [&](std::uint8_t n, const std::string& texto, const char* id) {
    controles_ui::fuentes::AmbitoFuente f(20);
    if (seleccionable_pagos(texto, id, e.campo == n, 190)) e.campo = n;
  };
  captura(107);
  controles_ui::etiqueta("$ " + librerias::formateos::monto_o_guiones(e.pendiente, 2), 20);
  captura(108);
  campo(0, "$ " + e.monto, "campo monto");
  ImGui::SameLine();
  if (controles_ui::boton(t_pagos(ctx, 106) + "###exacto", ImVec2(0, controles_ui::kAltoToque))) {
    // The change has to be recalculated here. cuerpo_intento compares the text before and after
    // the keypad, and this assignment comes before its first reading, so it would go unnoticed
    // there.
    e.monto = e.pendiente.a_texto();
    recalcular_entrada(e);
  }
  // The reference is asked under the same type conditions in which registrar_pago may demand it:
  // type L without an appag.
  if (e.tipo_pago.tipo == modelo::ClasePago::L && !e.tipo_pago.appag) {
    captura(7);
    campo(1, e.referencia, "campo referencia");
  }
  captura(79);
  campo(3, e.porcentaje + " %", "campo porcentaje");
  ImGui::SameLine();
  pin_pagos("pin porcentaje", e.modo_propina == 3);
  campo(2, "$ " + e.propina, "campo propina");
  ImGui::SameLine();
  pin_pagos("pin propina", e.modo_propina == 2);
  ImGui::SameLine();
  // Shown as unselected while the tip itself was typed, because rounding then has no effect:
  // recalcular_entrada uses it only when the tip comes from the percentage.
  if (seleccionable_pagos(t_pagos(ctx, 109), "redondear", e.modo_propina != 2 && e.redondear, 0)) {
    e.redondear = !e.redondear;
    recalcular_entrada(e);
  }
  captura(110);
  controles_ui::etiqueta("$ " + e.total, 20);
}

void botones_intento(IntentoPago& e, sistema::Contexto& ctx) {
  const ImVec2 alto(0, controles_ui::kAltoToque);
  // Ends the window and nothing else. Work already launched holds its own handles and goes on to
  // its end.
  if (controles_ui::boton(t_pagos(ctx, 2) + "###cancelar", alto)) e.terminado->poner(true);
  ImGui::SameLine();
  std::optional<std::string> rechazo;
  // The type decides the path: without an appag the payment is registered directly, with one it
  // goes to a device or the cloud first.
  if (!e.tipo_pago.appag) {
    if (controles_ui::boton(t_pagos(ctx, 1) + "###aceptar", alto)) rechazo = registrar_pago(e, ctx);
  } else {
    if (controles_ui::boton(t_pagos(ctx, 3) + "###procesar", alto)) rechazo = intentar_pago(e, ctx);
  }
  if (rechazo) aviso_texto(ctx, *rechazo);
}

void cuerpo_intento(IntentoPago& e, sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("intento");
  controles_ui::etiqueta(fmt::format("{} ({})", e.tipo_pago.nom, e.tipo_pago.moneda), controles_ui::fuentes::kTitulo2);
  const std::string moneda = ctx.sistema.identidad->bloquear()->moneda;
  // The rate is shown when the type's currency differs from the business's own, for example "1 USD
  // = 7.5 GTQ".
  if (e.tipo_pago.moneda != moneda)
    controles_ui::etiqueta(fmt::format("1 {} = {} {}", e.tipo_pago.moneda, e.tipo_pago.tipo_cambio.a_texto(), moneda));
  controles_ui::espacio(10);
  ImGui::BeginGroup();
  campos_intento(e, ctx);
  ImGui::EndGroup();
  ImGui::SameLine(0, 20);
  ImGui::BeginGroup();
  controles_ui::espacio(10);
  // One keypad serves all the fields: it writes through this pointer, which follows the selected
  // field and falls back to the amount.
  std::string* texto = &e.monto;
  if (e.campo == 1) texto = &e.referencia;
  if (e.campo == 2) texto = &e.propina;
  if (e.campo == 3) texto = &e.porcentaje;
  const std::string antes = *texto;
  {
    controles_ui::registro::Ambito k("teclado");
    controles_ui::ui_teclado_numerico::teclado_numerico(
        ctx, *texto, e.campo == 1 ? controles_ui::ModoTeclado::entero() : controles_ui::ModoTeclado::decimal(2));
  }
  if (*texto != antes) {
    // Typing in the tip or the percentage makes that field the source, using the field's number as
    // the mode. Typing the amount leaves the mode alone, so a chosen percentage follows the new
    // amount.
    if (e.campo == 2 || e.campo == 3) e.modo_propina = e.campo;
    recalcular_entrada(e);
  }
  ImGui::EndGroup();
  controles_ui::espacio(20);
  botones_intento(e, ctx);
}

void tabla_pagos(ModalPagos& m, sistema::Contexto& ctx) {
  namespace tabla = controles_ui::tabla;
  using controles_ui::Alineacion;
  controles_ui::registro::Ambito ambito("tabla pagos");
  // Each cell adds its margins (5 on either side) to its width.
  const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x - 40 - 6 * 10);
  float c0 = 0.37f * w;
  const float c1 = 0.18f * w, c3 = 0.18f * w, c4 = 0.06f * w;
  // The tip column holds its heading in every language: what it needs beyond
  // its share comes from the unused 6 % and then from the type column.
  float c2 = 0.15f * w;
  // Continuing with w at 1000: a heading that needs 230 lacks 80, so the tip column grows to 230.
  // The spare 60 covers most of it and the type column gives up 20, down to 350. It never gives up
  // more than half its width.
  const float falta = std::max(0.0f, tabla::ancho_celda_idiomas({79}, 16) - c2);
  c2 += falta;
  c0 -= std::clamp(falta - 0.06f * w, 0.0f, 0.5f * c0);
  // Presses are noted while drawing and carried out once both locks are released, since what they
  // launch may need the account.
  std::optional<std::string> anular;
  std::optional<std::string> reimprimir;
  bool cerrada = false;
  {
  // The account, then the payment-type table, both held while drawing.
  auto g = m.cuenta->bloquear();
  auto tipos = ctx.sistema.tipos_pago->bloquear();
  const controles_ui::Color gris = controles_ui::rgb(0x5A, 0x5A, 0x5A);
  tabla::encabezado("tabla_pagos_cabecera_1", controles_ui::rgb(0xF7, 0xF7, 0xF7), [&] {
    tabla::celda(c0, Alineacion::izquierda, sistema::texto(ctx, 120));
    tabla::celda(c1, Alineacion::derecha, monto_pagos(g->total));
  });
  controles_ui::espacio(10);
  tabla::encabezado("tabla_pagos_cabecera_2", std::nullopt, [&] {
    tabla::celda_rica(c0, Alineacion::izquierda, controles_ui::TextoRico(t_pagos(ctx, 117), 16, gris));
    tabla::celda_rica(c1, Alineacion::derecha, controles_ui::TextoRico(t_pagos(ctx, 108), 16, gris));
    tabla::celda_rica(c2, Alineacion::derecha, controles_ui::TextoRico(t_pagos(ctx, 79), 16, gris));
    tabla::celda_rica(c3, Alineacion::derecha, controles_ui::TextoRico(t_pagos(ctx, 80), 16, gris));
  });
  Decimal d;
  if (auto r = basedatos::cuentas::pendiente_cuenta(*g)) d = *r;
  tabla::pie("tabla_pagos_totales_1", false, [&] {
    const controles_ui::Color col = d > Decimal() ? controles_ui::rgb(0xDC, 0x39, 0x39) : controles_ui::rgb(0x39, 0x48, 0xDC);
    const auto bold = controles_ui::fuentes::Familia::ubuntu_bold;
    // A negative pending amount gets its own caption and is written without its sign; the colour
    // is red while something is owed and blue otherwise.
    tabla::celda_rica(c0, Alineacion::izquierda,
                      controles_ui::TextoRico(t_pagos(ctx, d < Decimal() ? 121 : 119), 0, col, bold));
    tabla::celda_rica(c1, Alineacion::derecha, controles_ui::TextoRico(monto_pagos(d.absoluto()), 0, col, bold));
  });
  tabla::pie("tabla_pagos_totales_2", true, [&] {
    tabla::celda(c0, Alineacion::izquierda, sistema::texto(ctx, 118));
    tabla::celda(c1, Alineacion::derecha, monto_pagos(g->monto_pagado));
    tabla::celda(c2, Alineacion::derecha, monto_pagos(g->monto_prop));
    auto s = g->monto_pagado.sumar(g->monto_prop);
    tabla::celda(c3, Alineacion::derecha, s ? monto_pagos(*s) : std::string("--"));
  });
  tabla::cuerpo_desplazable(ctx, "filas pagos", [&] {
    for (const auto& [id, p] : g->pagos) {
      controles_ui::registro::Ambito fila("pago " + id);
      const bool aplicado = p.estado == modelo::EstadoPago::A;
      const controles_ui::Color col = aplicado ? kNegroFila : kRojoFila;
      const TipoPago* t = tipos->buscar(p.tipo);
      const bool integrado = t && t->appag.has_value();
      // Every column at its own offset from the row's start, whatever its
      // cell drew: a cell is as wide as its column, margins included, as in
      // the heading and the footer, so the amounts sit under their titles.
      const ImVec2 inicio = ImGui::GetCursorScreenPos();
      // The lowest edge reached by any cell. The first column may hold three lines, name,
      // reference and refusal reason, so the row's height isn't known until all cells are drawn.
      float fondo = inicio.y;
      const float x1 = inicio.x + c0, x2 = x1 + c1, x3 = x2 + c2, x4 = x3 + c3;
      auto en = [&](float x) { ImGui::SetCursorScreenPos(ImVec2(x, inicio.y)); };
      auto medir = [&] { fondo = std::max(fondo, ImGui::GetItemRectMax().y); };
      ImGui::BeginGroup();
      celda_pagos(c0, Alineacion::izquierda, t ? t->nom : std::string("???"), col, !aplicado);
      if (!p.refer.empty()) celda_pagos(c0, Alineacion::izquierda, p.refer, col, false, 14);
      // The reason is shown for state D alone, and only when the stored JSON yields a message.
      if (p.estado == modelo::EstadoPago::D && !p.trans_js.empty())
        if (auto msg = basedatos::cuentas::obt_mensaje_json(p.trans_js))
          celda_pagos(c0, Alineacion::izquierda, "⚠ " + *msg, col, false, 14);
      ImGui::EndGroup();
      medir();
      en(x1);
      celda_pagos(c1, Alineacion::derecha, monto_pagos(p.venta), col, !aplicado);
      medir();
      en(x2);
      celda_pagos(c2, Alineacion::derecha, monto_pagos(p.prop), col, !aplicado);
      medir();
      en(x3);
      auto suma = p.venta.sumar(p.prop);
      celda_pagos(c3, Alineacion::derecha, suma ? monto_pagos(*suma) : std::string("--"), col, !aplicado);
      medir();
      // The reprint cell comes before the cancel cell; a row without one is shorter.
      // Each a finger's tap large at least, its glyph drawn large enough
      // to read.
      float x = x4;
      float ancho_icono = std::max(controles_ui::kAltoToque, c4);
      {
        controles_ui::fuentes::AmbitoFuente f(kIconoFilaPagos);
        // Measured under the same font as the buttons, so neither glyph is cut; both buttons share
        // the wider size.
        for (const char* g : {"🖶", "🗑"})
          ancho_icono = std::max(ancho_icono, ImGui::CalcTextSize(controles_ui::texto_imgui(g).c_str()).x +
                                                  2 * ImGui::GetStyle().FramePadding.x);
      }
      const ImVec2 tam_icono(ancho_icono, controles_ui::kAltoToque);
      if (integrado) {
        en(x);
        controles_ui::registro::Ambito b("btn reimpr pago " + id);
        controles_ui::fuentes::AmbitoFuente f(kIconoFilaPagos);
        if (controles_ui::boton("🖶###reimprimir", tam_icono)) reimprimir = id;
        medir();
        x += tam_icono.x + 10;
      }
      // Only an applied payment can be cancelled; the others don't get the button.
      if (aplicado) {
        en(x);
        controles_ui::registro::Ambito b("btn elim pago " + id);
        controles_ui::fuentes::AmbitoFuente f(kIconoFilaPagos);
        if (controles_ui::boton("🗑###anular", tam_icono)) anular = id;
        medir();
      }
      ImGui::SetCursorScreenPos(ImVec2(inicio.x, fondo));
      // An empty item at the row's end makes ImGui count the moved cursor in the content size;
      // without it the scrolling area could come out too short.
      ImGui::Dummy(ImVec2(0, 0));
    }
  });
  // Copied while the account is still locked, for the check after the block.
  cerrada = g->cerrado;
  }
  if (reimprimir) basedatos::cuentas::lanzar_reimprimir_pago_nube(ctx, *reimprimir);
  if (anular) {
    if (cerrada) {
      aviso(ctx, 369);
    } else {
      // The payment's id is kept in the dialog because the answer arrives in a later frame, when
      // atender_anulacion picks it up.
      m.id_pago_anular = *anular;
      mensajes::pedir_confirmacion(*ctx.confirmacion, ID_CONFIRMAR_ANULAR_PAGO, sistema::texto(ctx, 113), 1);
    }
  }
}

void barra_cierre(ModalPagos& m, sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("barra pagos");
  const ImVec2 alto(0, controles_ui::kAltoToque);
  // Only asks for the dialog to be closed; the current frame is still drawn to its end.
  if (controles_ui::boton(t_pagos(ctx, 6) + "###regresar", alto)) m.cerrar = true;
  if (sistema::tiene_permiso(ctx, "v.crr")) {
    ImGui::SameLine();
    if (controles_ui::boton(t_pagos(ctx, 26) + "###cerrar cuenta", alto)) cerrar(m, ctx);
  }
  const modelo::Pais pais = ctx.pandora->bloquear()->pais;
  if (modelo::pandora::ofrece_facturar(pais) && sistema::tiene_permiso(ctx, "v.fact_cnt")) {
    ImGui::SameLine(0, 10);
    if (controles_ui::boton(fmt::format("{}  {}###facturar", m.facturar ? "▣" : "☐", sistema::texto(ctx, 326)), alto))
      m.facturar = !m.facturar;
  }
  bool integrados = false;
  // The refresh button appears when there is an open cut and at least one active type with an
  // appag. Types without a visible button count as well, since their payments may still be in the
  // account.
  if (basedatos::cortes::obt_id_corte_abierto(ctx)) {
    auto tipos = ctx.sistema.tipos_pago->bloquear();
    for (const auto& [id, t] : *tipos)
      if (t.activo && t.appag) integrados = true;
  }
  if (integrados) {
    const float ancho = std::max(controles_ui::kAltoToque, ImGui::CalcTextSize(controles_ui::texto_imgui("🔃").c_str()).x +
                                                      2 * ImGui::GetStyle().FramePadding.x) + 10;
    // Placed at the right edge; the 10 included in ancho is left free as a margin and taken off
    // again for the button's own width.
    ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - ancho));
    if (controles_ui::boton("🔃###revalidar", ImVec2(std::max(controles_ui::kAltoToque, ancho - 10), controles_ui::kAltoToque))) {
      ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 371),
                          [cuenta = m.cuenta](const sistema::Contexto& c, sistema::Parte<std::string>) {
                            if (auto r = basedatos::cuentas::obt_pagos_nube(c, cuenta, acciones(c)); !r)
                              rojo_pagos(c, std::move(r.error()), std::nullopt);
                          });
    }
  }
}

void modal_pagos(ModalPagos& m, sistema::Contexto& ctx) {
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  // At 1920 wide the dialog takes 1344; at 1024 the minimum of 800 applies, and at 800 the screen
  // itself limits it to 750.
  const float ancho = std::min(pantalla.x - 50, std::max(0.7f * pantalla.x, 800.0f));
  const float alto = 0.85f * pantalla.y;
  controles_ui::modal(*ctx.capas_modal, "modal pagos", [&] {
    controles_ui::registro::Ambito a("pagos");
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo25, [&] {
      const float w = std::max(100.0f, ancho - 50), h = std::max(100.0f, alto - 50);
      ImGui::BeginChild("contenido pagos", ImVec2(w, h), false, ImGuiWindowFlags_NoScrollbar);
      controles_ui::etiqueta(sistema::texto(ctx, 49), controles_ui::fuentes::kTitulo2);
      controles_ui::espacio(5);
      // Under the middle: the item spacing, a gap of 10 and the bar.
      const float alto_barra = controles_ui::kAltoToque + 10 + 2 * ImGui::GetStyle().ItemSpacing.y;
      const ImVec2 inicio = ImGui::GetCursorScreenPos();
      const float alto_medio = std::max(20.0f, h - (inicio.y - ImGui::GetWindowPos().y) - alto_barra);
      // Without an open cut the type column is left out and the table takes the full width, so no
      // new payment can be started from here.
      const bool corte = basedatos::cortes::obt_id_corte_abierto(ctx).has_value();
      const float lateral = corte ? std::clamp(200.0f, 96.0f, w) : 0.0f;
      ImGui::BeginChild("central pagos", ImVec2(std::max(1.0f, w - lateral), alto_medio), false,
                        ImGuiWindowFlags_NoScrollbar);
      tabla_pagos(m, ctx);
      ImGui::EndChild();
      if (corte) {
        ImGui::SameLine(0, 0);
        ImGui::BeginChild("lateral pagos", ImVec2(lateral, alto_medio), false, ImGuiWindowFlags_NoScrollbar);
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (lateral - 160) / 2));
        panel_tipos_pago(m, ctx);
        ImGui::EndChild();
      }
      controles_ui::espacio(10);
      barra_cierre(m, ctx);
      ImGui::EndChild();
    });
  });
  if (m.intento) {
    controles_ui::modal(*ctx.capas_modal, "modal intento pago " + std::to_string(m.intento->tipo_pago.id), [&] {
      controles_ui::registro::Ambito a("intento pago");
      controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo25, [&] { cuerpo_intento(*m.intento, ctx); });
    });
    // Checked after the window's body has finished, as the body works on references into the
    // entry. A worker sets the mark from its own thread, so the window goes in the first frame
    // that sees it.
    if (*m.intento->terminado->bloquear()) m.intento.reset();
  }
  atender_anulacion(m, ctx);
}

}  // namespace paneles::ventas::cuenta::pagos
