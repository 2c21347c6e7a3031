#include "paneles/ventas/cuenta/acciones.hpp"

#include <condition_variable>
#include <exception>
#include <cstdint>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/contadores.hpp"
#include "sistema/contexto.hpp"
#include "sistema/servicios.hpp"

namespace paneles::ventas::cuenta {

namespace {

struct RegistroAcciones {
  std::mutex m;
  std::condition_variable cv;
  std::size_t en_curso = 0;
  std::uint64_t emitidos = 0;   // tickets handed out by the launcher
  std::uint64_t siguiente = 0;  // the ticket whose job may run now
  std::set<std::uint64_t> abandonados;  // tickets of jobs that never started

  // Passes the turn to the next ticket whose job exists (under `m`).
  void avanzar() {
    ++siguiente;
    while (abandonados.erase(siguiente) > 0) ++siguiente;
    cv.notify_all();
  }
};

// The busy count of the sync link, raised or lowered by one (the sync
// state, then the status record inside it).
void marcar_ocupado(const sistema::Contexto& ctx, bool subir) {
  auto estado = ctx.vireon->bloquear()->conexion.estado;
  auto e = estado->bloquear();
  if (subir) {
    ++e->ocupado;
  } else if (e->ocupado > 0) {
    --e->ocupado;
  }
}

RegistroAcciones& registro_acciones() {
  static RegistroAcciones* r = new RegistroAcciones();  // never destroyed: jobs may outlive exit
  return *r;
}

void panico_accion(const sistema::Contexto& ctx, std::string_view causa) {
  mensajes::agregar_str(*ctx.mensajes, mensajes::kRojo, fmt::format("Pánico: {}", causa), std::nullopt, *ctx.reloj);
}

// Runs the change; an exception becomes the panic toast.
void aplicar_vigilado(const sistema::Contexto& ctx, const CambioCuenta& cambio) {
  try {
    cambio(ctx);
  } catch (const std::exception& e) {
    panico_accion(ctx, e.what());
  } catch (...) {
    panico_accion(ctx, "SIN MOTIVO");
  }
}

}  // namespace

void lanzar_accion(const sistema::Contexto& ctx, CambioCuenta cambio) {
  if (sistema::es_servidor_local(ctx)) {
    aplicar_vigilado(ctx, cambio);
    return;
  }
  // Jobs run in the order they were launched: each waits for its ticket.
  // The link counts as busy from the launch, so the client's periodic pass
  // stays idle from the first job to the end of the last.
  std::uint64_t boleto = 0;
  {
    std::lock_guard g(registro_acciones().m);
    ++registro_acciones().en_curso;
    boleto = registro_acciones().emitidos++;
  }
  marcar_ocupado(ctx, true);
  auto trabajo = [clon = sistema::clonar_contexto(ctx), cambio = std::move(cambio), boleto] {
    RegistroAcciones& r = registro_acciones();
    {
      std::unique_lock g(r.m);
      r.cv.wait(g, [&] { return r.siguiente == boleto; });
    }
    try {
      librerias::vireon::cliente::cambio_sincronizado(clon, [&] { aplicar_vigilado(clon, cambio); });
    } catch (const std::exception& e) {
      panico_accion(clon, e.what());
    } catch (...) {
      panico_accion(clon, "SIN MOTIVO");
    }
    marcar_ocupado(clon, false);
    std::lock_guard g(r.m);
    --r.en_curso;
    r.avanzar();
  };
  const auto reportar = [ctx_panico = sistema::clonar_contexto(ctx)](std::string t) {
    mensajes::agregar_str(*ctx_panico.mensajes, mensajes::kRojo, t, std::nullopt, *ctx_panico.reloj);
  };
  if (!sistema::servicios::lanzar_tarea(std::move(trabajo), reportar)) {
    // The ticket is given up so the later jobs are not kept waiting.
    marcar_ocupado(ctx, false);
    RegistroAcciones& r = registro_acciones();
    std::lock_guard g(r.m);
    --r.en_curso;
    if (r.siguiente == boleto) {
      r.avanzar();
    } else {
      r.abandonados.insert(boleto);
    }
  }
}

std::size_t acciones_en_curso() {
  std::lock_guard g(registro_acciones().m);
  return registro_acciones().en_curso;
}

bool esperar_acciones(std::chrono::milliseconds limite) {
  RegistroAcciones& r = registro_acciones();
  std::unique_lock g(r.m);
  return r.cv.wait_for(g, limite, [&] { return r.en_curso == 0; });
}

void lanzar_comandar(const sistema::Contexto& ctx, sistema::Parte<basedatos::cuentas::Cuenta> cuenta) {
  lanzar_accion(ctx, [cuenta = std::move(cuenta)](const sistema::Contexto& c) {
    auto g = cuenta->bloquear();
    if (refusar_cerrada(c, *g)) return;
    auto r = basedatos::cuentas::comandar(*g, c);
    // The tiles count sent and unsent lines apart.
    basedatos::cuentas::reindexar_partidas(*g);
    if (!r) aviso_texto(c, r.error());
  });
}

void lanzar_renombrar_cuenta(const sistema::Contexto& ctx, std::string nombre,
                             sistema::Parte<basedatos::cuentas::Cuenta> cuenta) {
  lanzar_accion(ctx, [nombre = std::move(nombre), cuenta = std::move(cuenta)](const sistema::Contexto& c) {
    auto g = cuenta->bloquear();
    if (refusar_cerrada(c, *g)) return;
    g->nom = nombre;
    if (!basedatos::cuentas::todas_enviadas(*g)) return;
    auto r = basedatos::cuentas::guardar_cuenta(c, *g);
    if (!r) aviso_texto(c, r.error());
  });
}

}  // namespace paneles::ventas::cuenta
