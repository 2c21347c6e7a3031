#include "interface/arranque.hpp"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/carga.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/ordenes.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/enums.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/vars.hpp"
#include "sistema/contadores.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/texturas.hpp"

namespace interface {

using namespace std::chrono_literals;

basedatos::TablasCatalogo tablas_catalogo(const sistema::Contexto& ctx) {
  const sistema::Sistema& s = ctx.sistema;
  basedatos::TablasCatalogo t;
  t.identidad = s.identidad;
  t.configuracion = s.configuracion;
  t.terminales = s.terminales;
  t.impresoras = s.impresoras;
  t.videos = s.videos;
  t.arbol_imagenes = s.arbol_imagenes;
  t.articulos_cat = s.articulos_cat;
  t.articulos = s.articulos;
  t.medidas = s.medidas;
  t.pisos = s.pisos;
  t.menus = s.menus;
  t.ambitos = s.ambitos;
  t.recetas = s.recetas;
  t.modos_orden = s.modos_orden;
  t.tipos_pago = s.tipos_pago;
  t.tipo_anulacion_art = s.tipo_anulacion_art;
  t.tipo_impresoras = s.tipo_impresoras;
  t.tipo_videos = s.tipo_videos;
  t.permisos = s.permisos;
  t.usuarios = s.usuarios;
  t.usuarios_hll = s.usuarios_hll;
  t.clientes = s.clientes;
  t.descuentos = s.descuentos;
  t.servicios_extras = s.servicios_extras;
  t.empleados = s.empleados;
  t.empleados_hll = s.empleados_hll;
  t.indice_catalogo = s.indice_catalogo;
  t.version_imagenes = s.version_imagenes;
  t.texto_arranque = [vireon = ctx.vireon](const std::string& texto) {
    auto estado = vireon->bloquear()->sincronizador;
    estado->bloquear()->progreso = texto;
  };
  return t;
}

basedatos::PartesAlmacen partes_almacen(const sistema::Contexto& ctx) {
  basedatos::PartesAlmacen p;
  p.pandora = ctx.pandora;
  p.configuracion = ctx.sistema.configuracion;
  p.vars_local = ctx.sistema.vars;
  p.indice_local = ctx.sistema.indice_local;
  p.configs_interfaz = ctx.sistema.config_interfaces;
  p.config_interfaz = ctx.sistema.config_interfaz;
  p.fines_de_dia = ctx.sistema.fines_de_dia;
  p.logs_pendientes = ctx.sistema.logs;
  p.usuario_sesion = sistema::nueva_parte<std::int32_t>(
      static_cast<std::int32_t>(ctx.usuario->copia()));
  p.ultimo_id = ctx.ultimo_id;
  p.reloj = ctx.reloj;
  return p;
}

namespace {

// Reads one fixed-name record of "data\b\" into its part; an absent file
// leaves the part as it is.
template <class T>
Resultado<void> leer_fijo(std::string_view nombre, sistema::Compartido<T>& parte) {
  auto r = basedatos::leer_archivo<T>(basedatos::CARPETA_INDICES, nombre, true);
  if (!r) return falla(fmt::format("{}: {}", nombre, r.error()));
  if (*r) parte.poner(std::move(**r));
  return {};
}

Resultado<void> cargar_locales(const sistema::Contexto& ctx) {
  const basedatos::PartesAlmacen partes = partes_almacen(ctx);
  if (auto r = basedatos::reconciliar(partes); !r) return falla(std::move(r.error()));
  if (auto r = leer_fijo<modelo::vars::VarsLocal>("00vl", *ctx.sistema.vars); !r) return r;
  if (auto r = leer_fijo<modelo::interfaz::ConfigsInterfaz>("01vl", *ctx.sistema.config_interfaces); !r)
    return r;
  if (auto r = leer_fijo<basedatos::ordenes::DirOrdenes>("dirord", *ctx.sistema.dir_ordenes); !r) return r;
  // The stored configurations are applied on the next frame.
  ctx.sistema.config_interfaz->bloquear()->aplicada = false;
  return {};
}

}  // namespace

Resultado<void> arranque(const sistema::Contexto& ctx) {
  const basedatos::TablasCatalogo tablas = tablas_catalogo(ctx);
  if (auto r = basedatos::cargar_catalogo_local(tablas); !r) return r;
  if (sistema::es_servidor_local(ctx)) {
    if (auto r = cargar_locales(ctx); !r) return r;
  }
  ctx.sistema.config_interfaz->bloquear()->aplicada = false;
  tablas.texto_arranque("");
  ctx.sistema.arranque_completo->poner(true);
  return {};
}

void carga_inicial(sistema::Contexto ctx) {
  auto r = arranque(ctx);
  if (!r)
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, "Error de arranque: " + r.error(), 6000.0f, *ctx.reloj);
}

void cargador_inicial(sistema::Contexto ctx) {
  ctx.reloj->dormir(2s);
  for (;;) {
    while (!ctx.pandora->bloquear()->configurado) ctx.reloj->dormir(7s);
    try {
      std::thread intento([c = sistema::clonar_contexto(ctx)]() mutable {
        try {
          carga_inicial(std::move(c));
        } catch (...) {
          // An unexpected failure is dropped; the attempt is repeated.
        }
      });
      intento.join();
    } catch (const std::system_error&) {
      // No thread this time: the attempt is repeated 7 s later.
    }
    if (ctx.sistema.arranque_completo->copia()) break;
    ctx.reloj->dormir(7s);
  }
  (void)sistema::registrar_log(ctx, modelo::EventoLog::InicioSistema, std::string());
}

bool iniciar_cargador(const sistema::Contexto& ctx) {
  try {
    std::thread([c = sistema::clonar_contexto(ctx)]() mutable {
      try {
        cargador_inicial(std::move(c));
      } catch (...) {
        // A broken part ends the loader; the program goes on without it.
      }
    }).detach();
    return true;
  } catch (const std::system_error& e) {
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, fmt::format("No se pudo crear un hilo: {}", e.what()),
                      std::nullopt, *ctx.reloj);
    return false;
  }
}

}  // namespace interface
