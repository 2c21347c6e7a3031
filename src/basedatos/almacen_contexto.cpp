/*
 * Adapts the data store to the shared context. Each call picks the parts it needs out of the
 * Contexto into a bundle and hands that to the overload of the same name that does the work.
 * Bundles are built anew per call and nothing is cached here. The same operations are also wrapped
 * as callbacks, through which the application core reaches the store.
 */
#include "basedatos/almacen_contexto.hpp"

#include <utility>

#include "basedatos/cifrado.hpp"
#include "basedatos/cortes_logica.hpp"
#include "librerias/vireon/estado.hpp"
#include "sistema/ids.hpp"

namespace basedatos {

// A part added to PartesAlmacen must be assigned here too, or every operation in this file that
// goes through the bundle sees its default value.
PartesAlmacen partes_almacen(const sistema::Contexto& ctx) {
  PartesAlmacen p;
  p.pandora = ctx.pandora;
  p.configuracion = ctx.sistema.configuracion;
  p.configuracion_ilegible = ctx.sistema.configuracion_ilegible;
  p.servidor_por_registros = ctx.sistema.servidor_por_registros;
  p.vars_local = ctx.sistema.vars;
  p.indice_local = ctx.sistema.indice_local;
  p.configs_interfaz = ctx.sistema.config_interfaces;
  p.config_interfaz = ctx.sistema.config_interfaz;
  p.fines_de_dia = ctx.sistema.fines_de_dia;
  p.logs_pendientes = ctx.sistema.logs;
  p.usuario_sesion = ctx.usuario;
  p.ultimo_id = ctx.ultimo_id;
  p.reloj = ctx.reloj;
  p.carpeta = ctx.carpeta;
  return p;
}

namespace {

// The tables come from `s`, while the clock, the folder and the sync state come from `ctx`. They
// are separate parameters because cargar_catalogo_local receives its Sistema as an argument of its
// own.
TablasCatalogo tablas_de(const sistema::Sistema& s, const sistema::Contexto& ctx) {
  TablasCatalogo t;
// Expands to one assignment per entry of the catalogue list, ignoring type and role. A table added
// to that list therefore needs a member of the same name in both structs.
#define QUOVI_TABLA_DE(nombre, Tipo, rol) t.nombre = s.nombre;
  QUOVI_TABLAS_CATALOGO(QUOVI_TABLA_DE)
#undef QUOVI_TABLA_DE
  t.indice_catalogo = s.indice_catalogo;
  t.configuracion_ilegible = s.configuracion_ilegible;
  t.version_imagenes = s.version_imagenes;
  t.carpeta = ctx.carpeta;
  // Captures only the sync state, not the whole context. The inner lock is a temporary that ends
  // with its statement, so it is released before `v`.
  t.texto_arranque = [vireon = ctx.vireon](const std::string& texto) {
    auto v = vireon->bloquear();  // the sync state first, then the text
    v->sincronizador->bloquear()->progreso = texto;
  };
  t.reloj = ctx.reloj;
  t.config_interfaz = ctx.sistema.config_interfaz;
  // Holds its own copy of the context, so the callback does not depend on the caller's reference
  // staying alive.
  t.nuevo_id = [c = ctx] { return sistema::nuevo_id(c); };
  return t;
}

}  // namespace

TablasCatalogo tablas_catalogo(const sistema::Contexto& ctx) { return tablas_de(ctx.sistema, ctx); }

// The callbacks capture nothing and receive the context when called, so the links can be built
// before any Contexto exists.
sistema::Enlaces enlaces_almacen() {
  sistema::Enlaces e;
  e.guardar_vars = [](const modelo::vars::VarsLocal& vars, const sistema::Contexto& ctx) -> Resultado<void> {
    // The store's overload yields a number that the link's type has no room for: success drops it
    // and only the error text is passed on.
    auto r = guardar_vars(vars, partes_almacen(ctx));
    if (!r) return falla(std::move(r.error()));
    return {};
  };
  e.guardar_fin_de_dia = [](const fines_de_dia::FinDeDia& fin, const sistema::Contexto& ctx) -> Resultado<void> {
    auto r = guardar_fin_de_dia(fin, partes_almacen(ctx));
    if (!r) return falla(std::move(r.error()));
    return {};
  };
  e.registrar_log = [](const sistema::Contexto& ctx, modelo::EventoLog evento,
                       std::optional<std::string> detalle) -> Resultado<void> {
    // An absent detail is logged as an empty text, so the two cannot be told apart afterwards.
    auto r = registrar_log(partes_almacen(ctx), evento, detalle.value_or(""));
    if (!r) return falla(std::move(r.error()));
    return {};
  };
  e.guardar_volatil = [](const sistema::Contexto& ctx) -> Resultado<void> {
    auto r = guardar_volatil(partes_almacen(ctx));
    if (!r) return falla(std::move(r.error()));
    return {};
  };
  e.guardar_registro = [](const sistema::Contexto& ctx, TipoArchivoLocal tipo, std::string_view clave,
                          std::optional<std::uint64_t> caducidad_dias,
                          const std::function<Resultado<std::string>()>& json) {
    // Passes a producer of the file's bytes instead of finished bytes. It refers to `json` by
    // reference, so it is valid only while this call runs.
    return detalle::guardar_con(partes_almacen(ctx), tipo, clave, caducidad_dias,
                                [&](std::string_view) -> Resultado<std::string> {
                                  auto texto = json();
                                  // A failure to produce the text goes back unchanged, before
                                  // anything is enciphered.
                                  if (!texto) return texto;
                                  return cifrado::encriptar(std::move(*texto));
                                });
  };
  // The only link that bypasses partes_almacen: the sales logic takes the whole context.
  e.cerrar_cortes_abiertos = [](const sistema::Contexto& ctx) { cortes::cerrar_cortes_abiertos_fin_de_dia(ctx); };
  return e;
}

// This and the wrappers below are not recursive: the PartesAlmacen argument selects the other
// overload. Unlike the links, the saving ones keep the returned number.
Resultado<std::uint64_t> guardar_volatil(const sistema::Contexto& ctx) { return guardar_volatil(partes_almacen(ctx)); }
Resultado<std::uint64_t> guardar_vars(const modelo::vars::VarsLocal& vars, const sistema::Contexto& ctx) {
  return guardar_vars(vars, partes_almacen(ctx));
}
Resultado<std::uint64_t> guardar_config_interf(const sistema::Contexto& ctx, bool reaplicar) {
  return guardar_config_interf(partes_almacen(ctx), reaplicar);
}
Resultado<std::uint64_t> guardar_fin_de_dia(const fines_de_dia::FinDeDia& fin, const sistema::Contexto& ctx) {
  return guardar_fin_de_dia(fin, partes_almacen(ctx));
}
Resultado<std::uint64_t> registrar_log(const sistema::Contexto& ctx, modelo::EventoLog evento,
                                       std::string_view detalle) {
  return registrar_log(partes_almacen(ctx), evento, detalle);
}
Responsable nuevo_registro(const sistema::Contexto& ctx) { return nuevo_registro(partes_almacen(ctx)); }
bool es_servidor_local(const sistema::Contexto& ctx) { return es_servidor_local(partes_almacen(ctx)); }
Resultado<Reconciliacion> reconciliar(const sistema::Contexto& ctx) { return reconciliar(partes_almacen(ctx)); }
// Fills the tables of the `sistema` given, which need not be the one inside `ctx`.
Resultado<void> cargar_catalogo_local(const sistema::Sistema& sistema, const sistema::Contexto& ctx) {
  return cargar_catalogo_local(tablas_de(sistema, ctx));
}

}  // namespace basedatos
