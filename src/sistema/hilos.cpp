/*
 * Ties the generic supervisor and job runners to one context. A service launch combines the
 * conditions its supervisor polls with a task bound to a context clone, while a one-off job gets a
 * clone and a panic reporter. The closures own the handles or clones they use, so a thread may
 * outlive the caller's `Contexto` reference.
 */
#include "sistema/hilos.hpp"

#include <chrono>
#include <utility>

#include "controles_ui/redibujo.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"

namespace sistema {

servicios::Condiciones condiciones_servicio(const Contexto& ctx) {
  servicios::Condiciones c;
  // These lambdas capture the shared handle, not the value, so a change made after the launch is
  // seen at the next call.
  c.configurado = [p = ctx.pandora] { return p->bloquear()->configurado; };
  c.arranque_completo = [a = ctx.sistema.arranque_completo] { return a->copia(); };
  c.detener = [v = ctx.vireon] { return v->bloquear()->detener; };
  c.reloj = ctx.reloj;
  return c;
}

namespace {

void lanzar_con(const Contexto& ctx, Parte<servicios::EstadoServicio> estado, TareaServicio tarea,
                servicios::Condiciones condiciones) {
  // The clone is made on the calling thread, before the launch, and later runs of the task reuse
  // it.
  servicios::Tarea correr = [clon = clonar_contexto(ctx), tarea = std::move(tarea)] {
    return tarea(clon);
  };
  servicios::lanzar_supervisado(std::move(estado), std::move(condiciones), std::move(correr));
}

}  // namespace

void lanzar_supervisado(const Contexto& ctx, Parte<servicios::EstadoServicio> estado,
                        TareaServicio tarea) {
  lanzar_con(ctx, std::move(estado), std::move(tarea), condiciones_servicio(ctx));
}

void lanzar_servicios(const Contexto& ctx, const TareasServicios& tareas) {
  // `detener` takes this same lock, so a supervisor that asks it during the loop waits until the
  // launches are done.
  auto vireon = ctx.vireon->bloquear();
  const std::pair<const TareaServicio*, Parte<servicios::EstadoServicio>> orden[] = {
      {&tareas.sincronizar, vireon->sincronizador},
      {&tareas.rutina_dia, vireon->rutina_dia},
      {&tareas.servidor, vireon->servidor},
      {&tareas.cliente, vireon->cliente},
  };
  for (const auto& [tarea, estado] : orden) {
    // An empty task or a null status record skips that service alone; the rest still start.
    if (!*tarea || !estado) continue;
    servicios::Condiciones c = condiciones_servicio(ctx);
    // The status records are drawn (the version label shows the
    // synchronizer's countdown and failure, the status views every
    // record's failure): a change asks for a frame.
    c.al_cambiar = [] { controles_ui::redibujo::pedir(std::chrono::milliseconds(0)); };
    // Compares handles, so it is true only for the entry that shares the synchronizer's record.
    c.cuenta_visible = estado == vireon->sincronizador;
    lanzar_con(ctx, estado, *tarea, std::move(c));
  }
}

servicios::ReportarPanico reportar_panico(const Contexto& ctx) {
  // Holds the queue and the clock themselves, as the report may come after the caller has
  // returned.
  return [cola = ctx.mensajes, reloj = ctx.reloj](std::string texto) {
    mensajes::agregar(*cola, mensajes::kRojo, std::move(texto), std::nullopt, *reloj);
  };
}

bool lanzar_trabajo(const Contexto& ctx, std::function<void(const Contexto&)> trabajo) {
  return servicios::lanzar_tarea(
      [clon = clonar_contexto(ctx), trabajo = std::move(trabajo)] { trabajo(clon); },
      reportar_panico(ctx));
}

}  // namespace sistema
