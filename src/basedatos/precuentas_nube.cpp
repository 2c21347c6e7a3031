/*
 * Carries a pre-account from the cloud's list to an open local account and, once paid, to its
 * close. Acceptance fetches the detail, builds the account in memory, tells the cloud, and then
 * saves, registers and sends it to the kitchen; closing registers any missing app payment, tells
 * the cloud, and then closes locally. Both paths share the held lists in `ctx.sistema` and finish
 * by refreshing the pre-accounts. The registered account is reached through its lock, taken in
 * short blocks that end before a cloud request or a print starts.
 */
#include "basedatos/precuentas_nube.hpp"

#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "basedatos/cortes_logica.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "basedatos/peticion_ws.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/descuentos.hpp"
#include "modelo/menus.hpp"
#include "paneles/ventas/cuenta/pagos_precuenta.hpp"
#include "sistema/ids.hpp"
#include "sistema/textos.hpp"

namespace basedatos::precuentas {

using sincronizador::PuntoNube;

namespace {

// The bodies of the requests, written in the members' declared order.
struct CuerpoIdPrc {
  std::int32_t id_prc = 0;
};
// The unnamed pointer argument carries no data: its type alone selects the overload. The quoted
// names are the keys of the JSON body.
inline auto descriptor_json(const CuerpoIdPrc*) {
  return modelo::registro<CuerpoIdPrc>("CuerpoIdPrc", modelo::requerido("id_prc", &CuerpoIdPrc::id_prc));
}

// `aceptar_precuenta` fills this by position, so moving a member also means changing that call.
struct CuerpoAceptar {
  std::int32_t id_prc = 0;
  std::string id_c;
  std::uint32_t tiempo_preparacion = 0;
};
inline auto descriptor_json(const CuerpoAceptar*) {
  using C = CuerpoAceptar;
  return modelo::registro<C>("CuerpoAceptar", modelo::requerido("id_prc", &C::id_prc),
                             modelo::requerido("id_c", &C::id_c),
                             modelo::requerido("tiempo_preparacion", &C::tiempo_preparacion));
}

struct CuerpoCerrar {
  std::int32_t id_prc = 0;
  std::string id_c;
};
inline auto descriptor_json(const CuerpoCerrar*) {
  using C = CuerpoCerrar;
  return modelo::registro<C>("CuerpoCerrar", modelo::requerido("id_prc", &C::id_prc),
                             modelo::requerido("id_c", &C::id_c));
}

// Without `duracion` the toast has no lifetime and waits to be dismissed; this is the default for
// errors that stop an operation.
void toast_rojo(const sistema::Contexto& ctx, std::string texto, std::optional<float> duracion = std::nullopt) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), duracion, *ctx.reloj);
}

void toast_verde(const sistema::Contexto& ctx, std::string texto) {
  mensajes::agregar(*ctx.mensajes, mensajes::kVerde, std::move(texto), DURACION_RESPUESTA_MS, *ctx.reloj);
}

/// A save error the operation goes on after: a red toast and a line on stderr.
void mostrar_error_guardado(const sistema::Contexto& ctx, const std::string& texto) {
  // The text goes through "%s" because it may hold a percent sign, which must not be read as a
  // format.
  std::fprintf(stderr, "%s\n", texto.c_str());
  toast_rojo(ctx, texto, DURACION_ERROR_MS);
}

// No notes give an empty list, but notes that are present and empty still give one Manual note
// with empty text.
std::vector<cuentas::Nota> notas_de(const std::optional<std::string>& notas) {
  std::vector<cuentas::Nota> r;
  if (notas) r.push_back(cuentas::Nota{modelo::TipoNota::Manual, "", *notas});
  return r;
}

/// Measure and tax rates of an article; 0 for one the catalogue lacks.
void datos_catalogo(const sistema::PorId<modelo::menus::Articulo>& articulos, std::int32_t id_art,
                    std::int32_t& med, responsable::TasasImpuestos& tasas) {
  // The pointer belongs to the caller's locked table, so the values are copied out here and the
  // pointer is not kept.
  if (const auto* a = articulos.buscar(id_art)) {
    med = a->med_min_art;
    tasas.imp1 = a->p_i_v_art;
    tasas.imp2 = a->p_i2_v_art;
  } else {
    // Both outputs are written on this path too, so values left from an earlier article cannot
    // survive.
    med = 0;
    tasas = {};
  }
}

}  // namespace

// =============================================================================
// The held lists and the detail
// =============================================================================

Resultado<void> obt_precuentas(const sistema::Contexto& ctx) {
  auto r = peticion_ws<Precuentas>(ctx, PuntoNube::lista_precuentas, sincronizador::SinCuerpo{});
  if (!r) return falla(std::move(r.error()));
  // The flag is set before `poner` publishes the list, so a reader cannot find the new list still
  // marked as not fetched.
  r->obtenida = true;
  ctx.sistema.precuentas->poner(std::move(*r));
  return {};
}

Resultado<void> obt_prepagos(const sistema::Contexto& ctx) {
  auto r = peticion_ws<Prepagos>(ctx, PuntoNube::lista_prepagos, sincronizador::SinCuerpo{});
  if (!r) return falla(std::move(r.error()));
  r->obtenida = true;
  ctx.sistema.prepagos->poner(std::move(*r));
  return {};
}

Resultado<DetallePrecuenta> obt_detalle_precuenta(const sistema::Contexto& ctx, std::int32_t id_prc) {
  return peticion_ws<DetallePrecuenta>(ctx, PuntoNube::detalle_precuenta, CuerpoIdPrc{id_prc});
}

void refrescar_listas(const sistema::Contexto& ctx) {
  Resultado<void> r = obt_prepagos(ctx);
  // One result serves both steps, so a failed first fetch skips the second and at most one toast
  // appears.
  if (r) r = obt_precuentas(ctx);
  if (!r) toast_rojo(ctx, std::move(r.error()));
}

// =============================================================================
// Conversion
// =============================================================================

Resultado<std::vector<cuentas::SubPartida>> subpartidas_de_subarticulos(
    const sistema::Contexto& ctx, const sistema::PorId<modelo::menus::Articulo>& articulos,
    std::vector<SubArticulo> subarts, const Decimal& cant_linea) {
  std::vector<cuentas::SubPartida> r;
  r.reserve(subarts.size());
  // The list was taken by value, so the notes can be read and the nested sub-articles moved out
  // without touching the caller's data.
  for (auto& s : subarts) {
    cuentas::SubPartida sp;
    auto id = sistema::nuevo_id(ctx);
    if (!id) return falla(std::move(id.error()));
    sp.id = std::move(*id);
    sp.opcion = false;
    sp.id_art = s.id_art;
    sp.cant = s.cant;
    // The divisor is the quantity of the top-level line, not `s.cant`: with a line of 2, a `monto`
    // of 30 gives 15 per unit even if the sub-article's own quantity is 3.
    auto mu = s.monto.dividir(cant_linea);
    if (!mu) return falla(std::move(mu.error()));
    sp.mu = *mu;
    datos_catalogo(articulos, s.id_art, sp.med, sp.tasas_imp);
    sp.notas = notas_de(s.notas);
    // The recursion hands down the same `cant_linea` and ends at a sub-article without children,
    // whose empty list gives an empty result. An error at any depth discards the whole tree.
    auto hijas = subpartidas_de_subarticulos(ctx, articulos, std::move(s.subarts), cant_linea);
    if (!hijas) return falla(std::move(hijas.error()));
    sp.sub_partidas = std::move(*hijas);
    r.push_back(std::move(sp));
  }
  return r;
}

Resultado<cuentas::Cuenta> crear_cuenta(const sistema::Contexto& ctx, apps::Precuenta entrada) {
  auto detalle = obt_detalle_precuenta(ctx, entrada.id_prc);
  if (!detalle) return falla(std::move(detalle.error()));
  // Checked before any line is built, because sub-article amounts are divided by this quantity. An
  // article of quantity 0 without sub-articles passes, as nothing is divided for it.
  for (const auto& a : detalle->articulos)
    if (a.cant.es_cero() && !a.subarts.empty())
      return falla(fmt::format(fmt::runtime(ERROR_CANTIDAD_CERO), a.id_art, entrada.id_prc));

  // Read once, so that the account and all its lines carry the same business date.
  const auto dob = cuentas::fecha_negocio(ctx);
  cuentas::Cuenta c;
  // Stays as the discount's name when the table has no entry -1.
  std::string nom_descuento = "???";
  const bool con_descuento = !detalle->descuento.es_cero();
  if (con_descuento) {
    // The name is copied inside this block, so the discounts lock is released before the articles
    // lock is taken.
    auto tabla = ctx.sistema.descuentos->bloquear();
    if (const auto* d = tabla->buscar(-1)) nom_descuento = d->nom;
  }

  // Held until the function returns; the conversion of sub-articles reads the same locked table by
  // reference.
  auto articulos = ctx.sistema.articulos->bloquear();
  for (auto& a : detalle->articulos) {
    cuentas::Partida p;
    auto id = sistema::nuevo_id(ctx);
    if (!id) return falla(std::move(id.error()));
    p.id = std::move(*id);
    p.activo = true;
    p.id_art = a.id_art;
    p.mult = a.cant;
    p.cant = Decimal(1);
    p.pu = a.pu;
    datos_catalogo(*articulos, a.id_art, p.med, p.tasas_imp);
    p.dob = dob;
    p.registro = cuentas::nuevo_sello(ctx);
    p.mod_ord = detalle->modo_orden;
    p.notas = notas_de(a.notas);
    auto subs = subpartidas_de_subarticulos(ctx, *articulos, std::move(a.subarts), a.cant);
    if (!subs) return falla(std::move(subs.error()));
    p.sub_partidas = std::move(*subs);
    c.partidas.push_back(std::move(p));
  }

  if (con_descuento) {
    cuentas::Descuento d;
    auto id = sistema::nuevo_id(ctx);
    if (!id) return falla(std::move(id.error()));
    d.id_trans = std::move(*id);
    d.id_dsc = -1;
    d.nom = std::move(nom_descuento);
    d.descr = entrada.nom_appex_prc;
    d.tipo = modelo::TipoDescuento::C;
    d.persp = modelo::Perspectiva::Monto;
    d.valor_persp = detalle->descuento;
    d.activo = true;
    d.es_manual = false;
    d.registro = cuentas::nuevo_sello(ctx);
    // The key is copied first: `d` is moved in the same call that needs its id.
    std::string clave = d.id_trans;
    c.descuentos.insertar(std::move(clave), std::move(d));
  }

  auto id = sistema::nuevo_id(ctx);
  if (!id) return falla(std::move(id.error()));
  c.id = std::move(*id);
  // The sub-articles have already been moved out of `detalle` by now, so the origin record cannot
  // be built from them.
  c.precuenta = precuenta_de(entrada, *detalle);
  c.nom = entrada.nom_c_prc;
  c.cli.assign(1, '1');  // (assigning the literal trips g++ 12's bogus -Wrestrict)
  c.ms = 0;
  c.num_comensales = 1;
  c.dob = dob;
  c.registro = cuentas::nuevo_sello(ctx);
  // Comes last, once the lines and the discount are in place.
  if (auto m = cuentas::calcular_montos(c, ctx); !m) return falla(std::move(m.error()));
  return c;
}

// =============================================================================
// Acceptance
// =============================================================================

Resultado<std::string> aceptar_precuenta(const sistema::Contexto& ctx, apps::Precuenta entrada,
                                         std::uint32_t tiempo_preparacion, const AccionesVentas& acciones) {
  // Copied because `entrada` is moved into the conversion while the id is still needed for the
  // request and for `liberar`.
  const std::int32_t id_prc = entrada.id_prc;
  // Testing and reserving are a single insert under one lock, so of two simultaneous acceptances
  // only one goes on. The lock ends with this statement and is not held during the requests.
  if (!ctx.precuentas_aceptadas->bloquear()->insert(id_prc).second)
    return falla(fmt::format(fmt::runtime(ERROR_YA_ACEPTADA), id_prc));
  // Used only for failures up to the cloud's reply. After a good reply the id stays reserved,
  // whatever fails later.
  auto liberar = [&] { ctx.precuentas_aceptadas->bloquear()->erase(id_prc); };

  auto cuenta = crear_cuenta(ctx, std::move(entrada));
  if (!cuenta) {
    liberar();
    return falla(std::move(cuenta.error()));
  }
  auto respuesta = peticion_ws<RespuestaWs>(ctx, PuntoNube::aceptar_precuenta,
                                            CuerpoAceptar{id_prc, cuenta->id, tiempo_preparacion});
  if (!respuesta) {
    liberar();
    return falla(std::move(respuesta.error()));
  }

  // Saving precedes registering because registering moves the account away; from there on it is
  // reached through `registrada.cuenta`.
  if (auto g = cuentas::guardar_cuenta(ctx, *cuenta); !g) mostrar_error_guardado(ctx, g.error());
  auto registrada = cuentas::registrar_cuenta_abierta(ctx, std::move(*cuenta));
  {
    // The block drops the lock before printing, which receives the shared account itself.
    auto c = registrada.cuenta->bloquear();
    if (auto e = cuentas::comandar(*c, ctx); !e) mostrar_error_guardado(ctx, e.error());
  }
  if (ctx.sistema.configuracion->bloquear()->impr_tick_acept_appex && acciones.imprimir_cuenta)
    acciones.imprimir_cuenta(ctx, registrada.cuenta, 1);
  // A failed refresh is returned as the error although the account already exists and its id stays
  // reserved, so a second attempt gets `ERROR_YA_ACEPTADA`.
  if (auto l = obt_precuentas(ctx); !l) return falla(std::move(l.error()));
  return texto_respuesta(*respuesta);
}

// =============================================================================
// Closing
// =============================================================================

namespace {

/// Whether the account still needs the app's payment: a total, a payment
/// type in its origin and no payment of that type in any state.
std::optional<std::int32_t> pago_app_pendiente(const cuentas::Cuenta& c) {
  // A payment type of 0 counts as none. The origin is tested before it is read, since an account
  // may lack one.
  if (c.total.es_cero() || !c.precuenta || c.precuenta->tipo_pago == 0) return std::nullopt;
  // Only the type is compared, not the amount.
  for (const auto& [id, p] : c.pagos)
    if (p.tipo == c.precuenta->tipo_pago) return std::nullopt;
  return c.precuenta->tipo_pago;
}

/// Registers the app's payment when it is missing; false after a refusal
/// (shown as a red toast).
bool registrar_pago_app(const sistema::Contexto& ctx, const sistema::Parte<cuentas::Cuenta>& cuenta) {
  // A first look, locked for this statement only, that avoids preparing a payment nobody needs.
  // The answer can change before the account is locked again, so it is asked once more below.
  std::optional<std::int32_t> tipo_pago = pago_app_pendiente(*cuenta->bloquear());
  if (!tipo_pago) return true;
  auto id = sistema::nuevo_id(ctx);
  if (!id) {
    toast_rojo(ctx, std::move(id.error()));
    return false;
  }
  auto tipo = cuentas::obt_tipo_pago(ctx, *tipo_pago);
  if (!tipo) {
    toast_rojo(ctx, std::string(sistema::texto(ctx, 240)));
    return false;
  }
  // The open cut is read before the account is locked.
  auto previa = cuentas::preparar_pago(ctx);
  if (!previa) {
    toast_rojo(ctx, std::move(previa.error()));
    return false;
  }
  Resultado<void> r;
  {
    auto c = cuenta->bloquear();
    // Closed meanwhile (on another terminal or by another job): refused as
    // every other change of a closed account.
    if (c->cerrado) {
      r = falla(std::string(sistema::texto(ctx, 369)));
    } else {
      // Another job may have registered the payment since the first look; without this second test
      // the account would get it twice. The id already drawn is simply left unused.
      if (!pago_app_pendiente(*c)) return true;
      cuentas::DatosPago datos;
      datos.estado = modelo::EstadoPago::A;
      datos.venta = c->total;
      datos.refer = c->nom;
      r = cuentas::registrar_pago(*c, ctx, *previa, std::move(*id), *tipo, datos);
    }
  }
  // The error is kept in `r` and shown here, after the account is unlocked.
  if (!r) {
    toast_rojo(ctx, std::move(r.error()));
    return false;
  }
  // The payment stands even if this recalculation fails, so the closing goes on.
  if (auto corte = cortes::recalc_cortes_abiertos(ctx); !corte) mostrar_error_guardado(ctx, corte.error());
  return true;
}

}  // namespace

void cerrar_cuenta_de_precuenta(const sistema::Contexto& ctx, const sistema::Parte<cuentas::Cuenta>& cuenta,
                                const AccionesVentas& acciones) {
  if (!registrar_pago_app(ctx, cuenta)) return;
  // The body takes copies of the ids under the lock, so the request can run with the account
  // unlocked.
  CuerpoCerrar cuerpo;
  {
    auto c = cuenta->bloquear();
    if (!cuentas::validar_pagos_logicos(*c, ctx)) return;
    cuerpo.id_prc = c->precuenta ? c->precuenta->id_prc : 0;
    cuerpo.id_c = c->id;
  }
  auto respuesta = peticion_ws<RespuestaWs>(ctx, PuntoNube::cerrar_precuenta, std::move(cuerpo));
  // The account stays open locally and a payment registered above remains; a later attempt finds
  // it by its type and does not add another.
  if (!respuesta) {
    toast_rojo(ctx, std::move(respuesta.error()));
    return;
  }
  const auto cierre = paneles::ventas::cuenta::pagos::lanzar_cerrar_desde_precuenta(ctx, cuenta, acciones);
  // The cloud already holds the account as closed: a failed save here is
  // told until the operator dismisses it.
  if (!cierre.guardado) toast_rojo(ctx, cierre.guardado.error());
  // Shown even after a failed save, because the cloud did accept the close.
  toast_verde(ctx, texto_respuesta(*respuesta));
  if (auto l = obt_precuentas(ctx); !l) toast_rojo(ctx, std::move(l.error()));
}

}  // namespace basedatos::precuentas
