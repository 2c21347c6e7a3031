#include "interface/arranque.hpp"

#include <algorithm>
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
#include "librerias/utf8.hpp"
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
// leaves the part as it is. A damaged one (an empty one too) is set aside,
// so that the next save does not write over it, and the attempt fails with
// its name.
template <class T>
Resultado<void> leer_fijo(const sistema::Contexto& ctx, std::string_view nombre, sistema::Compartido<T>& parte) {
  auto r = basedatos::leer_fijo<T>(ctx.carpeta, basedatos::CARPETA_INDICES, nombre, *ctx.reloj);
  if (!r) return falla(fmt::format("{}: {}", nombre, r.error()));
  if (*r) parte.poner(std::move(**r));
  return {};
}

Resultado<void> cargar_locales(const sistema::Contexto& ctx) {
  const basedatos::PartesAlmacen partes = basedatos::partes_almacen(ctx);
  if (auto r = basedatos::reconciliar(partes); !r) return falla(std::move(r.error()));
  if (auto r = leer_fijo<modelo::vars::VarsLocal>(ctx, "00vl", *ctx.sistema.vars); !r) return r;
  if (auto r = leer_fijo<modelo::interfaz::ConfigsInterfaz>(ctx, "01vl", *ctx.sistema.config_interfaces); !r)
    return r;
  if (auto r = leer_fijo<basedatos::ordenes::DirOrdenes>(ctx, "dirord", *ctx.sistema.dir_ordenes); !r) return r;
  // The stored configurations are applied on the next frame.
  ctx.sistema.config_interfaz->bloquear()->aplicada = false;
  return {};
}

}  // namespace

Resultado<void> arranque(const sistema::Contexto& ctx) {
  const basedatos::TablasCatalogo tablas = basedatos::tablas_catalogo(ctx);
  // A table the local load cannot read keeps what it holds until the
  // cloud's catalogue download replaces it, so its failure never stops a
  // start-up; what could not be read is told in one red toast that stays.
  basedatos::InformeCarga informe;
  (void)basedatos::cargar_catalogo_local(tablas, &informe);
  if (const std::string aviso = basedatos::texto_carga(informe); !aviso.empty()) {
    // One toast for what this attempt found, without the lines a toast
    // still open already says: a retry adds nothing new.
    std::string nuevo;
    {
      auto cola = ctx.mensajes->bloquear();
      std::size_t inicio = 0;
      while (inicio <= aviso.size()) {
        const std::size_t fin = std::min(aviso.find('\n', inicio), aviso.size());
        const std::string_view linea = std::string_view(aviso).substr(inicio, fin - inicio);
        const std::string visible = librerias::utf8::recortar(linea);
        if (!std::ranges::any_of(cola->mensajes, [&](const mensajes::Mensaje& m) {
              return !m.cerrado && m.texto.find(visible) != std::string::npos;
            })) {
          if (!nuevo.empty()) nuevo += '\n';
          nuevo += linea;
        }
        inicio = fin + 1;
      }
    }
    if (!nuevo.empty()) mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(nuevo), std::nullopt, *ctx.reloj);
  }
  // Without its configuration the terminal cannot tell whether it is the
  // local server: it does not go on as a client with no records. The toast
  // that stays has said why; the loader tries again.
  if (informe.configuracion_ilegible) {
    tablas.texto_arranque("");
    return {};
  }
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
