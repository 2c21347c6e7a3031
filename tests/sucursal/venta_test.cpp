// One whole sale on the branch, driven through the second terminal's screens
// as an operator makes it: log in, create a cash cut, open table "T7" on the
// floor "Terraza", add tacos with their modifiers and a soup, send to the
// kitchen, pay part in cash and part by card, close. Then what every other
// part of the branch holds: the kitchen ticket printed by the server's day
// routine, the order card on the display, the account's file and index entry
// on the server, the cut's totals, the closing ticket, the audit entries, and
// the synchronizer's backup of the records to the stand-in cloud.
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

#include "basedatos/almacen.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "comun/impresion_prueba.hpp"
#include "comun/sucursal.hpp"
#include "interface/aplicacion.hpp"
#include "librerias/impresion_escpos/entorno.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/archivos.hpp"
#include "nube_local/catalogo.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/bienvenida.hpp"
#include "paneles/entrar.hpp"
#include "paneles/funciones/cortes/cortes.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sincronizador/sincronizador.hpp"
#include "sistema/instalacion.hpp"
#include "ui/arnes.hpp"
#include "sucursal/rama_pantallas.hpp"

namespace venta_test {


using namespace rama_pantallas;

class Venta : public RamaEnPantallas {};

TEST_F(Venta, UnaVentaEnteraPorLasPantallasDeLaTerminal) {
  entrar("1111");
  EXPECT_TRUE(a_.existe("🖵  Barra")) << "the status bar names this terminal";

  // Funciones → Cortes → Crear corte.
  crear_corte();

  // The floor: "Terraza", table "T7", the diners (this terminal has a
  // keyboard: they are typed into the field), the account screen.
  abrir_mesa("Terraza", "T7", "2");

  // Tacos with flour tortilla, green sauce and a note; the soup of the day.
  ASSERT_TRUE(clic("Tacos"));
  ASSERT_TRUE(clic("Orden de tacos"));
  const std::string mod = "modal modificadores 1/modal modificadores 1/";
  ASSERT_TRUE(clic(mod + "grupos 1/lista grupos/go tortilla/1/Tortilla de harina"));
  ASSERT_TRUE(clic(mod + "grupos 1/lista grupos/go salsas/0/Salsa verde"));
  ASSERT_TRUE(clic(mod + "grupos 1/lista grupos/gn notas_tacos/1/Bien dorados"));
  ASSERT_TRUE(clic(mod + "contenedor prepartida inferior 1/aceptar"));
  ASSERT_TRUE(clic("Especiales"));
  ASSERT_TRUE(clic("Sopa del día"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return a_.existe("lineas/1/Sopa del día"); }));

  // Sent to the kitchen: a job pulls, makes the orders and pushes.
  ASSERT_TRUE(clic("edicion/barra/edicion/enviar"));
  ASSERT_TRUE(a_.cuadros_hasta([&] {
    const Cuenta c = cuenta_en_pantalla();
    return c.partidas.size() == 2 && basedatos::cuentas::todas_enviadas(c);
  })) << avisos();
  const std::string id = cuenta_en_pantalla().id;

  // Paid: 100 in cash, the rest by card with its reference.
  ASSERT_TRUE(clic("acciones/pagos"));
  ASSERT_TRUE(clic("tipo 1/tipo"));
  a_.escribir("100");
  a_.cuadro();
  ASSERT_TRUE(clic("intento/aceptar"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().pagos.size() == 1; })) << avisos();
  ASSERT_TRUE(clic("tipo 2/tipo"));
  ASSERT_TRUE(clic("intento/exacto"));
  ASSERT_TRUE(clic("campo referencia"));
  a_.escribir("4321");
  a_.cuadro();
  ASSERT_TRUE(clic("intento/aceptar"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().pagos.size() == 2; })) << avisos();

  // Closed: the ticket prints and the menu comes back.
  cerrar_cuenta(id);
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return trazas("terminal").size() == 2; })) << avisos();
  auto& srv = *s_->servidor;

  // The kitchen ticket: the server's day routine prints the table's order
  // for the kitchen printer, once, on the virtual printer.
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return !trazas("servidor").empty(); })) << avisos();
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return srv.ctx.impresoras_imprimiendo->bloquear()->empty(); }));
  {
    const auto cocina = trazas("servidor");
    ASSERT_EQ(cocina.size(), 1u);
    EXPECT_EQ(cocina[0].direccion, s_->direccion_impresora());
    EXPECT_TRUE(cocina[0].enviado);
    EXPECT_FALSE(cocina[0].error.has_value());
    const auto d = prueba_impresion::describir(cocina[0]);
    EXPECT_EQ(tramo(d, "Orden de tacos", 7), (std::vector<std::string>{
        "C|14:1:22:2:1|86:Orden de tacos:20:0:0",
        "C|22:*:18:2:0|78:Bien dorados:18:0:0",
        "C|22:•:18:2:0|78:Tortilla de harina:18:0:0",
        "C|27:*:18:2:0|73:Tortilla:18:0:0",
        "C|22:•:18:2:0|78:Salsa verde:18:0:0",
        "C|27:*:18:2:0|73:Salsas:18:0:0",
        "E0.2",
    }));
    EXPECT_EQ(tramo(d, "Sopa del día", 1), (std::vector<std::string>{"C|14:1:22:2:1|86:Sopa del día:20:0:0"}));
    EXPECT_EQ(tramo(d, "Mesa: T7", 1), (std::vector<std::string>{"C|53:Comedor:23:0:1|47:Mesa: T7:22:2:1"}));
    EXPECT_EQ(d.back(), "X");
  }
  std::vector<std::string> claves_ordenes;
  {
    auto o = srv.ctx.sistema.ordenes->bloquear();
    for (const auto& [k, orden] : *o) {
      if (orden.id_c != id) continue;
      claves_ordenes.push_back(k);
      if (orden.dispositivo == modelo::Dispositivo::imp(1)) {
        EXPECT_TRUE(orden.fue_impreso) << k;
      }
    }
  }
  EXPECT_EQ(claves_ordenes.size(), 2u) << "the kitchen printer's and the display's";

  // The closing ticket on this terminal's default printer, and the drawer.
  {
    const auto cierre = trazas("terminal");
    ASSERT_EQ(cierre.size(), 2u);
    std::vector<std::string> ticket;
    for (const auto& t : cierre) {
      EXPECT_EQ(t.direccion, s_->direccion_impresora());
      EXPECT_TRUE(t.enviado);
      auto d = prueba_impresion::describir(t);
      if (d.size() > 1) ticket = std::move(d);
    }
    EXPECT_EQ(tramo(ticket, "CUENTA CERRADA", 1), (std::vector<std::string>{"P|CUENTA CERRADA|20|1|1"}));
    EXPECT_EQ(tramo(ticket, "Mesa:", 1),
              (std::vector<std::string>{"C|26:Mesa::14:0:0|37:T7:14:0:0|37:Comensales: 2:14:2:0"}));
    EXPECT_EQ(tramo(ticket, ":Total:", 1), (std::vector<std::string>{"C|66:Total:20:2:1|34:128.5:20:2:1"}));
    EXPECT_EQ(tramo(ticket, ":Pagos:", 6), (std::vector<std::string>{
        "C|62:Pagos:11:0:0|16::11:0:0|22:Monto:11:2:0",
        "L",
        "C|4::14:0:0|76:Efectivo:14:0:0|20:100:14:2:0",
        "C|8::14:0:0|34:Recibido:14:0:0|18:100:14:2:0|40::14:0:0",
        "C|8::14:0:0|34:Cambio:14:0:0|18:0:14:2:0|40::14:0:0",
        "C|4::14:0:0|76:Tarjeta (4321):14:0:0|20:28.5:14:2:0",
    }));
    EXPECT_EQ(tramo(ticket, "B" + id, 1), (std::vector<std::string>{"B" + id}));
  }
  ASSERT_TRUE(s_->impresora->esperar_flujos(3, 20s));
  {
    const auto c = s_->impresora->cuentas();
    EXPECT_EQ(c.cortes, 2u) << "the kitchen ticket and the closing ticket";
    EXPECT_EQ(c.pulsos, 1u) << "the drawer, for the cash";
    EXPECT_EQ(c.errores, 0u);
  }

  // The account on the server: in memory, in its file, in the index, at
  // the version the terminal holds.
  Cuenta en_servidor;
  {
    auto mapa = srv.ctx.sistema.cuentas->bloquear();
    const auto* h = mapa->buscar(id);
    ASSERT_NE(h, nullptr);
    en_servidor = (*h)->copia();
  }
  EXPECT_TRUE(en_servidor.cerrado);
  EXPECT_EQ(en_servidor.total, dec("128.50"));
  EXPECT_EQ(en_servidor.monto_pagado, dec("128.50"));
  ASSERT_EQ(en_servidor.partidas.size(), 2u);
  ASSERT_EQ(en_servidor.pagos.size(), 2u);
  {
    std::vector<std::tuple<std::int32_t, std::string, std::string>> pagos;
    for (const auto& [k, pg] : en_servidor.pagos) pagos.emplace_back(pg.tipo, pg.venta.a_texto(), pg.refer);
    std::sort(pagos.begin(), pagos.end());
    EXPECT_EQ(pagos, (std::vector<std::tuple<std::int32_t, std::string, std::string>>{
                         {1, dec("100").a_texto(), ""}, {2, dec("28.50").a_texto(), "4321"}}));
  }
  {
    auto archivo = basedatos::leer_archivo<Cuenta>(srv.dir(), "data\\c\\", id, true);
    ASSERT_TRUE(archivo && *archivo) << (archivo ? "no file" : archivo.error());
    EXPECT_EQ(**archivo, en_servidor);
  }
  const auto entrada = srv.entrada(id);
  ASSERT_TRUE(entrada);
  EXPECT_GT(entrada->version_local, 0u);
  EXPECT_EQ(trm_entrada(id)->version_local, entrada->version_local);

  // The cash cut of this terminal on the server.
  {
    const auto cortes = srv.ctx.sistema.cortes->copia();
    const basedatos::cortes::Corte* k = basedatos::cortes::corte_abierto(cortes, 2);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->ventas_fs, dec("100"));
    EXPECT_EQ(k->saldo_fs_fin, dec("100"));
    std::vector<std::tuple<std::int32_t, std::string, std::uint32_t>> tipos;
    for (const auto& t : k->tipos_pago) tipos.emplace_back(t.id_tp, t.venta.a_texto(), t.num_trans);
    std::sort(tipos.begin(), tipos.end());
    EXPECT_EQ(tipos, (std::vector<std::tuple<std::int32_t, std::string, std::uint32_t>>{
                         {1, dec("100").a_texto(), 1}, {2, dec("28.50").a_texto(), 1}}));
    for (const auto& [k2, pg] : en_servidor.pagos) EXPECT_EQ(pg.corte, k->id);
    ASSERT_TRUE(srv.entrada(k->id));
    EXPECT_GT(srv.entrada(k->id)->version_local, 0u);
  }

  // The audit entries the server keeps from this terminal.
  {
    std::vector<std::tuple<std::int32_t, std::int32_t, modelo::EventoLog, std::string>> de_la_terminal;
    std::string corte;
    for (const auto& [k, c] : srv.ctx.sistema.cortes->copia())
      if (c.trm == 2) corte = k;
    for (const auto& l : registros(srv))
      if (l.trm == 2) de_la_terminal.emplace_back(l.trm, l.usu, l.evento, l.detalle);
    std::sort(de_la_terminal.begin(), de_la_terminal.end());
    using E = modelo::EventoLog;
    EXPECT_EQ(de_la_terminal, (std::vector<std::tuple<std::int32_t, std::int32_t, E, std::string>>{
                                  {2, 1, E::AccesoEntrar, ""},
                                  {2, 1, E::Cuenta, "Imprimir, " + id + ", No. 1"},
                                  {2, 1, E::Corte, corte + ", Crear corte"},
                              }));
  }

  // The display pulls its order and shows its card.
  {
    auto& kds = *s_->kds;
    auto pantalla = pantalla_cocina();
    const auto e = pantalla.estado_kds->copia();
    ASSERT_EQ(e.ordenes.size(), 1u);
    const std::string clave = e.ordenes.en(0).first;
    EXPECT_EQ(e.ordenes.en(0).second.o.id_c, id);
    EXPECT_EQ(e.ordenes.en(0).second.version, srv.entrada(clave)->version_local);
    a_.dibujar = [&] { pantalla.mostrar(kds.ctx); };
    a_.cuadro(2);
    const std::string tarjeta = "tarjetas/" + clave + "/";
    EXPECT_TRUE(a_.existe(tarjeta + "encabezado")) << dibujado();
    const auto* modo = a_.buscar(tarjeta + "modo");
    ASSERT_NE(modo, nullptr);
    EXPECT_NE(modo->etiqueta.find("T7"), std::string::npos) << modo->etiqueta;
    for (const auto& [ruta, texto] : std::vector<std::pair<std::string, std::string>>{
             {"0/linea", "1  Orden de tacos"},
             {"0/nota0", "✏ Bien dorados"},
             {"0/sub0/fila", "🔵 Tortilla de harina"},
             {"0/sub1/fila", "🔵 Salsa verde"},
             {"1/linea", "1  Sopa del día"}}) {
      const auto* e = a_.buscar(tarjeta + ruta);
      ASSERT_NE(e, nullptr) << ruta;
      EXPECT_EQ(e->etiqueta, texto);
    }
    EXPECT_TRUE(a_.existe("Pendientes:   1"));
    EXPECT_TRUE(a_.existe("🖵  Pantalla cocina")) << "the status bar names this display";
    a_.dibujar = {};
  }

  // The synchronizer backs the records up to the stand-in cloud.
  {
    auto r = sincronizador::sincronizar(srv.ctx);
    EXPECT_TRUE(r) << r.error();
    std::map<std::string, std::pair<std::string, std::string>> subidas;
    for (const auto& u : respaldo_.subidas()) subidas[u.id] = {u.tip, u.ver};
    ASSERT_TRUE(subidas.count(id));
    EXPECT_EQ(subidas[id], (std::pair<std::string, std::string>{"Cuentas", std::to_string(entrada->version_local)}));
    EXPECT_EQ(srv.entrada(id)->version_nube, entrada->version_local);
    for (const auto& k : claves_ordenes) EXPECT_EQ(subidas[k].first, "Ordenes") << k;
    const auto guardada = respaldo_.guardado("Cuentas", id);
    ASSERT_TRUE(guardada);
    EXPECT_NE(guardada->find("4321"), std::string::npos);
  }
}

}  // namespace venta_test
