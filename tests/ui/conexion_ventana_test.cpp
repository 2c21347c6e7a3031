// The connection window, headless: when it shows, what it says in Spanish
// and English, the error line, and the busy count of overlapping jobs.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "arnes.hpp"
#include "controles_ui/redibujo.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/estado.hpp"
#include "sistema/prueba.hpp"

namespace conexion_ventana_test {

namespace cli = librerias::vireon::cliente;
using namespace std::chrono_literals;

struct Ventana {
  arnes::Arnes a;
  sistema::prueba::Prueba p;
  explicit Ventana(bool servidor = false, bool arranque = true)
      : p(sistema::prueba::contexto_de_prueba(a.reloj, [&] {
          sistema::prueba::Opciones o;
          o.servidor_local = servidor;
          o.arranque_completo = arranque;
          return o;
        }())) {
    a.dibujar = [this] { cli::modal_conexion(p.ctx); };
  }
  void poner(bool reconectar, std::uint32_t intentos, std::uint32_t ocupado, std::optional<std::string> error) {
    auto v = p.ctx.vireon->bloquear();
    auto e = v->conexion.estado->bloquear();
    e->reconectar = reconectar;
    e->intentos = intentos;
    e->ocupado = ocupado;
    e->error = std::move(error);
  }
  /// The labels the window drew in the last frame; empty when not shown.
  std::vector<std::string> textos() {
    a.cuadro(2);
    std::vector<std::string> t;
    for (const auto& e : a.entradas())
      if (e.clase == "etiqueta" && e.ventana.find("d8f55277-7e5e-4854-8149-1ed7146e38c9") != std::string::npos)
        t.push_back(e.etiqueta);
    return t;
  }
};

using V = std::vector<std::string>;

TEST(VentanaConexion, TextosSegunElEstadoEnEspanolEIngles) {
  struct Caso {
    bool reconectar;
    std::uint32_t intentos, ocupado;
    std::optional<std::string> error;
    V es, en;
  };
  const std::vector<Caso> casos = {
      {false, 7, 0, std::nullopt, {}, {}},  // connected and idle: nothing
      {false, 7, 1, std::nullopt, {"Procesando"}, {"Processing"}},
      {false, 7, 2, "Cuenta B no encontrada", {"Procesando", "\nError: Cuenta B no encontrada"},
       {"Processing", "\nError: Cuenta B no encontrada"}},
      {true, 0, 0, "Lectura TCP fallida: x", {"Conectando", "\nError: Lectura TCP fallida: x"},
       {"Connecting", "\nError: Lectura TCP fallida: x"}},
      {true, 5, 0, std::nullopt, {"Conectando"}, {"Connecting"}},
      {true, 6, 0, std::nullopt, {"Buscando servidor"}, {"Searching for server"}},
      {true, 9, 1, std::string(), {"Buscando servidor", "\nError: "}, {"Searching for server", "\nError: "}},  // an empty error too
  };
  for (std::size_t i = 0; i < casos.size(); ++i) {
    Ventana w;
    w.poner(casos[i].reconectar, casos[i].intentos, casos[i].ocupado, casos[i].error);
    EXPECT_EQ(w.textos(), casos[i].es) << i;
    w.p.ctx.idioma->poner(1);
    EXPECT_EQ(w.textos(), casos[i].en) << i;
  }
}

TEST(VentanaConexion, NadaAntesDelArranqueNiEnElServidor) {
  {
    Ventana w(false, false);
    EXPECT_EQ(w.textos(), V{});  // a new handle searches, but nothing before start-up
    w.p.ctx.sistema.arranque_completo->poner(true);
    EXPECT_EQ(w.textos(), V{"Buscando servidor"});
  }
  Ventana w(true);
  w.poner(true, 0, 3, "x");
  EXPECT_EQ(w.textos(), V{});
}

// A display left searching for its server draws a few frames a second for
// the spinner, not one every frame.
TEST(VentanaConexion, BuscandoPideElCuadroDelSpinnerUnPasoDespues) {
  Ventana w;
  w.poner(true, 6, 0, std::nullopt);
  EXPECT_EQ(w.textos(), V{"Buscando servidor"});
  w.a.cuadro(5);  // the window has measured itself and settled
  const auto espera = controles_ui::redibujo::espera(controles_ui::redibujo::Reloj::now());
  ASSERT_TRUE(espera.has_value());
  EXPECT_GT(*espera, 100ms);
  EXPECT_LE(*espera, 250ms);
}

TEST(VentanaConexion, DosTrabajosSolapadosYUnoQueLanza) {
  Ventana w;
  w.poner(false, 7, 0, std::nullopt);
  w.p.ctx.vireon->bloquear()->detener = true;  // pull and push leave at once
  std::promise<void> fin1;
  auto f1 = fin1.get_future().share();
  std::promise<void> dentro1;
  std::thread a([&] { cli::cambio_sincronizado(w.p.ctx, [&] { dentro1.set_value(); f1.wait(); }); });
  dentro1.get_future().wait();
  std::promise<void> fin2;
  auto f2 = fin2.get_future().share();
  std::thread b([&] {
    try {
      cli::cambio_sincronizado(w.p.ctx, [&] {
        f2.wait();
        throw std::runtime_error("falla");
      });
    } catch (const std::runtime_error&) {
    }
  });
  auto ocupado = [&] {
    auto v = w.p.ctx.vireon->bloquear();
    return v->conexion.estado->bloquear()->ocupado;
  };
  for (int i = 0; i < 2000 && ocupado() != 2; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(ocupado(), 2u);
  // The first ends: the second still runs, the window stays.
  fin1.set_value();
  a.join();
  EXPECT_EQ(w.textos(), V{"Procesando"});
  fin2.set_value();  // the second throws from its change
  b.join();
  EXPECT_EQ(ocupado(), 0u);
  EXPECT_EQ(w.textos(), V{});
}

}  // namespace
