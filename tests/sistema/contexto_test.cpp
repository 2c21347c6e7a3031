/*
 * Checks that a context is a bundle of shared parts: cloning copies the references, so a clone, a
 * thread or a job sees the same state as the original. It then follows contexts into the code that
 * uses them, from the configured-installation guard and id generation to the services, the
 * detached jobs and the single-job slot. Time comes from a test clock, so ids are exact and
 * sleeping services move only when a test advances it. Background work is observed through shared
 * parts, chiefly the message queue, and tests wait for it before they assert.
 */
#include "sistema/contexto.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "interface/estado_ventana.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "sistema/hilos.hpp"
#include "sistema/ids.hpp"
#include "sistema/instalacion.hpp"
#include "sistema/prueba.hpp"
#include "sistema/textos.hpp"
#include "apoyo.hpp"

namespace contexto_test {

using namespace std::chrono;
using sistema::prueba::contexto_de_prueba;

/// Every part reference of a context, in order, as untyped pointers.
std::vector<const void*> partes(const sistema::Contexto& c) {
  // The list is kept by hand and its length is compared with NUM_PARTES, so a part added to the
  // context needs an entry here too. The clock and the links are left out and compared on their
  // own in the clone test.
  const auto& s = c.sistema;
  return {c.modo.get(), c.idioma.get(), c.vireon.get(), c.huella.modo_registro.get(),
          c.huella.estado_lector.get(), c.huella.entrada.get(), c.huella.plantilla_capturada.get(),
          c.huella.asistencia_forzada.get(), c.subhilo.hilo.get(), c.subhilo.estado.get(),
          c.confirmacion.get(), c.mensajes.get(), c.capas_modal.get(), c.pantalla_pendiente.get(),
          c.pandora.get(), c.modal_texto.get(), c.modal_numero.get(),
          // Sistema
          s.arranque_completo.get(), s.info_sistema_enviada.get(), s.version_imagenes.get(),
          s.config_interfaz.get(), s.indice_catalogo.get(), s.configuracion.get(),
          s.identidad.get(), s.terminales.get(), s.impresoras.get(), s.videos.get(),
          s.permisos.get(), s.usuarios.get(), s.usuarios_hll.get(), s.arbol_imagenes.get(),
          s.articulos_cat.get(), s.articulos.get(), s.medidas.get(), s.pisos.get(), s.menus.get(),
          s.ambitos.get(), s.recetas.get(), s.modos_orden.get(), s.tipos_pago.get(),
          s.tipo_anulacion_art.get(), s.tipo_impresoras.get(), s.tipo_videos.get(),
          s.clientes.get(), s.descuentos.get(), s.servicios_extras.get(), s.empleados.get(),
          s.empleados_hll.get(), s.precuentas.get(), s.prepagos.get(), s.indice_local.get(),
          s.vars.get(), s.config_interfaces.get(), s.dir_ordenes.get(), s.cuentas.get(),
          s.ordenes.get(), s.cortes.get(), s.fines_de_dia.get(), s.logs.get(),
          // after Sistema
          c.pregunta_ticket.get(), c.ultimo_id.get(), c.sesiones.get(), c.texturas.get(),
          c.cache_ip_mac.get(), c.usuario.get(), c.mosaico_menu.get(), c.modal_factura.get(),
          c.bandera_rutina_dia.get(), c.impresoras_imprimiendo.get(), c.precuentas_aceptadas.get()};
}

TEST(Contexto, SetentaPartesDistintasYUnClonLasComparteTodas) {
  const auto ctx = sistema::Contexto::nuevo();
  const auto todas = partes(ctx);
  ASSERT_EQ(todas.size(), static_cast<std::size_t>(sistema::NUM_PARTES));
  for (std::size_t i = 0; i < todas.size(); ++i) {
    EXPECT_NE(todas[i], nullptr) << "part " << i + 1;
    // Comparing every pair catches two fields wired to the same object, which the null check and
    // the count would both miss.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(todas[i], todas[j]) << i + 1 << " and " << j + 1;
  }
  const auto clon = sistema::clonar_contexto(ctx);
  // Pointer equality in the same order proves sharing; equal contents would also be true of a deep
  // copy.
  EXPECT_EQ(partes(clon), todas);
  EXPECT_EQ(clon.reloj, ctx.reloj);
  EXPECT_EQ(clon.enlaces, ctx.enlaces);
  // Two separately built contexts share nothing but the process-wide queue.
  const auto otro = sistema::Contexto::nuevo();
  // With no queue given, nuevo() falls back to the process-wide one, so messages left there by one
  // context are visible to another.
  EXPECT_EQ(otro.mensajes, ctx.mensajes);
  EXPECT_EQ(otro.mensajes, mensajes::cola_proceso());
  EXPECT_NE(otro.pandora, ctx.pandora);
  EXPECT_NE(otro.sistema.vars, ctx.sistema.vars);
}

TEST(Contexto, ValoresIniciales) {
  const auto ctx = sistema::Contexto::nuevo();
  EXPECT_EQ(ctx.modo->copia(), interface::ModoAplicacion::normal);
  EXPECT_EQ(ctx.idioma->copia(), 0u);
  EXPECT_EQ(ctx.usuario->copia(), 0u);
  EXPECT_EQ(ctx.ultimo_id->copia(), 0u);
  EXPECT_EQ(ctx.pandora->copia(), modelo::pandora::Pandora{});
  EXPECT_FALSE(ctx.pandora->copia().configurado);
  EXPECT_TRUE(ctx.sesiones->bloquear()->empty());
  EXPECT_FALSE(ctx.pregunta_ticket->bloquear()->has_value());
  EXPECT_FALSE(ctx.bandera_rutina_dia->copia());
  EXPECT_TRUE(ctx.mosaico_menu->copia().empty());
  {
    auto v = ctx.vireon->bloquear();
    EXPECT_FALSE(v->detener);
    EXPECT_FALSE(v->servidor_activo);
    // The four service entries are separately locked parts held by pointer, so they are checked
    // for null before the lines below dereference them.
    ASSERT_TRUE(v->sincronizador && v->rutina_dia && v->servidor && v->cliente);
    EXPECT_EQ(v->sincronizador->copia().intervalo, 10u);
    EXPECT_EQ(v->rutina_dia->copia().intervalo, 2u);
    EXPECT_EQ(v->servidor->copia().intervalo, 10u);
    EXPECT_EQ(v->cliente->copia().intervalo, 2u);
    EXPECT_EQ(v->cliente->copia().contador, 0u);
  }
  const auto& s = ctx.sistema;
  EXPECT_FALSE(s.arranque_completo->copia());
  EXPECT_FALSE(s.info_sistema_enviada->copia());
  const auto interfaz = s.config_interfaz->copia();
  EXPECT_EQ(interfaz, modelo::interfaz::configuracion_inicial());
  EXPECT_TRUE(interfaz.sin_teclado);
  EXPECT_FALSE(interfaz.pantalla_resistiva);
  EXPECT_FLOAT_EQ(interfaz.factoraje_zoom, 1.0f);
  EXPECT_FLOAT_EQ(interfaz.ancho_barra_scroll, 12.0f);
  EXPECT_FALSE(interfaz.impresora_predet.has_value());
  EXPECT_FALSE(interfaz.aplicada);
  EXPECT_EQ(interfaz.mapeo_teclado_kds.nav_izq, "/");
  EXPECT_EQ(s.vars->copia(), modelo::vars::VarsLocal{});
  // A fresh record carries the "not set" date, which the end of day treats as a first run.
  EXPECT_EQ(s.vars->copia().dob, modelo::vars::DOB_SIN_FIJAR);
  EXPECT_TRUE(s.usuarios->bloquear()->empty());
  EXPECT_TRUE(s.cuentas->bloquear()->empty());
  EXPECT_TRUE(s.cortes->bloquear()->empty());
}

TEST(Contexto, UnClonVeLosCambiosDelOriginalYAlReves) {
  auto ctx = sistema::Contexto::nuevo();
  // Taken before the language changes, so the check below fails if cloning copied values.
  const auto antes = sistema::clonar_contexto(ctx);
  sistema::siguiente_idioma(ctx);
  EXPECT_EQ(sistema::texto(antes, 1), "Ok");
  {
    const auto hilo = sistema::clonar_contexto(ctx);
    // The thread owns its clone by value, and join() completes the write before the read below.
    // The clone is const, yet its parts can still be locked and changed, because constness does
    // not reach through the shared pointers.
    std::thread([hilo] { hilo.sistema.vars->bloquear()->folio_diario_cuentas = 9; }).join();
  }
  EXPECT_EQ(antes.sistema.vars->copia().folio_diario_cuentas, 9u);
}

TEST(Contexto, SoltarLosClonesDejaElEstadoIntacto) {
  auto ctx = sistema::Contexto::nuevo();
  // A weak reference does not add to use_count(), so it can watch the part without keeping it
  // alive.
  std::weak_ptr<sistema::Compartido<std::uint32_t>> usuario = ctx.usuario;
  for (int i = 0; i < 3; ++i) {
    auto clon = sistema::clonar_contexto(ctx);
    clon.usuario->poner(7);
  }
  EXPECT_EQ(ctx.usuario->copia(), 7u);
  // A count of 1 means the three clones gave back their references; one held somewhere would show
  // up here as 2 or more.
  EXPECT_EQ(ctx.usuario.use_count(), 1);
  // Replacing the context drops the last owner, so the part must be destroyed at this point.
  ctx = sistema::Contexto{};
  EXPECT_TRUE(usuario.expired());
}

TEST(Instalacion, PandoraConfiguradaDaLaGuardiaOSinConfiguracion) {
  const auto ctx = sistema::Contexto::nuevo();
  // The result holds either an error text or the live lock on pandora, so the caller can check and
  // then use the data without another thread changing it in between.
  auto sin = sistema::pandora_configurada(ctx);
  ASSERT_FALSE(sin);
  EXPECT_EQ(sin.error(), "Sin configuración");
  // The lock was released with the refusal.
  sistema::bloquear_pandora(ctx)->configurado = true;
  auto con = sistema::pandora_configurada(ctx);
  ASSERT_TRUE(con);
  (*con)->id_disp = 4;
  con = falla("fuera");  // releases the lock
  // copia() needs the same lock, so it can run only after the guard held in con is gone. It also
  // shows that the write through the guard reached the shared part.
  EXPECT_EQ(ctx.pandora->copia().id_disp, 4);
}

TEST(Instalacion, NumerosDeDispositivoQueNoPuedenFormarIdsSeRechazan) {
  modelo::pandora::Pandora p;
  // Both ends of the accepted range, 0 and 99999, are tried here, and their outer neighbours -1
  // and 100000 below.
  for (std::int32_t bueno : {0, 7, 99999}) {
    p.id_disp = bueno;
    EXPECT_TRUE(sistema::revisar_pandora(p)) << bueno;
  }
  for (std::int32_t malo : {-1, 100000, 2147483647}) {
    p.id_disp = malo;
    auto r = sistema::revisar_pandora(p);
    ASSERT_FALSE(r) << malo;
    EXPECT_EQ(r.error(), fmt::format("Registro de instalación rechazado: Número de dispositivo "
                                     "inválido para generar ids: {} (debe ir de 0 a 99999)",
                                     malo));
  }
}

TEST(IdsDelContexto, UsanElNumeroDeDispositivoYElRelojDelContexto) {
  // The worked example: 2025-08-12 00:00:00 UTC on device 3.
  sistema::prueba::Opciones o;
  o.id_disp = 3;
  auto p = contexto_de_prueba(librerias::Instante(sys_days(year(2025) / August / day(12))), o);
  // The text is the numeric id in base 36: 13D2MX4W03 is 111047760000003, whose last digit is
  // device 3.
  EXPECT_EQ(sistema::nuevo_id(p.ctx), "13D2MX4W03");
  // Same instant again: the next count, still ending in the device's digits.
  auto segundo = sistema::nuevo_id(p.ctx);
  ASSERT_TRUE(segundo);
  // The second id is the first plus 10, so the count rises while the final digit stays 3.
  EXPECT_EQ(p.ctx.ultimo_id->copia(), 111047760000013u);
  // A clock set back an hour never goes below the last id.
  p.reloj->poner(p.reloj->ahora() - hours(1));
  auto tercero = sistema::nuevo_id(p.ctx);
  ASSERT_TRUE(tercero);
  // The clock now reads earlier than the last id, so the id comes from the last one plus 10 again
  // instead of from the time.
  EXPECT_EQ(p.ctx.ultimo_id->copia(), 111047760000023u);
  // A device number that cannot key ids is refused and changes nothing.
  p.ctx.pandora->bloquear()->id_disp = -2;
  EXPECT_FALSE(sistema::nuevo_id(p.ctx));
  EXPECT_EQ(p.ctx.ultimo_id->copia(), 111047760000023u);
}

// ---------------------------------------------------------------------------
// Services and jobs through the context
// ---------------------------------------------------------------------------

TEST(ServiciosDelContexto, SinConfigurarNoCorreYAlConfigurarCorreConSuClon) {
  sistema::prueba::Opciones o;
  o.configurado = false;
  // Without automatic advance, a sleeper on the test clock wakes only when avanzar() is called, so
  // the test decides how far the supervisor gets.
  o.avance_automatico = false;
  auto p = contexto_de_prueba(sistema::prueba::inicio_predeterminado(), o);
  // Held by the detached supervisor: nothing of this test's frame.
  auto corridas = std::make_shared<std::atomic<int>>(0);
  auto idioma_visto = std::make_shared<std::promise<std::uint32_t>>();
  // An arbitrary value that differs from the initial 0; seeing it inside the service proves that
  // the service got a clone of this context.
  p.ctx.idioma->poner(3);
  sistema::TareasServicios tareas;
  tareas.rutina_dia = [corridas, idioma_visto](const sistema::Contexto& c) -> Resultado<void> {
    // Only the first run fulfils the promise, because a second set_value would throw.
    if ((*corridas)++ == 0) idioma_visto->set_value(c.idioma->copia());
    return {};
  };
  sistema::lanzar_servicios(p.ctx, tareas);
  // The supervisor waits in 5-second steps while the installation is not
  // configured: step it a few times, nothing runs.
  for (int i = 0; i < 3; ++i) {
    // Time may move only once the supervisor is asleep; advancing earlier could pass before it
    // starts waiting and leave it asleep.
    ASSERT_TRUE(p.reloj->esperar_durmientes(1));
    p.reloj->avanzar(seconds(5));
  }
  EXPECT_EQ(*corridas, 0);
  p.ctx.pandora->bloquear()->configurado = true;
  // The supervisor is still in the wait it began while unconfigured, so one more step is needed
  // before it sees the new flag.
  ASSERT_TRUE(p.reloj->esperar_durmientes(1));
  p.reloj->avanzar(seconds(5));
  auto visto = idioma_visto->get_future();
  // This limit is in real time, so a service that never runs fails the test instead of hanging it.
  ASSERT_EQ(visto.wait_for(seconds(20)), std::future_status::ready);
  EXPECT_EQ(visto.get(), 3u);
  // The runner ticks once a second from now on; stop it.
  p.ctx.vireon->bloquear()->detener = true;
  // The stop flag is seen only when a sleeper wakes, so time keeps moving until none appears
  // within 200 ms, for at most 20 steps.
  for (int i = 0; i < 20 && p.reloj->esperar_durmientes(1, milliseconds(200)); ++i)
    p.reloj->avanzar(seconds(5));
}

TEST(TrabajosDelContexto, LaFallaLlegaComoPanicoRojoSinVidaALaColaDelContexto) {
  auto p = contexto_de_prueba();
  // The exception is thrown on the job's own thread, after the launch has already reported
  // success, so the only trace to look for is the message in the queue.
  ASSERT_TRUE(sistema::lanzar_trabajo(p.ctx, [](const sistema::Contexto&) {
    throw std::runtime_error("sin papel");
  }));
  // The lock is taken and released on each poll; holding it while waiting would keep the job from
  // posting its message.
  ASSERT_TRUE(apoyo::esperar_hasta([&] { return !p.ctx.mensajes->bloquear()->mensajes.empty(); }));
  auto cola = p.ctx.mensajes->bloquear();
  ASSERT_EQ(cola->mensajes.size(), 1u);
  EXPECT_EQ(cola->mensajes[0].texto, "Pánico: sin papel");
  EXPECT_EQ(cola->mensajes[0].color, mensajes::kRojo);
  EXPECT_FALSE(cola->mensajes[0].temporal);
}

// The print threads are jobs like any other: one failure rule.
TEST(TrabajosDelContexto, UnHiloDeImpresionFallaComoCualquierTrabajo) {
  auto p = contexto_de_prueba();
  ASSERT_TRUE(librerias::impresion_escpos::lanzar_hilo(p.ctx, [](const sistema::Contexto&) {
    throw std::runtime_error("cabezal caliente");
  }));
  ASSERT_TRUE(apoyo::esperar_hasta([&] { return !p.ctx.mensajes->bloquear()->mensajes.empty(); }));
  auto cola = p.ctx.mensajes->bloquear();
  ASSERT_EQ(cola->mensajes.size(), 1u);
  EXPECT_EQ(cola->mensajes[0].texto, "Pánico: cabezal caliente");
  EXPECT_EQ(cola->mensajes[0].color, mensajes::kRojo);
  EXPECT_FALSE(cola->mensajes[0].temporal);
}

TEST(RanuraDelContexto, UnSegundoInicioSeRechazaYElTrabajoRecibeUnClon) {
  auto p = contexto_de_prueba();
  std::promise<void> soltar;
  // A shared future can be copied into the job, which blocks on it so that the slot stays busy for
  // as long as the test needs.
  auto suelta = soltar.get_future().share();
  std::atomic<int> corridas = 0;
  ASSERT_TRUE(p.ctx.subhilo.iniciar(p.ctx, sistema::texto(p.ctx, 125),
                                    [&, suelta](const sistema::Contexto& c, sistema::Parte<std::string> e) {
                                      ++corridas;
                                      EXPECT_EQ(c.pandora, p.ctx.pandora);
                                      // The status is stored with dots added: "Guardando" becomes
                                      // "Guardando...", the text awaited below.
                                      librerias::subhilo::SubHilo::poner_estado(*e, "Guardando");
                                      suelta.wait();
                                      // This throws a const char*, not a std::exception, and its
                                      // text must still reach the queue.
                                      throw "Sin respuesta";
                                    }));
  // The first job cannot finish before soltar is set, so this refusal does not depend on timing.
  // Had the second job run, corridas would end at 2.
  EXPECT_FALSE(p.ctx.subhilo.iniciar(p.ctx, "Otro", [&](const sistema::Contexto&, auto) { ++corridas; }));
  EXPECT_TRUE(apoyo::esperar_hasta([&] { return p.ctx.subhilo.estado->copia() == "Guardando..."; }));
  soltar.set_value();
  using librerias::subhilo::Revision;
  // revisar() is polled until it reports the end, so the job is over before corridas and the queue
  // are checked.
  EXPECT_TRUE(apoyo::esperar_hasta([&] {
    return p.ctx.subhilo.revisar([](const std::string&, sistema::Compartido<std::string>&) {}) ==
           Revision::Terminado;
  }));
  EXPECT_EQ(corridas, 1);
  auto cola = p.ctx.mensajes->bloquear();
  // Just the failure is queued; the refused start reported itself through its return value alone.
  ASSERT_EQ(cola->mensajes.size(), 1u);
  EXPECT_EQ(cola->mensajes[0].texto, "Pánico: Sin respuesta");
}

}  // namespace
