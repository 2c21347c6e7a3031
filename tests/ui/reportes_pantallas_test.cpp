// The report screens and the closed-accounts screen drawn headless: the
// frame's date selector and refresh flag, "Regresar", the table rows, and
// the closed-accounts list, viewer and action bar.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "../paneles/datos_login.hpp"
#include "interface/aplicacion.hpp"
#include "modelo/interfaz.hpp"
#include "basedatos/cuentas.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/modal.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/articulos.hpp"
#include "modelo/menus.hpp"
#include "modelo/pandora.hpp"
#include "modelo/vars.hpp"
#include "paneles/facturacion/solicitud.hpp"
#include "paneles/funciones/cuentas_cerradas/cuentas_cerradas.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/reportes/asistencias_por_empleado.hpp"
#include "paneles/reportes/productos_vendidos.hpp"
#include "paneles/reportes/ventas_generales.hpp"
#include "widgets_comun.hpp"

namespace reportes_pantallas_test {

namespace rep = paneles::reportes;
namespace cc = paneles::funciones::cuentas_cerradas;
using basedatos::cuentas::Cuenta;
using librerias::tiempo::Fecha;

librerias::Decimal D(std::string_view t) { return librerias::Decimal::desde_texto(t).value(); }

// The branch's current day in these tests. The closed-accounts list opens on it, so an account of
// another day is left out.
constexpr Fecha kHoy{2026, 4, 7};

// The values are chosen for how they are shown: 1234.5 becomes "1,234.50", 9:05 becomes "09:05"
// and terminal 2 becomes "Caja 2".
Cuenta cerrada(std::string id, bool cerrado = true, Fecha dob = kHoy) {
  Cuenta c;
  c.id = id;
  c.nom = "Nombre " + id;
  c.cerrado = cerrado;
  c.dob = dob;
  c.folio = 12;
  c.registro.usu = 5;
  c.registro.trm = 2;
  c.registro.hora = {9, 5, 0, 0};
  c.total = D("1234.5");
  return c;
}

/// A screen drawn as the application draws it, on the demo-like test branch
/// with user 5 logged in at a level holding `claves`.
struct Pantallas : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(1280, 800)};

  Pantallas() {
    datos_login::preparar(b.ctx);
    b.ctx.sistema.vars->bloquear()->dob = kHoy;
    b.ctx.usuario->poner(5);
  }
  // Rewrites level 3 and ties user 5 to it. It can be called again with a screen open: the next
  // frame draws with the new keys.
  void claves(std::initializer_list<std::pair<std::string, std::string>> c) {
    datos_login::nivel(b.ctx, 3, true, c);
    datos_login::usuario(b.ctx, 5, "5555", 3);
  }
  // Keeps a reference to `p`, so the screen must outlive the frames drawn with it. A second call
  // replaces the first screen. The worker slot is looked at after the screen is drawn, so its
  // result shows one frame later.
  template <class P>
  void mostrar(P& p) {
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    b.a.dibujar = [this, &p] {
      controles_ui::disposicion::comenzar_cuadro();
      p.mostrar(b.ctx);
      b.ctx.subhilo.revisar(b.ctx);
      controles_ui::elevar_capas(*b.ctx.capas_modal);
    };
  }
  // Returns the same shared part that the branch holds, so a test can change the account while a
  // screen shows it.
  sistema::Parte<Cuenta> poner(Cuenta c) {
    auto parte = sistema::nueva_parte<Cuenta>(c);
    b.ctx.sistema.cuentas->bloquear()->insertar(c.id, parte);
    return parte;
  }
  /// Frames until the worker slot is collected (its thread is real).
  void esperar_trabajador() {
    // Ends when the slot is empty or after 500 waits of 10 ms, about 5 s; the check below tells
    // the two apart. The two extra frames let the screen draw what the worker left.
    for (int i = 0; i < 500 && b.ctx.subhilo.hilo->bloquear()->has_value(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      b.a.cuadro();
    }
    EXPECT_FALSE(b.ctx.subhilo.hilo->bloquear()->has_value());
    b.a.cuadro(2);
  }
  std::uint32_t ocupado() { return b.ctx.vireon->bloquear()->conexion.estado->copia().ocupado; }
  // Labels come in drawing order, so a table reads as one flat list, row after row. `ruta` may be
  // any part of the path.
  std::vector<std::string> etiquetas_de(std::string_view ruta) {
    std::vector<std::string> v;
    for (const auto& e : b.a.entradas())
      if (e.clase == "etiqueta" && e.ruta.find(ruta) != std::string::npos) v.push_back(e.etiqueta);
    return v;
  }
  bool hay_etiqueta(std::string_view texto) {
    for (const auto& e : b.a.entradas())
      if (e.etiqueta == texto) return true;
    return false;
  }
};

// Drives the date through the selector's fields, as the drop-down lists would. A change is judged
// in the next frame: a real date is taken and raises `sincronizar`, and the frame after that
// spends the flag; an impossible one puts the selector back.
TEST_F(Pantallas, FechaDelReporteYSincronizacion) {
  rep::ventas_generales::VentasGenerales p(rep::ventas_generales::nuevo(b.ctx));
  mostrar(p);
  b.a.cuadro();
  EXPECT_FALSE(p.estado.sincronizar) << "the first frame starts the refresh";
  EXPECT_EQ(ocupado(), 0u) << "the local server starts no job";
  EXPECT_EQ(p.estado.selector.ano_max, 2026);

  // 31 April: refused, no refresh.
  p.estado.selector.dia = 31;
  b.a.cuadro();
  EXPECT_EQ(p.estado.fecha(), kHoy);
  // The selector returns to the last accepted day, 7, so the lists never go on showing a date the
  // report is not using.
  EXPECT_EQ(p.estado.selector.dia, 7u);
  EXPECT_FALSE(p.estado.sincronizar);
  ASSERT_FALSE(b.ctx.mensajes->bloquear()->mensajes.empty());
  EXPECT_EQ(b.ctx.mensajes->bloquear()->mensajes.back().texto, "Fecha inválida");

  // 29 February of 2025 too; then a real date is taken and refreshed.
  p.estado.selector.ano = 2025;
  // 2025 is not a leap year, so day 29 is refused even though each field is in range by itself.
  p.estado.selector.mes = 2;
  p.estado.selector.dia = 29;
  b.a.cuadro();
  EXPECT_EQ(p.estado.fecha(), kHoy);
  // The refusal has put all three fields back to 7 April 2026, so each is set again. They must all
  // be set before the frame, since a frame between them would judge a half-changed date. 2020 is a
  // leap year, so 29 February exists.
  p.estado.selector.ano = 2020;
  p.estado.selector.dia = 29;
  p.estado.selector.mes = 2;
  b.a.cuadro();
  EXPECT_EQ(p.estado.fecha(), (Fecha{2020, 2, 29}));
  EXPECT_TRUE(p.estado.sincronizar) << "the next frame refreshes";
  b.a.cuadro();
  EXPECT_FALSE(p.estado.sincronizar);
  EXPECT_EQ(p.estado.selector.ano_max, 2026) << "the year list keeps the opening year";

  ASSERT_TRUE(b.a.clic("regresar"));
  // The button does not change the screen itself: it leaves the menu as the pending screen, which
  // the test takes here.
  EXPECT_TRUE(datos_login::tomar_pendiente<paneles::menu_principal::PantallaMenu>(b.ctx));
}

// The attendance report's bar runs from the right edge: "Regresar" at the
// panel's right margin, its title, date and print button left of it; the
// other reports keep "Regresar" at the left.
TEST_F(Pantallas, LaBarraDeAsistenciasDesdeLaDerecha) {
  rep::asistencias_por_empleado::AsistenciasPorEmpleado p(rep::asistencias_por_empleado::nuevo(b.ctx));
  mostrar(p);
  b.a.cuadro(3);
  const auto* regresar = b.a.buscar("titulo reportes asistencias por empleado/regresar");
  const auto* imprimir = b.a.buscar("titulo reportes asistencias por empleado/imprimir");
  ASSERT_TRUE(regresar && imprimir);
  // The panel is 1280 wide with a margin of 15, so the button's right edge falls at 1265.
  EXPECT_NEAR(regresar->max.x, 1280 - 15, 0.5f);
  // At least 8 pixels stay free between the print button and "Regresar".
  EXPECT_LT(imprimir->max.x + 8, regresar->min.x);
  EXPECT_NEAR((imprimir->min.y + imprimir->max.y) / 2, (regresar->min.y + regresar->max.y) / 2, 1);
  ASSERT_TRUE(b.a.clic("titulo reportes asistencias por empleado/regresar"));
  EXPECT_TRUE(datos_login::tomar_pendiente<paneles::menu_principal::PantallaMenu>(b.ctx));

  // The same bench now draws a report with the common bar, where the margin of 15 is measured from
  // the left edge.
  rep::ventas_generales::VentasGenerales v(rep::ventas_generales::nuevo(b.ctx));
  mostrar(v);
  b.a.cuadro(3);
  const auto* izquierda = b.a.buscar("titulo reportes ventas generales/regresar");
  ASSERT_NE(izquierda, nullptr);
  EXPECT_NEAR(izquierda->min.x, 15, 0.5f);
}

// One account feeds both reports. User 5 opened it and user 6 entered its lines, so the two amount
// columns of the users table can be told apart.
TEST_F(Pantallas, FilasDeVentasGeneralesYProductos) {
  {
    auto cat = b.ctx.sistema.articulos_cat->bloquear();
    cat->insertar(1, modelo::articulos::Categoria{true, 1, "Comida", true});
    modelo::menus::Articulo a;
    a.id_art = 10;
    a.nom_art = "Tacos";
    a.cat_art = 1;
    b.ctx.sistema.articulos->bloquear()->insertar(10, a);
  }
  datos_login::usuario(b.ctx, 5, "5555", 3);
  datos_login::usuario(b.ctx, 6, "6666", 3);
  Cuenta c = cerrada("A");
  c.num_comensales = 2;
  basedatos::cuentas::Partida p;
  p.activo = true;
  p.id_art = 10;
  p.dob = kHoy;
  p.cant = D("1.5");
  p.montos.total = D("1234.5");
  p.registro.usu = 6;  // only entered lines: Cuentas shows "--"
  c.partidas.push_back(p);
  // The second line of the same product adds quantity but no money: 1.5 + 1.000 is shown as
  // "2.500", and the amount stays 1,234.50.
  p.cant = D("1.000");
  p.montos.total = D("0");
  c.partidas.push_back(p);
  poner(c);

  rep::ventas_generales::VentasGenerales vg(rep::ventas_generales::nuevo(b.ctx));
  mostrar(vg);
  b.a.cuadro(2);
  EXPECT_TRUE(hay_etiqueta("1,234.50"));
  const auto resumen = etiquetas_de("resumen ventas generales");
  // An amount of zero is shown as "--", while the counts of accounts and guests are plain numbers.
  EXPECT_EQ(resumen, (std::vector<std::string>{"Número de cuentas", "1", "Número de comensales", "2",
                                               "Monto de descuentos", "--", "Monto de anulaciones", "--"}));
  // The path part is the id of the users table. User 5 has the amount in the first column, from
  // the account, and user 6 in the second, from the lines.
  const auto usuarios = etiquetas_de("91d1e798-fd2e-4d3a-bfed-4f320cf88479");
  EXPECT_EQ(usuarios, (std::vector<std::string>{"Usuario 5", "1,234.50", "--", "Usuario 6", "--", "1,234.50"}));
  EXPECT_TRUE(hay_etiqueta("Total")) << "the payments footer";

  rep::productos_vendidos::ProductosVendidos pv(rep::productos_vendidos::nuevo(b.ctx));
  mostrar(pv);
  b.a.cuadro(2);
  EXPECT_EQ(etiquetas_de("cuerpo productos vendidos"),
            (std::vector<std::string>{"Comida", "Tacos", "2.500", "1,234.50", "Activo"}))
      << "the quantity unrounded, without separators";
}

// Of the four accounts only A and D are listed: B is still open and C belongs to the day before.
TEST_F(Pantallas, CuentasCerradasListaYSelectorSegunPermiso) {
  claves({{"fn.gen.cntcr", "1"}});
  poner(cerrada("A"));
  poner(cerrada("B", false));
  poner(cerrada("C", true, Fecha{2026, 4, 6}));
  poner(cerrada("D"));
  cc::CuentasCerradas p = cc::nueva(b.ctx);
  mostrar(p);
  b.a.cuadro(2);
  EXPECT_FALSE(p.estado.sincronizar);
  EXPECT_EQ(ocupado(), 0u);
  const auto filas = etiquetas_de("cuerpo lista cuentas cerradas");
  // Each row has six cells: id, folio, time, name, total and terminal.
  EXPECT_EQ(filas, (std::vector<std::string>{"A", "12", "09:05", "Nombre A", "1,234.50", "Caja 2", "D", "12",
                                             "09:05", "Nombre D", "1,234.50", "Caja 2"}));
  // Without the key for other days the date selector is not drawn at all, so the list stays on the
  // current day.
  EXPECT_FALSE(b.a.existe("selector fecha combo dia cuentas cerradas"));

  // The screen stays open while the keys change: one frame is enough for the selector to appear,
  // so the permission is not fixed at opening.
  claves({{"fn.gen.cntcr", "1"}, {"fn.gen.cntcr.reimp.otros_dias", "1"}});
  b.a.cuadro();
  EXPECT_TRUE(b.a.existe("selector fecha combo dia cuentas cerradas"));
}

// Walks through the viewer's action bar with each of its keys held: the print badge, invoicing by
// country and with a busy worker, then the reopen dialog and the way back out.
TEST_F(Pantallas, VisorYSusAcciones) {
  claves({{"fn.gen.cntcr.reimp", "1"}, {"v.fact_cnt", "1"}, {"fn.gen.cntcr.reabrir", "1"}});
  Cuenta c = cerrada("A");
  c.num_impr = 3;
  poner(c);
  int facturas = 0;
  // Replaces the program's invoice launcher with a counter. It holds `facturas` by reference and
  // is set outside this fixture, so it must be removed before the test ends.
  paneles::facturacion::poner_lanzar_factura([&](const sistema::Contexto&, cc::CuentaCompartida cuenta) {
    EXPECT_EQ(cuenta->bloquear()->id, "A");
    ++facturas;
  });
  cc::CuentasCerradas p = cc::nueva(b.ctx);
  mostrar(p);
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("ver"));
  b.a.cuadro(3);
  ASSERT_TRUE(p.modales->bloquear()->has_value());
  // The print badge's own count, as the badge draws it.
  const auto* insignia = b.a.buscar("acciones/insignia/3");
  ASSERT_NE(insignia, nullptr);
  EXPECT_EQ(insignia->etiqueta, "3");
  EXPECT_TRUE(b.a.existe("imprimir"));
  EXPECT_TRUE(b.a.existe("reabrir"));

  // "Facturar": Mexico and Guatemala only; a busy worker slot refuses it.
  for (auto [pais, ofrece] : {std::pair{modelo::Pais::CRI, false}, {modelo::Pais::SLV, false},
                              {modelo::Pais::GTM, true}, {modelo::Pais::MEX, true}}) {
    // The country is changed with the viewer open; the next frame adds or removes the button.
    b.ctx.pandora->bloquear()->pais = pais;
    b.a.cuadro();
    EXPECT_EQ(b.a.existe("facturar"), ofrece) << static_cast<int>(pais);
  }
  std::promise<void> soltar;
  // A shared future can be copied along with the job that holds it. The job waits on it, so the
  // slot is sure to be taken when "facturar" is pressed, whatever the speed of the machine.
  auto esperar = soltar.get_future().share();
  ASSERT_TRUE(b.ctx.subhilo.iniciar(b.ctx, "Ocupado", [esperar](const sistema::Contexto&, sistema::Parte<std::string>) { esperar.wait(); }));
  ASSERT_TRUE(b.a.clic("facturar"));
  soltar.set_value();
  esperar_trabajador();
  // Counted after the slot has emptied, so a request merely put off would show up here. The second
  // press, with the slot free, launches exactly one invoice.
  EXPECT_EQ(facturas, 0) << "refused while a worker runs";
  ASSERT_TRUE(b.a.clic("facturar"));
  esperar_trabajador();
  EXPECT_EQ(facturas, 1);
  paneles::facturacion::poner_lanzar_factura(nullptr);

  // Reopen dialog, then "Regresar" of the dialog and of the viewer.
  ASSERT_TRUE(b.a.clic("reabrir"));
  b.a.cuadro();
  EXPECT_TRUE(hay_etiqueta("Motivo"));
  ASSERT_TRUE(b.a.clic("reabrir/regresar"));
  b.a.cuadro();
  // "Regresar" in the dialog closes only the dialog: the viewer's state is still there, and the
  // viewer's own button clears it.
  EXPECT_FALSE((*p.modales->bloquear())->reabrir);
  ASSERT_TRUE(b.a.clic("acciones/regresar"));
  b.a.cuadro();
  EXPECT_FALSE(p.modales->bloquear()->has_value());
}

TEST_F(Pantallas, ElVisorEsLaVistaDeCuentaEnteraEnUnaPantallaChica) {
  // `GetIO` works on ImGui's current context, so the bench's own must be made current before its
  // size is changed.
  ImGui::SetCurrentContext(b.a.contexto());
  ImGui::GetIO().DisplaySize = ImVec2(1024, 700);
  claves({{"fn.gen.cntcr.reimp", "1"}, {"fn.gen.cntcr.reabrir", "1"}});
  Cuenta c = cerrada("A");
  c.num_impr = 2;
  // Forty lines give the view a long account on a short screen, the case in which the totals band
  // could be pushed out of its box.
  for (int i = 0; i < 40; ++i) {
    basedatos::cuentas::Partida l;
    l.id = "l" + std::to_string(i);
    l.activo = true;
    l.id_art = 1;
    l.mult = D("1");
    l.cant = D("1");
    l.pu = D("10");
    l.id_ord = "o1";
    // Every second line arrives selected, 20 of the 40, so that the check below proves that
    // opening the viewer clears the selection.
    l.seleccionada = i % 2 == 0;
    c.partidas.push_back(l);
  }
  auto parte = poner(c);
  cc::CuentasCerradas p = cc::nueva(b.ctx);
  mostrar(p);
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("ver"));
  b.a.cuadro(3);
  ASSERT_TRUE(p.modales->bloquear()->has_value());
  // The view starts with nothing selected, on its first mode.
  for (const auto& l : parte->bloquear()->partidas) EXPECT_FALSE(l.seleccionada) << l.id;
  EXPECT_EQ((*p.modales->bloquear())->vista.modo_vista, 0u);
  // The account view draws the account, its totals band included, above
  // the action bar; nothing below the screen's bottom.
  const controles_ui::registro::Entrada* total = nullptr;
  // "vista/" limits the search to the account view, as other parts of the screen may carry the
  // same "Total" label.
  for (const auto& e : b.a.entradas())
    if (e.etiqueta == "Total" && e.ruta.find("vista/") != std::string::npos) total = &e;
  ASSERT_NE(total, nullptr);
  const auto* regresar = b.a.buscar("acciones/regresar");
  ASSERT_NE(regresar, nullptr);
  // The band must end at least 15 pixels above the action bar, with half a pixel allowed for
  // rounding.
  EXPECT_LE(total->max.y, regresar->min.y - 15 + 0.5f) << "the totals band cut by the view's box";
  EXPECT_LE(regresar->max.y, 700.0f);
  EXPECT_GE(total->min.y, 0.0f);
  // The print badge: the count, a spinner while a print runs.
  ASSERT_TRUE(b.a.existe("acciones/insignia/2"));
  // Set on the shared account, as a running print would do. The badge's path ends in its count, so
  // that entry disappears while the spinner takes its place and returns with the same 2.
  parte->bloquear()->imprimiendo = true;
  b.a.cuadro();
  EXPECT_FALSE(b.a.existe("acciones/insignia/2"));
  parte->bloquear()->imprimiendo = false;
  b.a.cuadro();
  EXPECT_TRUE(b.a.existe("acciones/insignia/2"));
}

// With the reopen key alone, neither printing nor invoicing is offered. The reopen button still
// opens its dialog for an account with a `precuenta`, but the dialog shows a notice and has no
// accept button.
TEST_F(Pantallas, SinClavesSoloRegresarYUnaPrecuentaNoSeReabre) {
  claves({{"fn.gen.cntcr.reabrir", "1"}});
  Cuenta c = cerrada("A");
  // An empty value is enough: what counts is that the field is set, not what it holds.
  c.precuenta = basedatos::cuentas::Precuenta{};
  poner(c);
  cc::CuentasCerradas p = cc::nueva(b.ctx);
  mostrar(p);
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("ver"));
  b.a.cuadro(3);  // the dialog settles at the centre
  EXPECT_FALSE(b.a.existe("imprimir"));
  EXPECT_FALSE(b.a.existe("facturar"));
  ASSERT_TRUE(b.a.clic("reabrir"));
  b.a.cuadro();
  // The message is built only when the check fails, and then lists the path and label of each
  // entry in the frame.
  EXPECT_TRUE(hay_etiqueta("No soportado para reapertura")) << [&] {
    std::string r;
    for (const auto& e : b.a.entradas()) r += e.ruta + "=" + e.etiqueta + "\n";
    return r;
  }();
  EXPECT_FALSE(b.a.existe("reabrir/aceptar"));
}

}  // namespace reportes_pantallas_test
