// The sync state's views, headless: the server's status line, the
// connection table's cells and rows, the print log and its bound, the
// kitchen-printer header.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "librerias/subhilo.hpp"
#include "librerias/vireon/estado.hpp"
#include "librerias/vireon/vista_servidor.hpp"
#include "paneles/funciones/sistema.hpp"
#include "widgets_comun.hpp"

namespace vistas_vireon_test {

namespace srv = librerias::vireon::servidor;
using librerias::tiempo::FechaHora;
using namespace std::chrono_literals;

// Checks the texts and the layout of the sync state's views against state set by hand. The text
// helpers are called directly with a context or a record, while the table and the log rows are
// drawn in a bench for two frames and then looked up by their text. Clock times all fall on one
// fixed day, so each expected duration is a plain difference of hours, minutes and seconds. State
// is written under locks that end before a view reads it.
FechaHora en(int h, int m, int s) { return FechaHora{{2025, 8, 12}, {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s)}}; }

TEST(VistaServidor, LineaDeEstado) {
  auto p = sistema::prueba::contexto_de_prueba();
  EXPECT_EQ(srv::linea_estado(p.ctx), "Activo");  // before the first run
  {
    // The server's state sits behind two locks, the outer one first; both end with this block,
    // before the status line is asked for again.
    auto v = p.ctx.vireon->bloquear();
    auto e = v->servidor->bloquear();
    e->con_error = true;
    e->error = "No se pudo usar la dirección 0.0.0.0:6453: Address already in use";
  }
  EXPECT_EQ(srv::linea_estado(p.ctx), "Inactivo: No se pudo usar la dirección 0.0.0.0:6453: Address already in use");
}

TEST(VistaServidor, CeldasDeUnaConexion) {
  librerias::vireon::ClienteServidor r;
  r.dir = "127.0.0.5:40000";
  r.conectado_en = en(10, 0, 0);
  r.ult_act = en(11, 59, 30);
  const FechaHora ahora = en(12, 0, 5);
  // Connected from 10:00:00 to 12:00:05 gives "2:00:05"; last active at 11:59:30 gives 35 seconds,
  // "0:35", with no hours part.
  EXPECT_EQ(srv::celdas_cliente(r, ahora),
            (srv::CeldasCliente{"🔃", "127.0.0.5:40000", "2:00:05", "0:35", "0", "0", ""}));
  // Ended: the durations stop at the disconnection.
  r.conectado = false;
  r.desconectado_en = en(12, 0, 0);
  r.bytes_rec = 1234567;
  r.bytes_env = 999;
  // A note in the connection's log fills the last cell, with "Error: " before it; with an empty
  // log that cell was empty. The note's time is not shown.
  librerias::subhilo::anotar(r.log, "Escritura TCP fallida: x", *librerias::reloj_actual());
  // The clock says 13:00:00, but both durations are measured to the end at 12:00:00: two hours
  // connected and 30 seconds since the last activity.
  EXPECT_EQ(srv::celdas_cliente(r, en(13, 0, 0)),
            (srv::CeldasCliente{"⚪", "127.0.0.5:40000", "2:00:00", "0:30", "1234567", "999",
                                "Error: Escritura TCP fallida: x"}));
  // An abnormal end: disconnected, no time of it, the durations keep growing.
  r.desconectado_en.reset();
  // With no end time the given clock counts again: 13:00:00 less 10:00:00.
  EXPECT_EQ(srv::celdas_cliente(r, en(13, 0, 0))[2], "3:00:00");
  EXPECT_EQ(srv::encabezado_clientes(), (srv::CeldasCliente{"", "Cli", "Tiempo", "Ult Act", "Rec", "Env", "Err"}));
  // Widths follow the header's order: index 0 is the untitled mark, 1 is "Cli" and 6 is "Err".
  const auto a = srv::anchos_clientes(1050);
  EXPECT_FLOAT_EQ(a[0], 50);
  EXPECT_FLOAT_EQ(a[1], 270);
  EXPECT_FLOAT_EQ(a[6], 160);
}

TEST(VistaServidor, LaTablaDibujaUnaFilaPorConexion) {
  widgets_prueba::Banco b;
  for (int i = 0; i < 2; ++i) {
    auto r = sistema::nueva_parte<librerias::vireon::ClienteServidor>();
    r->bloquear()->dir = fmt::format("127.0.0.{}:5000", i + 2);
    // This lock ends with each pass of the loop, so none is held when the table is drawn.
    auto v = b.ctx.vireon->bloquear();
    v->clientes->bloquear()->insertar(fmt::format("id{}", i), r);
  }
  b.dibujar = [&] { srv::tabla_clientes(b.ctx, 1000); };
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("Cli"));
  EXPECT_TRUE(b.a.existe("127.0.0.2:5000"));
  EXPECT_TRUE(b.a.existe("127.0.0.3:5000"));
}

// Checks alignment by measuring drawn text: each expected edge is a sum of column widths from the
// table's left side, less or plus the inner margin.
TEST(VistaServidor, EncabezadoEnSuBandaYColumnasAlineadas) {
  using controles_ui::Alineacion;
  const Alineacion esperadas[] = {Alineacion::centro,  Alineacion::izquierda, Alineacion::derecha, Alineacion::derecha,
                                  Alineacion::derecha, Alineacion::derecha,   Alineacion::izquierda};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(srv::alineacion_cliente(i), esperadas[i]) << i;
  widgets_prueba::Banco b;
  auto r = sistema::nueva_parte<librerias::vireon::ClienteServidor>();
  {
    auto g = r->bloquear();
    g->dir = "127.0.0.2:5000";
    g->conectado = true;
    g->bytes_rec = 12;
  }
  b.ctx.vireon->bloquear()->clientes->bloquear()->insertar("id0", r);
  b.dibujar = [&] { srv::tabla_clientes(b.ctx, 1000); };
  b.a.cuadro(2);
  const auto anchos = srv::anchos_clientes(1000);
  // The titles lie in the header band; the rows do not.
  const auto* cli = b.a.buscar("Cli");
  ASSERT_TRUE(cli);
  EXPECT_NE(cli->ruta.find("tabla estatus vireon clientes"), std::string::npos) << cli->ruta;
  // Cells are their column's width with 5 points inside at each side.
  const float x0 = cli->min.x - anchos[0] - 5;
  // `x0` is the table's left edge, worked back from the title "Cli", so this check comes down to
  // the address starting exactly under its title.
  const auto* dir = b.a.buscar("127.0.0.2:5000");
  ASSERT_TRUE(dir);
  EXPECT_NEAR(dir->min.x, x0 + anchos[0] + 5, 1.0f);  // left
  // The received bytes are in column 4, so the right edge is the sum of the first five widths less
  // the margin.
  const auto* rec = b.a.buscar("12");
  ASSERT_TRUE(rec);
  EXPECT_NEAR(rec->max.x, x0 + anchos[0] + anchos[1] + anchos[2] + anchos[3] + anchos[4] - 5, 1.5f);  // right
  // The midpoint is compared, so the width of the symbol does not matter.
  const auto* marca = b.a.buscar("🔃");
  ASSERT_TRUE(marca);
  EXPECT_NEAR((marca->min.x + marca->max.x) / 2, x0 + anchos[0] / 2, 1.5f);  // centred
  // A title this time: it ends at the right edge of column 2, as the cells under it should.
  const auto* tiempo = b.a.buscar("Tiempo");
  ASSERT_TRUE(tiempo);
  EXPECT_NEAR(tiempo->max.x, x0 + anchos[0] + anchos[1] + anchos[2] - 5, 1.5f);
}

TEST(VistaLog, OnceAnotacionesGuardanLasDiezUltimas) {
  auto p = sistema::prueba::contexto_de_prueba();
  {
    auto v = p.ctx.vireon->bloquear();
    // One note more than the log holds: the eleventh pushes out "línea 1", which leaves "línea 2"
    // at the front.
    for (int i = 1; i <= 11; ++i) librerias::subhilo::anotar(v->log, fmt::format("línea {}", i), *p.reloj);
  }
  // A copy, so the drawing callback below reads the notes without a lock.
  const auto log = p.ctx.vireon->bloquear()->log;
  ASSERT_EQ(log.size(), 10u);
  EXPECT_EQ(log.front().second, "línea 2");
  EXPECT_EQ(log.back().second, "línea 11");
  EXPECT_EQ(paneles::funciones::sistema::celdas_log(log.back()),
            (std::array<std::string, 2>{"2025-08-12 12:00:00", "línea 11"}));

  widgets_prueba::Banco b;
  b.dibujar = [&] {
    for (std::size_t i = 0; i < log.size(); ++i) {
      // Each row is drawn in a scope numbered by its index, which keeps the rows' entries apart.
      controles_ui::registro::Ambito a(static_cast<int>(i));
      paneles::funciones::sistema::fila_log(log[i], 200, 400);
    }
  };
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("línea 11"));
  // "línea 11" is on screen and contains this text, so the lookup has to match more than a
  // fragment for this to hold.
  EXPECT_FALSE(b.a.existe("línea 1"));
}

TEST(VistaImpresoras, Encabezado) {
  auto p = sistema::prueba::contexto_de_prueba();
  // The first and last columns have empty titles but still take their place in the list, so the
  // named ones start at index 1.
  EXPECT_EQ(paneles::funciones::sistema::textos_encabezado_impresoras(p.ctx),
            (std::vector<std::string>{"", "Nombre", "Estado", "En cola", "Método", "Destino", ""}));
}

}  // namespace
