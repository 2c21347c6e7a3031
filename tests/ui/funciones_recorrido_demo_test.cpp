// The demo branch's cash cut, end to end on the screen: user "1111" (the full
// level) creates a cut, records an entry and an exit, cancels one, closes
// blind and prints the cut on a virtual printer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "arnes.hpp"
#include "interface/aplicacion.hpp"
#include "basedatos/cortes.hpp"
#include "controles_ui/modal.hpp"
#include "impresora_virtual/impresora_virtual.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "mensajes/confirmacion.hpp"
#include "modelo/interfaz.hpp"
#include "paneles/datos_login.hpp"
#include "paneles/funciones/cortes/cortes.hpp"

namespace funciones_recorrido_demo_test {

namespace cz = paneles::funciones::cortes;
using namespace std::chrono_literals;

// Drives one cuts screen on a demo node in the server role, with the harness clicking the widgets
// and drawing the frames. Questions are answered through the shared confirmation, and results are
// read from the cuts table and from the virtual printer's running stream count. The steps build on
// each other: the balances checked at the end depend on the movements recorded and cancelled
// before.
TEST(RecorridoCortesDemo, CrearMoverAnularCerrarCiegoEImprimir) {
  prueba_cliente::Nodo demo(datos_demo::Rol::servidor);
  const sistema::Contexto& ctx = demo.ctx;
  impresora_virtual::Opciones o;
  o.ip = "127.0.0.63";
  auto impresora = impresora_virtual::ImpresoraVirtual::iniciar(o);
  ASSERT_TRUE(impresora) << impresora.error();
  ctx.sistema.config_interfaz->bloquear()->impresora_predet =
      modelo::interfaz::InfoImpresora{modelo::MetodoCom::TcpIpv4, (*impresora)->direccion(), 576};
  ctx.sistema.config_interfaz->bloquear()->sin_teclado = false;
  ctx.usuario->poner(1);  // "1111"

  arnes::Arnes a;
  // Held by pointer so that it can be destroyed before the printer stops and the node goes away.
  // The drawing function refers to it, so no frame may be drawn after the reset.
  auto pantalla = std::make_unique<cz::Cortes>(cz::Cortes::nuevo(ctx));
  interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
  a.dibujar = [&] {
    pantalla->mostrar(demo.ctx);
    controles_ui::elevar_capas(*ctx.capas_modal);
  };
  // Writes the accepting answer and draws two frames, in which the screen picks it up and shows
  // the result.
  auto aceptar = [&] {
    ctx.confirmacion->bloquear()->respuesta = 2;
    a.cuadro(2);
  };
  a.cuadro(2);
  ASSERT_TRUE(a.clic("crear_corte"));
  aceptar();
  ASSERT_TRUE(pantalla->corte_sel);
  const std::string id = *pantalla->corte_sel;

  // A failed ASSERT in here leaves this lambda, not the test, which then goes on to the stream
  // count.
  auto movimiento = [&](const char* tipo, const char* monto, const char* concepto) {
    ASSERT_TRUE(a.clic("nuevo_movimiento"));
    a.cuadro();
    ASSERT_TRUE(pantalla->movimiento_manual);
    ASSERT_TRUE(a.clic(tipo));
    // The amount and the concept are set on the dialog's own fields; the clicks cover the type and
    // the accept button.
    pantalla->movimiento_manual->monto = monto;
    pantalla->movimiento_manual->concepto = concepto;
    ASSERT_TRUE(a.clic("nuevo_movimiento/aceptar"));
    a.cuadro();
    EXPECT_FALSE(pantalla->movimiento_manual);
  };
  movimiento("entrada", "500", "Fondo de caja");
  movimiento("salida", "120.50", "Pago a proveedor");
  // Each movement sends a pulse and a ticket, so two movements make 2 x 2 = 4 streams.
  ASSERT_TRUE((*impresora)->esperar_flujos(4, 20s)) << "two pulses and two tickets";

  a.cuadro();
  // Rows count from 0, so row 1 is the exit of 120.50.
  ASSERT_TRUE(a.clic("1/anular"));
  aceptar();
  basedatos::cortes::Corte k = *ctx.sistema.cortes->bloquear()->buscar(id);
  EXPECT_TRUE(k.movimientos_fs[0].activo);
  EXPECT_FALSE(k.movimientos_fs[1].activo);
  // The balance was 500 - 120.50 = 379.50; cancelling the exit brings it back to 500, and the
  // movement stays listed as inactive.
  EXPECT_EQ(k.saldo_fs_fin, *librerias::Decimal::desde_texto("500"));

  // The full level works blind: the counted cash closes the cut.
  EXPECT_FALSE(a.existe("imprimir_resumen"));
  // The cut expects 500 and 480 is counted, so the difference is 20 and shows as a shortage.
  pantalla->saldo_final_texto = "480";
  ASSERT_TRUE(a.clic("cerrar_corte"));
  aceptar();
  k = *ctx.sistema.cortes->bloquear()->buscar(id);
  EXPECT_FALSE(k.es_abierto);
  EXPECT_EQ(k.direfencia_fs, *librerias::Decimal::desde_texto("20"));
  a.cuadro(2);
  EXPECT_TRUE(a.existe("Faltante"));
  ASSERT_TRUE(a.clic("imprimir_resumen"));
  // The four movement streams count too, so the report is the fifth.
  ASSERT_TRUE((*impresora)->esperar_flujos(5, 20s)) << "the cut report";
  EXPECT_EQ((*impresora)->cuentas().errores, 0u);
  EXPECT_EQ(arnes::ids_repetidos(a.entradas()), "");
  pantalla.reset();
  datos_login::vaciar_pendiente(ctx);
  (*impresora)->detener();
}

}  // namespace funciones_recorrido_demo_test
