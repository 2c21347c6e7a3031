// Pieces other screens draw: the confirmation body's widths and buttons,
// the clock's texts, the fingerprint-validation body and the sync-server
// dialog's heading.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "librerias/subhilo.hpp"
#include "librerias/tiempo.hpp"
#include "mensajes/confirmacion.hpp"
#include "paneles/funciones/sistema_vireon.hpp"
#include "perifericos/huella_dialogos.hpp"
#include "controles_ui/widgets.hpp"
#include "widgets_comun.hpp"

namespace cuenta_piezas_test {

TEST(PiezasConfirmacion, AnchosYBotones) {
  // Each pair is a screen width and the least width the body may take on it: at least 300 on a 600
  // screen, at least 400 on a 1024 one.
  for (const auto& [pantalla, minimo] : {std::pair{600.0f, 300.0f}, std::pair{1024.0f, 400.0f}}) {
    widgets_prueba::Banco b{ImVec2(pantalla, 600)};
    std::uint8_t respuesta = 1;
    bool cerrar = false;
    float ancho = 0;
    b.dibujar = [&] {
      // The group turns the whole body into one item, so the size read after EndGroup covers all
      // of it and not just its last widget.
      ImGui::BeginGroup();
      mensajes::cuerpo_confirmacion("¿Desea anular el pago?", 2, respuesta, {}, cerrar);
      ImGui::EndGroup();
      ancho = ImGui::GetItemRectSize().x;
    };
    b.a.cuadro(2);
    EXPECT_GE(ancho, minimo) << pantalla;
    const auto* no = b.a.buscar("no");
    const auto* si = b.a.buscar("si");
    ASSERT_TRUE(no && si);
    EXPECT_FLOAT_EQ(no->max.x - no->min.x, si->max.x - si->min.x);
    EXPECT_FLOAT_EQ(si->min.x - no->max.x, 10);
    ASSERT_TRUE(b.a.clic("si"));
    // Accepting only moves the answer from 1 to 2 and leaves cerrar false; declining is what sets
    // cerrar.
    EXPECT_EQ(respuesta, 2);
    EXPECT_FALSE(cerrar);
    ASSERT_TRUE(b.a.clic("no"));
    EXPECT_TRUE(cerrar);
  }
  widgets_prueba::Banco b;
  std::uint8_t respuesta = 1;
  bool cerrar = false;
  b.dibujar = [&] { mensajes::cuerpo_confirmacion("Aviso", 0, respuesta, {}, cerrar); };
  b.a.cuadro(2);
  // With 0 as the second argument there is nothing to decline, and the single button closes at
  // once.
  EXPECT_FALSE(b.a.existe("no"));
  ASSERT_TRUE(b.a.clic("aceptar"));
  EXPECT_TRUE(cerrar);
}

TEST(PiezasReloj, TextosFijos) {
  // Hour 0 reads as 12 AM and minute 5 is padded to 05, while hours and days below ten get no
  // leading zero.
  EXPECT_EQ(librerias::tiempo::hora_12h({0, 5, 0}), "12:05 AM");
  EXPECT_EQ(librerias::tiempo::hora_12h({13, 0, 0}), "1:00 PM");
  EXPECT_EQ(librerias::tiempo::fecha_corta({2026, 8, 3}), "3 Ago 2026");
}

TEST(PiezasHuellaYVireon, Textos) {
  widgets_prueba::Banco b;
  bool regresar = false;
  b.dibujar = [&] {
    perifericos::huella::cuerpo_validando(b.ctx);
    paneles::funciones::sistema::columna_estado_vireon([&] {
      // The heading is called before the || so it is drawn every frame, and a true result survives
      // later frames that return false.
      regresar = paneles::funciones::sistema::titulo_estado_vireon(b.ctx, 600) || regresar;
      paneles::funciones::sistema::area_clientes_vireon(b.ctx, [] { controles_ui::etiqueta("cliente"); });
    });
  };
  b.a.cuadro(3);
  EXPECT_TRUE(b.a.existe("Validando huella..."));
  EXPECT_TRUE(b.a.existe("Estado Vireon"));
  EXPECT_TRUE(b.a.existe("cliente"));
  ASSERT_TRUE(b.a.clic("Regresar"));
  EXPECT_TRUE(regresar);
}

}  // namespace cuenta_piezas_test
