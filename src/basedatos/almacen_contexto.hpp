#pragma once
// The data store over the shared state: the store's operations taking a
// `Contexto`, the parts they use picked out of it, and the links the
// application core calls through (`sistema::Enlaces`).
//
//   partes_almacen(ctx)      pandora, configuracion, vars, indice_local,
//                            config_interfaces, config_interfaz, fines_de_dia,
//                            logs (the entries waiting for the push), usuario,
//                            ultimo_id and the clock
//   tablas_catalogo(ctx)     the catalogue tables, their index, the picture
//                            list's version and the start-up status text
//                            (`progreso` of the synchronizer's status, taken
//                            under the sync state's lock)
//   enlaces_almacen()        guardar_vars, guardar_fin_de_dia, registrar_log,
//                            guardar_volatil and guardar_registro of the
//                            store, and the sales logic's closing of the open
//                            cash cuts at the end of day
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "basedatos/carga.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/guardar_fijos.hpp"
#include "sistema/contexto.hpp"
#include "sistema/enlaces.hpp"

namespace basedatos {

PartesAlmacen partes_almacen(const sistema::Contexto& ctx);
TablasCatalogo tablas_catalogo(const sistema::Contexto& ctx);

/// The store's links for `Contexto::nuevo`.
sistema::Enlaces enlaces_almacen();

template <class T>
Resultado<std::uint64_t> guardar(const sistema::Contexto& ctx, TipoArchivoLocal tipo, std::string_view clave,
                                 const T& registro, std::optional<std::uint64_t> caducidad_dias) {
  return guardar(partes_almacen(ctx), tipo, clave, registro, caducidad_dias);
}
Resultado<std::uint64_t> guardar_volatil(const sistema::Contexto& ctx);
Resultado<std::uint64_t> guardar_vars(const modelo::vars::VarsLocal& vars, const sistema::Contexto& ctx);
Resultado<std::uint64_t> guardar_config_interf(const sistema::Contexto& ctx, bool reaplicar);
Resultado<std::uint64_t> guardar_fin_de_dia(const fines_de_dia::FinDeDia& fin, const sistema::Contexto& ctx);
Resultado<std::uint64_t> registrar_log(const sistema::Contexto& ctx, modelo::EventoLog evento,
                                       std::string_view detalle);
Responsable nuevo_registro(const sistema::Contexto& ctx);
bool es_servidor_local(const sistema::Contexto& ctx);
Resultado<Reconciliacion> reconciliar(const sistema::Contexto& ctx);
/// The local catalogue load into the context's tables.
Resultado<void> cargar_catalogo_local(const sistema::Sistema& sistema, const sistema::Contexto& ctx);

}  // namespace basedatos
