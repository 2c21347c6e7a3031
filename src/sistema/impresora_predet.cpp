/*
 * Reads come from the applied configuration, while writes go to this terminal's entry in the
 * configuration table and are then saved.
 */
#include "sistema/impresora_predet.hpp"

#include "basedatos/almacen_contexto.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "sistema/contexto.hpp"

namespace sistema {

std::optional<modelo::interfaz::InfoImpresora> obt_impresora_predet(const Contexto& ctx) {
  return ctx.sistema.config_interfaz->bloquear()->impresora_predet;
}

Resultado<void> fijar_impresora_predet(const Contexto& ctx,
                                       const std::optional<modelo::interfaz::InfoImpresora>& impresora) {
  // Copied before the table is locked, so the two configuration locks are not held together here.
  const modelo::interfaz::Configuracion actual = ctx.sistema.config_interfaz->copia();
  {
    auto tabla = ctx.sistema.config_interfaces->bloquear();
    const std::int32_t id = ctx.pandora->bloquear()->id_disp;
    // Seeding from the current settings leaves the printer as the new entry's only difference.
    if (tabla->buscar(id) == nullptr) modelo::interfaz::fijar_configuracion(*tabla, id, actual);
    if (auto* entrada = tabla->buscar(id)) entrada->impresora_predet = impresora;
  }
  auto r = basedatos::guardar_config_interf(ctx, true);
  if (!r) {
    // The toast reads the error first, because the return below moves it out.
    librerias::impresion_escpos::avisar_falla_almacen(ctx, r.error());
    return falla(std::move(r.error()));
  }
  return {};
}

}  // namespace sistema
