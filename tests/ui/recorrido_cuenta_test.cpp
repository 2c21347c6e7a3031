// An account's screens as the operator meets them on the demo branch, at
// every size and language of the tour: an account on "M1" with sent and
// unsent lines, each dialog of its edit bar (the keypads, the note's and the
// cancellation reason's keyboard, the line modifiers and discount, the move
// to another table and its account choice, the view modes, the account's
// information), the order modes; the floor's join and separate modes and a
// table with several accounts; the payments dialog split between cash and
// card, its invoicing and the invoice window; the closed account's viewer;
// and a counter sale from the main menu.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "recorrido.hpp"
#include "comun/nube_prueba.hpp"
#include "nube_local/facturacion.hpp"
#include "paneles/facturacion/solicitud.hpp"
#include "paneles/facturacion/ventana.hpp"
#include "paneles/menu_mostrador.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"

namespace recorrido_cuenta_test {

namespace mp = paneles::menu_principal;
using paneles::ventas::cuenta::PantallaCuenta;

class RecorridoCuenta : public recorrido::Recorrido {
 protected:
  inline static const std::string kModificadores = "modal modificadores 1/modal modificadores 1/";
  /// On a new account: the soup of the day (category "Tacos", then
  /// "Especiales") ordered and sent.
  void enviar_sopa() {
    ASSERT_TRUE(tocar("Tacos"));
    ASSERT_TRUE(tocar("Especiales"));
    ASSERT_TRUE(tocar("Sopa del día"));
    ASSERT_TRUE(hasta_que([&] { return cuenta().partidas.size() == 1; }));
    barra("enviar");
    ASSERT_TRUE(hasta_que([&] { return basedatos::cuentas::todas_enviadas(cuenta()); }));
  }
  /// The restaurant's floor `piso`, table `mesa`, the diners on the keypad
  /// and "Crear cuenta": the new account's screen.
  void abrir_mesa(const char* piso, const char* mesa, const char* comensales) {
    ASSERT_TRUE(tocar(mp::OPCION_RESTAURANTE));
    ASSERT_TRUE(tocar(piso));
    ASSERT_TRUE(tocar(mesa));
    ASSERT_TRUE(tocar(std::string("teclado_numerico/") + comensales));
    ASSERT_TRUE(tocar("crear nueva cuenta"));
    ASSERT_TRUE(esperar_pantalla<PantallaCuenta>());
  }
  /// The account on screen, as the account screen or the counter holds it.
  basedatos::cuentas::Cuenta cuenta() {
    PantallaCuenta* p = actual<PantallaCuenta>();
    if (auto* menu = actual<mp::PantallaMenu>())
      if (auto* m = dynamic_cast<mp::PanelMostrador*>(menu->panel.get())) p = &m->pantalla;
    if (!p || !p->cargada) return {};
    return p->cargada->cuenta->copia();
  }
  /// Frames until `que` holds, at most arnes::kEspera.
  bool hasta_que(const std::function<bool()>& que) { return a_.cuadros_hasta(que); }
  /// Frames until `ruta` is gone, at most arnes::kEspera.
  bool hasta_que_se_va(std::string_view ruta) {
    return a_.cuadros_hasta([&] { return !a_.existe(ruta); });
  }
  /// A tap on a dialog's closing button, then frames until the button is
  /// gone. Once in several hundred runs of this tour a tap on these two
  /// buttons is not taken (the pointer is over the button and nothing else
  /// holds it): the button is tapped again, at most twice more, after 60
  /// frames, far more than the one frame a close takes.
  bool tocar_hasta_que_se_va(std::string_view ruta) {
    for (int intento = 0; intento < 3; ++intento) {
      if (!tocar(ruta)) return false;
      int cuadros = 0;
      if (a_.cuadros_hasta([&] { return !a_.existe(ruta) || ++cuadros > 60; }) && !a_.existe(ruta)) return true;
    }
    return hasta_que_se_va(ruta);
  }
  /// The path of the first widget whose path holds `trozo`, waited for
  /// (a field's path holds its title, in the screen's language).
  std::string ruta_con(std::string_view trozo) {
    std::string r;
    EXPECT_TRUE(a_.cuadros_hasta([&] {
      for (const auto& e : a_.entradas())
        if (e.ruta.find(trozo) != std::string::npos) {
          r = e.ruta;
          return true;
        }
      return false;
    })) << "nothing at \"" << trozo << "\"";
    return r;
  }
  /// The clock run on until every toast has gone (they lie over the lines).
  void sin_avisos() {
    const auto antes = a_.paso;
    a_.paso = std::chrono::milliseconds(500);
    EXPECT_TRUE(a_.cuadros_hasta([&] { return ctx().mensajes->copia().mensajes.empty(); }));
    a_.paso = antes;
  }
  /// A button of the edit bar, the bar scrolled by the wheel until the
  /// button shows whole, then a tap on it.
  void barra(const std::string& boton) {
    const std::string ruta = "edicion/barra/edicion/" + boton;
    ASSERT_TRUE(a_.cuadros_hasta([&] { return a_.existe(ruta); })) << ruta;
    for (int i = 0; i < 40; ++i) {
      const auto* b = a_.buscar(ruta);
      const auto* area = a_.buscar("edicion/barra");
      ASSERT_TRUE(b && area);
      if (b->min.y >= area->min.y && b->max.y <= area->max.y) break;
      a_.mover(ImVec2((area->min.x + area->max.x) / 2, (area->min.y + area->max.y) / 2));
      a_.rueda(b->max.y > area->max.y ? -1.0f : 1.0f);
      a_.cuadro(2);
    }
    ASSERT_TRUE(tocar(ruta));
  }
};

// The account on "M1": a soup sent; tacos, a soft drink and a beer not yet;
// every dialog of the edit bar on them.
TEST_P(RecorridoCuenta, EdicionDeLaCuenta) {
  entrar();
  abrir_mesa("Salón", "M1", "2");
  ASSERT_NO_FATAL_FAILURE(enviar_sopa());
  ASSERT_TRUE(tocar("Tacos"));
  ASSERT_TRUE(tocar("Orden de tacos"));
  ASSERT_TRUE(tocar(kModificadores + "contenedor prepartida inferior 1/aceptar"));
  ASSERT_TRUE(tocar("Bebidas"));
  ASSERT_TRUE(tocar("Refresco"));
  ASSERT_TRUE(tocar("Cerveza"));
  ASSERT_TRUE(hasta_que([&] { return cuenta().partidas.size() == 4; }));
  paso("90-cuenta");
  // The beer is the selected line: its quantity on the keypad, then its
  // multiplier and its unit price.
  barra("cantidad");
  ASSERT_TRUE(tocar("teclado_numerico/2"));
  paso("91a-cantidad");
  ASSERT_TRUE(tocar("aceptar valor"));
  ASSERT_TRUE(hasta_que_se_va("aceptar valor"));
  EXPECT_EQ(cuenta().partidas[3].cant.a_texto(), librerias::Decimal(2).a_texto());
  barra("multiplicador");
  paso("91b-multiplicador");
  ASSERT_TRUE(tocar("cancelar valor"));
  ASSERT_TRUE(hasta_que_se_va("cancelar valor"));
  barra("precio unitario");
  paso("91c-precio-unitario");
  ASSERT_TRUE(tocar("cancelar valor"));
  ASSERT_TRUE(hasta_que_se_va("cancelar valor"));
  // Its note on the text-entry keyboard.
  barra("nota");
  ASSERT_TRUE(tocar("teclado_completo/F"));
  paso("92a-nota");
  ASSERT_TRUE(tocar("aceptar nota"));
  ASSERT_TRUE(hasta_que_se_va("aceptar nota"));
  // A beer has no modifiers: the toast says so. A discount of the line.
  barra("modificar");
  paso("92b-sin-modificadores");
  sin_avisos();
  barra("descuento");
  paso("92c-descuento-linea");
  ASSERT_TRUE(tocar("descuento nuevo/regresar"));
  // The beer deleted before it is sent.
  barra("borrar");
  ASSERT_TRUE(hasta_que([&] { return cuenta().partidas.size() == 3; }));
  paso("93a-borrada");
  // The tacos' modifiers, changed on the line.
  ASSERT_TRUE(tocar("lineas/1/linea"));
  ASSERT_TRUE(hasta_que([&] { return cuenta().partidas[1].seleccionada; }));
  barra("modificar");
  paso("93b-modificar");
  ASSERT_TRUE(tocar(kModificadores + "contenedor prepartida inferior 1/cancelar"));
  ASSERT_TRUE(hasta_que_se_va(kModificadores + "contenedor prepartida inferior 1/cancelar"));
  // Every line selected, then none.
  barra("seleccionar todo");
  paso("93c-todas");
  barra("seleccionar todo");
  // The soup, sent, cancelled with its reason typed on the keyboard.
  barra("enviar");
  ASSERT_TRUE(hasta_que([&] { return basedatos::cuentas::todas_enviadas(cuenta()); }));
  ASSERT_TRUE(tocar("lineas/0/linea"));
  ASSERT_TRUE(hasta_que([&] { return cuenta().partidas[0].seleccionada; }));
  barra("anular");
  paso("94a-anular");
  ASSERT_TRUE(tocar("tipo anulacion"));
  paso("94b-tipo-anulacion");
  ASSERT_TRUE(tocar("Error de captura"));
  ASSERT_TRUE(tocar(ruta_con("modal anular partidas/campo:")));
  for (const char* k : {"O", "T", "R", "A"}) ASSERT_TRUE(tocar(std::string("teclado_completo/") + k));
  paso("94c-motivo");
  ASSERT_TRUE(tocar("aceptar"));
  ASSERT_TRUE(tocar("anular lineas"));
  ASSERT_TRUE(hasta_que([&] { return !cuenta().partidas[0].activo; }));
  paso("94d-anulada");
  // The view's modes, one tap each.
  for (const char* nombre : {"95a-vista-u", "95b-vista-o", "95c-vista-t"}) {
    barra("vista");
    paso(nombre);
  }
  barra("vista");
  // The account's information, its diners and its user.
  barra("informacion");
  paso("96a-informacion");
  ASSERT_TRUE(tocar("info cuenta/comensales"));
  paso("96b-comensales");
  ASSERT_TRUE(tocar("comensales/cancelar"));
  ASSERT_TRUE(tocar("info cuenta/usuario"));
  paso("96c-usuario");
  ASSERT_TRUE(tocar("selector usuario/regresar"));
  ASSERT_TRUE(tocar("info cuenta/regresar"));
  // The account's name, from its view.
  ASSERT_TRUE(tocar("nombre cuenta"));
  paso("96d-nombre");
  ASSERT_TRUE(tocar("cancelar nombre"));
  // The order modes: the second one chosen for the lines added next.
  ASSERT_TRUE(tocar("acciones/modo 2/modo"));
  ASSERT_TRUE(hasta_que([&] { return a_.existe("acciones/modo 2/actual"); }));
  paso("97-modos");
  // The tacos move to "M2", to a new account made in the dialog.
  ASSERT_TRUE(tocar("lineas/1/linea"));
  ASSERT_TRUE(hasta_que([&] { return cuenta().partidas[1].seleccionada; }));
  barra("trasladar");
  paso("98a-trasladar");
  ASSERT_TRUE(tocar("mesa 2"));
  paso("98b-cuentas-mesa");
  ASSERT_TRUE(tocar("crear cuenta selector"));
  ASSERT_TRUE(tocar("teclado_numerico/1"));
  paso("98c-cuenta-nueva");
  ASSERT_TRUE(tocar("crear nueva cuenta"));
  ASSERT_TRUE(tocar(ruta_con("cuentas mesa/cuenta ")));
  paso("98d-cuenta-elegida");
  ASSERT_TRUE(tocar("trasladar selector"));
  ASSERT_TRUE(hasta_que([&] { return cuenta().ms == 2; }));
  ASSERT_EQ(cuenta().partidas.size(), 1u);
  EXPECT_EQ(cuenta().partidas[0].id_art, 10);
  paso("98e-trasladada");
}

// The floor: two tables with an account each, joined and separated; then
// a table holding two accounts, one tab each.
TEST_P(RecorridoCuenta, MesasJuntasYVariasCuentas) {
  entrar();
  for (const char* mesa : {"M1", "M2"}) {
    abrir_mesa("Salón", mesa, "2");
    ASSERT_TRUE(tocar("Bebidas"));
    ASSERT_TRUE(tocar("Refresco"));
    ASSERT_TRUE(hasta_que([&] { return cuenta().partidas.size() == 1; }));
    barra("enviar");
    ASSERT_TRUE(hasta_que([&] { return basedatos::cuentas::todas_enviadas(cuenta()); }));
    ASSERT_TRUE(tocar("salir"));
    ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());
  }
  ASSERT_TRUE(tocar(mp::OPCION_RESTAURANTE));
  ASSERT_TRUE(tocar("Salón"));
  paso("a0-salon");
  ASSERT_TRUE(tocar("juntar"));
  paso("a1a-juntar");
  ASSERT_TRUE(tocar("mapa/1/mesa"));
  ASSERT_TRUE(tocar("mapa/2/mesa"));
  ASSERT_TRUE(hasta_que([&] { return ctx().sistema.vars->copia().agrupacion_mesas.buscar(2) != nullptr; }));
  paso("a1b-juntas");
  ASSERT_TRUE(tocar("juntar"));
  ASSERT_TRUE(tocar("separar"));
  paso("a1c-separar");
  ASSERT_TRUE(tocar("mapa/2/mesa"));
  ASSERT_TRUE(hasta_que([&] { return ctx().sistema.vars->copia().agrupacion_mesas.empty(); }));
  ASSERT_TRUE(tocar("separar"));
  // "M1" holds both accounts now; a third made from its strip.
  ASSERT_TRUE(tocar("mapa/1/mesa"));
  ASSERT_TRUE(esperar_pantalla<PantallaCuenta>());
  paso("a2a-pestanas");
  ASSERT_TRUE(tocar("barra cuenta crear/crear cuenta"));
  ASSERT_TRUE(tocar("teclado_numerico/3"));
  paso("a2b-otra-cuenta");
  ASSERT_TRUE(tocar("crear nueva cuenta"));
  ASSERT_TRUE(hasta_que([&] { return cuenta().num_comensales == 3; }));
  paso("a2c-tres-cuentas");
}

// "T7" paid half in cash and half by card with its reference, invoiced at
// its closing; then its viewer among the closed accounts.
TEST_P(RecorridoCuenta, PagoDivididoYFactura) {
  entrar();
  ASSERT_NO_FATAL_FAILURE(abrir_corte());
  abrir_mesa("Terraza", "T7", "2");
  ASSERT_TRUE(tocar("Tacos"));
  ASSERT_NO_FATAL_FAILURE(enviar_sopa());
  ASSERT_TRUE(tocar("acciones/pagos"));
  ASSERT_TRUE(tocar("tipo 1/tipo"));
  ASSERT_TRUE(tocar("teclado/teclado_numerico/2"));
  ASSERT_TRUE(tocar("teclado/teclado_numerico/0"));
  ASSERT_TRUE(tocar("intento/aceptar"));
  ASSERT_TRUE(hasta_que([&] { return cuenta().pagos.size() == 1; }));
  ASSERT_TRUE(tocar("tipo 2/tipo"));
  ASSERT_TRUE(tocar("intento/exacto"));
  ASSERT_TRUE(tocar("campo referencia"));
  for (const char* k : {"4", "3", "2", "1"}) ASSERT_TRUE(tocar(std::string("teclado/teclado_numerico/") + k));
  paso("a3a-referencia");
  ASSERT_TRUE(tocar("intento/aceptar"));
  ASSERT_TRUE(hasta_que([&] { return cuenta().pagos.size() == 2; }));
  paso("a3b-dos-pagos");
  // Invoiced at its closing: the stand-in cloud on 127.0.0.1 answers the
  // invoicing requests; the program's invoice window and job, as the
  // application sets them.
  nube_prueba::Nube nube;
  ASSERT_TRUE(nube.iniciar("recorrido-factura", ctx()));
  nube_local::FacturacionLocal facturacion;
  facturacion.cargar_demo();
  facturacion.instalar(*nube);
  app_->poner_dialogo_factura(paneles::facturacion::modal_facturacion);
  paneles::facturacion::poner_lanzar_factura(
      [](const sistema::Contexto& c, paneles::facturacion::CuentaCompartida cuenta) {
        paneles::facturacion::lanzar_factura(cuenta, c);
      });
  struct Quitar {
    ~Quitar() { paneles::facturacion::poner_lanzar_factura(nullptr); }
  } quitar;
  ASSERT_TRUE(tocar("barra pagos/facturar"));
  paso("a4a-facturar");
  ASSERT_TRUE(tocar("barra pagos/cerrar cuenta"));
  // The closing notice, then the invoice window once its job has its
  // catalogues.
  const std::string por_hacer = "modal facturacion por hacer/";
  ASSERT_TRUE(hasta_que([&] { return a_.existe(por_hacer + "facturar"); }));
  paso("a4b-cerrada");
  ASSERT_TRUE(tocar_hasta_que_se_va("modal mensaje confirmacion/aceptar"));
  ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());
  paso("a5a-factura");
  ASSERT_TRUE(tocar(ruta_con(por_hacer + "campos/formulario/select forma pago")));
  paso("a5b-forma-pago");
  ASSERT_TRUE(tocar("select forma pago/1"));
  ASSERT_TRUE(tocar(por_hacer + "facturar"));
  ASSERT_TRUE(hasta_que([&] { return a_.existe("modal facturacion realizada/imprimir"); }));
  paso("a5c-facturada");
  ASSERT_TRUE(tocar_hasta_que_se_va("modal facturacion realizada/regresar"));
  // The closed account in its viewer: the two payments.
  ASSERT_TRUE(tocar(mp::OPCION_FUNCIONES));
  ASSERT_TRUE(tocar("entrada57"));
  ASSERT_TRUE(tocar("0/ver"));
  paso("a5d-visor");
  ASSERT_TRUE(tocar("modal visor precuenta/acciones/regresar"));
  ASSERT_TRUE(hasta_que_se_va("modal visor precuenta/acciones/regresar"));
  EXPECT_EQ(facturacion.facturadas().size(), 1u);
}

// A counter sale: the main menu's counter option, a new account, a coffee
// sent and paid exact in cash.
TEST_P(RecorridoCuenta, VentaDeMostrador) {
  entrar();
  ASSERT_NO_FATAL_FAILURE(abrir_corte());
  ASSERT_TRUE(tocar(mp::OPCION_MOSTRADOR));
  paso("a6a-mostrador");
  ASSERT_TRUE(tocar("barra cuenta crear/crear cuenta"));
  ASSERT_TRUE(hasta_que([&] { return !cuenta().id.empty(); }));
  ASSERT_TRUE(tocar("Bebidas"));
  ASSERT_TRUE(tocar("Café americano"));
  ASSERT_TRUE(hasta_que([&] { return cuenta().partidas.size() == 1; }));
  paso("a6b-mostrador-linea");
  barra("enviar");
  ASSERT_TRUE(hasta_que([&] { return basedatos::cuentas::todas_enviadas(cuenta()); }));
  ASSERT_TRUE(tocar("acciones/pagos"));
  paso("a6c-mostrador-pagos");
  ASSERT_TRUE(tocar("tipo 1/tipo"));
  ASSERT_TRUE(tocar("intento/exacto"));
  ASSERT_TRUE(tocar("intento/aceptar"));
  ASSERT_TRUE(hasta_que([&] { return cuenta().pagos.size() == 1; }));
  ASSERT_TRUE(tocar("barra pagos/cerrar cuenta"));
  paso("a6d-mostrador-cerrada");
}

INSTANTIATE_TEST_SUITE_P(Pantallas, RecorridoCuenta, ::testing::ValuesIn(recorrido::casos), recorrido::nombre_caso);

}  // namespace recorrido_cuenta_test
