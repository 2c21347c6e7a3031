/*
 * Carries out one pass of the periodic routine: version check, automatic end of day, kitchen
 * printing, alert sound and acceptance of waiting accounts. Printing and sounding run in jobs
 * launched from the pass, so it does not wait for them. Shared flags keep a later pass from
 * starting the same work twice: each is claimed before the launch and released by the job, by its
 * exception handler, or by the launcher when the job could not start. Inside those jobs the
 * printing or sounding call runs in a further child thread, so an exception from it does not skip
 * the release.
 */
#include "basedatos/rutina_dia.hpp"

#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "basedatos/ordenes.hpp"
#include "basedatos/precuentas.hpp"
#include "basedatos/precuentas_nube.hpp"
#include "controles_ui/redibujo.hpp"
#include "interface/estado_ventana.hpp"
#include "interface/pantalla_actualizacion.hpp"
#include "librerias/subhilo.hpp"
#include "librerias/tiempo.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/pandora.hpp"
#include "modelo/vars.hpp"
#include "sistema/contadores.hpp"
#include "sistema/fin_de_dia.hpp"
#include "sistema/hilos.hpp"
#include "sistema/nombres.hpp"
#include "sistema/textos.hpp"

namespace basedatos::precuentas {

namespace {

using modelo::impresoras::Impresora;

/// How long the toast of a failed kitchen print stays, in ms.
constexpr float DURACION_AVISO_IMPRESION_MS = 6000;

/// Runs `cuerpo` in a child thread and waits for it; whatever escapes it is
/// swallowed. False when the child could not be started.
bool en_hilo_hijo(const std::function<void()>& cuerpo) {
  // The outer handler covers a thread that cannot be created; the inner one keeps exceptions from
  // leaving the thread, which would end the program. Joining before the return is what makes it
  // valid for `cuerpo` and its captures to be held by reference.
  try {
    std::thread hijo([&cuerpo]() noexcept {
      try {
        cuerpo();
      } catch (...) {
      }
    });
    hijo.join();
    return true;
  } catch (...) {
    return false;
  }
}

void anotar_impresion(const sistema::Contexto& ctx, std::string linea) {
  {
    // The inner scope frees the lock before the redraw is requested.
    auto v = ctx.vireon->bloquear();
    librerias::subhilo::anotar(v->log, std::move(linea), *ctx.reloj);
  }
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));  // the print log shows it
}

// Clears both marks of a printer at work. Each path that ends a print must come through here, or
// `imprimir_comandas` would find the id still in the set and skip that printer on later passes.
void liberar_impresora(const sistema::Contexto& ctx, const Impresora& impresora) {
  impresora.estado->bloquear()->imprimiendo = false;
  ctx.impresoras_imprimiendo->bloquear()->erase(impresora.id);
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));  // the kitchen printers' list shows it
}

/// Step 1. It only starts things: the stop flag it sets ends the runner
/// after this pass.
void revisar_version(const sistema::Contexto& ctx, const AccionesRutina& acciones) {
  std::string version;
  {
    // Copied out so that the comparison and the steps after it run without this lock.
    auto p = ctx.pandora->bloquear();
    version = p->version_aplicacion;
  }
  if (version.empty() || !modelo::pandora::requiere_actualizacion(version)) return;
  ctx.modo->poner(interface::ModoAplicacion::actualizacion);
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));  // the update-required screen
  librerias::vireon::detener_servicios(*ctx.vireon->bloquear());
  const std::string texto(sistema::texto(ctx, 134));
  // Copied for the job, which may outlive the `acciones` reference of this call.
  auto actualizar = acciones.actualizar;
  (void)ctx.subhilo.iniciar(ctx, texto, [actualizar](const sistema::Contexto& c, sistema::Parte<std::string>) {
    trabajo_actualizar(c, actualizar);
  });
}

/// Step 3.2: one print thread per available printer with work.
void imprimir_comandas(const sistema::Contexto& ctx, const AccionesRutina& acciones) {
  // This lock is held for the whole loop, so nothing slow may run inside it; the printing itself
  // goes to a job with its own copy of the printer.
  auto impresoras = ctx.sistema.impresoras->bloquear();
  for (const auto& [id, impresora] : *impresoras) {
    if (!modelo::impresoras::disponible(impresora)) continue;
    // A busy printer is passed over before its orders are collected, since the running job already
    // holds its list of keys.
    if (ctx.impresoras_imprimiendo->bloquear()->contains(impresora.id)) continue;
    std::vector<std::string> claves;
    {
      const auto destino = modelo::Dispositivo::imp(impresora.id);
      auto ordenes = ctx.sistema.ordenes->bloquear();
      for (const auto& [clave, orden] : *ordenes)
        if (!orden.fue_impreso && orden.dispositivo == destino) claves.push_back(clave);
    }
    const auto en_cola = static_cast<std::uint32_t>(claves.size());
    // The queue length is stored even when it drops to zero, and a redraw is asked for only when
    // it changed: from 3 to 3 does nothing, from 3 to 0 updates the list.
    if (modelo::impresoras::estado(impresora).en_cola != en_cola) {
      modelo::impresoras::poner_en_cola(impresora, en_cola);
      controles_ui::redibujo::pedir(std::chrono::milliseconds(0));  // the kitchen printers' list shows it
    }
    if (claves.empty() || !acciones.imprimir_comanda) continue;
    // Insertion tests and claims in one step, so if another pass took the printer after the
    // earlier check, this one gives way.
    if (!ctx.impresoras_imprimiendo->bloquear()->insert(impresora.id).second) continue;
    // Set before the launch; afterwards, a job that finished quickly could have its release
    // overwritten and the printer would look busy with nothing running.
    impresora.estado->bloquear()->imprimiendo = true;
    controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
    // A failure that escapes the print frees the printer for the next turn
    // and is the job's panic toast.
    const bool iniciado = sistema::lanzar_trabajo(
        ctx, [copia = impresora, claves = std::move(claves), acciones](const sistema::Contexto& clon) {
          try {
            imprimir_pendientes_impresora(clon, copia, claves, acciones);
          } catch (...) {
            liberar_impresora(clon, copia);
            throw;
          }
        });
    // No job exists to release the printer in this case, so the claim is undone here.
    if (!iniciado) liberar_impresora(ctx, impresora);
  }
}

/// Step 4.
void alertar(const sistema::Contexto& ctx, const AccionesRutina& acciones) {
  if (!acciones.sonar_alerta) return;
  if (!ctx.sistema.configuracion->bloquear()->alerta_appex) return;
  if (ctx.sistema.precuentas->bloquear()->num_pendientes == 0) return;
  {
    // Test and set happen under one lock, so two passes cannot both start the sound. The scope
    // closes before the launch because the failure path below sets the flag again.
    auto sonando = ctx.bandera_rutina_dia->bloquear();
    if (*sonando) return;
    *sonando = true;
  }
  const bool iniciado = sistema::lanzar_trabajo(ctx, [acciones](const sistema::Contexto& clon) {
    try {
      alertar_precuentas(clon, acciones);
    } catch (...) {
      clon.bandera_rutina_dia->poner(false);
      throw;
    }
  });
  if (!iniciado) ctx.bandera_rutina_dia->poner(false);
}

}  // namespace

std::string texto_impresora(const Impresora& i) { return sistema::impresora_a_texto(i); }

// Runs inside the print job, on a printer already claimed by `imprimir_comandas`.
// `acciones.imprimir_comanda` must be set, which the caller checks before launching.
void imprimir_pendientes_impresora(const sistema::Contexto& ctx, const Impresora& impresora,
                                   const std::vector<std::string>& claves, const AccionesRutina& acciones) {
  const std::string nombre = texto_impresora(impresora);
  anotar_impresion(ctx, fmt::format("{}: IMPRIMIENDO {} COMANDAS", nombre, claves.size()));
  Resultado<void> r = falla(std::string("Pánico: SIN MOTIVO"));
  // Set as the last act of the child, so it stays false when the print throws and `r` is not taken
  // for a real result.
  bool terminado = false;
  en_hilo_hijo([&] {
    r = acciones.imprimir_comanda(ctx, impresora, claves);
    terminado = true;
  });
  if (terminado) {
    if (!r) {
      anotar_impresion(ctx, fmt::format("{}: ERROR {}", nombre, r.error()));
      // The operator hears of it once: at the first failure, and again only
      // after the printer has printed since. The orders stay unprinted and
      // the next passes retry them.
      const bool primera = !impresora.estado->bloquear()->error.has_value();
      // Must follow the reading of `primera`: this call records the error, and reading afterwards
      // would make the first failure look like a repeated one.
      modelo::impresoras::registrar_impresion(impresora, r.error());
      if (primera)
        mensajes::agregar(*ctx.mensajes, mensajes::kRojo, fmt::format("{}: {}", impresora.nom, r.error()),
                          DURACION_AVISO_IMPRESION_MS, *ctx.reloj);
    } else {
      modelo::impresoras::registrar_impresion(impresora, std::nullopt);
    }
  }
  liberar_impresora(ctx, impresora);
}

// The flag is cleared whether the sound worked or failed, so a later pass can sound again while
// accounts are still pending.
void alertar_precuentas(const sistema::Contexto& ctx, const AccionesRutina& acciones) {
  en_hilo_hijo([&] { (void)acciones.sonar_alerta(); });
  ctx.bandera_rutina_dia->poner(false);
}

// Launches the updater up to the set number of times and stops at the first failure, so one fault
// gives one toast. An empty function is turned into an error and is not called.
void trabajo_actualizar(const sistema::Contexto& ctx, const std::function<Resultado<void>()>& actualizar) {
  for (int i = 0; i < LANZAMIENTOS_ACTUALIZADOR; ++i) {
    Resultado<void> r = actualizar ? actualizar() : Resultado<void>(falla(std::string(interface::kSinActualizador)));
    if (!r) {
      mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(r.error()), std::nullopt, *ctx.reloj);
      return;
    }
  }
}

Resultado<void> rutina_diaria(const sistema::Contexto& ctx, const AccionesRutina& acciones) {
  revisar_version(ctx, acciones);

  std::int32_t id_disp = 0;
  {
    // Devices of another kind end their pass here, having done only the version check.
    auto p = ctx.pandora->bloquear();
    if (p->tipo_disp != modelo::TipoDisp::Trm) return {};
    id_disp = p->id_disp;
  }

  if (sistema::es_servidor_local(ctx)) {
    // Only the two copied fields carry the real settings; the rest keep their defaults. If the
    // end-of-day test comes to read another field, it must be copied here too.
    modelo::config::Configuracion config;
    {
      auto c = ctx.sistema.configuracion->bloquear();
      config.fin_de_dia_auto = c->fin_de_dia_auto;
      config.fin_de_dia_auto_hora = c->fin_de_dia_auto_hora;
    }
    const auto dob = ctx.sistema.vars->bloquear()->dob;
    auto toca = modelo::config::toca_fin_de_dia_auto(config, true, dob, librerias::tiempo::ahora_local(*ctx.reloj));
    // A failure here or in the end of day ends the pass, so printing, the alert and the
    // acceptances wait for the next one.
    if (!toca) return falla(std::move(toca.error()));
    if (*toca)
      if (auto f = sistema::fin_de_dia(ctx); !f) return f;
    if (*toca) controles_ui::redibujo::pedir(std::chrono::milliseconds(0));  // a new business day
    imprimir_comandas(ctx, acciones);
  }

  alertar(ctx, acciones);

  // The lock lasts only for this statement, so the acceptances below run without it, on copies.
  std::vector<apps::Precuenta> por_aceptar = por_aceptar_solas(*ctx.sistema.precuentas->bloquear(), id_disp);
  // Results are dropped so that one refused account does not hold back the others. The elements
  // are moved from, but the vector keeps its size, so the emptiness test after the loop still
  // holds.
  for (auto& p : por_aceptar) (void)aceptar_precuenta(ctx, std::move(p), 0, acciones.ventas);
  if (!por_aceptar.empty()) controles_ui::redibujo::pedir(std::chrono::milliseconds(0));  // the accepted accounts
  return {};
}

}  // namespace basedatos::precuentas
