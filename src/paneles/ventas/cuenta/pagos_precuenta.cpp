#include "paneles/ventas/cuenta/pagos_precuenta.hpp"

#include <mutex>

#include "basedatos/pagos_cierre.hpp"
#include "basedatos/precuentas_nube.hpp"
#include "librerias/vireon/estado.hpp"
#include "sistema/contadores.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta::pagos {

void lanzar_cerrar_desde_precuenta(const sistema::Contexto& ctx,
                                   const sistema::Parte<basedatos::cuentas::Cuenta>& cuenta,
                                   const basedatos::AccionesVentas& acciones) {
  if (sistema::es_servidor_local(ctx)) {
    (void)basedatos::cuentas::cerrar_cuenta(ctx, cuenta, acciones);
    return;
  }
  std::shared_ptr<std::mutex> operacion;
  {
    auto v = ctx.vireon->bloquear();
    v->estado_cliente.ocupado = true;
    operacion = v->operacion;
  }
  {
    std::unique_lock<std::mutex> trabajo;
    if (operacion) trabajo = std::unique_lock<std::mutex>(*operacion);
    if (acciones.recibir_datos) acciones.recibir_datos(ctx);
    (void)basedatos::cuentas::cerrar_cuenta(ctx, cuenta, acciones);
    if (acciones.enviar_datos) acciones.enviar_datos(ctx);
  }
  ctx.vireon->bloquear()->estado_cliente.ocupado = false;
}

bool lanzar_cierre_precuenta(const sistema::Contexto& ctx,
                             const sistema::Parte<basedatos::cuentas::Cuenta>& cuenta,
                             const basedatos::AccionesVentas& acciones) {
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 239),
                             [cuenta, acciones](const sistema::Contexto& c, sistema::Parte<std::string>) {
                               basedatos::precuentas::cerrar_cuenta_de_precuenta(c, cuenta, acciones);
                             });
}

}  // namespace paneles::ventas::cuenta::pagos
