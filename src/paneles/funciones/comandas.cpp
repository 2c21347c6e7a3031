/*
 * Turns a click on an order-routing entry into a switch to the editor, with a starting value made
 * from the entry's two kinds and the floor table. The local server does both steps in the click.
 * Elsewhere a worker job does the same steps inside a synchronized change, so the floor comes from
 * the pulled data.
 */
#include "paneles/funciones/comandas.hpp"

#include <utility>

#include "interface/pantalla.hpp"
#include "librerias/vireon/cliente.hpp"
#include "modelo/pisos.hpp"
#include "paneles/funciones/cuentas_cerradas/cuentas_cerradas.hpp"
#include "paneles/funciones/direccion_ord.hpp"
#include "sistema/contadores.hpp"
#include "sistema/hilos.hpp"

namespace paneles::funciones::comandas {

DireccionOrd valor_editor(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino) {
  DireccionOrd v;
  v.origen = origen;
  v.destino = destino;
  auto pisos = ctx.sistema.pisos->bloquear();
  // The id is copied while the floor table is locked; with no floors the default 0 stays.
  if (!pisos->empty()) v.piso = pisos->begin()->second.id;
  return v;
}

void abrir_editor(const ::sistema::Contexto& ctx, const DireccionOrd& valor) {
  // The editor takes its kinds as numbers: Mesas gives 1 and Terminales 0, Videos 1 and Impresoras
  // 0.
  auto p = direccion_ord::nueva(valor.origen == Origenes::Mesas ? 1 : 0, valor.destino == Destinos::Videos ? 1 : 0);
  p.piso = valor.piso;
  interface::cambiar_pantalla(ctx, std::move(p));
}

void abrir_editor_cliente(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino) {
  librerias::vireon::cliente::cambio_sincronizado(ctx,
                                                  [&] { abrir_editor(ctx, valor_editor(ctx, origen, destino)); });
}

void entrada_editor(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino) {
  if (::sistema::es_servidor_local(ctx)) {
    abrir_editor(ctx, valor_editor(ctx, origen, destino));
    return;
  }
  (void)::sistema::lanzar_trabajo(
      ctx, [origen, destino](const ::sistema::Contexto& c) { abrir_editor_cliente(c, origen, destino); });
}

void abrir_cuentas_cerradas(const ::sistema::Contexto& ctx) { cuentas_cerradas::abrir(ctx); }

}  // namespace paneles::funciones::comandas
