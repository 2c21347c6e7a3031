/*
 * Gives access to the installation record under its lock, with or without a configured check, and
 * vets its device number.
 */
#include "sistema/instalacion.hpp"

#include <fmt/format.h>

#include "sistema/ids.hpp"

namespace sistema {

GuardiaPandora bloquear_pandora(const Contexto& ctx) { return ctx.pandora->bloquear(); }

Resultado<GuardiaPandora> pandora_configurada(const Contexto& ctx) {
  auto guardia = ctx.pandora->bloquear();
  // The guard tested here is the one returned, so the flag cannot change in between.
  if (!guardia->configurado) return falla(std::string(modelo::pandora::SIN_CONFIGURACION));
  return guardia;
}

Resultado<void> revisar_pandora(const modelo::pandora::Pandora& pandora) {
  if (auto r = revisar_id_disp(pandora.id_disp); !r)
    return falla(fmt::format("Registro de instalación rechazado: {}", r.error()));
  return {};
}

}  // namespace sistema
