/*
 * Builds a context for tests whose storage hooks record their calls in memory. The hooks capture
 * the same `Almacen` that `Prueba` hands to the test, so what the code under test stores through
 * the context can be read back there. Except for closing the cuts, a hook first takes and drops
 * the store's locks, then locks the record, and checks its failure switch before recording.
 */
#include "sistema/prueba.hpp"

#include <chrono>
#include <utility>

#include "mensajes/mensajes.hpp"
#include "modelo/archivos.hpp"
#include "modelo/config.hpp"
#include "modelo/pandora.hpp"
#include "sistema/contadores.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/ids.hpp"

namespace sistema::prueba {

namespace {

/// The locks the real store takes before it writes.
void como_el_almacen(const Contexto& ctx) {
  (void)es_servidor_local(ctx);
  (void)ctx.sistema.indice_local->bloquear();
}

std::shared_ptr<const Enlaces> enlaces_de(std::shared_ptr<Almacen> almacen) {
  auto e = std::make_shared<Enlaces>();
  e->guardar_vars = [almacen](const modelo::vars::VarsLocal& vars, const Contexto& ctx) -> Resultado<void> {
    como_el_almacen(ctx);
    auto r = almacen->registro->bloquear();
    // The switch is read under the same guard as the append, and a refused save leaves nothing in
    // `vars`: the list holds successful saves only.
    if (r->fallar_vars) return falla(FALLA_PRUEBA);
    r->vars.push_back(vars);
    return {};
  };
  e->guardar_fin_de_dia = [almacen](const basedatos::fines_de_dia::FinDeDia& fin,
                                    const Contexto& ctx) -> Resultado<void> {
    como_el_almacen(ctx);
    auto r = almacen->registro->bloquear();
    if (r->fallar_fin_de_dia) return falla(FALLA_PRUEBA);
    r->fines_de_dia.push_back(fin);
    return {};
  };
  e->registrar_log = [almacen](const Contexto& ctx, modelo::EventoLog evento,
                               std::optional<std::string> detalle) -> Resultado<void> {
    // The real entry takes a new id and the current user first.
    (void)nuevo_id(ctx);
    (void)ctx.usuario->copia();
    como_el_almacen(ctx);
    auto r = almacen->registro->bloquear();
    if (r->fallar_log) return falla(FALLA_PRUEBA);
    r->logs.emplace_back(evento, std::move(detalle));
    return {};
  };
  e->guardar_volatil = [almacen](const Contexto& ctx) -> Resultado<void> {
    como_el_almacen(ctx);
    auto r = almacen->registro->bloquear();
    if (r->fallar_volatil) return falla(FALLA_PRUEBA);
    ++r->volatiles;
    return {};
  };
  e->cerrar_cortes_abiertos = [almacen](const Contexto& ctx) {
    // The count rises only after the cuts are closed in memory, and this hook has no failure
    // switch.
    cerrar_cortes_en_memoria(ctx);
    ++almacen->registro->bloquear()->cierres_cortes;
  };
  return e;
}

}  // namespace

librerias::Instante inicio_predeterminado() {
  using namespace std::chrono;
  return librerias::Instante(sys_days(year(2025) / August / day(12)) + hours(12));
}

Prueba contexto_de_prueba(librerias::Instante inicio, const Opciones& opciones) {
  // The offset and the advance mode are applied here because the other overload reads neither from
  // `opciones`.
  return contexto_de_prueba(std::make_shared<librerias::RelojFijo>(inicio, opciones.desfase_seg,
                                                                   opciones.avance_automatico),
                            opciones);
}

Prueba contexto_de_prueba(std::shared_ptr<librerias::RelojFijo> reloj, const Opciones& opciones) {
  Prueba p;
  p.reloj = std::move(reloj);
  p.almacen = std::make_shared<Almacen>();
  // The store must exist by now, since the hooks copy its pointer. The clock is shared too:
  // advancing `p.reloj` moves the time of the context.
  p.ctx = Contexto::nuevo(p.reloj, std::make_shared<mensajes::ColaMensajes>(), enlaces_de(p.almacen));
  {
    auto pandora = p.ctx.pandora->bloquear();
    pandora->configurado = opciones.configurado;
    pandora->tipo_disp = opciones.tipo_disp;
    pandora->id_disp = opciones.id_disp;
  }
  // The local server is named by device number: with `id_disp` 1, storing 1 names this device,
  // while 2 names another.
  p.ctx.sistema.configuracion->bloquear()->servidor_local =
      opciones.servidor_local ? opciones.id_disp : opciones.id_disp + 1;
  p.ctx.sistema.arranque_completo->poner(opciones.arranque_completo);
  return p;
}

}  // namespace sistema::prueba
