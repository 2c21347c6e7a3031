#include "sistema/contadores.hpp"

#include <cstdio>

#include "basedatos/almacen_contexto.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/enums.hpp"
#include "modelo/pandora.hpp"
#include "modelo/vars.hpp"
#include "sistema/enlaces.hpp"

namespace sistema {

namespace {

/// Runs `subir` on the locked record, saves it and returns the new number.
template <class F>
std::uint64_t subir_folio(const Contexto& ctx, F&& subir) {
  std::uint64_t folio = 0;
  Resultado<void> guardado;
  {
    auto vars = ctx.sistema.vars->bloquear();
    folio = subir(*vars);
    guardado = guardar_vars(ctx, *vars);
  }
  // A failed save keeps the number in memory (see the header); it is told
  // as every failed save of a record is, once the record is released.
  if (!guardado) {
    std::fprintf(stderr, "%s\n", guardado.error().c_str());
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, guardado.error(), mensajes::kVidaCorta, *ctx.reloj);
  }
  return folio;
}

}  // namespace

bool es_servidor_local(const Contexto& ctx) { return basedatos::es_servidor_local(ctx); }

std::uint32_t usuario_actual(const Contexto& ctx) { return ctx.usuario->copia(); }

std::uint64_t siguiente_folio_cuenta(const Contexto& ctx) {
  return subir_folio(ctx, [](modelo::vars::VarsLocal& v) {
    return modelo::vars::siguiente_folio_cuenta(v);
  });
}

std::uint64_t siguiente_folio_terminal(const Contexto& ctx) {
  return subir_folio(ctx, [&](modelo::vars::VarsLocal& v) {
    // Lock order: the day counters, then the installation record.
    const std::int32_t id_disp = ctx.pandora->bloquear()->id_disp;
    return modelo::vars::siguiente_folio_terminal(v, id_disp);
  });
}

std::uint64_t siguiente_folio_clave(const Contexto& ctx, std::int32_t a, std::int32_t b) {
  return subir_folio(ctx, [&](modelo::vars::VarsLocal& v) {
    return modelo::vars::siguiente_folio_clave(v, a, b);
  });
}

}  // namespace sistema
