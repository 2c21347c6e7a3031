#include "paneles/inventario/produccion/actualizar.hpp"

#include "librerias/subhilo.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::inventario::produccion {

void tarea_actualizar_ordenes(const sistema::Contexto& ctx, const sistema::Parte<ListaOrdenes>& lista,
                              const PedirOrdenes& pedir) {
  auto r = pedir ? pedir(ctx) : Resultado<ListaOrdenes>(std::unexpected(std::string("Sin petición de órdenes")));
  if (!r) {
    mensajes::agregar_str(*ctx.mensajes, mensajes::kRojo, r.error(), std::nullopt, *ctx.reloj);
    return;
  }
  lista->poner(std::move(*r));
}

bool iniciar_actualizacion_ordenes(const sistema::Contexto& ctx, sistema::Parte<ListaOrdenes> lista,
                                   PedirOrdenes pedir) {
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 311),
                             [lista = std::move(lista), pedir = std::move(pedir)](
                                 const sistema::Contexto& c, sistema::Parte<std::string>) {
                               tarea_actualizar_ordenes(c, lista, pedir);
                             });
}

}  // namespace paneles::inventario::produccion
