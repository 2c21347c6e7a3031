#include "paneles/inventario/produccion/estado.hpp"

#include <utility>

#include "basedatos/peticion_ws.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::inventario::produccion {

// The bodies of the production requests: every value a JSON string.
struct CuerpoIdOrden {
  std::string id_ip;
};
struct CuerpoIngredientes {
  std::string id_ip;
  librerias::MapaOrdenado<std::string, std::string> ingredientes;
};
struct CuerpoResultados {
  std::string id_ip;
  librerias::MapaOrdenado<std::string, std::string> resultados;
};
struct CuerpoCrearOrden {
  std::string id_grupo;
  std::string id_lote;
  std::string cant;
};

inline auto descriptor_json(const CuerpoIdOrden*) {
  return modelo::registro<CuerpoIdOrden>("CuerpoIdOrden", modelo::requerido("id_ip", &CuerpoIdOrden::id_ip));
}
inline auto descriptor_json(const CuerpoIngredientes*) {
  return modelo::registro<CuerpoIngredientes>("CuerpoIngredientes",
                                              modelo::requerido("id_ip", &CuerpoIngredientes::id_ip),
                                              modelo::requerido("ingredientes", &CuerpoIngredientes::ingredientes));
}
inline auto descriptor_json(const CuerpoResultados*) {
  return modelo::registro<CuerpoResultados>("CuerpoResultados",
                                            modelo::requerido("id_ip", &CuerpoResultados::id_ip),
                                            modelo::requerido("resultados", &CuerpoResultados::resultados));
}
inline auto descriptor_json(const CuerpoCrearOrden*) {
  return modelo::registro<CuerpoCrearOrden>("CuerpoCrearOrden",
                                            modelo::requerido("id_grupo", &CuerpoCrearOrden::id_grupo),
                                            modelo::requerido("id_lote", &CuerpoCrearOrden::id_lote),
                                            modelo::requerido("cant", &CuerpoCrearOrden::cant));
}

namespace {

using sincronizador::PuntoNube;

void rojo_produccion(const sistema::Contexto& ctx, std::string texto) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), std::nullopt, *ctx.reloj);
}

/// After an accepted change: reload the viewer, then tell the reply in
/// green, or only the reload's failure in red.
void tras_cambio_produccion(const sistema::Contexto& ctx, const VisorOrden& visor,
                            Resultado<basedatos::RespuestaWs> r) {
  if (!r) {
    rojo_produccion(ctx, std::move(r.error()));
    return;
  }
  std::string texto = basedatos::texto_respuesta(*r);
  if (auto recarga = cargar_detalle(visor, ctx); !recarga) {
    rojo_produccion(ctx, std::move(recarga.error()));
    return;
  }
  mensajes::agregar(*ctx.mensajes, mensajes::kVerde, std::move(texto), mensajes::kVidaLarga, *ctx.reloj);
}

/// Line id → used quantity; a later line with the same id replaces an
/// earlier one (and keeps its first position).
librerias::MapaOrdenado<std::string, std::string> usados_produccion(const VisorOrden& visor, bool resultados) {
  librerias::MapaOrdenado<std::string, std::string> m;
  auto d = visor.detalle->bloquear();
  if (!d->has_value()) return m;
  for (const bp::Partida& p : resultados ? (*d)->resultados : (*d)->ingredientes) m.insertar(p.id, p.cant_u);
  return m;
}

template <class F>
bool lanzar_produccion(const sistema::Contexto& ctx, F trabajo) {
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 311),
                             [trabajo = std::move(trabajo)](const sistema::Contexto& c, sistema::Parte<std::string>) {
                               trabajo(c);
                             });
}

}  // namespace

RanurasProduccion RanurasProduccion::crear() {
  return RanurasProduccion{sistema::nueva_parte<std::vector<bp::InfCategorias>>(),
                           sistema::nueva_parte<std::optional<VisorOrden>>(),
                           sistema::nueva_parte<std::optional<NuevaOrden>>()};
}

Resultado<void> cargar_detalle(const VisorOrden& visor, const sistema::Contexto& ctx) {
  auto d = basedatos::peticion_ws<bp::DetalleOrden>(ctx, PuntoNube::produccion_detalle_orden, CuerpoIdOrden{visor.id});
  if (!d) return falla(std::move(d.error()));
  if (auto l = ::inventario::produccion::actualizar_ordenes(ctx, visor.ranuras.ordenes); !l) return l;
  *visor.detalle->bloquear() = std::move(*d);
  return {};
}

Resultado<void> consultar_orden(const sistema::Contexto& ctx, const RanurasProduccion& r, const std::string& id) {
  VisorOrden v{id, sistema::nueva_parte<bool>(false), r, sistema::nueva_parte<std::optional<bp::DetalleOrden>>()};
  if (auto c = cargar_detalle(v, ctx); !c) return c;
  std::optional<VisorOrden> anterior;
  {
    auto slot = r.visor->bloquear();
    anterior = std::exchange(*slot, std::move(v));
  }
  return {};  // the previous viewer is dropped outside the lock
}

void confirmar_ingredientes(const sistema::Contexto& ctx, const VisorOrden& visor) {
  CuerpoIngredientes c{visor.id, usados_produccion(visor, false)};
  tras_cambio_produccion(ctx, visor,
                         basedatos::peticion_ws<basedatos::RespuestaWs>(ctx, PuntoNube::produccion_aplicar_lote, c));
}

void confirmar_resultados(const sistema::Contexto& ctx, const VisorOrden& visor) {
  CuerpoResultados c{visor.id, usados_produccion(visor, true)};
  tras_cambio_produccion(ctx, visor,
                         basedatos::peticion_ws<basedatos::RespuestaWs>(ctx, PuntoNube::produccion_cerrar_orden, c));
}

void cancelar_orden(const sistema::Contexto& ctx, const VisorOrden& visor) {
  tras_cambio_produccion(ctx, visor,
                         basedatos::peticion_ws<basedatos::RespuestaWs>(ctx, PuntoNube::produccion_cancelar_lote,
                                                                        CuerpoIdOrden{visor.id}));
}

void cargar_grupos(const sistema::Contexto& ctx, const RanurasProduccion& r) {
  Bandera cerrar = sistema::nueva_parte<bool>(false);
  auto g = basedatos::peticion_ws<bp::Grupos>(ctx, PuntoNube::produccion_grupos, sincronizador::SinCuerpo{});
  if (!g) {
    rojo_produccion(ctx, std::move(g.error()));
    return;
  }
  NuevaOrden n;
  n.cerrar = std::move(cerrar);
  n.ranuras = r;
  n.grupos = sistema::nueva_parte<bp::Grupos>(std::move(*g));
  std::optional<NuevaOrden> anterior;
  auto slot = r.nueva->bloquear();
  anterior = std::exchange(*slot, std::move(n));
}

void crear_orden(const sistema::Contexto& ctx, std::string cantidad, std::string id_grupo, std::string id_lote,
                 Bandera cerrar, const RanurasProduccion& r) {
  auto id = basedatos::peticion_ws<basedatos::RespuestaWs>(
      ctx, PuntoNube::produccion_nueva_orden, CuerpoCrearOrden{std::move(id_grupo), std::move(id_lote), std::move(cantidad)});
  if (!id) {
    rojo_produccion(ctx, std::move(id.error()));
    return;
  }
  if (auto c = consultar_orden(ctx, r, basedatos::texto_respuesta(*id)); !c) {
    rojo_produccion(ctx, std::move(c.error()));
    return;
  }
  *cerrar->bloquear() = true;
}

bool lanzar_confirmar_ingredientes(const VisorOrden& visor, const sistema::Contexto& ctx) {
  return lanzar_produccion(ctx, [v = visor](const sistema::Contexto& c) { confirmar_ingredientes(c, v); });
}

bool lanzar_confirmar_resultados(const VisorOrden& visor, const sistema::Contexto& ctx) {
  return lanzar_produccion(ctx, [v = visor](const sistema::Contexto& c) { confirmar_resultados(c, v); });
}

bool lanzar_cancelar_orden(const VisorOrden& visor, const sistema::Contexto& ctx) {
  if (mensajes::respuesta_confirmacion(*ctx.confirmacion, kIdConfirmarCancelar) != 2) return false;
  mensajes::cerrar_confirmacion(*ctx.confirmacion);
  return lanzar_produccion(ctx, [v = visor](const sistema::Contexto& c) { cancelar_orden(c, v); });
}

bool lanzar_crear_orden(const NuevaOrden& nueva, const sistema::Contexto& ctx) {
  return lanzar_produccion(ctx, [cantidad = nueva.cantidad, grupo = nueva.id_grupo, lote = nueva.id_lote,
                                 cerrar = nueva.cerrar, r = nueva.ranuras](const sistema::Contexto& c) {
    crear_orden(c, cantidad, grupo, lote, cerrar, r);
  });
}

bool lanzar_cargar_grupos(const RanurasProduccion& r, const sistema::Contexto& ctx) {
  return lanzar_produccion(ctx, [r](const sistema::Contexto& c) { cargar_grupos(c, r); });
}

bool lanzar_consultar_orden(const RanurasProduccion& r, const sistema::Contexto& ctx, std::string id) {
  return lanzar_produccion(ctx, [r, id = std::move(id)](const sistema::Contexto& c) {
    if (auto v = consultar_orden(c, r, id); !v) rojo_produccion(c, std::move(v.error()));
  });
}

bool lanzar_actualizar_ordenes(const RanurasProduccion& r, const sistema::Contexto& ctx) {
  return lanzar_produccion(ctx, [ordenes = r.ordenes](const sistema::Contexto& c) {
    ::inventario::produccion::tarea_actualizar_ordenes(c, ordenes);
  });
}

}  // namespace paneles::inventario::produccion
