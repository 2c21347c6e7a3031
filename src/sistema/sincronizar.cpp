/*
 * Runs one server sync on a detached thread and turns exceptions from the job or from the thread's
 * start into red toasts.
 */
#include "sistema/sincronizar.hpp"

#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "librerias/vireon/cliente.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/contadores.hpp"

namespace sistema {

namespace {

void aviso_panico_sincronizar(const Contexto& ctx, std::string texto) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, fmt::format("Pánico: {}", texto), std::nullopt, *ctx.reloj);
}

}  // namespace

void sincronizar_con_servidor(const Contexto& ctx) {
  try {
    librerias::vireon::cliente::cambio_sincronizado(ctx, {});
  } catch (const std::exception& e) {
    aviso_panico_sincronizar(ctx, e.what());
  } catch (...) {
    // Catches what does not derive from std::exception too: an exception leaving a thread's
    // function would end the process.
    aviso_panico_sincronizar(ctx, "SIN MOTIVO");
  }
}

bool lanzar_sincronizar(const Contexto& ctx) {
  if (es_servidor_local(ctx)) return true;
  try {
    // The lambda owns its clone, so the detached thread does not depend on the caller's `ctx`
    // outliving the job.
    std::thread([c = clonar_contexto(ctx)] { sincronizar_con_servidor(c); }).detach();
    return true;
  } catch (const std::system_error& e) {
    aviso_panico_sincronizar(ctx, e.what());
    return false;
  }
}

}  // namespace sistema
