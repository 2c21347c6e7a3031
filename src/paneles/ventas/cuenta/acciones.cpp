/*
 * Both commands are lambdas that receive their context and lock the account themselves, so one
 * body serves the immediate call on the local server and the queued job elsewhere. They refuse a
 * closed account inside the lambda because it may be closed between the launch and the run.
 * Launching, counting and waiting share one queue, created on first use.
 */
#include "paneles/ventas/cuenta/acciones.hpp"

#include <utility>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "paneles/ventas/trabajos_cliente.hpp"
#include "sistema/contadores.hpp"
#include "sistema/contexto.hpp"

namespace paneles::ventas::cuenta {

namespace {

ColaTrabajos& cola_acciones() {
  static ColaTrabajos* c = new ColaTrabajos();  // never destroyed: jobs may outlive exit
  return *c;
}

}  // namespace

void lanzar_accion(const sistema::Contexto& ctx, CambioCuenta cambio) {
  if (sistema::es_servidor_local(ctx)) {
    aplicar_vigilado(ctx, cambio);
    return;
  }
  // The job owns the change, since the caller's arguments are gone by the time it runs.
  cola_acciones().lanzar(ctx,
                         [cambio = std::move(cambio)](const sistema::Contexto& c) { sincronizar_cambio(c, cambio); });
}

std::size_t acciones_en_curso() { return cola_acciones().en_curso(); }

bool esperar_acciones(std::chrono::milliseconds limite) { return cola_acciones().esperar(limite); }

void lanzar_comandar(const sistema::Contexto& ctx, sistema::Parte<basedatos::cuentas::Cuenta> cuenta) {
  lanzar_accion(ctx, [cuenta = std::move(cuenta)](const sistema::Contexto& c) {
    auto g = cuenta->bloquear();
    if (refusar_cerrada(c, *g)) return;
    auto r = basedatos::cuentas::comandar(*g, c);
    // The tiles count sent and unsent lines apart.
    basedatos::cuentas::reindexar_partidas(*g);
    if (!r) aviso_texto(c, r.error());
  });
}

void lanzar_renombrar_cuenta(const sistema::Contexto& ctx, std::string nombre,
                             sistema::Parte<basedatos::cuentas::Cuenta> cuenta) {
  lanzar_accion(ctx, [nombre = std::move(nombre), cuenta = std::move(cuenta)](const sistema::Contexto& c) {
    auto g = cuenta->bloquear();
    if (refusar_cerrada(c, *g)) return;
    g->nom = nombre;
    // The new name is already in memory at this point; while a line is unsent the action ends here
    // without saving.
    if (!basedatos::cuentas::todas_enviadas(*g)) return;
    auto r = basedatos::cuentas::guardar_cuenta(c, *g);
    if (!r) aviso_texto(c, r.error());
  });
}

}  // namespace paneles::ventas::cuenta
