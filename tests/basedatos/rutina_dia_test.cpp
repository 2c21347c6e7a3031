// The day routine's pass on the fake clock: version check, end of day,
// kitchen printing, alert and automatic acceptance.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "basedatos/ordenes.hpp"
#include "basedatos/precuentas_nube.hpp"
#include "basedatos/rutina_dia.hpp"
#include "comun/hora_local.hpp"
#include "impresora_virtual/impresora_virtual.hpp"
#include "interface/acciones_ventas.hpp"
#include "interface/estado_ventana.hpp"
#include "librerias/impresion_escpos/comanda.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/interfaz.hpp"
#include "nube_entorno.hpp"
#include "plataforma/audio.hpp"
#include "sistema/hilos.hpp"

namespace rutina_dia_test {

using namespace std::chrono_literals;
using basedatos::ordenes::Orden;
using basedatos::precuentas::AccionesRutina;
using basedatos::precuentas::rutina_diaria;
using librerias::tiempo::Fecha;
using librerias::tiempo::FechaHora;
using librerias::tiempo::Hora;
using modelo::Dispositivo;
using modelo::impresoras::Impresora;

/// Counts calls and lets a test wait for them, or hold them until released.
struct Llamadas {
  // Guards the fields below while routine threads call in. Tests set retener and resultado
  // directly at moments when no thread of the routine is using them.
  std::mutex m;
  // One condition serves two kinds of waiter, the test in esperar and the held thread in llamar,
  // so each change must use notify_all rather than notify_one.
  std::condition_variable cv;
  // One entry per call, in arrival order: the printer id and the order keys it was given. Alert
  // and update calls leave id 0 and no keys.
  std::vector<std::pair<std::int32_t, std::vector<std::string>>> impresiones;
  int total = 0;
  // While true, a call is counted and then blocks inside llamar, which keeps its thread busy for
  // as long as the test needs.
  bool retener = false;
  Resultado<void> resultado;

  // Records and notifies before it blocks, so esperar returns while the call is still held. The
  // hold is bounded: after 20 s the call goes on as if released, and a forgotten soltar cannot
  // hang the run.
  void llamar(std::int32_t id = 0, std::vector<std::string> claves = {}) {
    std::unique_lock<std::mutex> g(m);
    impresiones.emplace_back(id, std::move(claves));
    ++total;
    cv.notify_all();
    cv.wait_for(g, 20s, [&] { return !retener; });
  }
  // The count runs from construction and is not reset, so n is the total expected so far: a second
  // pass waits for 2, not for 1 again. Returns false after 20 s.
  bool esperar(int n) {
    std::unique_lock<std::mutex> g(m);
    return cv.wait_for(g, 20s, [&] { return total >= n; });
  }
  // The release is lasting: calls that arrive later pass straight through until a test sets
  // retener again.
  void soltar() {
    std::lock_guard<std::mutex> g(m);
    retener = false;
    cv.notify_all();
  }
  int cuantas() {
    std::lock_guard<std::mutex> g(m);
    return total;
  }
};

/// Waits (real time, bounded) until no print thread holds a printer.
bool sin_impresiones(const sistema::Contexto& ctx) {
  // 2000 turns of 5 ms give about 10 s before it gives up and returns false.
  for (int i = 0; i < 2000; ++i) {
    // The lock is a temporary that ends with this condition, so it is not held during the sleep
    // and a print thread can get in to remove its mark.
    if (ctx.impresoras_imprimiendo->bloquear()->empty()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Runs the routine on a test context whose print, alert and update actions are replaced by
// recorders. The routine starts those actions on threads of their own, so tests wait on the
// recorders or on the context's marks before they check results.
class RutinaDia : public ::testing::Test {
 protected:
  RutinaDia() {
    // The lambda holds a pointer to the fixture, so no print thread may outlive it. The result is
    // read after llamar returns, under a fresh lock, because llamar has let go of the mutex by
    // then and a held call must see the value set meanwhile.
    acciones.imprimir_comanda = [this](const sistema::Contexto&, const Impresora& i,
                                       const std::vector<std::string>& claves) -> Resultado<void> {
      impresora_llamadas.llamar(i.id, claves);
      std::lock_guard<std::mutex> g(impresora_llamadas.m);
      return impresora_llamadas.resultado;
    };
    acciones.sonar_alerta = [this]() -> Resultado<void> {
      alerta_llamadas.llamar();
      return {};
    };
    acciones.actualizar = [this]() -> Resultado<void> {
      actualizar_llamadas.llamar();
      std::lock_guard<std::mutex> g(actualizar_llamadas.m);
      return actualizar_llamadas.resultado;
    };
  }
  // Releases held calls first, since the waits below would otherwise run until the hold times out.
  // Then it waits for print threads, the alert and the update job, because they use members that
  // are destroyed right after this body.
  ~RutinaDia() override {
    impresora_llamadas.soltar();
    alerta_llamadas.soltar();
    EXPECT_TRUE(sin_impresiones(e.ctx));
    for (int i = 0; i < 2000 && e.ctx.bandera_rutina_dia->copia(); ++i) std::this_thread::sleep_for(5ms);
    // Keeps calling revisar until the worker slot reads empty, for about 10 s at most. The
    // callback does nothing, as the outcome no longer matters here.
    for (int i = 0; i < 2000 && e.ctx.subhilo.hilo->bloquear()->has_value(); ++i) {
      (void)e.ctx.subhilo.revisar([](const std::string&, sistema::Compartido<std::string>&) {});
      std::this_thread::sleep_for(5ms);
    }
  }

  // The name, method and address matter only for the texts of log lines and notices: the recorder
  // stands in for the print, so nothing connects to this address.
  void impresora(std::int32_t id, bool activo = true) {
    Impresora i;
    i.id = id;
    i.activo = activo;
    i.nom = "Cocina " + std::to_string(id);
    i.metodo_com = modelo::MetodoCom::TcpIpv4;
    i.direccion = "127.0.0.2:9100";
    e.ctx.sistema.impresoras->bloquear()->insertar(id, std::move(i));
  }
  // The copy shares its estado with the record in the table, which is how tests set or read a
  // printer's status through it. The id must be in the table, as the result of the search is
  // dereferenced unchecked.
  Impresora copia_impresora(std::int32_t id) { return *e.ctx.sistema.impresoras->bloquear()->buscar(id); }
  void orden(const std::string& clave, Dispositivo d, bool impreso = false) {
    Orden o;
    o.dispositivo = d;
    o.fue_impreso = impreso;
    e.ctx.sistema.ordenes->bloquear()->insertar(clave, std::move(o));
  }
  // For passes that must succeed. A test that expects an error calls rutina_diaria itself.
  void pasada() {
    auto r = rutina_diaria(e.ctx, acciones);
    EXPECT_TRUE(r) << r.error();
  }
  void poner_hora(FechaHora local) { e.p.reloj->poner(*prueba::de_local(local, 0)); }

  // Declared first and therefore destroyed last: the recorders and actions go before the context,
  // which is one more reason for the destructor to wait for the threads.
  ventas2::Entorno e;
  AccionesRutina acciones;
  Llamadas impresora_llamadas, alerta_llamadas, actualizar_llamadas;
};

// ---------------------------------------------------------------------------
// Version check
// ---------------------------------------------------------------------------

TEST_F(RutinaDia, VersionNuevaLlevaALaActualizacion) {
  struct Caso {
    const char* version;
    bool actualiza;
  };
  // Parts compare as numbers: 2.0.10 is newer than 2.0.7, though as text it would sort before it.
  // An empty version, one with four parts and one whose number is 2^32 start nothing. The updating
  // case must come last, because the mode and the stop flag are not reset between cases.
  for (const Caso c : {Caso{"2.0.7", false}, Caso{"", false}, Caso{"2.0.6", false}, Caso{"2.0.7.1", false},
                       Caso{"4294967296", false}, Caso{"2.0.10", true}}) {
    e.ctx.pandora->bloquear()->version_aplicacion = c.version;
    pasada();
    EXPECT_EQ(e.ctx.modo->copia() == interface::ModoAplicacion::actualizacion, c.actualiza) << c.version;
    EXPECT_EQ(e.ctx.vireon->bloquear()->detener, c.actualiza) << c.version;
  }
  // The update job launches three times, in the worker slot.
  ASSERT_TRUE(actualizar_llamadas.esperar(3));
  // Emptying the slot means the job has ended, so the count checked next is final and a fourth
  // launch would show.
  for (int i = 0; i < 2000 && e.ctx.subhilo.hilo->bloquear()->has_value(); ++i) {
    (void)e.ctx.subhilo.revisar([](const std::string&, sistema::Compartido<std::string>&) {});
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(actualizar_llamadas.cuantas(), 3);
  EXPECT_TRUE(e.ctx.mensajes->copia().mensajes.empty());
}

TEST_F(RutinaDia, LanzadorFallidoYNingunaPasadaTrasLaBandera) {
  // Set before the pass, since the update job reads it from its own thread.
  actualizar_llamadas.resultado = falla(std::string("Archivo origen de brelix en repo no existente"));
  e.ctx.pandora->bloquear()->version_aplicacion = "3";
  int pasadas = 0;
  // Taken out in a statement of its own so that the lock on vireon is gone before the task runs:
  // the pass sets detener behind that same lock.
  auto estado = e.ctx.vireon->bloquear()->rutina_dia;
  // Runs the routine through the service loop with its real stop conditions. The first pass raises
  // the stop flag, so the loop must end without a second one.
  sistema::servicios::repetir_tarea(*estado, sistema::condiciones_servicio(e.ctx), [&]() -> Resultado<void> {
    ++pasadas;
    return rutina_diaria(e.ctx, acciones);
  });
  EXPECT_EQ(pasadas, 1);
  ASSERT_TRUE(actualizar_llamadas.esperar(1));
  // The notice is posted after the launcher's failure has come back, so seeing the call counted is
  // not enough and the test polls for the message itself.
  for (int i = 0; i < 2000 && e.ctx.mensajes->copia().mensajes.empty(); ++i) std::this_thread::sleep_for(2ms);
  const auto m = e.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].texto, "Archivo origen de brelix en repo no existente");
  EXPECT_FALSE(m[0].temporal);
  // A launcher that succeeds is called three times, as the test above shows; a failure ends the
  // job at the first call.
  EXPECT_EQ(actualizar_llamadas.cuantas(), 1);
}

// ---------------------------------------------------------------------------
// End of day
// ---------------------------------------------------------------------------

TEST_F(RutinaDia, FinDeDiaAutomatico) {
  // With the business date at 10 March and the hour at 04:00, the deadline is 11 March 04:00. One
  // second earlier must change nothing, and the exact instant must already count.
  const Fecha dob{2025, 3, 10};
  e.ctx.sistema.vars->bloquear()->dob = dob;
  {
    auto c = e.ctx.sistema.configuracion->bloquear();
    c->fin_de_dia_auto = true;
    c->fin_de_dia_auto_hora = Hora{4, 0, 0, 0};
  }
  poner_hora(FechaHora{{2025, 3, 11}, {3, 59, 59, 0}});
  pasada();
  EXPECT_EQ(e.ctx.sistema.vars->bloquear()->dob, dob);
  // Far past the deadline, on 20 March, the date still stays put because the automatic end of day
  // is off.
  e.ctx.sistema.configuracion->bloquear()->fin_de_dia_auto = false;
  poner_hora(FechaHora{{2025, 3, 20}, {12, 0, 0, 0}});
  pasada();
  EXPECT_EQ(e.ctx.sistema.vars->bloquear()->dob, dob);
  e.ctx.sistema.configuracion->bloquear()->fin_de_dia_auto = true;
  poner_hora(FechaHora{{2025, 3, 11}, {4, 0, 0, 0}});
  pasada();
  // The business date moves to 11 March once the clock stands exactly on the deadline.
  EXPECT_EQ(e.ctx.sistema.vars->bloquear()->dob, (Fecha{2025, 3, 11}));

  // A deadline beyond the last date ends the pass with the overflow text,
  // before printing.
  impresora(3);
  orden("o1", Dispositivo::imp(3));
  // The deadline falls on the following day, and no date follows 31 December of ANIO_MAX. The
  // order waiting for printer 3 gives the pass something to print, so a count of zero below shows
  // that it stopped before that step.
  e.ctx.sistema.vars->bloquear()->dob = Fecha{librerias::tiempo::ANIO_MAX, 12, 31};
  auto r = rutina_diaria(e.ctx, acciones);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Desbordamiento en el cálculo de la fecha limite de fin de dia automático");
  EXPECT_EQ(impresora_llamadas.cuantas(), 0);
}

// ---------------------------------------------------------------------------
// Who does what
// ---------------------------------------------------------------------------

TEST_F(RutinaDia, ServidorOtraTerminalYPantalla) {
  impresora(3);
  // The recorder does not mark orders as printed, so this one stays due and would print in each
  // case where printing is allowed.
  orden("o1", Dispositivo::imp(3));
  e.ctx.sistema.configuracion->bloquear()->alerta_appex = true;
  e.ctx.sistema.precuentas->bloquear()->num_pendientes = 1;
  struct Caso {
    const char* que;
    modelo::TipoDisp tipo;
    bool servidor;
    bool imprime;
    bool suena;
  };
  // The screen does nothing even when it is the server. Another terminal sounds the alert but
  // leaves the printing to the server, and the server does both.
  for (const Caso c : {Caso{"pantalla", modelo::TipoDisp::Vid, true, false, false},
                       Caso{"otra terminal", modelo::TipoDisp::Trm, false, false, true},
                       Caso{"servidor", modelo::TipoDisp::Trm, true, true, true}}) {
    e.ctx.pandora->bloquear()->tipo_disp = c.tipo;
    // A 1 names this context's own terminal as the server, and a 2 names some other one.
    e.ctx.sistema.configuracion->bloquear()->servidor_local = c.servidor ? 1 : 2;
    // The counters run on across the cases, so each case compares with the values from just before
    // its pass.
    const int antes_imp = impresora_llamadas.cuantas();
    const int antes_alerta = alerta_llamadas.cuantas();
    pasada();
    if (c.imprime) {
      ASSERT_TRUE(impresora_llamadas.esperar(antes_imp + 1)) << c.que;
    }
    if (c.suena) {
      ASSERT_TRUE(alerta_llamadas.esperar(antes_alerta + 1)) << c.que;
    }
    // Both kinds of thread must have ended before the exact counts are compared, or a late extra
    // call would go unnoticed.
    EXPECT_TRUE(sin_impresiones(e.ctx));
    for (int i = 0; i < 2000 && e.ctx.bandera_rutina_dia->copia(); ++i) std::this_thread::sleep_for(2ms);
    EXPECT_EQ(impresora_llamadas.cuantas(), antes_imp + (c.imprime ? 1 : 0)) << c.que;
    EXPECT_EQ(alerta_llamadas.cuantas(), antes_alerta + (c.suena ? 1 : 0)) << c.que;
  }
}

// ---------------------------------------------------------------------------
// Kitchen printing
// ---------------------------------------------------------------------------

TEST_F(RutinaDia, QueImpresorasYQueOrdenes) {
  impresora(1, false);  // inactive
  impresora(2);         // held
  impresora(3);         // busy: another thread holds its mark
  impresora(4);         // idle: nothing for it
  impresora(5);
  impresora(6);
  // Reaches the record in the table through the status that the copy shares with it.
  copia_impresora(2).estado->bloquear()->retenida = true;
  // The 9 is a marker value: a pass that skips the printer must leave its queue count alone, while
  // one that handled it would overwrite it with the number of its orders.
  modelo::impresoras::poner_en_cola(copia_impresora(1), 9);
  modelo::impresoras::poner_en_cola(copia_impresora(2), 9);
  modelo::impresoras::poner_en_cola(copia_impresora(3), 9);
  e.ctx.impresoras_imprimiendo->bloquear()->insert(3);
  // Each skipped printer has an order due, so it is passed over for its state and not for lack of
  // work.
  for (int i = 1; i <= 3; ++i) orden("o" + std::to_string(i), Dispositivo::imp(i));
  // Of the four orders that name number 5, one is printed already and one goes to a screen, so
  // only a and b remain, in table order.
  orden("a", Dispositivo::imp(5));
  orden("impresa", Dispositivo::imp(5), true);
  orden("pantalla", Dispositivo::vid(5));
  orden("b", Dispositivo::imp(5));
  orden("c", Dispositivo::imp(6));
  pasada();
  ASSERT_TRUE(impresora_llamadas.esperar(2));
  // The test placed this mark by hand, so it must also remove it: no print thread would, and
  // sin_impresiones would wait in vain.
  e.ctx.impresoras_imprimiendo->bloquear()->erase(3);
  ASSERT_TRUE(sin_impresiones(e.ctx));
  auto llamadas = impresora_llamadas.impresiones;
  // Printers 5 and 6 print on separate threads and may record in either order; sorting by id makes
  // the comparison stable.
  std::sort(llamadas.begin(), llamadas.end());
  ASSERT_EQ(llamadas.size(), 2u);
  EXPECT_EQ(llamadas[0], (std::pair<std::int32_t, std::vector<std::string>>{5, {"a", "b"}}));
  EXPECT_EQ(llamadas[1], (std::pair<std::int32_t, std::vector<std::string>>{6, {"c"}}));
  EXPECT_EQ(modelo::impresoras::estado(copia_impresora(1)).en_cola, 9u);
  EXPECT_EQ(modelo::impresoras::estado(copia_impresora(2)).en_cola, 9u);
  EXPECT_EQ(modelo::impresoras::estado(copia_impresora(3)).en_cola, 9u);
  EXPECT_EQ(modelo::impresoras::estado(copia_impresora(4)).en_cola, 0u);
  // Two orders were queued, a and b. The count remains after the print because it is set by the
  // pass and the recorder marks nothing as printed.
  EXPECT_EQ(modelo::impresoras::estado(copia_impresora(5)).en_cola, 2u);
  EXPECT_FALSE(modelo::impresoras::estado(copia_impresora(5)).imprimiendo);
}

// What keeps a second thread away is the id in impresoras_imprimiendo, not the status in the
// printer's record. The test proves it by replacing the record while the first thread is held
// inside its print.
TEST_F(RutinaDia, UnSoloHiloPorImpresoraAunqueCambieLaTabla) {
  impresora(3);
  orden("o1", Dispositivo::imp(3));
  impresora_llamadas.retener = true;
  pasada();
  ASSERT_TRUE(impresora_llamadas.esperar(1));
  EXPECT_TRUE(modelo::impresoras::estado(copia_impresora(3)).imprimiendo);
  pasada();
  // The printer table is replaced while the thread prints: new records, new
  // statuses, but the mark still holds the printer.
  {
    // The lock lives only in this block, because the helper called next locks the same table.
    auto tabla = e.ctx.sistema.impresoras->bloquear();
    tabla->clear();
  }
  impresora(3);
  // The new record comes with a fresh status that says idle, so from here on only the mark can
  // stop the next pass.
  EXPECT_FALSE(modelo::impresoras::estado(copia_impresora(3)).imprimiendo);
  pasada();
  EXPECT_EQ(impresora_llamadas.cuantas(), 1);
  impresora_llamadas.soltar();
  ASSERT_TRUE(sin_impresiones(e.ctx));
  // The order was not marked printed: the next pass prints it again.
  pasada();
  ASSERT_TRUE(impresora_llamadas.esperar(2));
}

TEST_F(RutinaDia, BitacoraYErrorDeImpresion) {
  impresora(3);
  orden("o1", Dispositivo::imp(3));
  impresora_llamadas.resultado = falla(std::string("Conexión fallida 1: rechazada"));
  pasada();
  ASSERT_TRUE(impresora_llamadas.esperar(1));
  ASSERT_TRUE(sin_impresiones(e.ctx));
  EXPECT_EQ(modelo::impresoras::estado(copia_impresora(3)).error, "Conexión fallida 1: rechazada");
  // A copy of the log, of which only the text of each entry is compared: one line when the print
  // starts and one for its failure.
  auto bitacora = e.ctx.vireon->bloquear()->log;
  ASSERT_EQ(bitacora.size(), 2u);
  EXPECT_EQ(bitacora[0].second, R"(Cocina 3 (3)[TCP/IPv4: "127.0.0.2:9100"]: IMPRIMIENDO 1 COMANDAS)");
  EXPECT_EQ(bitacora[1].second, R"(Cocina 3 (3)[TCP/IPv4: "127.0.0.2:9100"]: ERROR Conexión fallida 1: rechazada)");
  impresora_llamadas.resultado = {};
  pasada();
  ASSERT_TRUE(impresora_llamadas.esperar(2));
  ASSERT_TRUE(sin_impresiones(e.ctx));
  EXPECT_FALSE(modelo::impresoras::estado(copia_impresora(3)).error);
  // The successful print adds only its start line: two entries from the failed pass plus one make
  // three.
  EXPECT_EQ(e.ctx.vireon->bloquear()->log.size(), 3u);
}

TEST_F(RutinaDia, ImpresionFallidaUnAvisoHastaQueVuelvaAImprimir) {
  impresora(3);
  orden("o1", Dispositivo::imp(3));
  auto avisos = [&] {
    std::vector<std::pair<std::string, mensajes::Color>> v;
    for (const auto& m : e.ctx.mensajes->copia().mensajes) v.emplace_back(m.texto, m.color);
    return v;
  };
  // One whole pass with a chosen outcome. Here n is the total number of prints so far, and the
  // wait for the thread's end ensures that the status and notices are settled before the next
  // pass.
  auto imprimir = [&](Resultado<void> resultado, int n) {
    {
      std::lock_guard<std::mutex> g(impresora_llamadas.m);
      impresora_llamadas.resultado = std::move(resultado);
    }
    pasada();
    ASSERT_TRUE(impresora_llamadas.esperar(n));
    ASSERT_TRUE(sin_impresiones(e.ctx));
  };
  using V = std::vector<std::pair<std::string, mensajes::Color>>;
  // Failing pass after pass: the order stays unprinted and is retried, and
  // the operator hears of it once.
  for (int i = 1; i <= 3; ++i) imprimir(falla(std::string("Conexión fallida 1: rechazada")), i);
  EXPECT_EQ(impresora_llamadas.impresiones.size(), 3u);
  // Three failures in a row leave one notice.
  EXPECT_EQ(avisos(), (V{{"Cocina 3: Conexión fallida 1: rechazada", mensajes::kRojo}}));
  // Once it printed, the next failure is told again.
  imprimir({}, 4);
  orden("o2", Dispositivo::imp(3));
  imprimir(falla(std::string("Escritura TCP fallida: papel")), 5);
  // The sixth print fails like the fifth, with no success between them, so it adds no notice and
  // the total stays at two.
  imprimir(falla(std::string("Escritura TCP fallida: papel")), 6);
  EXPECT_EQ(avisos(), (V{{"Cocina 3: Conexión fallida 1: rechazada", mensajes::kRojo},
                         {"Cocina 3: Escritura TCP fallida: papel", mensajes::kRojo}}));
}

TEST_F(RutinaDia, ImpresionQueLanzaLiberaLaImpresora) {
  impresora(3);
  orden("o1", Dispositivo::imp(3));
  // Throws an int, which is not a std::exception, so the printer's release cannot depend on
  // catching that type. If the mark stayed, no later pass could use the printer.
  acciones.imprimir_comanda = [](const sistema::Contexto&, const Impresora&,
                                 const std::vector<std::string>&) -> Resultado<void> { throw 7; };
  pasada();
  ASSERT_TRUE(sin_impresiones(e.ctx));
  EXPECT_FALSE(modelo::impresoras::estado(copia_impresora(3)).imprimiendo);
}

// ---------------------------------------------------------------------------
// Alert
// ---------------------------------------------------------------------------

TEST_F(RutinaDia, FiltrosDeLaAlerta) {
  // Each condition is missing in turn: first nothing is pending with the alert on, then two are
  // pending with it off. Either one alone must keep the alert silent.
  e.ctx.sistema.precuentas->bloquear()->num_pendientes = 0;
  e.ctx.sistema.configuracion->bloquear()->alerta_appex = true;
  pasada();
  e.ctx.sistema.precuentas->bloquear()->num_pendientes = 2;
  e.ctx.sistema.configuracion->bloquear()->alerta_appex = false;
  pasada();
  EXPECT_EQ(alerta_llamadas.cuantas(), 0);
  e.ctx.sistema.configuracion->bloquear()->alerta_appex = true;
  alerta_llamadas.retener = true;
  pasada();
  ASSERT_TRUE(alerta_llamadas.esperar(1));
  // This flag is raised for as long as the alert sounds, and it is what makes the next pass skip
  // it.
  EXPECT_TRUE(e.ctx.bandera_rutina_dia->copia());
  pasada();  // still sounding: no second alert
  EXPECT_EQ(alerta_llamadas.cuantas(), 1);
  alerta_llamadas.soltar();
  for (int i = 0; i < 2000 && e.ctx.bandera_rutina_dia->copia(); ++i) std::this_thread::sleep_for(2ms);
  EXPECT_FALSE(e.ctx.bandera_rutina_dia->copia());
  pasada();  // pre-accounts still pending: the alert repeats
  ASSERT_TRUE(alerta_llamadas.esperar(2));
}

TEST_F(RutinaDia, AlertaSinSalidaDeAudioReintenta) {
  ::setenv("SDL_AUDIODRIVER", "no_existe", 1);
  e.ctx.sistema.configuracion->bloquear()->alerta_appex = true;
  e.ctx.sistema.precuentas->bloquear()->num_pendientes = 1;
  // Calls the real audio function, which fails because the environment names a driver that does
  // not exist. The call is counted afterwards, so esperar returns only once the attempt is over.
  acciones.sonar_alerta = [this]() {
    auto r = plataforma::audio::sonar_alerta_precuentas();
    EXPECT_FALSE(r);
    alerta_llamadas.llamar();
    return r;
  };
  pasada();
  ASSERT_TRUE(alerta_llamadas.esperar(1));
  // The flag must drop after a failed alert too, or the second pass would take it as still
  // sounding and never retry.
  for (int i = 0; i < 2000 && e.ctx.bandera_rutina_dia->copia(); ++i) std::this_thread::sleep_for(2ms);
  EXPECT_FALSE(e.ctx.bandera_rutina_dia->copia());
  pasada();
  ASSERT_TRUE(alerta_llamadas.esperar(2));
  // Lets the alert thread finish before the environment is changed back.
  for (int i = 0; i < 2000 && e.ctx.bandera_rutina_dia->copia(); ++i) std::this_thread::sleep_for(2ms);
  ::unsetenv("SDL_AUDIODRIVER");
}

// ---------------------------------------------------------------------------
// Automatic acceptance, against the stand-in cloud
// ---------------------------------------------------------------------------

class RutinaNube : public nube_prueba::EntornoVentasNube {};

TEST_F(RutinaNube, AceptaSoloLasPropiasPendientesYUnaVez) {
  using namespace nube_prueba;
  const auto det = [](std::int32_t id) { return detalle_json(id, articulo_json(HAMBURGUESA, "1", "50"), "0", 4); };
  precuenta(1, det(1), 1);       // this terminal's, pending
  precuenta(2, det(2), 2);       // another terminal's
  precuenta(3, det(3), 1, 'A');  // accepted already
  precuentas_.guion().mantener_en_p = true;
  precuentas_.guion().fallar_lista_tras_acuse = true;
  ASSERT_TRUE(basedatos::precuentas::obt_precuentas(e.ctx));

  // The printer routed to (3) gets the new account's lines.
  {
    modelo::impresoras::Impresora i;
    i.id = 3;
    i.activo = true;
    e.ctx.sistema.impresoras->bloquear()->insertar(3, i);
  }
  std::mutex m;
  std::vector<std::string> impresas;
  AccionesRutina acciones;
  // Marks each order as printed, as the recorder of the other fixture does not, so later passes
  // leave it alone. It captures locals by reference, so the print thread must end before the test
  // does.
  acciones.imprimir_comanda = [&](const sistema::Contexto& ctx, const Impresora&,
                                  const std::vector<std::string>& claves) -> Resultado<void> {
    std::lock_guard<std::mutex> g(m);
    auto tabla = ctx.sistema.ordenes->bloquear();
    for (const auto& k : claves) {
      impresas.push_back(k);
      tabla->buscar(k)->fue_impreso = true;
    }
    return {};
  };
  ASSERT_TRUE(rutina_diaria(e.ctx, acciones));
  // Only 1 qualifies: 2 belongs to another terminal and 3 was accepted before.
  EXPECT_EQ(precuentas_.aceptadas(), std::vector<std::int32_t>{1});
  EXPECT_EQ(num_cuentas(), 1u);
  // The refresh failed: the held list still shows it at P; the next pass
  // accepts nothing, and prints the order made by the first.
  ASSERT_TRUE(rutina_diaria(e.ctx, acciones));
  EXPECT_EQ(precuentas_.aceptadas(), std::vector<std::int32_t>{1});
  EXPECT_EQ(num_cuentas(), 1u);
  ASSERT_TRUE(sin_impresiones(e.ctx));
  {
    std::lock_guard<std::mutex> g(m);
    // The account has one line and so one order key, which must appear once although two passes
    // ran.
    EXPECT_EQ(impresas.size(), 1u);
  }

  // The closing job closes it through the cloud.
  e.corte(1);
  e.ctx.sistema.tipos_pago->bloquear()->insertar(4, ventas2::tipo_pago(4, modelo::ClasePago::L));
  // Copies the account's handle so that the table is unlocked before the closing job starts.
  auto cuenta = e.ctx.sistema.cuentas->bloquear()->begin()->second;
  basedatos::precuentas::cerrar_cuenta_de_precuenta(e.ctx, cuenta);
  EXPECT_TRUE(cuenta->bloquear()->cerrado);
  EXPECT_EQ(precuentas_.cerradas(), std::vector<std::int32_t>{1});
}

// The same order end to end: the routine's own kitchen-ticket print reaches
// the virtual printer the order is routed to, and the ticket of the accepted
// pre-account reaches the default printer.
TEST_F(RutinaNube, LaAceptadaLlegaImpresaALaCocinaYSuTicketALaPredeterminada) {
  using namespace nube_prueba;
  impresora_virtual::Opciones o;
  // Each virtual printer listens on its own loopback address, so a ticket sent to the wrong one
  // shows up in that printer's document count.
  o.ip = "127.0.0.61";
  auto cocina = impresora_virtual::ImpresoraVirtual::iniciar(o);
  ASSERT_TRUE(cocina) << cocina.error();
  o.ip = "127.0.0.62";
  auto caja = impresora_virtual::ImpresoraVirtual::iniciar(o);
  ASSERT_TRUE(caja) << caja.error();
  {
    modelo::impresoras::Impresora i;
    i.id = 3;
    i.activo = true;
    i.nom = "Cocina";
    i.metodo_com = modelo::MetodoCom::TcpIpv4;
    // The address is read from the running printer, so it has to be started before this record is
    // built.
    i.direccion = (*cocina)->direccion();
    i.ancho_puntos = 576;
    e.ctx.sistema.impresoras->bloquear()->insertar(3, i);
  }
  e.ctx.sistema.config_interfaz->bloquear()->impresora_predet =
      modelo::interfaz::InfoImpresora{modelo::MetodoCom::TcpIpv4, (*caja)->direccion(), 576};
  e.ctx.sistema.configuracion->bloquear()->impr_tick_acept_appex = true;
  precuenta(1, detalle_json(1, articulo_json(HAMBURGUESA, "2", "50"), "0", 4), 1);
  ASSERT_TRUE(basedatos::precuentas::obt_precuentas(e.ctx));

  AccionesRutina acciones;
  // The real print function, so the order travels over TCP and the function itself has to mark it
  // as printed, which is checked below.
  acciones.imprimir_comanda = &librerias::impresion_escpos::imprimir_comanda;
  acciones.ventas = interface::acciones_ventas();
  ASSERT_TRUE(rutina_diaria(e.ctx, acciones));  // accepts, and the ticket's print starts
  ASSERT_TRUE(rutina_diaria(e.ctx, acciones));  // prints the kitchen order made by the first
  // Covers the kitchen print, which holds a printer mark. The account's ticket runs on a separate
  // thread and is waited for at the end.
  ASSERT_TRUE(sin_impresiones(e.ctx));
  EXPECT_EQ(precuentas_.aceptadas(), std::vector<std::int32_t>{1});
  ASSERT_EQ(num_cuentas(), 1u);

  ASSERT_TRUE((*cocina)->esperar_flujos(1, std::chrono::seconds(60)));
  EXPECT_EQ((*cocina)->cuentas().documentos, 1u);
  EXPECT_TRUE((*cocina)->errores().empty());
  {
    // The block frees the orders table before the next long wait.
    auto ordenes = e.ctx.sistema.ordenes->bloquear();
    ASSERT_EQ(ordenes->size(), 1u);
    EXPECT_TRUE(ordenes->begin()->second.fue_impreso);
  }
  ASSERT_TRUE((*caja)->esperar_flujos(1, std::chrono::seconds(60)));
  EXPECT_EQ((*caja)->cuentas().documentos, 1u);
  EXPECT_TRUE((*caja)->errores().empty());
  // The account's print job ends on its own thread: wait for its flag.
  for (int i = 0; i < 6000 && e.ctx.sistema.cuentas->bloquear()->begin()->second->bloquear()->imprimiendo; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  (*cocina)->detener();
  (*caja)->detener();
}

}  // namespace
