#include "sistema/servicios.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace servicios_test {

using namespace std::chrono;
using librerias::Instante;
using librerias::RelojFijo;
using sistema::servicios::Condiciones;
using sistema::servicios::EstadoServicio;
using sistema::servicios::FallaFija;

const Instante T0 = Instante(sys_days(year(2025) / 8 / 12));

// ---------------------------------------------------------------------------
// What an escaped failure carries
// ---------------------------------------------------------------------------

template <class F>
sistema::servicios::Falla falla_de(F lanzar) {
  try {
    lanzar();
  } catch (...) {
    return sistema::servicios::clasificar(std::current_exception());
  }
  ADD_FAILURE() << "no failure thrown";
  return {};
}

TEST(TextosDePanico, FijoDinamicoYSinTexto) {
  const int n = 7;
  struct Caso {
    const char* nombre;
    sistema::servicios::Falla falla;
    const char* servicio;
    std::string trabajo;
  };
  const Caso casos[] = {
      {"FallaFija", falla_de([] { throw FallaFija("Sin conexión"); }), "Pánico: Sin conexión",
       "Pánico: Sin conexión"},
      {"literal", falla_de([] { throw "Índice fuera de rango"; }), "Pánico: Índice fuera de rango",
       "Pánico: Índice fuera de rango"},
      {"cerrojo roto", falla_de([] { throw sistema::CerrojoRoto(); }),
       "Pánico: Bloqueo de estado compartido roto", "Pánico: Bloqueo de estado compartido roto"},
      {"runtime_error", falla_de([&] { throw std::runtime_error(fmt::format("fila {} rota", n)); }),
       "Pánico: SIN MOTIVO", "Pánico: fila 7 rota"},
      {"std::string", falla_de([&] { throw fmt::format("id {}", n); }), "Pánico: SIN MOTIVO",
       "Pánico: id 7"},
      {"int", falla_de([] { throw 42; }), "Pánico: SIN MOTIVO", "Pánico: SIN MOTIVO"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(sistema::servicios::texto_panico_servicio(c.falla), c.servicio);
    EXPECT_EQ(sistema::servicios::texto_panico_trabajo(c.falla), c.trabajo);
  }
}

// ---------------------------------------------------------------------------
// Supervisor and runner on a hand-stepped clock
// ---------------------------------------------------------------------------

class Supervisor : public ::testing::Test {
 protected:
  void TearDown() override {
    if (hilo_.joinable()) terminar();
  }

  /// Starts a supervisor thread. `cuerpo` gets the run number (0 first).
  void iniciar(std::uint32_t intervalo, std::function<Resultado<void>(int)> cuerpo) {
    estado_ = sistema::nueva_parte<EstadoServicio>(sistema::servicios::nuevo_estado(intervalo));
    cuerpo_ = std::move(cuerpo);
    Condiciones c;
    c.configurado = [this] {
      {
        std::lock_guard<std::mutex> g(m_);
        revisiones_.push_back(segundo());
      }
      if (falla_configurado_.exchange(false)) throw sistema::CerrojoRoto();
      return configurado_.load();
    };
    c.arranque_completo = [this] { return arranque_.load(); };
    c.detener = [this] {
      {
        std::lock_guard<std::mutex> g(m_);
        paradas_.push_back(segundo());
      }
      return detener_.load();
    };
    c.reloj = reloj_;
    c.cuenta_visible = cuenta_visible_;
    auto tarea = [this]() -> Resultado<void> {
      int n;
      {
        std::lock_guard<std::mutex> g(m_);
        n = static_cast<int>(corridas_.size());
        corridas_.push_back(segundo());
      }
      return cuerpo_(n);
    };
    fin_ = terminado_.get_future();
    hilo_ = std::thread([this, c, tarea] {
      sistema::servicios::supervisar(estado_, c, tarea);
      terminado_.set_value();
    });
  }

  long segundo() const { return duration_cast<seconds>(reloj_->ahora() - T0).count(); }

  /// Waits until the supervised thread sleeps on the clock (true) or has
  /// ended (false).
  bool quieto() {
    for (int i = 0; i < 4000; ++i) {
      if (fin_.wait_for(seconds(0)) == std::future_status::ready) return false;
      if (reloj_->esperar_durmientes(1, milliseconds(5))) return true;
    }
    ADD_FAILURE() << "the supervised thread neither sleeps nor ends";
    return false;
  }

  /// Steps the clock one second at a time, each step once the thread sleeps,
  /// up to second `hasta` after T0; returns with the thread asleep (or ended).
  void correr_hasta(long hasta) {
    while (segundo() < hasta && quieto()) reloj_->avanzar(seconds(1));
    quieto();
  }

  /// Sets the stop flag and wakes the runner, as the program stops its
  /// services, then steps the clock until the supervisor has ended; returns
  /// the second at which it ended.
  long terminar() {
    detener_ = true;
    sistema::servicios::despertar(*estado_);
    while (quieto()) reloj_->avanzar(seconds(1));
    hilo_.join();
    return segundo();
  }

  std::vector<long> corridas() {
    std::lock_guard<std::mutex> g(m_);
    return corridas_;
  }
  std::vector<long> revisiones() {
    std::lock_guard<std::mutex> g(m_);
    return revisiones_;
  }
  std::vector<long> paradas() {
    std::lock_guard<std::mutex> g(m_);
    return paradas_;
  }
  EstadoServicio estado() { return estado_->copia(); }
  /// Writes the countdown from outside and rings, as a "run now" does.
  void poner_contador(std::uint32_t contador) {
    estado_->bloquear()->contador = contador;
    sistema::servicios::despertar(*estado_);
  }

  std::shared_ptr<RelojFijo> reloj_ = std::make_shared<RelojFijo>(T0, 0, false);
  std::atomic<bool> configurado_{true}, arranque_{true}, detener_{false};
  std::atomic<bool> falla_configurado_{false};  // the next `configurado` check throws
  bool cuenta_visible_ = false;                 // a screen draws the countdown

 private:
  sistema::Parte<EstadoServicio> estado_;
  std::function<Resultado<void>(int)> cuerpo_;
  std::mutex m_;
  std::vector<long> corridas_;    // seconds after T0 at which the task ran
  std::vector<long> revisiones_;  // seconds after T0 at which configuration was checked
  std::vector<long> paradas_;     // seconds after T0 at which the stop flag was looked at
  std::promise<void> terminado_;
  std::future<void> fin_;
  std::thread hilo_;
};

Resultado<void> bien(int) { return {}; }

TEST_F(Supervisor, IntervaloDosCorreAlPrimerTickYLuegoCadaDos) {
  cuenta_visible_ = true;
  iniciar(sistema::servicios::INTERVALO_RUTINA_DIA, bien);
  correr_hasta(9);
  EXPECT_EQ(corridas(), (std::vector<long>{0, 2, 4, 6, 8}));
  EXPECT_EQ(estado().contador, 0u);  // the run at 10 is next
}

// Between runs the runner sleeps until the next one: it wakes (and looks at
// the stop flag) once per run, after the supervisor's look at 0. A drawn
// countdown wakes it at each second its number changes, and shows the
// seconds left less one.
TEST_F(Supervisor, IntervaloDiezCorreCadaDiezTicks) {
  iniciar(sistema::servicios::INTERVALO_SINCRONIZADOR, bien);
  correr_hasta(25);
  EXPECT_EQ(corridas(), (std::vector<long>{0, 10, 20}));
  EXPECT_EQ(paradas(), (std::vector<long>{0, 0, 0, 10, 10, 20, 20}));
}

TEST_F(Supervisor, LaCuentaDibujadaDespiertaCadaSegundoQueCambia) {
  cuenta_visible_ = true;
  iniciar(sistema::servicios::INTERVALO_SINCRONIZADOR, bien);
  std::vector<std::uint32_t> cuentas;
  for (long s = 1; s <= 11; ++s) {
    correr_hasta(s);
    cuentas.push_back(estado().contador);
  }
  EXPECT_EQ(cuentas, (std::vector<std::uint32_t>{8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8}));
  EXPECT_EQ(corridas(), (std::vector<long>{0, 10}));
  EXPECT_EQ(paradas(), (std::vector<long>{0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11}));
}

// A countdown written from outside with a ring takes effect at once: 0 runs
// the task now, a longer one moves the next run.
TEST_F(Supervisor, UnContadorEscritoConTimbreCuentaDesdeYa) {
  iniciar(sistema::servicios::INTERVALO_SINCRONIZADOR, bien);
  correr_hasta(3);
  poner_contador(0);
  correr_hasta(4);
  EXPECT_EQ(corridas(), (std::vector<long>{0, 3}));
  poner_contador(5);  // instead of the run at 13
  correr_hasta(15);
  EXPECT_EQ(corridas(), (std::vector<long>{0, 3, 9}));
}

TEST_F(Supervisor, IntervaloCeroCorreEnCadaTick) {
  iniciar(0, bien);
  correr_hasta(3);
  EXPECT_EQ(corridas(), (std::vector<long>{0, 1, 2, 3}));
}

TEST_F(Supervisor, SinConfigurarNuncaCorreYRevisaCadaCincoSegundos) {
  configurado_ = false;
  iniciar(2, bien);
  correr_hasta(21);
  EXPECT_TRUE(corridas().empty());
  EXPECT_EQ(revisiones(), (std::vector<long>{0, 5, 10, 15, 20}));
  // Configured at second 22: the next check, at 25, starts the service.
  correr_hasta(22);
  configurado_ = true;
  correr_hasta(27);
  EXPECT_EQ(corridas(), (std::vector<long>{25, 27}));
}

TEST_F(Supervisor, EsperaQueTermineLaCargaInicial) {
  arranque_ = false;
  iniciar(2, bien);
  correr_hasta(12);
  EXPECT_TRUE(corridas().empty());
  arranque_ = true;
  correr_hasta(15);
  EXPECT_EQ(corridas(), (std::vector<long>{15}));
}

TEST_F(Supervisor, ElErrorDeLaTareaQuedaEnElEstadoYSeLimpiaConUnaCorridaBuena) {
  iniciar(2, [](int n) -> Resultado<void> {
    if (n == 0) return falla("Conexión fallida 1: rechazada");
    return {};
  });
  correr_hasta(1);
  EXPECT_TRUE(estado().con_error);
  EXPECT_EQ(estado().error, "Conexión fallida 1: rechazada");
  correr_hasta(2);
  EXPECT_FALSE(estado().con_error);
  EXPECT_EQ(estado().error, "");
  EXPECT_EQ(corridas(), (std::vector<long>{0, 2}));
}

TEST_F(Supervisor, FallaFijaQuedaComoPanicoYReiniciaCincoSegundosDespues) {
  iniciar(2, [](int n) -> Resultado<void> {
    if (n == 0) throw FallaFija("Sin memoria de impresión");
    return {};
  });
  correr_hasta(5);
  EXPECT_TRUE(estado().con_error);
  EXPECT_EQ(estado().error, "Pánico: Sin memoria de impresión");
  // The runner comes back at 5 s and first counts down the tick it had left.
  correr_hasta(7);
  EXPECT_EQ(corridas(), (std::vector<long>{0, 6}));
  EXPECT_FALSE(estado().con_error);
  EXPECT_EQ(estado().error, "");
}

TEST_F(Supervisor, TextoArmadoEnEjecucionQuedaComoSinMotivo) {
  iniciar(10, [](int n) -> Resultado<void> {
    if (n == 0) throw std::runtime_error(fmt::format("corrida {} rota", n));
    return {};
  });
  correr_hasta(1);
  EXPECT_EQ(estado().error, "Pánico: SIN MOTIVO");
  EXPECT_TRUE(estado().con_error);
  // The countdown of 9 ticks is kept across the restart at 5 s.
  correr_hasta(15);
  EXPECT_EQ(corridas(), (std::vector<long>{0, 14}));
}

TEST_F(Supervisor, UnaCondicionQueFallaNoTerminaAlSupervisor) {
  falla_configurado_ = true;
  iniciar(2, bien);
  correr_hasta(1);
  EXPECT_EQ(estado().error, "Pánico: Bloqueo de estado compartido roto");
  correr_hasta(5);
  EXPECT_EQ(corridas(), (std::vector<long>{5}));
}

TEST_F(Supervisor, BanderaDeParadaTerminaCorredorEnSeguidaYSupervisorEnSuCiclo) {
  iniciar(10, bien);
  correr_hasta(3);
  // Runner: woken, sees the flag at 3. Supervisor: waits its 5 s, ends at 8.
  EXPECT_EQ(terminar(), 8);
  EXPECT_EQ(corridas(), (std::vector<long>{0}));
}

TEST_F(Supervisor, BanderaDeParadaTerminaTambienAlQueEsperaConfiguracion) {
  configurado_ = false;
  iniciar(2, bien);
  correr_hasta(7);
  EXPECT_EQ(terminar(), 10);
  EXPECT_TRUE(corridas().empty());
}

// The status records are drawn: a run that changes the failure tells, one
// that leaves it as it was does not; a drawn countdown tells at every second.
TEST(RepetirTarea, AvisaLosCambiosQueSeDibujan) {
  for (const bool cuenta : {false, true}) {
    SCOPED_TRACE(cuenta ? "countdown drawn" : "countdown not drawn");
    auto estado = sistema::nueva_parte<EstadoServicio>(sistema::servicios::nuevo_estado(3));
    int corridas = 0, avisos = 0;
    Condiciones c;
    c.configurado = [] { return true; };
    c.arranque_completo = [] { return true; };
    c.detener = [&] { return corridas == 4; };
    c.reloj = std::make_shared<RelojFijo>(T0);  // advances by itself
    c.al_cambiar = [&] { ++avisos; };
    c.cuenta_visible = cuenta;
    // Good, failing, failing the same way, good.
    sistema::servicios::repetir_tarea(*estado, c, [&]() -> Resultado<void> {
      const int n = corridas++;
      if (n == 1 || n == 2) return falla("Conexión fallida 1: rechazada");
      return {};
    });
    EXPECT_EQ(corridas, 4);
    // Two changes of the failure; with the countdown, each of the 4 runs
    // and the 2 ticks between each run and the next (3 × 2).
    EXPECT_EQ(avisos, cuenta ? 4 + 3 * 2 : 2);
  }
}

TEST(LanzarSupervisado, CorreLaTareaEnSuPropioHilo) {
  auto estado = sistema::nueva_parte<EstadoServicio>(sistema::servicios::nuevo_estado(2));
  auto detener = std::make_shared<std::atomic<bool>>(false);
  auto corrio = std::make_shared<std::promise<std::thread::id>>();
  Condiciones c;
  c.configurado = [] { return true; };
  c.arranque_completo = [] { return true; };
  c.detener = [detener] { return detener->load(); };
  c.reloj = std::make_shared<RelojFijo>(T0);  // advances by itself: the thread ends soon
  sistema::servicios::lanzar_supervisado(estado, c, [detener, corrio]() -> Resultado<void> {
    detener->store(true);
    corrio->set_value(std::this_thread::get_id());
    return {};
  });
  auto f = corrio->get_future();
  ASSERT_EQ(f.wait_for(seconds(20)), std::future_status::ready);
  EXPECT_NE(f.get(), std::this_thread::get_id());
}

// ---------------------------------------------------------------------------
// Job wrapper
// ---------------------------------------------------------------------------

TEST(VigilarTarea, ReportaPanicoConElTextoDeLaFalla) {
  const int n = 3;
  struct Caso {
    std::function<void()> trabajo;
    std::vector<std::string> esperado;
  };
  const Caso casos[] = {
      {[] {}, {}},
      {[] { throw FallaFija("Sin impresora"); }, {"Pánico: Sin impresora"}},
      {[&] { throw std::out_of_range(fmt::format("línea {}", n)); }, {"Pánico: línea 3"}},
      {[] { throw 5; }, {"Pánico: SIN MOTIVO"}},
  };
  for (const auto& c : casos) {
    std::vector<std::string> reportes;
    sistema::servicios::vigilar_tarea(c.trabajo, [&](std::string t) { reportes.push_back(std::move(t)); });
    EXPECT_EQ(reportes, c.esperado);
  }
}

TEST(VigilarTarea, UnReportadorQueFallaNoEscapa) {
  sistema::servicios::vigilar_tarea([] { throw 1; }, [](std::string) { throw std::runtime_error("x"); });
  sistema::servicios::vigilar_tarea([] { throw 1; }, nullptr);
  SUCCEED();
}

TEST(LanzarTarea, LaFallaDelTrabajoLlegaAlReportadorDesdeOtroHilo) {
  auto reporte = std::make_shared<std::promise<std::string>>();
  const bool lanzado = sistema::servicios::lanzar_tarea(
      [] { throw std::runtime_error(fmt::format("cuenta {} no encontrada", "A1")); },
      [reporte](std::string t) { reporte->set_value(std::move(t)); });
  ASSERT_TRUE(lanzado);
  auto f = reporte->get_future();
  ASSERT_EQ(f.wait_for(seconds(20)), std::future_status::ready);
  EXPECT_EQ(f.get(), "Pánico: cuenta A1 no encontrada");
}

}  // namespace
