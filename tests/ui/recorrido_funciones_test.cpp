// The tour's walk through the back-office functions and production, as the
// full level meets them on the demo branch: the functions panel and each
// of its entries (the cash cut with its movement, count, closing and
// summary; the drawer and the end of day; the four order-routing editors;
// fingerprint registration; the Sistema section's dialogs), the
// production panel with an order's detail and a new order, and the apps
// panel with an order's viewer. The cloud the fingerprint lookups,
// production and the apps ask is the stand-in on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "recorrido.hpp"
#include "comun/nube_prueba.hpp"
#include "datos_demo/demo.hpp"
#include "nube_local/huellas.hpp"
#include "nube_local/roles.hpp"
#include "paneles/funciones/cortes/cortes.hpp"
#include "paneles/funciones/direccion_ord.hpp"
#include "librerias/tiempo.hpp"
#include "paneles/menu_principal.hpp"
#include "plataforma/red_local.hpp"

namespace recorrido_funciones_test {

namespace mp = paneles::menu_principal;

class RecorridoFunciones : public recorrido::Recorrido {
 protected:
  void SetUp() override {
    recorrido::Recorrido::SetUp();
    if (HasFatalFailure()) return;
    // This machine's network as the screens see it: loopback only, where
    // nothing may be scanned (the network and printer searches find none).
    auto red = std::make_shared<red::EntornoRed>(red::entorno_real());
    red->ip_local = [] { return std::optional<std::string>("127.0.0.1"); };
    red->escaneable = [](std::string_view) { return false; };
    red->eco = [](const std::string&, std::chrono::milliseconds) { return false; };
    red->vecinos = [] { return std::vector<red::VecinoRed>{}; };
    app_->contexto.entorno_red = std::move(red);
    auto nube = nube_.iniciar("recorrido-funciones", ctx());
    ASSERT_TRUE(nube) << nube.error();
    // The demo's orders opened within the last hour of the frames' clock
    // (which starts at 18:00).
    datos_demo::Produccion demo = datos_demo::produccion();
    const librerias::tiempo::FechaHora ahora = librerias::tiempo::ahora_local(*a_.reloj);
    const auto hace = [&](int minutos) {
      librerias::tiempo::FechaHora f = ahora;
      f.hora.hora = static_cast<std::uint8_t>(ahora.hora.hora - 1);
      f.hora.minuto = static_cast<std::uint8_t>(60 - minutos);
      return f;
    };
    std::map<std::string, librerias::tiempo::FechaHora> apertura;
    for (auto& c : demo.categorias)
      for (auto& o : c.ordenes) o.fecha_ap = apertura[o.id] = hace(10 + 12 * static_cast<int>(apertura.size()));
    for (auto& d : demo.detalles)
      if (apertura.contains(d.id)) d.fecha_ap = apertura[d.id];
    produccion_.poner_grupos(std::move(demo.grupos));
    for (auto& d : demo.detalles) produccion_.poner_detalle(std::move(d));
    produccion_.poner_categorias(std::move(demo.categorias));
    produccion_.instalar(*nube_);
    huellas_.poner_persona("Usuarios", "7", "Ana Torres", {2, 7});
    huellas_.poner_persona("Empleados", "12", "Luis Prado", {});
    huellas_.instalar(*nube_);
    // Two orders of a delivery app waiting on the apps panel.
    for (const auto& [id, nombre, cliente] : {std::tuple{31, "Pedido 31", "Marta Ruiz"}, {32, "Pedido 32", "Jorge Gil"}}) {
      nube_local::PrecuentasLocal::Entrada e;
      e.id_prc = id;
      e.nom_app = "Entregas";
      e.nom_c = nombre;
      e.nom_cli = cliente;
      e.detalle_json = fmt::format(
          R"({{"id_prc":{},"modo_orden":1,"tipo_pago":0,"status":"P","cerrado":false,"id_store":"s1","id_orden":"o{}",)"
          R"("articulos":[{{"id_art":10,"cant":"2","pu":"95"}},{{"id_art":20,"cant":"1","pu":"30"}}],"descuento":"0",)"
          R"("monto":"220","dir_entrega":"Calle 5 de Mayo 12","lat_entrega":"19.4","lng_entrega":"-99.1",)"
          R"("notas":"Sin cebolla","id_c":""}})",
          id, id);
      precuentas_.agregar(std::move(e));
    }
    precuentas_.instalar(*nube_);
  }
  void TearDown() override {
    // The screens' jobs may still be asking the cloud: the application
    // goes first.
    recorrido::Recorrido::TearDown();
    nube_.detener();
    ::unsetenv("QUOVI_CA_ARCHIVO");
  }

  /// One step, named in the dump of every widget (QUOVI_VOLCAR).
  void paso(const std::string& nombre) {
    if (std::getenv("QUOVI_VOLCAR")) fmt::print("=== {}\n", nombre);
    recorrido::Recorrido::paso(nombre);
  }

  /// The wheel over the screen's middle until `que` is drawn whole inside
  /// the display's band between `arriba` and `abajo` points from its edges.
  void a_la_vista(std::string_view que, float arriba = 80, float abajo = 40) {
    const ImVec2 pantalla = GetParam().pantalla;
    for (int i = 0; i < 40; ++i) {
      const auto* e = a_.buscar(que);
      ASSERT_NE(e, nullptr) << "no \"" << que << "\" on screen";
      float giro = 0;
      if (e->max.y > pantalla.y - abajo) giro = -1;
      else if (e->min.y < arriba) giro = 1;
      if (giro == 0) return;
      a_.mover(ImVec2(pantalla.x / 2, pantalla.y / 2));
      a_.rueda(giro);
      a_.cuadro(2);
    }
    ADD_FAILURE() << "\"" << que << "\" cannot be scrolled into view";
  }

  /// A tap on a button of the open entry dialog (its path holds the
  /// moment it opened).
  bool tocar_en_entrada(std::string_view boton) {
    const std::string sufijo = "/" + std::string(boton);
    const auto hallar = [&]() -> std::string {
      for (const auto& e : a_.entradas())
        if (e.ruta.find("_modal_") != std::string::npos && e.ruta.ends_with(sufijo)) return e.ruta;
      return {};
    };
    if (!a_.cuadros_hasta([&] { return !hallar().empty(); })) {
      ADD_FAILURE() << "no entry dialog with \"" << boton << "\"";
      return false;
    }
    return tocar(hallar());
  }

  /// Frames until no job runs in the worker slot (its status dialog gone).
  void esperar_trabajo() {
    EXPECT_TRUE(a_.cuadros_hasta([&] { return !ctx().subhilo.hilo->bloquear()->has_value(); }))
        << "a job still runs";
    a_.cuadro();
  }

  /// The path of the `n`-th field (from 0, in drawing order) whose path
  /// holds `dentro`: a field's name is its title in the screen's language.
  std::string campo(std::string_view dentro, std::size_t n = 0) {
    std::string ruta;
    a_.cuadros_hasta(
        [&] {
          std::size_t i = 0;
          for (const auto& e : a_.entradas())
            if (e.clase == "campo" && e.ruta.find(dentro) != std::string::npos && i++ == n) {
              ruta = e.ruta;
              return true;
            }
          return false;
        });
    EXPECT_FALSE(ruta.empty()) << "no field " << n << " in \"" << dentro << "\"";
    return ruta;
  }
  /// Frames until a toast shows.
  bool hasta_un_aviso() {
    return a_.cuadros_hasta(
        [&] {
          for (const auto& e : a_.entradas())
            if (e.clase == "mensaje") return true;
          return false;
        });
  }

  /// The toasts' texts, for a failure's message.
  std::string avisos() const {
    std::string t;
    for (const auto& m : ctx().mensajes->copia().mensajes) t += m.texto + " | ";
    return t;
  }

  /// Frames until `que` is no longer drawn.
  bool hasta_que_se_vaya(std::string_view que) {
    return a_.cuadros_hasta([&] { return !a_.existe(que); });
  }
  /// Frames until `que` is drawn.
  bool hasta_que_este(std::string_view que) {
    return a_.cuadros_hasta([&] { return a_.existe(que); });
  }

  /// Taps every toast away: their area at the screen's top left takes the
  /// taps meant for what lies under it.
  void cerrar_avisos() {
    for (int i = 0; i < 20; ++i) {
      const controles_ui::registro::Entrada* aviso = nullptr;
      for (const auto& e : a_.entradas())
        if (e.clase == "mensaje") aviso = &e;
      if (!aviso) return;
      const std::string ruta = aviso->ruta;
      a_.clic(ruta);
      a_.cuadros_hasta([&] { return !a_.existe(ruta); }, std::chrono::seconds(2));
    }
  }

  /// Back to the functions panel from a screen with "regresar".
  void a_funciones() {
    cerrar_avisos();
    ASSERT_TRUE(tocar("regresar"));
    ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());
    ASSERT_TRUE(tocar(mp::OPCION_FUNCIONES));
    ASSERT_TRUE(hasta_que_este("entrada58"));
  }

  nube_prueba::Nube nube_;
  nube_local::ProduccionLocal produccion_;
  nube_local::HuellasLocal huellas_;
  nube_local::PrecuentasLocal precuentas_;
};

// The cash cut: created through its confirmation, a cash movement with its
// amount and concept keyboards, the movement's cancellation asked, the
// count typed, the closing confirmed, the closed cut's summary and its
// print asked of a server with no printer; then back under the toast.
TEST_P(RecorridoFunciones, ElCorteDeCaja) {
  entrar();
  ASSERT_TRUE(tocar(mp::OPCION_FUNCIONES));
  paso("70-funciones");
  ASSERT_TRUE(tocar("entrada58"));
  ASSERT_TRUE(esperar_pantalla<paneles::funciones::cortes::Cortes>());
  paso("71a-cortes-sin-corte");
  ASSERT_TRUE(tocar("crear_corte"));
  paso("71b-confirmar-crear");
  ASSERT_TRUE(tocar("modal mensaje confirmacion/si"));
  ASSERT_TRUE(hasta_que_este("nuevo_movimiento"));
  paso("71c-corte-abierto");
  ASSERT_TRUE(tocar("nuevo_movimiento"));
  ASSERT_TRUE(hasta_que_este("nuevo_movimiento/aceptar"));
  paso("72a-movimiento");
  ASSERT_TRUE(tocar("nuevo_movimiento/entrada"));
  ASSERT_TRUE(tocar(campo("/nuevo_movimiento/campo:", 0)));
  paso("72b-movimiento-monto");
  for (const char* tecla : {"2", "5", "0"}) ASSERT_TRUE(tocar(std::string("teclado_numerico/") + tecla));
  ASSERT_TRUE(tocar_en_entrada("aceptar"));
  ASSERT_TRUE(tocar(campo("/nuevo_movimiento/campo:", 1)));
  paso("72c-movimiento-concepto");
  a_.escribir("Fondo de caja");
  a_.cuadro();
  ASSERT_TRUE(tocar_en_entrada("aceptar"));
  ASSERT_TRUE(tocar("nuevo_movimiento/aceptar"));
  ASSERT_TRUE(hasta_que_se_vaya("nuevo_movimiento/aceptar")) << avisos();
  EXPECT_TRUE(a_.existe("Fondo de caja")) << "the movement is listed";
  paso("72d-movimiento-registrado");
  ASSERT_TRUE(tocar("0/anular"));
  paso("72e-confirmar-anular");
  ASSERT_TRUE(tocar("modal mensaje confirmacion/no"));
  ASSERT_TRUE(hasta_que_se_vaya("modal mensaje confirmacion/no"));
  ASSERT_TRUE(tocar(campo("/cierre/campo:")));
  paso("73a-contado");
  for (const char* tecla : {"2", "5", "0"}) ASSERT_TRUE(tocar(std::string("teclado_numerico/") + tecla));
  ASSERT_TRUE(tocar_en_entrada("aceptar"));
  ASSERT_TRUE(tocar("cerrar_corte"));
  paso("73b-confirmar-cierre");
  ASSERT_TRUE(tocar("modal mensaje confirmacion/si"));
  ASSERT_TRUE(hasta_que_este("imprimir_resumen")) << avisos();
  paso("73c-corte-cerrado");
  ASSERT_TRUE(tocar("imprimir_resumen"));
  ASSERT_TRUE(hasta_un_aviso());
  paso("73d-resumen-sin-impresora");
  // The top bar's "Regresar" lies under the toast area: it takes its tap.
  ASSERT_TRUE(tocar("regresar"));
  ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());
}

// The end of day's confirmation, refused, and the drawer, which the demo's
// server cannot open without a printer.
TEST_P(RecorridoFunciones, ElFinDelDiaYLaGaveta) {
  entrar();
  ASSERT_TRUE(tocar(mp::OPCION_FUNCIONES));
  ASSERT_TRUE(tocar("entrada56"));
  paso("74a-fin-de-dia");
  ASSERT_TRUE(tocar("modal mensaje confirmacion/no"));
  ASSERT_TRUE(hasta_que_se_vaya("modal mensaje confirmacion/no"));
  ASSERT_TRUE(tocar("entrada59"));
  ASSERT_TRUE(hasta_un_aviso());
  paso("74b-abrir-gaveta");
}

// The routing editors, one per origin and destination kind, each with its
// destination dialog where a category and an origin are chosen.
TEST_P(RecorridoFunciones, LaDireccionDeOrdenes) {
  entrar();
  ASSERT_TRUE(tocar(mp::OPCION_FUNCIONES));
  const std::pair<const char*, const char*> editores[] = {
      {"entrada60", "75a-terminales-impresoras"},
      {"entrada61", "75b-mesas-impresoras"},
      {"entrada62", "75c-terminales-videos"},
      {"entrada63", "75d-mesas-videos"},
  };
  for (const auto& [entrada, nombre] : editores) {
    ASSERT_TRUE(tocar(entrada)) << nombre;
    ASSERT_TRUE(a_.cuadros_hasta([&] { return actual<paneles::funciones::direccion_ord::DireccionOrd>() != nullptr; }))
        << nombre;
    paso(nombre);
    ASSERT_TRUE(tocar("cat"));
    ASSERT_TRUE(tocar("seleccionar_todo"));
    ASSERT_TRUE(tocar("cambiar_destino"));
    ASSERT_TRUE(hasta_que_este("regresar_modal"));
    paso(std::string(nombre) + "-destino");
    ASSERT_TRUE(tocar("regresar_modal"));
    ASSERT_TRUE(hasta_que_se_vaya("regresar_modal"));
    a_funciones();
  }
}

// Fingerprint registration: the id asked on a keypad, the person's hands
// from the cloud, a finger's capture; then the employees' id dialog.
TEST_P(RecorridoFunciones, LasHuellasDigitales) {
  entrar();
  ASSERT_TRUE(tocar(mp::OPCION_FUNCIONES));
  ASSERT_TRUE(tocar("entrada65"));
  ASSERT_TRUE(hasta_que_este("pedir_id/siguiente"));
  paso("76a-huellas-usuario");
  ASSERT_TRUE(tocar("teclado_numerico/7"));
  ASSERT_TRUE(tocar("pedir_id/siguiente"));
  ASSERT_TRUE(hasta_que_este("registro/regresar")) << avisos();
  paso("76b-huellas-manos");
  ASSERT_TRUE(tocar("dedo_3"));
  ASSERT_TRUE(hasta_que_este("registrando/cancelar")) << avisos();
  paso("76c-huella-captura");
  ASSERT_TRUE(tocar("registrando/cancelar"));
  ASSERT_TRUE(hasta_que_se_vaya("registrando/cancelar"));
  ASSERT_TRUE(tocar("registro/regresar"));
  ASSERT_TRUE(hasta_que_se_vaya("registro/regresar"));
  ASSERT_TRUE(tocar("entrada66"));
  ASSERT_TRUE(hasta_que_este("pedir_id/siguiente"));
  paso("76d-huellas-empleado");
}

// The Sistema section at the panel's end and its dialogs: the printer
// selector with its methods' list, the kitchen printers, the print log,
// the network scanner and the sync server's status; last the test page,
// which the demo's server has no printer for.
TEST_P(RecorridoFunciones, ElSistema) {
  entrar();
  ASSERT_TRUE(tocar(mp::OPCION_FUNCIONES));
  ASSERT_TRUE(hasta_que_este("sistema/red/escaner"));
  a_la_vista("sistema/red/escaner");
  paso("77a-sistema");
  ASSERT_TRUE(tocar("impresora_predet/impresora"));
  ASSERT_TRUE(hasta_que_este("selector_impresora/regresar"));
  esperar_trabajo();
  paso("77b-selector-impresora");
  ASSERT_TRUE(tocar("selector metodo comunicacion"));
  ASSERT_TRUE(hasta_que_este("selector metodo comunicacion/0"));
  paso("77b2-selector-metodos");
  // The method already chosen: the list closes and nothing is searched.
  ASSERT_TRUE(tocar("selector metodo comunicacion/0"));
  ASSERT_TRUE(hasta_que_se_vaya("selector metodo comunicacion/0"));
  ASSERT_TRUE(tocar("selector_impresora/regresar"));
  ASSERT_TRUE(hasta_que_se_vaya("selector_impresora/regresar"));
  // Each dialog opened by its button and closed by its "Regresar".
  struct Dialogo {
    const char* abrir;
    const char* regresar;
    const char* paso;
  };
  for (const Dialogo& d : {Dialogo{"impresoras_comandas/listado", "impresoras_comandas/regresar", "77c-impresoras-comandas"},
                           Dialogo{"impresoras_comandas/logs", "logs/regresar", "77d-registro-impresion"},
                           Dialogo{"red/escaner", "escaner/regresar", "77e-escaner"},
                           Dialogo{"red/estado_vireon", "regresar vireon", "77f-estado-servidor"}}) {
    ASSERT_TRUE(tocar(d.abrir));
    ASSERT_TRUE(hasta_que_este(d.regresar));
    paso(d.paso);
    ASSERT_TRUE(tocar(d.regresar));
    ASSERT_TRUE(hasta_que_se_vaya(d.regresar));
  }
  ASSERT_TRUE(tocar("impresora_predet/prueba"));
  ASSERT_TRUE(hasta_un_aviso());
  esperar_trabajo();
  paso("77g-prueba-impresion");
}

// Production on the stand-in cloud: the open orders by category, an
// order's detail with its quantity keypad, its cancellation asked and its
// ingredients confirmed.
TEST_P(RecorridoFunciones, LaProduccion) {
  entrar();
  ASSERT_TRUE(tocar(mp::OPCION_PRODUCCION));
  ASSERT_TRUE(hasta_que_este("Salsa verde")) << avisos();
  esperar_trabajo();
  paso("80a-produccion");
  ASSERT_TRUE(tocar("Salsa verde"));
  ASSERT_TRUE(hasta_que_este("visor_orden/regresar")) << avisos();
  esperar_trabajo();
  paso("80b-orden");
  ASSERT_TRUE(tocar("campo:Tomate verde (kg)"));
  paso("80c-orden-cantidad");
  for (const char* tecla : {"2", ".", "5"}) ASSERT_TRUE(tocar(std::string("teclado_numerico/") + tecla));
  ASSERT_TRUE(tocar_en_entrada("aceptar"));
  ASSERT_TRUE(tocar("visor_orden/cancelar"));
  paso("80d-orden-confirmar-cancelar");
  ASSERT_TRUE(tocar("modal mensaje confirmacion/no"));
  ASSERT_TRUE(hasta_que_se_vaya("modal mensaje confirmacion/no"));
  ASSERT_TRUE(tocar("visor_orden/confirmar_ingredientes"));
  ASSERT_TRUE(hasta_que_este("visor_orden/confirmar_resultados")) << avisos();
  esperar_trabajo();
  paso("80e-orden-ingredientes-confirmados");
}

// A new production order: its groups, a group's batches, a batch's
// preview, the batches typed on a keypad, and the order created.
TEST_P(RecorridoFunciones, UnaOrdenDeProduccionNueva) {
  entrar();
  ASSERT_TRUE(tocar(mp::OPCION_PRODUCCION));
  ASSERT_TRUE(hasta_que_este("Salsa verde")) << avisos();
  esperar_trabajo();
  ASSERT_TRUE(tocar("nueva_orden"));
  ASSERT_TRUE(hasta_que_este("nueva_orden/crear")) << avisos();
  esperar_trabajo();
  paso("81a-nueva-orden");
  ASSERT_TRUE(tocar("grupos/salsas"));
  paso("81b-nueva-orden-grupo");
  const auto* lote = a_.buscar("area_lotes");
  ASSERT_NE(lote, nullptr);
  std::string primero;
  for (const auto& e : a_.entradas())
    if (primero.empty() && e.ruta.find("/area_lotes/lotes/") != std::string::npos && e.clase == "boton") primero = e.ruta;
  ASSERT_FALSE(primero.empty()) << "no batch for the group";
  ASSERT_TRUE(tocar(primero));
  paso("81c-nueva-orden-lote");
  ASSERT_TRUE(tocar(campo("/nueva_orden/campo:")));
  paso("81d-nueva-orden-lotes");
  ASSERT_TRUE(tocar("teclado_numerico/3"));
  ASSERT_TRUE(tocar_en_entrada("aceptar"));
  ASSERT_TRUE(tocar("nueva_orden/crear"));
  ASSERT_TRUE(hasta_que_se_vaya("nueva_orden/crear")) << avisos();
  esperar_trabajo();
  paso("81e-orden-creada");
}

// The apps panel with the orders the stand-in cloud lists, and an order's
// viewer with its detail.
TEST_P(RecorridoFunciones, LasApps) {
  // The frames' clock a quarter of an hour after the stand-in's orders
  // were placed (12 Aug 2025, 11:30 local).
  const librerias::tiempo::FechaHora pedido{{2025, 8, 12}, {11, 45, 0, 0}};
  a_.reloj->poner(librerias::Instante(std::chrono::seconds(librerias::tiempo::segundos_desde_epoca(pedido)) -
                                      std::chrono::seconds(a_.reloj->desfase_local(a_.reloj->ahora()))));
  entrar();
  ASSERT_TRUE(tocar(mp::OPCION_APPS));
  ASSERT_TRUE(hasta_que_este("Pedido 31")) << avisos();
  esperar_trabajo();
  paso("82a-apps");
  ASSERT_TRUE(tocar("Pedido 32"));
  esperar_trabajo();
  paso("82b-apps-pedido");
}

INSTANTIATE_TEST_SUITE_P(Pantallas, RecorridoFunciones, ::testing::ValuesIn(recorrido::casos), recorrido::nombre_caso);

}  // namespace recorrido_funciones_test
