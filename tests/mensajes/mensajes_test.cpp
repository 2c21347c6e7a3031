// Toast lifetimes and the confirmation slot, without drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"

namespace mensajes_test {

using namespace std::chrono_literals;
using librerias::Instante;
using mensajes::Mensaje;

// Checks how toasts fade in, stay and expire, how the queue merges equal ones and drops the
// surplus, and how the confirmation slot keeps one request at a time. The opacity tests pass the
// instant in by hand, and the tests that depend on publishing times use a fixed clock moved with
// avanzar, so nothing here sleeps. Queue tests publish through the free functions, then lock the
// queue and look at its toasts in place. Reading the opacity also sets the closed flag, so the
// order of those reads matters.
Instante t0() { return Instante(std::chrono::seconds(1'700'000'000)); }

// No lifetime gives temporal = false with a duration of 0, so that 0 must not be read as a toast
// that expires at once. The creation time is t0, which makes the age in a test equal to the offset
// added to t0.
Mensaje toast(std::optional<float> vida) {
  Mensaje m;
  m.temporal = vida.has_value();
  m.duracion_ms = vida.value_or(0);
  m.creado = t0();
  return m;
}

struct Caso {
  std::optional<float> vida;
  // Age of the toast when it is read; the last row uses a negative one.
  int ms;
  float opacidad;
  bool cerrado;
};

TEST(Mensajes, TablaDeOpacidadYVida) {
  // Fade-in is age / 100, so 50 ms gives 0.5. Fade-out is 1 - (age - life) / 200, so a 6000 ms
  // life read at 6100 gives 1 - 100/200 = 0.5, and 6200 gives 0 and closes the toast. With a life
  // of 50, age 80 is still fade-in (0.8), while age 100 is already 50 ms into the fade-out: 1 -
  // 50/200 = 0.75.
  const std::vector<Caso> casos = {
      // fade-in first, whatever the lifetime
      {6000, 0, 0.0f, false},     {6000, 50, 0.5f, false},  {6000, 99, 0.99f, false},
      {std::nullopt, 50, 0.5f, false},
      {6000, 100, 1.0f, false},   {6000, 5999, 1.0f, false},
      // fade-out over 200 ms after the lifetime
      {6000, 6000, 1.0f, false},  {6000, 6100, 0.5f, false}, {6000, 6199, 0.005f, false},
      {6000, 6200, 0.0f, true},
      {10000, 9999, 1.0f, false}, {10000, 10050, 0.75f, false}, {10000, 10200, 0.0f, true},
      // a lifetime shorter than the fade-in still fades in first
      {50, 80, 0.8f, false},      {50, 100, 0.75f, false}, {50, 250, 0.0f, true},
      // without a lifetime it stays
      {std::nullopt, 100, 1.0f, false}, {std::nullopt, 3'600'000, 1.0f, false},
      // a clock set back never gives a negative opacity
      {6000, -500, 0.0f, false},
  };
  for (const Caso& c : casos) {
    // Each row needs a fresh toast, because opacidad marks the one it is given as closed and that
    // flag would leak into the next row.
    Mensaje m = toast(c.vida);
    const float o = mensajes::opacidad(m, t0() + std::chrono::milliseconds(c.ms));
    // The tolerance must stay well below 0.005, the smallest opacity above zero in the table. A
    // life of -1 in the failure text means the row has none.
    EXPECT_NEAR(o, c.opacidad, 1e-4) << "life " << c.vida.value_or(-1) << " at " << c.ms << " ms";
    EXPECT_EQ(m.cerrado, c.cerrado) << "life " << c.vida.value_or(-1) << " at " << c.ms << " ms";
  }
}

TEST(Mensajes, LaEdadSeTruncaAMilisegundosEnteros) {
  // With the fraction kept, the result would be 0.509, far outside the 1e-6 tolerance.
  Mensaje m = toast(6000);
  // 50.9 ms counts as 50.
  EXPECT_NEAR(mensajes::opacidad(m, t0() + 50900us), 0.5f, 1e-6);
}

TEST(Mensajes, PublicarAgregaEnOrdenConLaHoraDelReloj) {
  mensajes::ColaMensajes cola;
  // The second argument is the offset from UTC in seconds, here -21600; each toast keeps it next
  // to its creation time.
  librerias::RelojFijo reloj(t0(), -6 * 3600);
  mensajes::agregar(cola, mensajes::kRojo, "uno", mensajes::kVidaCorta, reloj);
  // Without this step the first two toasts would share one creation time, and the check on the
  // second could not tell a fresh clock reading from a reused one.
  reloj.avanzar(1s);
  const std::string dos = "dos";
  mensajes::agregar(cola, mensajes::kVerde, dos, mensajes::kVidaLarga, reloj);
  mensajes::agregar_str(cola, mensajes::kAmbar, "tres", std::nullopt, reloj);
  auto g = cola.bloquear();
  // A fatal check, since the lines below index the vector and would run past its end if a toast
  // were absent.
  ASSERT_EQ(g->mensajes.size(), 3u);
  EXPECT_EQ(g->mensajes[0].texto, "uno");
  EXPECT_TRUE(g->mensajes[0].temporal);
  EXPECT_EQ(g->mensajes[0].duracion_ms, 6000);
  EXPECT_EQ(g->mensajes[0].creado, t0());
  EXPECT_EQ(g->mensajes[0].desfase_seg, -6 * 3600);
  EXPECT_EQ(g->mensajes[1].creado, t0() + 1s);
  EXPECT_EQ(g->mensajes[1].color, (controles_ui::Color{86, 200, 74, 255}));
  EXPECT_FALSE(g->mensajes[2].temporal);
  EXPECT_FALSE(g->mensajes[2].cerrado);
  // Just the order of the serial numbers is checked, so the test does not depend on where the
  // count starts.
  EXPECT_LT(g->mensajes[0].serie, g->mensajes[1].serie);
}

TEST(Mensajes, LaColaDelProcesoEsUnaYAceptaVariosHilos) {
  auto a = mensajes::cola_proceso();
  auto b = mensajes::cola_proceso();
  EXPECT_EQ(a.get(), b.get());
  // A local queue keeps the 400 adds below out of the one shared by the process.
  mensajes::ColaMensajes cola;
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h)
    hilos.emplace_back([&cola] {
      for (int i = 0; i < 100; ++i) mensajes::agregar_str(cola, mensajes::kRojo, "x");
    });
  // All four threads hold a reference to the local queue, so they must end before it is read or
  // destroyed. Destroying a std::thread that is still joinable would also terminate the program.
  for (auto& t : hilos) t.join();
  // One text, one colour: one toast.
  EXPECT_EQ(cola.bloquear()->mensajes.size(), 1u);
}

TEST(Mensajes, UnIgualSeFundeEnElQueSeMuestra) {
  mensajes::ColaMensajes cola;
  librerias::RelojFijo reloj(t0());
  mensajes::agregar(cola, mensajes::kRojo, "ERROR: lector", mensajes::kVidaCorta, reloj);
  // Text and colour together decide whether two toasts are equal, so this one stays separate from
  // the red toast with the same text.
  mensajes::agregar(cola, mensajes::kAmbar, "ERROR: lector", mensajes::kVidaCorta, reloj);  // another colour
  reloj.avanzar(5s);
  mensajes::agregar(cola, mensajes::kRojo, "ERROR: lector", mensajes::kVidaCorta, reloj);  // merged, moved last
  mensajes::agregar(cola, mensajes::kRojo, "ERROR: otro", mensajes::kVidaCorta, reloj);
  {
    // The braces release this guard before the next toast is published.
    auto g = cola.bloquear();
    ASSERT_EQ(g->mensajes.size(), 3u);
    EXPECT_EQ(g->mensajes[0].color, mensajes::kAmbar);
    EXPECT_EQ(g->mensajes[1].color, mensajes::kRojo);
    EXPECT_EQ(g->mensajes[1].texto, "ERROR: lector");
    EXPECT_EQ(g->mensajes[2].texto, "ERROR: otro");
    // Shown again at 5 s: its 6 s count from then, at full opacity.
    Mensaje& m = g->mensajes[1];
    // A new toast would start its fade-in at 0 here; a merged one is already on screen and must
    // not blink.
    EXPECT_NEAR(mensajes::opacidad(m, t0() + 5s), 1.0f, 1e-6);
    // Counted from its first showing, the toast would have been gone since 6.2 s. Counted from 5
    // s, its life ends at 11 s and the fade-out at 11.2 s, so 12 s finds it closed.
    EXPECT_NEAR(mensajes::opacidad(m, t0() + 10s), 1.0f, 1e-6);
    EXPECT_FALSE(m.cerrado);
    // This read closes the toast inside the queue itself, as m is a reference, and the next part
    // of the test relies on that.
    EXPECT_NEAR(mensajes::opacidad(m, t0() + 12s), 0.0f, 1e-6);
    EXPECT_TRUE(m.cerrado);
  }
  // A closed one is not shown: the same text is a new toast. One that waits
  // for its click keeps waiting when a passing copy arrives.
  mensajes::agregar(cola, mensajes::kRojo, "ERROR: lector", mensajes::kVidaCorta, reloj);
  mensajes::agregar(cola, mensajes::kVerde, "fijo", std::nullopt, reloj);
  mensajes::agregar(cola, mensajes::kVerde, "fijo", mensajes::kVidaLarga, reloj);
  auto g = cola.bloquear();
  // Three from before, the closed one included, plus the new red toast and one "fijo": publishing
  // does not remove closed toasts.
  ASSERT_EQ(g->mensajes.size(), 5u);
  EXPECT_EQ(g->mensajes[3].texto, "ERROR: lector");
  EXPECT_FALSE(g->mensajes[4].temporal);
}

TEST(Mensajes, LaColaGuardaLosCincuentaMasRecientes) {
  mensajes::ColaMensajes cola;
  librerias::RelojFijo reloj(t0());
  // The number makes every text different, so none merges and the cap alone limits the size.
  for (int i = 0; i < 200'000; ++i)
    mensajes::agregar(cola, mensajes::kRojo, "ERROR: " + std::to_string(i), mensajes::kVidaCorta, reloj);
  auto g = cola.bloquear();
  ASSERT_EQ(g->mensajes.size(), mensajes::kMaxMensajes);
  // 200000 - 50 = 199950 is the oldest number that survives.
  EXPECT_EQ(g->mensajes.front().texto, "ERROR: 199950");
  EXPECT_EQ(g->mensajes.back().texto, "ERROR: 199999");
}

// Past the cap a toast that waits for its click outlives every timed one;
// only a queue of such toasts alone loses its oldest.
TEST(Mensajes, LaColaLlenaConservaLosQueEsperanSuClic) {
  mensajes::ColaMensajes cola;
  librerias::RelojFijo reloj(t0());
  mensajes::agregar(cola, mensajes::kRojo, "Pánico: sin catálogo", std::nullopt, reloj);
  // One waiting toast and 50 timed ones make 51, one over the cap. "aviso 0", the oldest timed
  // one, goes, although the waiting toast is older.
  for (int i = 0; i < 50; ++i)
    mensajes::agregar(cola, mensajes::kAmbar, "aviso " + std::to_string(i), mensajes::kVidaCorta, reloj);
  {
    auto g = cola.bloquear();
    ASSERT_EQ(g->mensajes.size(), mensajes::kMaxMensajes);
    EXPECT_EQ(g->mensajes.front().texto, "Pánico: sin catálogo");
    EXPECT_EQ(g->mensajes[1].texto, "aviso 1");
    EXPECT_EQ(g->mensajes.back().texto, "aviso 49");
  }
  // These 60 push out the 49 timed toasts first and then the 11 oldest waiting ones: the first
  // toast of the test and "fijo 0" to "fijo 9".
  for (int i = 0; i < 60; ++i)
    mensajes::agregar(cola, mensajes::kRojo, "fijo " + std::to_string(i), std::nullopt, reloj);
  auto g = cola.bloquear();
  ASSERT_EQ(g->mensajes.size(), mensajes::kMaxMensajes);
  EXPECT_EQ(g->mensajes.front().texto, "fijo 10");
  EXPECT_EQ(g->mensajes.back().texto, "fijo 59");
}

// --- the confirmation slot ----------------------------------------------

constexpr std::string_view kPago = "0069d33b-43bd-41a3-9042-33cde9f657b7";
constexpr std::string_view kOtro = "11111111-2222-3333-4444-555555555555";

TEST(Confirmacion, PedirLeerYCerrar) {
  sistema::Compartido<mensajes::Confirmacion> slot;
  // An empty slot answers 0, the same value that an id other than the stored one gets.
  EXPECT_EQ(mensajes::respuesta_confirmacion(slot, kPago), 0);
  mensajes::pedir_confirmacion(slot, kPago, "¿Anular el pago?", 1);
  EXPECT_EQ(mensajes::respuesta_confirmacion(slot, kPago), 1);
  EXPECT_EQ(mensajes::respuesta_confirmacion(slot, kOtro), 0);
  // Writes the answer straight into the slot. The guard is a temporary that ends with the
  // statement, so the next call can lock again.
  slot.bloquear()->respuesta = 2;
  EXPECT_EQ(mensajes::respuesta_confirmacion(slot, kPago), 2);
  // An answer belongs to the id that asked; any other caller still reads 0.
  EXPECT_EQ(mensajes::respuesta_confirmacion(slot, kOtro), 0);
  mensajes::cerrar_confirmacion(slot);
  EXPECT_EQ(mensajes::respuesta_confirmacion(slot, kPago), 0);
  EXPECT_FALSE(slot.bloquear()->id.has_value());
  EXPECT_TRUE(slot.bloquear()->texto.empty());
}

TEST(Confirmacion, UnaSegundaPeticionSePierdeSinTocarLaPrimera) {
  sistema::Compartido<mensajes::Confirmacion> slot;
  mensajes::pedir_confirmacion(slot, kPago, "primera", 1);
  // An answered request still occupies the slot, so the two requests below are refused until
  // someone closes it.
  slot.bloquear()->respuesta = 2;
  mensajes::pedir_confirmacion(slot, kOtro, "segunda", 0);
  // Even the same id cannot replace its own request, and this second entry point follows the same
  // rule.
  mensajes::pedir_confirmacion_texto(slot, kPago, "tercera", 0);
  auto g = slot.bloquear();
  EXPECT_EQ(*g->id, kPago);
  EXPECT_EQ(g->texto, "primera");
  EXPECT_EQ(g->tipo, 1);
  EXPECT_EQ(g->respuesta, 2);
}

TEST(Confirmacion, ElIdSeComparaByteAByte) {
  sistema::Compartido<mensajes::Confirmacion> slot;
  mensajes::pedir_confirmacion_texto(slot, kPago, "¿Seguro?", 1);
  // The same UUID in capitals is a different id here, and so is the text cut to 35 of its 36
  // characters: ids are compared as text, not parsed.
  EXPECT_EQ(mensajes::respuesta_confirmacion(slot, "0069D33B-43BD-41A3-9042-33CDE9F657B7"), 0);
  EXPECT_EQ(mensajes::respuesta_confirmacion(slot, kPago.substr(0, 35)), 0);
  EXPECT_EQ(mensajes::respuesta_confirmacion(slot, kPago), 1);
}

}  // namespace
