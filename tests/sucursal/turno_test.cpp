// The demo branch's shift after the first sale, each step made through the
// second terminal's screens as the operator makes it (user "1111"): edit an
// account (quantity, an unsent line deleted, a sent line cancelled with its
// reason, a discount and a service extra, a line moved to another table),
// pay it split between cash and card; join and separate tables and keep two
// accounts on one table; pay in dollars, sell at the counter, reprint a
// closed account and read the general sales report; record a cash movement,
// close the cut, end the day; and finish the orders on the kitchen display.
// Each test checks what the records on the server, the virtual printer and
// the kitchen display hold after its steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "comun/impresion_prueba.hpp"
#include "comun/sucursal.hpp"
#include "interface/aplicacion.hpp"
#include "librerias/impresion_escpos/entorno.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/archivos.hpp"
#include "nube_local/catalogo.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/bienvenida.hpp"
#include "paneles/entrar.hpp"
#include "paneles/funciones/cortes/cortes.hpp"
#include "paneles/menu_mostrador.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/reportes/ventas_generales.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sincronizador/sincronizador.hpp"
#include "sistema/instalacion.hpp"
#include "ui/arnes.hpp"
#include "sucursal/rama_pantallas.hpp"

namespace turno_test {

namespace cli = librerias::vireon::cliente;

using namespace rama_pantallas;

class Turno : public RamaEnPantallas {
 protected:
  Turno() { nube_de_la_terminal = true; }
  void preparar_nube(nube_local::NubeLocal& nube) override {
    datos_demo::Produccion demo = datos_demo::produccion();
    produccion_.poner_grupos(std::move(demo.grupos));
    for (auto& d : demo.detalles) produccion_.poner_detalle(std::move(d));
    produccion_.poner_categorias(std::move(demo.categorias));
    produccion_.instalar(nube);
  }
  // The frames' clock starts at this machine's time: the demo's business
  // date is yesterday by it, so the end of day can run.
  void preparar_reloj() override {
    a_.reloj = std::make_shared<librerias::RelojFijo>(librerias::RelojSistema().ahora());
  }



  /// "Orden de tacos" with its defaults ("Tacos" first, from the top).
  void tacos() {
    ASSERT_TRUE(clic("Tacos"));
    ASSERT_TRUE(clic("Orden de tacos"));
    ASSERT_TRUE(clic("modal modificadores 1/modal modificadores 1/contenedor prepartida inferior 1/aceptar"));
  }

  /// The edit bar scrolled to its end with the wheel over it.
  void desplazar_barra_edicion() {
    const auto* b = a_.buscar("edicion/barra");
    ASSERT_NE(b, nullptr);
    a_.mover(ImVec2((b->min.x + b->max.x) / 2, (b->min.y + b->max.y) / 2));
    a_.rueda(-20);
    a_.cuadro(3);
  }

  /// The send button, until every line of the account is sent.
  void enviar() {
    ASSERT_TRUE(clic("edicion/barra/edicion/enviar"));
    ASSERT_TRUE(a_.cuadros_hasta([&] { return basedatos::cuentas::todas_enviadas(cuenta_en_pantalla()); })) << avisos();
  }

  /// A payment of type `tipo` ("1" cash, "2" card, "3" dollars) on the open
  /// payments dialog: the amount typed, or "Exacto"; the card's reference.
  void pagar(const char* tipo, const char* monto, const char* referencia = nullptr) {
    const std::size_t antes = cuenta_en_pantalla().pagos.size();
    ASSERT_TRUE(clic(std::string("tipo ") + tipo + "/tipo"));
    if (monto) {
      a_.escribir(monto);
      a_.cuadro();
    } else {
      ASSERT_TRUE(clic("intento/exacto"));
    }
    if (referencia) {
      ASSERT_TRUE(clic("campo referencia"));
      a_.escribir(referencia);
      a_.cuadro();
    }
    ASSERT_TRUE(clic("intento/aceptar"));
    ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().pagos.size() == antes + 1; })) << avisos();
  }

  /// The server's copy of an account.
  Cuenta en_servidor(const std::string& id) {
    auto mapa = s_->servidor->ctx.sistema.cuentas->bloquear();
    const auto* h = mapa->buscar(id);
    return h ? (*h)->copia() : Cuenta{};
  }

  /// Every text the server printed since the start, one description per line.
  std::vector<std::vector<std::string>> impreso_en_servidor() {
    std::vector<std::vector<std::string>> v;
    for (const auto& t : trazas("servidor")) v.push_back(prueba_impresion::describir(t));
    return v;
  }
  static bool contiene(const std::vector<std::string>& d, std::string_view que) {
    return std::any_of(d.begin(), d.end(), [&](const std::string& l) { return l.find(que) != std::string::npos; });
  }

  nube_local::ProduccionLocal produccion_;
};

// An account on "M1" edited before and after it is sent, then paid half in
// cash and half by card.
TEST_F(Turno, EditarEnviarAnularDescontarTrasladarYCobrar) {
  entrar("1111");
  crear_corte();
  abrir_mesa("Salón", "M1", "2");
  tacos();
  ASSERT_TRUE(clic("Especiales"));
  ASSERT_TRUE(clic("Sopa del día"));
  // A wrong line, deleted before it is sent: the new line is the selected one.
  ASSERT_TRUE(clic("Bebidas"));
  ASSERT_TRUE(clic("Cerveza"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().partidas.size() == 3; }));
  ASSERT_TRUE(clic("edicion/barra/edicion/borrar"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().partidas.size() == 2; }));
  // Two soft drinks: the quantity of the new line.
  ASSERT_TRUE(clic("Refresco"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().partidas.size() == 3; }));
  ASSERT_TRUE(clic("edicion/barra/edicion/cantidad"));
  a_.cuadro();
  a_.escribir("2");
  a_.cuadro();
  ASSERT_TRUE(clic("aceptar valor"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().total == dec("183.50"); }))
      << cuenta_en_pantalla().total.a_texto();
  {
    std::vector<std::pair<std::int32_t, std::string>> lineas;
    for (const auto& p : cuenta_en_pantalla().partidas) lineas.emplace_back(p.id_art, p.cant.a_texto());
    EXPECT_EQ(lineas, (std::vector<std::pair<std::int32_t, std::string>>{
                          {10, dec("1").a_texto()}, {13, dec("1").a_texto()}, {20, dec("2").a_texto()}}));
  }
  enviar();
  const std::string id = cuenta_en_pantalla().id;
  // The day routine prints the kitchen's ticket and the bar's.
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return trazas("servidor").size() >= 2; })) << avisos();
  {
    const auto d = impreso_en_servidor();
    ASSERT_EQ(d.size(), 2u);
    const bool cocina_primero = contiene(d[0], "Orden de tacos");
    const auto& cocina = d[cocina_primero ? 0 : 1];
    const auto& barra = d[cocina_primero ? 1 : 0];
    EXPECT_TRUE(contiene(cocina, "Orden de tacos") && contiene(cocina, "Sopa del día"));
    EXPECT_FALSE(contiene(cocina, "Refresco"));
    EXPECT_TRUE(contiene(barra, "Refresco"));
    EXPECT_FALSE(contiene(barra, "Sopa del día"));
    EXPECT_TRUE(contiene(cocina, "Mesa: M1"));
  }

  // The soup, sent, cancelled with its reason.
  ASSERT_TRUE(clic("lineas/1/linea"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().partidas[1].seleccionada; }));
  ASSERT_TRUE(clic("edicion/barra/edicion/anular"));
  ASSERT_TRUE(clic("tipo anulacion"));
  ASSERT_TRUE(clic("Error de captura"));
  ASSERT_TRUE(clic("campo:Motivo"));
  a_.escribir("Pidió otra cosa");
  a_.cuadro();
  ASSERT_TRUE(clic("anular lineas"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().total == dec("135"); }))
      << cuenta_en_pantalla().total.a_texto() << " " << avisos() << dibujado();
  EXPECT_FALSE(cuenta_en_pantalla().partidas[1].activo);

  // "Cumpleaños 15%" on the account, with its description, then the 10 %
  // service.
  ASSERT_TRUE(clic("Descuentos"));
  ASSERT_TRUE(clic("Cumpleaños 15%"));
  ASSERT_TRUE(clic("descuento nuevo/motivo/campo:Descripción"));
  a_.escribir("Cumpleaños de Ana");
  a_.cuadro();
  ASSERT_TRUE(clic("descuento nuevo/aceptar"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return !cuenta_en_pantalla().descuentos.empty(); })) << dibujado() << avisos();
  ASSERT_TRUE(clic("descuentos/regresar"));
  ASSERT_TRUE(clic("Servicios extras"));
  ASSERT_TRUE(clic("Servicio"));
  ASSERT_TRUE(clic("servicio nuevo/aceptar"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return !cuenta_en_pantalla().servicios_extras.empty(); })) << dibujado() << avisos();
  ASSERT_TRUE(clic("servicios/regresar"));
  {
    const Cuenta c = cuenta_en_pantalla();
    EXPECT_EQ(c.desc_glob, dec("20.25")) << c.desc_glob.a_texto();
    EXPECT_EQ(c.total, dec("126.225")) << c.total.a_texto();
  }

  // The tacos move to "M2", on a new account made in the move dialog; the
  // screen then shows the account they went to.
  ASSERT_TRUE(clic("lineas/0/linea"));
  ASSERT_TRUE(a_.cuadros_hasta([&] {
    const Cuenta c = cuenta_en_pantalla();
    return c.partidas.size() == 3 && c.partidas[0].seleccionada && !c.partidas[2].seleccionada;
  }));
  // The move button lies below the edit bar's fold at 1280×800: the bar
  // scrolls to it.
  desplazar_barra_edicion();
  ASSERT_TRUE(clic("edicion/barra/edicion/trasladar"));
  ASSERT_TRUE(clic("mesa 2"));
  ASSERT_TRUE(clic("crear cuenta selector"));
  a_.cuadro();
  a_.escribir("2");
  a_.cuadro();
  ASSERT_TRUE(clic("crear nueva cuenta"));
  // The new account is listed on the table: chosen, then "Trasladar".
  std::string nueva;
  ASSERT_TRUE(a_.cuadros_hasta([&] {
    for (const auto& e : a_.entradas())
      if (e.ruta.find("cuentas mesa/cuenta ") != std::string::npos) nueva = e.ruta;
    return !nueva.empty();
  }));
  ASSERT_TRUE(clic(nueva));
  ASSERT_TRUE(clic("trasladar selector"));
  ASSERT_TRUE(a_.cuadros_hasta([&] {
    const Cuenta c = cuenta_en_pantalla();
    return c.id != id && c.ms == 2 && c.partidas.size() == 1;
  })) << avisos() << dibujado();
  const std::string id_m2 = cuenta_en_pantalla().id;
  EXPECT_EQ(cuenta_en_pantalla().partidas[0].id_art, 10);
  EXPECT_EQ(cuenta_en_pantalla().total, dec("75"));

  // Back to "M1" through the floor; paid 50 in cash and the rest by card.
  ASSERT_TRUE(clic("salir"));
  ASSERT_TRUE(hasta_pantalla<mp::PantallaMenu>());
  ASSERT_TRUE(clic(mp::OPCION_RESTAURANTE));
  ASSERT_TRUE(clic("M1"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().id == id; })) << avisos();
  // 60 of drinks, 15 % off, 10 % of service on the rest.
  EXPECT_EQ(cuenta_en_pantalla().total, dec("56.10"));
  ASSERT_TRUE(clic("acciones/pagos"));
  pagar("1", "50");
  pagar("2", nullptr, "9876");
  const std::size_t impresos = trazas("terminal").size();
  cerrar_cuenta(id);
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return trazas("terminal").size() >= impresos + 2; }));

  const Cuenta m1 = en_servidor(id);
  EXPECT_TRUE(m1.cerrado);
  EXPECT_EQ(m1.total, dec("56.10"));
  EXPECT_EQ(m1.monto_pagado, m1.total);
  std::vector<std::pair<std::int32_t, std::string>> pagos;
  for (const auto& [k, pg] : m1.pagos) pagos.emplace_back(pg.tipo, pg.refer);
  EXPECT_EQ(pagos, (std::vector<std::pair<std::int32_t, std::string>>{{1, ""}, {2, "9876"}}));
  ASSERT_EQ(m1.anulaciones.size(), 1u);
  EXPECT_EQ(m1.anulaciones.en(0).second.motivo, "Pidió otra cosa");
  ASSERT_EQ(m1.descuentos.size(), 1u);
  ASSERT_EQ(m1.servicios_extras.size(), 1u);
  ASSERT_EQ(m1.partidas.size(), 2u) << "the tacos left, the soup stays cancelled";
  const Cuenta m2 = en_servidor(id_m2);
  EXPECT_EQ(m2.ms, 2);
  EXPECT_FALSE(m2.cerrado);
  ASSERT_EQ(m2.partidas.size(), 1u);
  EXPECT_FALSE(m2.partidas[0].id_ord.empty()) << "it was sent from M1";
  // The closing ticket shows the cancelled soup, the discount and the service.
  {
    std::vector<std::string> ticket;
    for (const auto& t : trazas("terminal")) {
      auto d = prueba_impresion::describir(t);
      if (contiene(d, "CUENTA CERRADA") && contiene(d, "Mesa:")) ticket = std::move(d);
    }
    EXPECT_TRUE(contiene(ticket, "Cumpleaños 15%")) << ::testing::PrintToString(ticket);
    EXPECT_TRUE(contiene(ticket, "Tarjeta (9876)"));
    EXPECT_TRUE(contiene(ticket, "|34:56.1:")) << ::testing::PrintToString(ticket);
  }
  // The kitchen's ticket, the bar's and then the soup's cancellation at the
  // kitchen, with its type and reason, each printed once.
  const bool tres = prueba_sucursal::hasta([&] { return trazas("servidor").size() >= 3; });
  {
    std::string todas;
    for (const auto& d : impreso_en_servidor()) todas += "\n  " + ::testing::PrintToString(d);
    ASSERT_TRUE(tres) << todas;
    const auto d = impreso_en_servidor();
    ASSERT_EQ(d.size(), 3u) << todas;
    const auto anulaciones = std::count_if(d.begin(), d.end(), [](const auto& t) {
      return contiene(t, "Anulación") && contiene(t, "Error de captura: Pidió otra cosa") && contiene(t, "Sopa del día");
    });
    EXPECT_EQ(anulaciones, 1) << todas;
  }
}

// Two tables joined on the floor and separated again; a second account on
// one table.
TEST_F(Turno, JuntarYSepararMesasYDosCuentasEnUnaMesa) {
  entrar("1111");
  crear_corte();
  abrir_mesa("Salón", "M1", "2");
  const std::string id_m1 = cuenta_en_pantalla().id;
  ASSERT_TRUE(clic("Bebidas"));
  ASSERT_TRUE(clic("Refresco"));
  enviar();  // an account with unsent lines is not left
  ASSERT_TRUE(clic("salir"));
  ASSERT_TRUE(hasta_pantalla<mp::PantallaMenu>()) << avisos() << dibujado();
  abrir_mesa("Salón", "M2", "1");
  const std::string id_m2 = cuenta_en_pantalla().id;
  ASSERT_TRUE(clic("Bebidas"));
  ASSERT_TRUE(clic("Cerveza"));
  enviar();  // an account with unsent lines is not left
  ASSERT_TRUE(clic("salir"));
  ASSERT_TRUE(hasta_pantalla<mp::PantallaMenu>()) << avisos() << dibujado();
  auto& srv = *s_->servidor;
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return en_servidor(id_m2).partidas.size() == 1; }));

  // "Juntar", the main table "M1", then "M2": M2's account moves to M1.
  ASSERT_TRUE(clic(mp::OPCION_RESTAURANTE));
  ASSERT_TRUE(clic("Salón"));
  ASSERT_TRUE(clic("juntar"));
  ASSERT_TRUE(clic("mapa/1/mesa"));
  ASSERT_TRUE(clic("mapa/2/mesa"));
  ASSERT_TRUE(prueba_sucursal::hasta([&] {
    const auto g = srv.ctx.sistema.vars->copia().agrupacion_mesas;
    return g.buscar(2) && *g.buscar(2) == 1;
  })) << avisos();
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return en_servidor(id_m2).ms == 1; }));
  EXPECT_EQ(en_servidor(id_m2).traslados_mesa.size(), 1u);
  ASSERT_TRUE(clic("juntar"));

  // "Separar", then "M2" (shown as "M1" while joined): the group goes, the
  // account stays on M1.
  ASSERT_TRUE(clic("separar"));
  ASSERT_TRUE(clic("mapa/2/mesa"));
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return srv.ctx.sistema.vars->copia().agrupacion_mesas.empty(); }))
      << avisos();
  EXPECT_EQ(en_servidor(id_m2).ms, 1);
  ASSERT_TRUE(clic("separar"));

  // "M1" holds both accounts, one tab each; "Crear cuenta" adds a third.
  ASSERT_TRUE(clic("mapa/1/mesa"));
  ASSERT_TRUE(hasta_pantalla<paneles::ventas::cuenta::PantallaCuenta>()) << avisos();
  auto pestana = [&](const std::string& id) {
    for (const auto& e : a_.entradas())
      if (e.ruta.find("franja/cuenta " + id + "/") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(a_.cuadros_hasta([&] { return pestana(id_m1) && pestana(id_m2); })) << dibujado();
  ASSERT_TRUE(clic("barra cuenta crear/crear cuenta"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return a_.existe("nueva_cuenta_comensales/comensales"); })) << dibujado();
  a_.cuadro();
  a_.escribir("3");
  a_.cuadro();
  ASSERT_TRUE(clic("crear nueva cuenta"));
  ASSERT_TRUE(a_.cuadros_hasta([&] {
    const Cuenta c = cuenta_en_pantalla();
    return !c.id.empty() && c.id != id_m1 && c.id != id_m2;
  })) << avisos();
  const std::string tercera = cuenta_en_pantalla().id;
  EXPECT_EQ(cuenta_en_pantalla().ms, 1);
  EXPECT_EQ(cuenta_en_pantalla().num_comensales, 3u);
  ASSERT_TRUE(clic("Bebidas"));
  ASSERT_TRUE(clic("Café americano"));
  enviar();  // an account with unsent lines is not left
  ASSERT_TRUE(clic("salir"));
  ASSERT_TRUE(hasta_pantalla<mp::PantallaMenu>()) << avisos() << dibujado();
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return en_servidor(tercera).partidas.size() == 1; }));
  EXPECT_EQ(en_servidor(tercera).ms, 1);
  std::size_t en_m1 = 0;
  for (const auto& [k, h] : *srv.ctx.sistema.cuentas->bloquear()) {
    auto c = h->bloquear();
    if (c->ms == 1 && !c->cerrado) ++en_m1;
  }
  EXPECT_EQ(en_m1, 3u);
}

// A counter sale paid in dollars, the reprint of a closed account and the
// general sales report.
TEST_F(Turno, MostradorEnDolaresReimpresionYReporteDeVentas) {
  entrar("1111");
  crear_corte();
  // The counter tile: a coffee, sent (to the bar), paid with 2 dollars.
  ASSERT_TRUE(clic(mp::OPCION_MOSTRADOR));
  // "Crear cuenta" opens a counter account (no diners asked).
  ASSERT_TRUE(clic("barra cuenta crear/crear cuenta"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return !cuenta_en_pantalla().id.empty(); })) << dibujado();
  ASSERT_TRUE(clic("Bebidas"));
  ASSERT_TRUE(clic("Café americano"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().partidas.size() == 1; })) << dibujado();
  enviar();
  const std::string id = cuenta_en_pantalla().id;
  EXPECT_EQ(cuenta_en_pantalla().ms, 0);
  ASSERT_TRUE(clic("acciones/pagos"));
  pagar("3", "2");
  cerrar_cuenta(id);
  // The closing notice names the change, in pesos: 35 − 28.
  ASSERT_TRUE(a_.cuadros_hasta([&] { return a_.existe("modal mensaje confirmacion/aceptar"); }));
  EXPECT_TRUE(contiene({dibujado()}, "Cambio:       7.00"));
  ASSERT_TRUE(clic("modal mensaje confirmacion/aceptar"));
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return en_servidor(id).cerrado; }));
  {
    const Cuenta c = en_servidor(id);
    EXPECT_EQ(c.total, dec("28"));
    ASSERT_EQ(c.pagos.size(), 1u);
    const auto& pg = c.pagos.en(0).second;
    EXPECT_EQ(pg.tipo, 3);
    EXPECT_EQ(pg.moneda, "USD");
    EXPECT_EQ(pg.tipo_cambio, dec("17.50"));
    EXPECT_EQ(c.monto_pagado, dec("28")) << pg.venta.a_texto() << " " << pg.cambio.a_texto();
  }
  ASSERT_TRUE(prueba_sucursal::hasta([&] {
    for (const auto& d : impreso_en_servidor())
      if (contiene(d, "Café americano")) return true;
    return false;
  })) << "the counter's order reaches the bar printer";

  // Functions → "Cuentas Cerradas": the account's row, its viewer, "Imprimir".
  const std::size_t antes = trazas("terminal").size();
  ASSERT_TRUE(clic(mp::OPCION_FUNCIONES));
  ASSERT_TRUE(clic("entrada57"));
  ASSERT_TRUE(clic("0/ver"));
  ASSERT_TRUE(clic("acciones/imprimir"));
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return trazas("terminal").size() > antes; })) << avisos() << dibujado();
  {
    std::vector<std::string> ticket;
    for (const auto& t : trazas("terminal")) {
      auto d = prueba_impresion::describir(t);
      if (contiene(d, "Dólares")) ticket = std::move(d);
    }
    EXPECT_TRUE(contiene(ticket, "Café americano")) << ::testing::PrintToString(ticket);
  }
  ASSERT_TRUE(prueba_sucursal::hasta([&] {
    (void)cli::ejecutar(trm());
    return en_servidor(id).num_impr == 2;
  })) << en_servidor(id).num_impr;
  ASSERT_TRUE(clic("acciones/regresar"));
  ASSERT_TRUE(clic("titulo cuentas cerradas/regresar"));
  ASSERT_TRUE(hasta_pantalla<mp::PantallaMenu>()) << dibujado();

  // Reports → "Ventas generales": the sale in dollars at its peso value.
  ASSERT_TRUE(clic(mp::OPCION_REPORTES));
  ASSERT_TRUE(clic("rep.resum.vnt"));
  ASSERT_TRUE(hasta_pantalla<paneles::reportes::ventas_generales::VentasGenerales>()) << dibujado();
  a_.cuadro(2);
  EXPECT_TRUE(a_.existe("Dólares")) << dibujado();
  const auto r = paneles::reportes::ventas_generales::agregar(trm(), trm().sistema.vars->copia().dob);
  EXPECT_EQ(r.num_cuentas, 1u);
  EXPECT_EQ(r.total_pagos.venta, dec("28"));
}

// The end of the shift: a sale on "T7" whose card the kitchen display
// finishes; a cash movement, the cut closed with the counted cash, and the
// end of day.
TEST_F(Turno, CocinaTerminaMovimientoCierreDeCorteYFinDeDia) {
  entrar("1111");
  crear_corte();
  abrir_mesa("Terraza", "T7", "2");
  tacos();
  enviar();
  const std::string id = cuenta_en_pantalla().id;
  ASSERT_TRUE(clic("acciones/pagos"));
  pagar("1", nullptr);
  cerrar_cuenta(id);
  ASSERT_TRUE(clic("modal mensaje confirmacion/aceptar"));  // "Cuenta cerrada"
  auto& srv = *s_->servidor;
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return en_servidor(id).cerrado; }));

  // The kitchen display: its card, touched, is finished on the server too.
  {
    auto& kds = *s_->kds;
    auto pantalla = pantalla_cocina();
    const auto e = pantalla.estado_kds->copia();
    ASSERT_EQ(e.ordenes.size(), 1u);
    const std::string clave = e.ordenes.en(0).first;
    a_.dibujar = [&] { pantalla.mostrar(kds.ctx); };
    a_.cuadro(2);
    EXPECT_TRUE(a_.existe("Pendientes:   1")) << dibujado();
    ASSERT_TRUE(a_.clic("tarjetas/" + clave + "/encabezado"));
    // The display's client pass pushes the finished order to the server.
    ASSERT_TRUE(prueba_sucursal::hasta([&] {
      a_.cuadro();
      (void)cli::ejecutar(kds.ctx);
      auto o = srv.ctx.sistema.ordenes->bloquear();
      const auto* orden = o->buscar(clave);
      return orden && orden->cierre.has_value();
    })) << dibujado();
    a_.cuadro(2);
    EXPECT_TRUE(a_.existe("Pendientes:   0")) << dibujado();
    a_.dibujar = [this] {
      app_->preparar_cuadro(atlas_);
      app_->update();
    };
  }

  // Functions → "Cortes": a cash entry of 500 with its concept, on the
  // drawer's ticket.
  const std::size_t flujos = s_->impresora->cuentas().cortes;
  ASSERT_TRUE(clic(mp::OPCION_FUNCIONES));
  ASSERT_TRUE(clic("entrada58"));
  ASSERT_TRUE(hasta_pantalla<paneles::funciones::cortes::Cortes>());
  ASSERT_TRUE(clic("nuevo_movimiento"));
  ASSERT_TRUE(clic("entrada"));
  ASSERT_TRUE(clic("campo:Monto"));
  a_.escribir("500");
  a_.cuadro();
  ASSERT_TRUE(clic("campo:Concepto"));
  a_.escribir("Fondo de caja");
  a_.cuadro();
  ASSERT_TRUE(clic("nuevo_movimiento/aceptar"));
  auto corte = [&] {
    const auto cortes = srv.ctx.sistema.cortes->copia();
    const basedatos::cortes::Corte* k = basedatos::cortes::ultimo_corte(cortes, 2);
    return k ? *k : basedatos::cortes::Corte{};
  };
  ASSERT_TRUE(prueba_sucursal::hasta([&] {
    (void)cli::ejecutar(trm());
    return corte().movimientos_fs.size() == 1;
  })) << avisos() << dibujado();
  EXPECT_EQ(corte().movimientos_fs[0].concepto, "Fondo de caja");
  EXPECT_EQ(corte().saldo_fs_fin, dec("575")) << "the fund and the tacos in cash";
  ASSERT_TRUE(s_->impresora->esperar_flujos(1, 20s));
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return s_->impresora->cuentas().cortes > flujos; }));

  // Closed blind: the counted cash typed, "Cerrar corte", "Sí".
  ASSERT_TRUE(clic("campo:Saldo final en efectivo"));
  a_.escribir("570");
  a_.cuadro();
  ASSERT_TRUE(clic("cerrar_corte"));
  ASSERT_TRUE(clic("modal mensaje confirmacion/si"));
  ASSERT_TRUE(a_.cuadros_hasta([&] {
    (void)cli::ejecutar(trm());
    return !corte().es_abierto;
  })) << avisos() << dibujado();
  EXPECT_EQ(corte().direfencia_fs, dec("5")) << "5 missing";
  ASSERT_TRUE(clic("regresar"));
  ASSERT_TRUE(hasta_pantalla<mp::PantallaMenu>());

  // Functions → "Fin de Día" → "Sí": the business date becomes today.
  const auto hoy = librerias::tiempo::ahora_local(*a_.reloj).fecha;
  ASSERT_NE(srv.ctx.sistema.vars->copia().dob, hoy);
  ASSERT_TRUE(clic(mp::OPCION_FUNCIONES));
  ASSERT_TRUE(clic("entrada56"));
  ASSERT_TRUE(clic("modal mensaje confirmacion/si"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return srv.ctx.sistema.vars->copia().dob == hoy; })) << avisos() << dibujado();
}

// Production on the demo's stand-in cloud: the kitchen's open prep orders
// and, for a new order, its recipe groups.
TEST_F(Turno, ProduccionMuestraLasRecetasDeLaCocina) {
  entrar("1111");
  ASSERT_TRUE(clic(mp::OPCION_PRODUCCION));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return a_.existe("Salsa verde") && a_.existe("Carne marinada"); }))
      << avisos() << dibujado();
  EXPECT_TRUE(a_.existe("Cocina caliente"));
  ASSERT_TRUE(clic("nueva_orden"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return a_.existe("Salsas") && a_.existe("Tortillas") && a_.existe("Carnes"); }))
      << avisos() << dibujado();
}

}  // namespace turno_test
