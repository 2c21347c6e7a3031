/*
 * Changes this terminal's own interface settings or default printer. The lanzar functions choose
 * the path: on the local server they make the change directly on the caller's thread, elsewhere
 * they start a job that wraps the same change in cambio_sincronizado, so the storing code is
 * shared by both paths.
 */
#include "sistema/config_interfaz.hpp"

#include "basedatos/almacen_contexto.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "librerias/vireon/cliente.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "sistema/contadores.hpp"
#include "sistema/hilos.hpp"
#include "sistema/impresora_predet.hpp"

namespace sistema {

void fijar_config_interfaz(const Contexto& ctx, const modelo::interfaz::Configuracion& config) {
  {
    auto tabla = ctx.sistema.config_interfaces->bloquear();
    // The guard on pandora is a temporary that ends with this statement; taking it after
    // config_interfaces keeps the lock order set out in contexto.hpp.
    const std::int32_t id = ctx.pandora->bloquear()->id_disp;
    tabla->insertar(id, config);
  }
  if (auto r = basedatos::guardar_config_interf(ctx, true); !r)
    librerias::impresion_escpos::avisar_falla_almacen(ctx, r.error());
}

void fijar_config_interfaz_cliente(const Contexto& ctx, const modelo::interfaz::Configuracion& config) {
  librerias::vireon::cliente::cambio_sincronizado(ctx, [&] { fijar_config_interfaz(ctx, config); });
}

// The job captures the configuration by value, since this call returns without waiting and the
// caller's object may be gone when the thread reads it.
void lanzar_fijar_config_interfaz(const Contexto& ctx, const modelo::interfaz::Configuracion& config) {
  if (es_servidor_local(ctx)) {
    fijar_config_interfaz(ctx, config);
    return;
  }
  (void)lanzar_trabajo(ctx, [config](const Contexto& c) { fijar_config_interfaz_cliente(c, config); });
}

void trabajo_fijar_impresora_predet(const Contexto& ctx,
                                    const std::optional<modelo::interfaz::InfoImpresora>& impresora) {
  librerias::vireon::cliente::cambio_sincronizado(ctx, [&] { (void)fijar_impresora_predet(ctx, impresora); });
}

// The optional is copied into the job for the same reason, and an empty one travels the same path.
void lanzar_fijar_impresora_predet(const Contexto& ctx,
                                   const std::optional<modelo::interfaz::InfoImpresora>& impresora) {
  if (es_servidor_local(ctx)) {
    (void)fijar_impresora_predet(ctx, impresora);
    return;
  }
  (void)lanzar_trabajo(ctx, [impresora](const Contexto& c) { trabajo_fijar_impresora_predet(c, impresora); });
}

}  // namespace sistema
