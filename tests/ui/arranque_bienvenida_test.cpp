// The welcome screen routes 2 s after its first frame, by the installation's
// state, and only once the start-up load has completed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "arnes.hpp"
#include "kds/principal.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "paneles/bienvenida.hpp"
#include "paneles/entrar.hpp"
#include "paneles/vincular.hpp"
#include "sistema/prueba.hpp"
#include "sistema/texturas.hpp"

namespace arranque_bienvenida_test {

using namespace std::chrono_literals;
using paneles::bienvenida::Bienvenida;

// Draws a Bienvenida straight from the harness, with no application around it, so the screen it
// asks for stays in the context's pantalla_pendiente slot, where the tests read its type. Each
// test builds an Escena from its options, calls hasta_el_instante to draw the first frame and move
// the simulated clock, then draws more frames and looks at the slot.
struct Escena {
  arnes::Arnes a;
  sistema::prueba::Prueba p;
  Bienvenida b;
  explicit Escena(sistema::prueba::Opciones op = {}) : p(sistema::prueba::contexto_de_prueba(a.reloj, op)) {
    sistema::texturas::registrar_iconos(*p.ctx.texturas);
    a.dibujar = [this] { b.mostrar(p.ctx); };
  }
  // The first frame, then the clock moved so that the next frame falls
  // exactly on the routing instant.
  void hasta_el_instante() {
    a.cuadro();
    // Each frame moves the clock by one step itself, so that step is taken off here: with a step
    // of 16 ms the jump is 1984 ms.
    a.reloj->avanzar(2s - a.paso);
  }
  interface::Pantalla* pendiente() { return p.ctx.pantalla_pendiente->bloquear()->get(); }
  // An empty slot and a screen of another type both give "", so a test that expects no screen also
  // checks pendiente() for null.
  std::string destino() {
    if (dynamic_cast<paneles::entrar::Entrar*>(pendiente())) return "Entrar";
    if (dynamic_cast<kds::principal::PantallaKds*>(pendiente())) return "KDS";
    return "";
  }
  ~Escena() { p.ctx.pantalla_pendiente->bloquear()->reset(); }
};

TEST(Bienvenida, SinVincularVaALaVinculacionDespuesDeDosSegundos) {
  sistema::prueba::Opciones op;
  op.configurado = false;
  op.arranque_completo = false;
  Escena e(op);
  e.p.ctx.sistema.config_interfaz->bloquear()->sin_teclado = false;
  EXPECT_FALSE(e.b.instante_ruta.has_value());  // taken on the first frame, not at creation
  e.hasta_el_instante();
  ASSERT_TRUE(e.b.instante_ruta.has_value());
  e.a.cuadro();  // exactly at the instant: not yet
  EXPECT_EQ(e.pendiente(), nullptr);
  EXPECT_TRUE(e.a.existe("sistema/ico_sistema.svg"));
  e.a.cuadro();
  EXPECT_NE(dynamic_cast<paneles::vincular::PantallaVinculacion*>(e.pendiente()), nullptr);
  EXPECT_TRUE(e.p.ctx.sistema.config_interfaz->copia().sin_teclado);
}

TEST(Bienvenida, UnaTerminalVinculadaEsperaLaCargaYVaAEntrar) {
  sistema::prueba::Opciones op;
  op.arranque_completo = false;
  Escena e(op);
  {
    auto s = e.p.ctx.vireon->bloquear()->sincronizador;
    s->bloquear()->progreso = "🌔   25.0%";
  }
  e.hasta_el_instante();
  e.a.cuadro(30);
  EXPECT_EQ(e.pendiente(), nullptr);  // waits for the start-up load, however long
  EXPECT_TRUE(e.a.existe("sistema/logo_quovi.svg"));
  EXPECT_TRUE(e.a.existe("🌔   25.0%"));
  // The routing instant passed 29 frames ago, so this flag is all that is missing and one frame is
  // enough.
  e.p.ctx.sistema.arranque_completo->poner(true);
  e.a.cuadro();
  EXPECT_EQ(e.destino(), "Entrar");
}

TEST(Bienvenida, UnaPantallaDeCocinaVaAlKdsYSinTipoSeQueda) {
  struct Caso {
    modelo::TipoDisp tipo;
    const char* destino;
  };
  for (const Caso c : {Caso{modelo::TipoDisp::Vid, "KDS"}, Caso{modelo::TipoDisp::Ninguno, ""}}) {
    sistema::prueba::Opciones op;
    op.tipo_disp = c.tipo;
    Escena e(op);
    e.hasta_el_instante();
    e.a.cuadro(5);
    EXPECT_EQ(e.destino(), c.destino);
    if (c.tipo == modelo::TipoDisp::Ninguno) {
      EXPECT_EQ(e.pendiente(), nullptr);
    }
  }
}

TEST(Bienvenida, LosDestinosConectadosSeUsan) {
  int entrar = 0;
  // The destinations live outside the context and the lambda refers to a local counter, so they
  // are put back to null before the test ends.
  paneles::bienvenida::poner_destinos([&](const sistema::Contexto&) { ++entrar; }, nullptr);
  Escena e;
  e.hasta_el_instante();
  e.a.cuadro(2);
  paneles::bienvenida::poner_destinos(nullptr, nullptr);
  // The connected destination leaves the slot empty, so a later frame may call it again: at least
  // one call, not exactly one.
  EXPECT_GE(entrar, 1);
  EXPECT_EQ(e.pendiente(), nullptr);
}

}  // namespace
