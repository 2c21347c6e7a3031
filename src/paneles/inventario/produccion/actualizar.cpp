#include "paneles/inventario/produccion/actualizar.hpp"

#include <utility>

#include "basedatos/peticion_ws.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/contexto.hpp"

namespace inventario::produccion {

Resultado<void> actualizar_ordenes(const sistema::Contexto& ctx,
                                   const sistema::Parte<std::vector<basedatos::produccion::InfCategorias>>& ordenes) {
  auto l = basedatos::peticion_ws<std::vector<basedatos::produccion::InfCategorias>>(
      ctx, sincronizador::PuntoNube::produccion_categorias, sincronizador::SinCuerpo{});
  if (!l) return falla(std::move(l.error()));
  std::vector<basedatos::produccion::InfCategorias> vieja;
  {
    auto o = ordenes->bloquear();
    vieja = std::exchange(*o, std::move(*l));
  }
  return {};
}

void tarea_actualizar_ordenes(const sistema::Contexto& ctx,
                              const sistema::Parte<std::vector<basedatos::produccion::InfCategorias>>& ordenes) {
  if (auto v = actualizar_ordenes(ctx, ordenes); !v)
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(v.error()), std::nullopt, *ctx.reloj);
}

}  // namespace inventario::produccion
