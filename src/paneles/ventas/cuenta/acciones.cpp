#include "paneles/ventas/cuenta/acciones.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>

#include <fmt/format.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "librerias/vireon/cliente.hpp"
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
};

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
  {
    std::lock_guard g(registro_acciones().m);
    ++registro_acciones().en_curso;
  }
  auto trabajo = [clon = sistema::clonar_contexto(ctx), cambio = std::move(cambio)] {
    try {
      librerias::vireon::cliente::cambio_sincronizado(clon, [&] { aplicar_vigilado(clon, cambio); });
    } catch (const std::exception& e) {
      panico_accion(clon, e.what());
    } catch (...) {
      panico_accion(clon, "SIN MOTIVO");
    }
    RegistroAcciones& r = registro_acciones();
    std::lock_guard g(r.m);
    --r.en_curso;
    r.cv.notify_all();
  };
  const auto reportar = [ctx_panico = sistema::clonar_contexto(ctx)](std::string t) {
    mensajes::agregar_str(*ctx_panico.mensajes, mensajes::kRojo, t, std::nullopt, *ctx_panico.reloj);
  };
  if (!sistema::servicios::lanzar_tarea(std::move(trabajo), reportar)) {
    RegistroAcciones& r = registro_acciones();
    std::lock_guard g(r.m);
    --r.en_curso;
    r.cv.notify_all();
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
