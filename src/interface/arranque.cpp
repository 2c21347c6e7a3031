#include "interface/arranque.hpp"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/almacen_contexto.hpp"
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

namespace {

// Reads one fixed-name record of "data\b\" into its part; an absent file
// leaves the part as it is.
template <class T>
Resultado<void> leer_fijo(const std::filesystem::path& carpeta, std::string_view nombre,
                          sistema::Compartido<T>& parte) {
  auto r = basedatos::leer_archivo<T>(carpeta, basedatos::CARPETA_INDICES, nombre, true);
  if (!r) return falla(fmt::format("{}: {}", nombre, r.error()));
  if (*r) parte.poner(std::move(**r));
  return {};
}

Resultado<void> cargar_locales(const sistema::Contexto& ctx) {
  const basedatos::PartesAlmacen partes = basedatos::partes_almacen(ctx);
  if (auto r = basedatos::reconciliar(partes); !r) return falla(std::move(r.error()));
  if (auto r = leer_fijo<modelo::vars::VarsLocal>(ctx.carpeta, "00vl", *ctx.sistema.vars); !r) return r;
  if (auto r = leer_fijo<modelo::interfaz::ConfigsInterfaz>(ctx.carpeta, "01vl", *ctx.sistema.config_interfaces); !r)
    return r;
  if (auto r = leer_fijo<basedatos::ordenes::DirOrdenes>(ctx.carpeta, "dirord", *ctx.sistema.dir_ordenes); !r) return r;
  // The stored configurations are applied on the next frame.
  ctx.sistema.config_interfaz->bloquear()->aplicada = false;
  return {};
}

}  // namespace

Resultado<void> arranque(const sistema::Contexto& ctx) {
  const basedatos::TablasCatalogo tablas = basedatos::tablas_catalogo(ctx);
  // A table the local load cannot read keeps what it holds until the
  // cloud's catalogue download replaces it, so its failure never stops a
  // start-up.
  (void)basedatos::cargar_catalogo_local(tablas);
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
