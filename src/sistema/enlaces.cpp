/*
 * The public wrappers look up the operation set held by the context, check that it exists and that
 * the wanted slot is filled, then forward their arguments and hand back the slot's own result.
 * Both checks matter because a set may be only partly filled, and calling an empty std::function
 * throws. Closing the cuts is the one operation with a working fallback here, which stamps and
 * closes them in the shared table.
 */
#include "sistema/enlaces.hpp"

#include <utility>

#include "basedatos/cortes.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/pandora.hpp"
#include "sistema/contexto.hpp"

namespace sistema {

namespace {

// The pointer is borrowed: the context keeps ownership, and null means no set is plugged in.
const Enlaces* enlaces_de(const Contexto& ctx) { return ctx.enlaces.get(); }

}  // namespace

Resultado<void> guardar_vars(const Contexto& ctx, const modelo::vars::VarsLocal& vars) {
  const Enlaces* e = enlaces_de(ctx);
  if (e == nullptr || !e->guardar_vars) return falla(std::string(SIN_ALMACEN));
  return e->guardar_vars(vars, ctx);
}

Resultado<void> guardar_fin_de_dia(const Contexto& ctx, const basedatos::fines_de_dia::FinDeDia& fin) {
  const Enlaces* e = enlaces_de(ctx);
  if (e == nullptr || !e->guardar_fin_de_dia) return falla(std::string(SIN_ALMACEN));
  return e->guardar_fin_de_dia(fin, ctx);
}

Resultado<void> registrar_log(const Contexto& ctx, modelo::EventoLog evento,
                              std::optional<std::string> detalle) {
  const Enlaces* e = enlaces_de(ctx);
  if (e == nullptr || !e->registrar_log) return falla(std::string(SIN_ALMACEN));
  return e->registrar_log(ctx, evento, std::move(detalle));
}

Resultado<void> guardar_volatil(const Contexto& ctx) {
  const Enlaces* e = enlaces_de(ctx);
  if (e == nullptr || !e->guardar_volatil) return falla(std::string(SIN_ALMACEN));
  return e->guardar_volatil(ctx);
}

Resultado<std::uint64_t> guardar_registro(const Contexto& ctx, modelo::TipoArchivoLocal tipo, std::string_view clave,
                                          std::optional<std::uint64_t> caducidad_dias,
                                          const std::function<Resultado<std::string>()>& json) {
  const Enlaces* e = enlaces_de(ctx);
  if (e == nullptr || !e->guardar_registro) return falla(std::string(SIN_ALMACEN));
  // `json` is passed on uncalled, so no text is built here, nor when the store is absent.
  return e->guardar_registro(ctx, tipo, clave, caducidad_dias, json);
}

void cerrar_cortes_abiertos(const Contexto& ctx) {
  const Enlaces* e = enlaces_de(ctx);
  if (e != nullptr && e->cerrar_cortes_abiertos) {
    e->cerrar_cortes_abiertos(ctx);
    return;
  }
  cerrar_cortes_en_memoria(ctx);
}

void cerrar_cortes_en_memoria(const Contexto& ctx) {
  // The stamp first: the user and the device are never read while the cut
  // table is held.
  basedatos::Responsable sello;
  // One clock reading gives both fields; two readings around midnight could pair the old date with
  // 00:00.
  const auto ahora = librerias::tiempo::ahora_local(*ctx.reloj);
  sello.fecha = ahora.fecha;
  sello.hora = ahora.hora;
  sello.usu = static_cast<std::int32_t>(ctx.usuario->copia());
  // The guard is a temporary that ends with this statement, so the record is free again before the
  // cuts are locked.
  sello.trm = ctx.pandora->bloquear()->id_disp;

  auto cortes = ctx.sistema.cortes->bloquear();
  for (auto& [id, corte] : *cortes) {
    // A cut already closed keeps the stamp of its own closing.
    if (!corte.es_abierto) continue;
    // Closing without a count changes no amount, so it cannot overflow.
    (void)basedatos::cortes::cerrar(corte, sello);
  }
}

}  // namespace sistema
