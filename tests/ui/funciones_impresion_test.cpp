// What the functions panel and the cash-cut screen send to the default
// printer (a virtual printer on loopback): the drawer, the movement ticket
// and the cut reports.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "basedatos/cortes_logica.hpp"
#include "comun/impresion_prueba.hpp"
#include "modelo/permisos.hpp"
#include "modelo/vars.hpp"
#include "paneles/funciones/cortes/cortes.hpp"
#include "paneles/funciones/cortes/impresion.hpp"
#include "paneles/funciones/funciones.hpp"

namespace funciones_impresion_test {

using namespace std::chrono_literals;
namespace cz = paneles::funciones::cortes;

// Each test starts with a virtual printer as the terminal's default, user 1 logged in, a business
// date and a newly created cut whose id stays in id. A test calls a panel function, waits in
// recibidos for the streams it expects, then checks the printer's pulse and cut counts or the text
// described from the traces. The sends run on threads of their own, so the counts mean nothing
// before that wait.
struct Impresion : ::testing::Test {
  prueba_impresion::Terminal t{"127.0.0.61"};
  // Refers into t, which therefore has to be declared first.
  sistema::Contexto& ctx = t.ctx();
  std::string id;
  Impresion() {
    t.catalogo();
    ctx.usuario->poner(1);
    ctx.sistema.vars->bloquear()->dob = librerias::tiempo::Fecha{2025, 8, 12};
    id = cz::crear_corte(ctx);
  }
  /// Waits (real time: the print threads are real) until the printer has
  /// received `n` connections' streams.
  bool recibidos(std::size_t n) { return t.impresora && t.impresora->esperar_flujos(n, 10s); }
};

TEST_F(Impresion, UnMovimientoDaUnPulsoYUnTicket) {
  // Stops here if the virtual printer did not start, because the lines below dereference it.
  ASSERT_TRUE(t.impresora);
  cz::MovimientoManual m{id, "Fondo de caja", "150", false, modelo::TipoMovimiento::E};
  cz::validar(m, ctx);
  EXPECT_TRUE(m.cerrar);
  // One stream is the drawer's pulse and the other the ticket.
  ASSERT_TRUE(recibidos(2));
  std::this_thread::sleep_for(100ms);  // nothing more arrives
  const auto c = t.impresora->cuentas();
  EXPECT_EQ(c.pulsos, 1u);
  EXPECT_EQ(c.cortes, 1u) << "one ticket";
  // The pulse leaves a trace too, so every trace is searched and no order between the two is
  // assumed.
  bool concepto = false;
  for (const auto& traza : t.trazas())
    for (const auto& e : prueba_impresion::describir(traza)) concepto = concepto || e.find("Fondo de caja") != std::string::npos;
  EXPECT_TRUE(concepto) << "the ticket carries the movement's concept";
}

TEST_F(Impresion, AbrirGavetaDaUnPulso) {
  ASSERT_TRUE(t.impresora);
  paneles::funciones::abrir_gaveta(ctx);
  ASSERT_TRUE(recibidos(1));
  // Gives a wrongly sent second stream time to arrive before the counts are read.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(t.impresora->cuentas().pulsos, 1u);
  EXPECT_EQ(t.impresora->cuentas().cortes, 0u);
}

TEST_F(Impresion, CadaBotonDeImpresionDaUnReporte) {
  ASSERT_TRUE(t.impresora);
  // The lock lasts for this statement alone, and k is a copy that later changes to the table do
  // not reach.
  const basedatos::cortes::Corte k = *ctx.sistema.cortes->bloquear()->buscar(id);
  cz::impresion::lanzar_imprimir_corte(ctx, k, true);
  ASSERT_TRUE(recibidos(1));
  cz::impresion::lanzar_imprimir_corte(ctx, k, false);
  // The count runs from the start of the printer, so the second report is stream 2, not 1 again.
  ASSERT_TRUE(recibidos(2));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(t.impresora->cuentas().cortes, 2u);
  EXPECT_EQ(t.impresora->cuentas().pulsos, 0u);
}

TEST_F(Impresion, UnMovimientoDespuesDeImprimirNoCambiaEseReporte) {
  ASSERT_TRUE(t.impresora);
  const basedatos::cortes::Corte k = *ctx.sistema.cortes->bloquear()->buscar(id);
  // Keeps the traces that mention the report's title, which leaves out the drawer pulse and the
  // movement ticket.
  const auto reportes = [&] {
    std::vector<std::vector<std::string>> r;
    for (const auto& traza : t.trazas()) {
      auto d = prueba_impresion::describir(traza);
      bool corte = false;
      for (const auto& e : d) corte = corte || e.find("Corte de caja") != std::string::npos;
      if (corte) r.push_back(std::move(d));
    }
    return r;
  };
  // A send leaves its trace once the printer has acknowledged every byte.
  const auto esperar_reportes = [&](std::size_t n) {
    // Gives up after 1000 waits of 5 ms, about 5 s; the size checks after each call report a miss.
    for (int i = 0; i < 1000 && reportes().size() < n; ++i) std::this_thread::sleep_for(5ms);
  };
  cz::impresion::lanzar_imprimir_corte(ctx, k, true);
  ASSERT_TRUE(recibidos(1));
  esperar_reportes(1);
  ASSERT_EQ(reportes().size(), 1u);
  // The cut shown when the print started; the table then moves on.
  cz::MovimientoManual m{id, "Fondo de caja", "150", false, modelo::TipoMovimiento::E};
  cz::validar(m, ctx);
  // The first report, then the movement's pulse and ticket: 1 + 2 = 3.
  ASSERT_TRUE(recibidos(3));
  // Shows that the table did change, without which equal reports would prove nothing.
  ASSERT_FALSE(ctx.sistema.cortes->bloquear()->buscar(id)->movimientos_fs.empty());
  cz::impresion::lanzar_imprimir_corte(ctx, k, true);
  ASSERT_TRUE(recibidos(4));
  esperar_reportes(2);
  std::this_thread::sleep_for(100ms);
  const auto r = reportes();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1], r[0]) << "the report prints the copy it was given, not the table";
  for (const auto& e : r[1]) EXPECT_EQ(e.find("Fondo de caja"), std::string::npos) << e;
}

TEST_F(Impresion, SinImpresoraPredeterminadaNadaSeEnvia) {
  ASSERT_TRUE(t.impresora);
  t.quitar_predeterminada();
  paneles::funciones::abrir_gaveta(ctx);
  bool aviso = false;
  // The warning is polled for up to 400 waits of 5 ms, about 2 s.
  for (int i = 0; i < 400 && !aviso; ++i) {
    for (const auto& m : t.avisos()) aviso = aviso || m.texto == "Impresora predeterminada no establecida";
    if (!aviso) std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(aviso);
  std::this_thread::sleep_for(100ms);
  // Not even a connection is opened, which is stricter than counting no pulse.
  EXPECT_EQ(t.impresora->cuentas().conexiones, 0u);
}

}  // namespace funciones_impresion_test
