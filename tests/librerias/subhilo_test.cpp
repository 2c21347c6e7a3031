/*
 * Exercises a slot that holds one background job at a time and is polled once per frame. iniciar
 * takes a job only when the slot is empty; revisar then draws the state text while the job runs,
 * answers Terminado once when it collects the end, and Vacio afterwards. Promises and futures hold
 * each job at a known point, so the checks do not depend on thread timing. A separate test covers
 * the log helper, with a fixed clock supplying the local time.
 */
#include "librerias/subhilo.hpp"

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

namespace subhilo_test {

using namespace std::chrono;
using librerias::subhilo::Revision;
using librerias::subhilo::SubHilo;

/// A job that waits for the test's word before it ends.
struct Compuerta {
  // The order of these members matters: each future is taken from the promise declared just above
  // it. A promise can be set only once, so a gate serves a single job.
  std::promise<void> abrir;
  std::shared_future<void> abierta = abrir.get_future().share();
  std::promise<void> entro;
  std::future<void> entrada = entro.get_future();
};

/// Frames until the slot's worker is no longer running (real time bounded;
/// the job has already been released by the caller).
Revision revisar_hasta_fin(const SubHilo& s) {
  // The limit turns a stuck job into a failed expectation: after 20 seconds the caller receives
  // EnCurso instead of hanging. A Terminado result has already emptied the slot, so calling this
  // again would give Vacio.
  const auto limite = steady_clock::now() + seconds(20);
  Revision r = s.revisar(nullptr);
  while (r == Revision::EnCurso && steady_clock::now() < limite) {
    std::this_thread::yield();
    r = s.revisar(nullptr);
  }
  return r;
}

class Ranura : public ::testing::Test {
 protected:
  /// Starts a job that marks its start, waits for the gate and then runs `despues`.
  bool iniciar_esperando(Compuerta& c, std::string_view texto,
                         std::function<void(sistema::Parte<std::string>)> despues = nullptr) {
    // The job holds `c` by reference, so a test must see the job end before its gate goes out of
    // scope. `despues` is copied into the job. The last callback collects failure texts under a
    // lock, since it need not run on the test's thread.
    return slot.iniciar(
        texto,
        [&c, despues](sistema::Parte<std::string> estado) {
          c.entro.set_value();
          c.abierta.wait();
          if (despues) despues(std::move(estado));
        },
        [this](std::string t) {
          std::lock_guard<std::mutex> g(m);
          reportes.push_back(std::move(t));
        });
  }

  SubHilo slot = SubHilo::nuevo();
  std::mutex m;
  std::vector<std::string> reportes;
};

TEST_F(Ranura, NuevaEstaVacia) {
  EXPECT_EQ(slot.revisar(nullptr), Revision::Vacio);
  EXPECT_EQ(slot.estado->copia(), "");
}

TEST_F(Ranura, MuestraElEstadoMientrasCorreYSeVaciaAlTerminar) {
  Compuerta c;
  ASSERT_TRUE(iniciar_esperando(c, "Conectando", [](sistema::Parte<std::string> estado) {
    SubHilo::poner_estado(*estado, "Guardando");
  }));
  // Waiting for the job to enter makes sure it is parked at the gate, so both frames below must
  // find it running.
  c.entrada.wait();

  std::vector<std::string> ids, textos;
  auto dibujar = [&](const std::string& id, sistema::Compartido<std::string>& estado) {
    ids.push_back(id);
    textos.push_back(estado.copia());
  };
  // Two frames on the same job must draw the same text under the same non-empty id.
  EXPECT_EQ(slot.revisar(dibujar), Revision::EnCurso);
  EXPECT_EQ(slot.revisar(dibujar), Revision::EnCurso);
  ASSERT_EQ(textos, (std::vector<std::string>{"Conectando...", "Conectando..."}));
  EXPECT_FALSE(ids[0].empty());
  EXPECT_EQ(ids[0], ids[1]);

  c.abrir.set_value();
  EXPECT_EQ(revisar_hasta_fin(slot), Revision::Terminado);
  // Terminado was already handed out once, so this frame finds the slot empty, and the drawing
  // callback is not needed for that answer.
  EXPECT_EQ(slot.revisar(dibujar), Revision::Vacio);
  // The last text stays until the next start overwrites it.
  EXPECT_EQ(slot.estado->copia(), "Guardando...");
  EXPECT_TRUE(reportes.empty());
}

TEST_F(Ranura, ElEstadoQueCambiaElTrabajoSeVeEnElSiguienteCuadro) {
  Compuerta c;
  std::promise<void> cambiado;
  auto hecho = cambiado.get_future();
  ASSERT_TRUE(slot.iniciar(
      "Conectando",
      [&](sistema::Parte<std::string> estado) {
        // This variant takes a text built at run time, and the dots are added to it as well: "Paso
        // 2" is seen as "Paso 2...".
        SubHilo::poner_estado_texto(*estado, fmt::format("Paso {}", 2));
        cambiado.set_value();
        c.abierta.wait();
      },
      nullptr));
  // The job signals after writing its text and then stays at the gate, so the next frame is sure
  // to see the new text with the job still running.
  hecho.wait();
  std::string visto;
  EXPECT_EQ(slot.revisar([&](const std::string&, sistema::Compartido<std::string>& e) { visto = e.copia(); }),
            Revision::EnCurso);
  EXPECT_EQ(visto, "Paso 2...");
  c.abrir.set_value();
  EXPECT_EQ(revisar_hasta_fin(slot), Revision::Terminado);
}

TEST_F(Ranura, UnSegundoInicioMientrasCorreSeRechazaSinCorrerlo) {
  Compuerta c;
  ASSERT_TRUE(iniciar_esperando(c, "Conectando"));
  c.entrada.wait();
  std::atomic<bool> corrio{false};
  // A refused start must leave no trace: the job does not run, and the state text remains that of
  // the first job.
  EXPECT_FALSE(slot.iniciar("Imprimiendo", [&](sistema::Parte<std::string>) { corrio = true; }, nullptr));
  EXPECT_EQ(slot.estado->copia(), "Conectando...");
  c.abrir.set_value();
  EXPECT_EQ(revisar_hasta_fin(slot), Revision::Terminado);
  EXPECT_FALSE(corrio);
}

TEST_F(Ranura, UnTrabajoTerminadoSinRecogerTambienRechazaElInicio) {
  std::promise<void> fin;
  auto terminado = fin.get_future();
  ASSERT_TRUE(slot.iniciar("Consultando", [&](sistema::Parte<std::string>) { fin.set_value(); }, nullptr));
  terminado.wait();
  // The job has ended but no frame has collected it yet.
  std::atomic<bool> corrio{false};
  EXPECT_FALSE(slot.iniciar("Cargando", [&](sistema::Parte<std::string>) { corrio = true; }, nullptr));
  EXPECT_EQ(slot.estado->copia(), "Consultando...");
  // `fin` is set from inside the job, so its thread may still be finishing here; polling covers
  // both a first EnCurso and an immediate Terminado.
  EXPECT_EQ(revisar_hasta_fin(slot), Revision::Terminado);

  // After the frame that emptied the slot a new start is taken.
  std::promise<void> segundo;
  auto segundo_fin = segundo.get_future();
  EXPECT_TRUE(slot.iniciar("Cargando", [&](sistema::Parte<std::string>) { segundo.set_value(); }, nullptr));
  EXPECT_EQ(slot.estado->copia(), "Cargando...");
  segundo_fin.wait();
  EXPECT_EQ(revisar_hasta_fin(slot), Revision::Terminado);
  EXPECT_FALSE(corrio);
}

TEST_F(Ranura, UnaFallaDelTrabajoSeReportaComoPanicoYVaciaLaRanura) {
  Compuerta c;
  ASSERT_TRUE(iniciar_esperando(c, "Reabriendo", [](sistema::Parte<std::string>) {
    // The exception must not leave the worker thread, where it would end the process. It is
    // expected as one report, "Pánico: " followed by what(), and the slot finishes like any other.
    throw std::runtime_error(fmt::format("cuenta {} sin corte", 12));
  }));
  c.abrir.set_value();
  EXPECT_EQ(revisar_hasta_fin(slot), Revision::Terminado);
  EXPECT_EQ(reportes, (std::vector<std::string>{"Pánico: cuenta 12 sin corte"}));
  EXPECT_FALSE(slot.hilo->roto());
}

TEST_F(Ranura, UnDibujoQueFallaNoRompeLaRanura) {
  Compuerta c;
  ASSERT_TRUE(iniciar_esperando(c, "Cargando"));
  c.entrada.wait();
  // The exception from the drawing callback passes through revisar to the caller. The running job
  // must stay in the slot, and the slot's lock must not be left marked as broken.
  EXPECT_THROW(slot.revisar([](const std::string&, sistema::Compartido<std::string>&) {
    throw std::runtime_error("dibujo");
  }),
               std::runtime_error);
  EXPECT_FALSE(slot.hilo->roto());
  c.abrir.set_value();
  EXPECT_EQ(revisar_hasta_fin(slot), Revision::Terminado);
}

TEST(RanuraSinRecoger, SoltarLaRanuraConUnTrabajoEnCursoNoAborta) {
  // Shared pointers captured by value keep the gate and the promise alive for a job that outlives
  // the slot.
  auto c = std::make_shared<Compuerta>();
  auto fin = std::make_shared<std::promise<void>>();
  auto terminado = fin->get_future();
  {
    // The slot is destroyed at the end of this inner block while its job still waits. The gate
    // opens only after the block, so a destructor that joined the thread would wait forever, and
    // destroying a joinable std::thread would end the process.
    SubHilo slot = SubHilo::nuevo();
    ASSERT_TRUE(slot.iniciar(
        "Imprimiendo",
        [c, fin](sistema::Parte<std::string>) {
          c->abierta.wait();
          fin->set_value();
        },
        nullptr));
  }
  c->abrir.set_value();
  EXPECT_EQ(terminado.wait_for(seconds(20)), std::future_status::ready);
}

TEST(Anotar, AgregaLaFechaYHoraLocalesYElTexto) {
  // 2025-08-12 03:04:05.25 UTC at UTC−6: the local day is the day before.
  librerias::RelojFijo reloj(
      librerias::Instante(sys_days(year(2025) / 8 / 12) + hours(3) + minutes(4) + seconds(5) +
                          milliseconds(250)),
      -6 * 3600);
  std::vector<librerias::subhilo::Anotacion> log;
  librerias::subhilo::anotar(log, "Imprimiendo en 127.0.0.1:9100", reloj);
  // The first mark is 21:04:05.25 on the 11th in local time. Two hours more give 23:04:05.25,
  // still on the same local day although the UTC day is the 12th.
  reloj.avanzar(hours(2));
  librerias::subhilo::anotar(log, "Listo", reloj);
  ASSERT_EQ(log.size(), 2u);
  const librerias::tiempo::FechaHora primero{{2025, 8, 11}, {21, 4, 5, 250'000'000}};
  const librerias::tiempo::FechaHora segundo{{2025, 8, 11}, {23, 4, 5, 250'000'000}};
  EXPECT_TRUE(log[0].first == primero);
  EXPECT_EQ(log[0].second, "Imprimiendo en 127.0.0.1:9100");
  EXPECT_TRUE(log[1].first == segundo);
  EXPECT_EQ(log[1].second, "Listo");
}

}  // namespace
