/*
 * Turns payments and manual movements into cash-cut totals, and closes cuts. Every recomputing
 * path gathers its sums through reunir_pagos before it locks the cut table, so the cut is looked
 * up by id only once that lock is held. The recalculation mutex spans both phases, which makes the
 * later read of the payments also the later write of the totals. Changed cuts reach storage
 * through guardar_corte while the table is locked; drawer, ticket and audit work waits until it is
 * released.
 */
#include "basedatos/cortes_logica.hpp"

#include <exception>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/archivos.hpp"
#include "modelo/pandora.hpp"
#include "modelo/registro.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/ids.hpp"
#include "sistema/textos.hpp"

namespace basedatos::cortes {

namespace {

// Ids of interface texts, resolved through sistema::texto when a message is built.
constexpr std::uint32_t TEXTO_SE_REQUIERE_CORTE = 111;
constexpr std::uint32_t TEXTO_CERRAR_CORTE = 84;
constexpr std::uint32_t TEXTO_CORTE_CERRADO = 387;

/// The recalculation turn: one recomputation puts its sums in at a time, in
/// the order in which it read the payments.
std::mutex& turno_recalculo() {
  // A function-local static is built on first use, and C++ makes that initialisation thread-safe.
  static std::mutex turno;
  return turno;
}

// The guard is a temporary that dies with this statement, so the device data is not locked when a
// caller goes on to take the cut table.
std::int32_t terminal(const sistema::Contexto& ctx) { return ctx.pandora->bloquear()->id_disp; }

// Returns a copy of the id, which stays valid after the table is released. The cut itself may be
// closed by then, so a caller that changes it must look it up and check it again.
std::optional<std::string> id_abierto(const sistema::Contexto& ctx, std::int32_t trm) {
  auto tabla = ctx.sistema.cortes->bloquear();
  if (const Corte* c = corte_abierto(*tabla, trm)) return c->id;
  return std::nullopt;
}

Resultado<void> no_existe(const std::string& id) { return falla(fmt::format("No existe el corte {}", id)); }

/// Puts the sums into the cut (the table held) and saves it.
Resultado<void> aplicar_y_guardar(const sistema::Contexto& ctx, Corte& corte, const RecalculoCorte& pagos) {
  // Returning here skips the save, so sums that failed to apply are not written to storage.
  if (auto r = pagos.aplicar(corte); !r) return falla(fmt::format("No se pudo recalcular el corte {}: {}", corte.id, r.error()));
  return guardar_corte(ctx, corte);
}

/// The audit entry of a closed cut.
Resultado<void> registrar_cierre(const sistema::Contexto& ctx, const std::string& id) {
  auto r = sistema::registrar_log(ctx, modelo::EventoLog::Corte,
                                  fmt::format("{}, {}", id, sistema::texto(ctx, TEXTO_CERRAR_CORTE)));
  if (!r) return falla(fmt::format("No se pudo registrar el cierre del corte {}: {}", id, r.error()));
  return {};
}

}  // namespace

std::optional<std::string> obt_id_corte_abierto(const sistema::Contexto& ctx) { return id_abierto(ctx, terminal(ctx)); }

Resultado<std::string> obt_id_corte_abierto_res(const sistema::Contexto& ctx) {
  if (auto id = obt_id_corte_abierto(ctx)) return std::move(*id);
  return falla(std::string(sistema::texto(ctx, TEXTO_SE_REQUIERE_CORTE)));
}

Resultado<RecalculoCorte> reunir_pagos(const sistema::Contexto& ctx, const std::string& id_corte) {
  // A blank cut carrying only the id is enough to start the sums, so the real cut and its table
  // are not needed while payments are read.
  Corte clave;
  clave.id = id_corte;
  RecalculoCorte sumas(clave);
  auto mapa = ctx.sistema.cuentas->bloquear();
  for (const auto& [id, parte] : *mapa) {
    // This guard ends with each pass, so one account is held at a time, while the map stays locked
    // for the whole loop. The first amount that fails ends the gathering and no partial sums are
    // returned.
    auto cuenta = parte->bloquear();
    for (const auto& [id_pago, pago] : cuenta->pagos)
      if (auto r = sumas.sumar(pago); !r)
        return falla(fmt::format("No se pudo recalcular el corte {}: pago {}: {}", id_corte, id_pago, r.error()));
  }
  return sumas;
}

Resultado<void> recalc_corte(const sistema::Contexto& ctx, const std::string& id_corte) {
  // Taken before the payments are read, not just before the write. Otherwise a run that read 100
  // could be overtaken by one that read and stored 150, and then put the stale 100 back.
  std::lock_guard<std::mutex> turno(turno_recalculo());
  auto pagos = reunir_pagos(ctx, id_corte);
  if (!pagos) return falla(std::move(pagos.error()));
  auto tabla = ctx.sistema.cortes->bloquear();
  Corte* corte = tabla->buscar(id_corte);
  if (corte == nullptr) return no_existe(id_corte);
  return aplicar_y_guardar(ctx, *corte, *pagos);
}

Resultado<void> recalc_cortes_abiertos(const sistema::Contexto& ctx) {
  const std::int32_t trm = terminal(ctx);
  std::lock_guard<std::mutex> turno(turno_recalculo());
  // The table is locked and released inside this call, leaving it free while reunir_pagos waits
  // for accounts.
  const auto id = id_abierto(ctx, trm);
  if (!id) return {};
  auto pagos = reunir_pagos(ctx, *id);
  if (!pagos) return falla(std::move(pagos.error()));
  auto tabla = ctx.sistema.cortes->bloquear();
  Corte* corte = tabla->buscar(*id);
  // Closed in between (the end of day): a closed cut keeps its totals.
  if (corte == nullptr || !corte->es_abierto) return {};
  return aplicar_y_guardar(ctx, *corte, *pagos);
}

Resultado<void> agregar_movimiento_fisico(const sistema::Contexto& ctx, const std::string& id_corte,
                                          modelo::TipoMovimiento tipo, std::string concepto,
                                          const librerias::Decimal& monto, const AccionesVentas& acciones) {
  // The id and the stamp are obtained before any lock of the block below; without an id nothing
  // has been touched yet.
  auto id = sistema::nuevo_id(ctx);
  if (!id) return falla("No se pudo registrar el movimiento: " + id.error());
  const Responsable registro = cuentas::nuevo_sello(ctx);
  MovimientoFisico movimiento = nuevo_movimiento(std::move(*id), tipo, monto, std::move(concepto), registro);

  Corte copia;
  Resultado<void> guardado;
  {
    std::lock_guard<std::mutex> turno(turno_recalculo());
    auto pagos = reunir_pagos(ctx, id_corte);
    if (!pagos) return falla(std::move(pagos.error()));
    auto tabla = ctx.sistema.cortes->bloquear();
    Corte* corte = tabla->buscar(id_corte);
    if (corte == nullptr) return no_existe(id_corte);
    // A closed cut's cash is final (the end of day may close it meanwhile).
    if (!corte->es_abierto) return falla(std::string(sistema::texto(ctx, TEXTO_CORTE_CERRADO)));
    // The movement and the new sums go into a copy, which replaces the cut only when aplicar
    // succeeds. A failure therefore leaves neither a stray movement nor half-updated totals.
    Corte nuevo = *corte;
    nuevo.movimientos_fs.push_back(movimiento);
    if (auto r = pagos->aplicar(nuevo); !r)
      return falla(fmt::format("No se pudo registrar el movimiento en el corte {}: {}", id_corte, r.error()));
    *corte = std::move(nuevo);
    guardado = guardar_corte(ctx, *corte);
    // The ticket needs the cut as it stood with this movement, so it is copied before the table is
    // released.
    copia = *corte;
  }
  // Both actions are optional and run with no lock of this function held. They also run when the
  // save failed, because the movement already stands in memory; that failure is returned
  // afterwards.
  if (acciones.abrir_cajon) acciones.abrir_cajon(ctx);
  if (acciones.imprimir_movimiento) acciones.imprimir_movimiento(ctx, std::move(copia), std::move(movimiento));
  return guardado;
}

Resultado<void> cerrar_corte(const sistema::Contexto& ctx, const std::string& id_corte,
                             const std::optional<librerias::Decimal>& contado) {
  const Responsable sello = cuentas::nuevo_sello(ctx);
  Resultado<void> guardado;
  {
    // Deferred because only a close with a count recomputes. An unlocked unique_lock releases
    // nothing at scope exit, and being declared before the table guard it is released after it.
    std::unique_lock<std::mutex> turno(turno_recalculo(), std::defer_lock);
    std::optional<RecalculoCorte> pagos;
    if (contado) {
      turno.lock();
      auto r = reunir_pagos(ctx, id_corte);
      if (!r) return falla(std::move(r.error()));
      pagos = std::move(*r);
    }
    auto tabla = ctx.sistema.cortes->bloquear();
    Corte* corte = tabla->buscar(id_corte);
    if (corte == nullptr) return no_existe(id_corte);
    // The sums pointer is null exactly when no count was given.
    if (auto r = cerrar(*corte, sello, contado, pagos ? &*pagos : nullptr); !r)
      return falla(fmt::format("No se pudo cerrar el corte {}: {}", id_corte, r.error()));
    guardado = guardar_corte(ctx, *corte);
  }
  // The audit entry is attempted even after a failed save, since the cut is already closed in
  // memory. If both fail, the save error is the one returned.
  auto log = registrar_cierre(ctx, id_corte);
  if (!guardado) return guardado;
  return log;
}

Resultado<void> cerrar_cortes_abiertos(const sistema::Contexto& ctx) {
  const Responsable sello = cuentas::nuevo_sello(ctx);
  Resultado<void> primero;
  std::vector<std::string> cerrados;
  {
    auto tabla = ctx.sistema.cortes->bloquear();
    for (auto& [id, corte] : *tabla) {
      if (!corte.es_abierto) continue;
      // Without a count no amount changes: closing cannot overflow.
      (void)cerrar(corte, sello);
      auto r = guardar_corte(ctx, corte);
      // primero tests true until a failure is stored, so later errors do not replace the first
      // one.
      if (!r && primero) primero = std::move(r);
      cerrados.push_back(id);
    }
  }
  // The ids were collected under the lock so that the audit entries can be written without it.
  for (const auto& id : cerrados) {
    auto r = registrar_cierre(ctx, id);
    if (!r && primero) primero = std::move(r);
  }
  return primero;
}

void cerrar_cortes_abiertos_fin_de_dia(const sistema::Contexto& ctx) {
  if (auto r = cortes::cerrar_cortes_abiertos(ctx); !r)
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(r.error()), std::nullopt, *ctx.reloj);
}

Resultado<void> guardar_corte(const sistema::Contexto& ctx, const Corte& corte) {
  auto r = sistema::guardar_registro(ctx, modelo::TipoArchivoLocal::Cortes, corte.id, std::nullopt,
                                     [&]() -> Resultado<std::string> {
                                       // An exception from the serializer becomes a failed result
                                       // here, so it reaches callers like any other save error.
                                       try {
                                         return modelo::serializar(corte);
                                       } catch (const std::exception& e) {
                                         return falla(std::string("No se pudo serealizar el corte: ") + e.what());
                                       }
                                     });
  if (!r) return falla(fmt::format("No se pudo guardar el corte {}: {}", corte.id, r.error()));
  return {};
}

}  // namespace basedatos::cortes
