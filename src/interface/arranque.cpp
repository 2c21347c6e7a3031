/*
 * A detached loader thread repeats the start-up load, giving each attempt a fresh thread that it
 * joins before going on. Threads receive their own context clone, made before they start. An
 * attempt returns nothing to the loop: success is read from the shared arranque_completo flag, and
 * failures surface as messages.
 */
#include "interface/arranque.hpp"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "basedatos/arranque.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/enums.hpp"
#include "modelo/pandora.hpp"
#include "sistema/contadores.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/texturas.hpp"

namespace interface {

using namespace std::chrono_literals;

void carga_inicial(sistema::Contexto ctx) {
  auto r = basedatos::arranque(ctx.sistema, ctx);
  if (!r)
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, "Error de arranque: " + r.error(), 6000.0f, *ctx.reloj);
}

void cargador_inicial(sistema::Contexto ctx) {
  ctx.reloj->dormir(2s);
  for (;;) {
    while (!ctx.pandora->bloquear()->configurado) ctx.reloj->dormir(7s);
    try {
      std::thread intento([c = sistema::clonar_contexto(ctx)]() mutable {
        // An exception leaving a thread's function would terminate the whole program, so it is
        // stopped here.
        try {
          carga_inicial(std::move(c));
        } catch (...) {
          // An unexpected failure is dropped; the attempt is repeated.
        }
      });
      // Joining keeps attempts from overlapping, and the flag below is read only once this one has
      // ended.
      intento.join();
    } catch (const std::system_error&) {
      // No thread this time: the attempt is repeated 7 s later.
    }
    if (ctx.sistema.arranque_completo->copia()) break;
    ctx.reloj->dormir(7s);
  }
  (void)sistema::registrar_log(ctx, modelo::EventoLog::InicioSistema, std::string());
}

bool iniciar_cargador(const sistema::Contexto& ctx) {
  try {
    // Nobody joins this thread, so it owns a clone instead of using the caller's reference.
    std::thread([c = sistema::clonar_contexto(ctx)]() mutable {
      try {
        cargador_inicial(std::move(c));
      } catch (...) {
        // A broken part ends the loader; the program goes on without it.
      }
    }).detach();
    return true;
  } catch (const std::system_error& e) {
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, fmt::format("No se pudo crear un hilo: {}", e.what()),
                      std::nullopt, *ctx.reloj);
    return false;
  }
}

}  // namespace interface
