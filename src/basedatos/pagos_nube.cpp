/*
 * Carries out payment requests against the cloud and touches the local account only after a
 * request has succeeded. The `lanzar_` functions hand a job to the worker slot together with its
 * text; the job sends the request with no account locked and reports errors as toasts, because it
 * returns nothing. A cancellation then locks the account, cancels the payment in it and releases
 * it before the open cuts are recomputed.
 */
#include "basedatos/pagos_nube.hpp"

#include <cstdio>
#include <utility>

#include "basedatos/cortes_logica.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "basedatos/peticion_ws.hpp"
#include "basedatos/precuentas_nube.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/textos.hpp"

namespace basedatos::cuentas {

using sincronizador::PuntoNube;

namespace {

struct CuerpoIdC {
  std::string id_c;
};
inline auto descriptor_json(const CuerpoIdC*) {
  return modelo::registro<CuerpoIdC>("CuerpoIdC", modelo::requerido("id_c", &CuerpoIdC::id_c));
}

struct CuerpoIdCp {
  std::string id_cp;
};
inline auto descriptor_json(const CuerpoIdCp*) {
  return modelo::registro<CuerpoIdCp>("CuerpoIdCp", modelo::requerido("id_cp", &CuerpoIdCp::id_cp));
}

void error_guardado(const sistema::Contexto& ctx, const std::string& texto) {
  std::fprintf(stderr, "%s\n", texto.c_str());
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, texto, precuentas::DURACION_ERROR_MS, *ctx.reloj);
}

}  // namespace

Resultado<std::vector<Pago>> pedir_pagos_nube(const sistema::Contexto& ctx, const std::string& id_c) {
  return peticion_ws<std::vector<Pago>>(ctx, PuntoNube::pagos_cuenta, CuerpoIdC{id_c});
}

void trabajo_anular_pago_nube(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                              const std::string& id_pago) {
  auto r = peticion_ws<RespuestaWs>(ctx, PuntoNube::anular_pago, CuerpoIdCp{id_pago});
  if (!r) {
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(r.error()), std::nullopt, *ctx.reloj);
    return;
  }
  // Declared outside the block so the result outlives the account's lock, which ends with the
  // block: the recomputation below locks accounts itself and would wait on this one.
  Resultado<void> guardado;
  {
    auto c = cuenta->bloquear();
    guardado = cancelar_pago(*c, ctx, id_pago, std::move(*r));
  }
  if (!guardado) error_guardado(ctx, guardado.error());
  // Runs after a failed save as well, because the payment is already cancelled in memory and the
  // cuts have to follow it.
  if (auto corte = cortes::recalc_cortes_abiertos(ctx); !corte) error_guardado(ctx, corte.error());
}

void trabajo_reimprimir_pago_nube(const sistema::Contexto& ctx, const std::string& id_pago) {
  auto r = peticion_ws<RespuestaWs>(ctx, PuntoNube::reimprimir_pago, CuerpoIdCp{id_pago});
  if (!r) {
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(r.error()), std::nullopt, *ctx.reloj);
    return;
  }
  mensajes::agregar(*ctx.mensajes, mensajes::kVerde, texto_respuesta(*r), precuentas::DURACION_RESPUESTA_MS,
                    *ctx.reloj);
}

bool lanzar_anular_pago_nube(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& cuenta,
                             const std::string& id_pago) {
  // The handle and the id are captured by value: the job can run after this function has returned
  // and the caller's references are gone.
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 116),
                             [cuenta, id_pago](const sistema::Contexto& c, sistema::Parte<std::string>) {
                               trabajo_anular_pago_nube(c, cuenta, id_pago);
                             });
}

bool lanzar_reimprimir_pago_nube(const sistema::Contexto& ctx, const std::string& id_pago) {
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 364),
                             [id_pago](const sistema::Contexto& c, sistema::Parte<std::string>) {
                               trabajo_reimprimir_pago_nube(c, id_pago);
                             });
}

}  // namespace basedatos::cuentas
