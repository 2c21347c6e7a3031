// The default-printer selector's "Windows" list against a print spooler of
// the test's own: a cupsd in a temporary folder, listening on a Unix socket
// only, with two raw queues to a virtual printer on 127.0.0.62. Every CUPS
// call of the process reaches it through CUPS_SERVER. Without cupsd (or its
// socket backend, or when it cannot start) the test is skipped with its
// reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "comun/cupsd_prueba.hpp"
#include "paneles/funciones/selector_impresora.hpp"
#include "sistema/prueba.hpp"

namespace funciones_cups_test {

using namespace std::chrono_literals;
namespace sel = paneles::funciones::selector_impresora;

class ListaWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    cups.iniciar("quovi_cups_ui_", "127.0.0.62", {"quovi_barra", "quovi_cocina"});
    if (!cups.motivo.empty()) GTEST_SKIP() << cups.motivo;
    ASSERT_TRUE(cups.error.empty()) << cups.error;
  }
  void TearDown() override {
    esperar_trabajo();
    cups.detener();
  }
  /// Waits (bounded, real time: the worker is a real thread) for the slot to empty.
  void esperar_trabajo() {
    for (int i = 0; i < 2000; ++i) {
      {
        auto h = p.ctx.subhilo.hilo->bloquear();
        if (!h->has_value() || (*h)->terminado()) {
          if (h->has_value()) (*h)->unir();
          h->reset();
          return;
        }
      }
      std::this_thread::sleep_for(5ms);
    }
  }

  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  cupsd_prueba::Servidor cups;
};

TEST_F(ListaWindows, ElSelectorListaLasDosColasDelSpooler) {
  auto s = sel::mostrar(p.ctx);
  ASSERT_EQ(s.metodo_com, modelo::MetodoCom::WinSis) << "no default printer: Windows";
  esperar_trabajo();
  std::vector<std::string> nombres;
  for (const auto& i : s.lista->copia()) nombres.push_back(i.nombre);
  EXPECT_NE(std::find(nombres.begin(), nombres.end(), "quovi_barra"), nombres.end());
  EXPECT_NE(std::find(nombres.begin(), nombres.end(), "quovi_cocina"), nombres.end());
  EXPECT_EQ(nombres.size(), 2u);
}

}  // namespace funciones_cups_test
