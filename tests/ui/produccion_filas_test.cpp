// The production-order rows: the recipe quantity's text, and the "Usado"
// cell as a keypad field titled with the name and measure, or plain text.
#include <gtest/gtest.h>

#include <vector>

#include "controles_ui/ui_teclado_numerico.hpp"
#include "paneles/inventario/produccion/filas.hpp"
#include "widgets_comun.hpp"

namespace produccion_filas_test {

namespace prod = paneles::inventario::produccion;
using basedatos::produccion::Partida;

// Checks how the rows of a production order turn quantities into text, share out the table's width
// and show the used amount. The first two tests call the formatting and width functions directly.
// The others draw the rows through a fixture whose callback reads its `editable` flag on each
// frame, so a test sets the flag before it asks for frames, then looks at the labels and paths
// drawn.
librerias::Decimal D(std::string_view t) { return librerias::Decimal::desde_texto(t).value(); }

TEST(ProduccionFilas, TextoDeReceta) {
  EXPECT_EQ(prod::texto_receta(D("2.500000")), "2.5");
  EXPECT_EQ(prod::texto_receta(D("1500")), "1,500");
  // A 5 in the seventh decimal does not raise the sixth: 0.0000005 gives "0", and 1234.1234565
  // below keeps 123456.
  EXPECT_EQ(prod::texto_receta(D("0.0000005")), "0");
  EXPECT_EQ(prod::texto_receta(D("1234.1234565")), "1,234.123456");
}

// The "Usado" cell holds its keypad field at any width; where 0.2 of the
// table fits it, the columns keep 0.18, 0.2, 0.15 and 0.47.
TEST(ProduccionFilas, AnchosDeLasColumnas) {
  for (float ancho : {1050.0f, 427.0f, 300.0f}) {
    SCOPED_TRACE(ancho);
    const prod::AnchosPartidas a = prod::AnchosPartidas::de(ancho);
    const float w = ancho - 50;
    EXPECT_GE(a.usado, prod::kAnchoCeldaUsado);
    // The four widths still add up to the table less 50, so what a narrow table gives "Usado"
    // beyond its share comes out of the others: at 300 they divide 250.
    EXPECT_NEAR(a.receta + a.usado + a.medida + a.titulo, w, 0.01f);
    EXPECT_GE(a.titulo, 0.0f);
  }
  const prod::AnchosPartidas ancha = prod::AnchosPartidas::de(1050);
  EXPECT_FLOAT_EQ(ancha.receta, 180);
  EXPECT_FLOAT_EQ(ancha.usado, 200);
  EXPECT_FLOAT_EQ(ancha.medida, 150);
  EXPECT_FLOAT_EQ(ancha.titulo, 470);
}

struct FilasProduccion : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(900, 400)};
  std::vector<Partida> partidas{Partida{"p1", "Harina", D("2.500000"), "2.4", "kg", false},
                                Partida{"p2", "Sal", D("1500"), "1490", "g", true}};
  bool editable = true;
  FilasProduccion() {
    b.sin_teclado(true);
    b.dibujar = [this] { prod::columna_partidas(b.ctx, prod::AnchosPartidas::de(800), partidas, editable); };
  }
  bool hay(std::string_view etiqueta) {
    for (const auto& e : b.a.entradas())
      if (e.etiqueta == etiqueta) return true;
    return false;
  }
};

TEST_F(FilasProduccion, UsadoEditableAbreElTecladoConSuTitulo) {
  b.a.cuadro(2);
  EXPECT_TRUE(hay("2.5"));
  EXPECT_TRUE(hay("1,500"));
  ASSERT_TRUE(b.a.tocar("campo:Harina (kg)"));
  b.a.cuadro(2);
  {
    const auto m = b.ctx.modal_numero->copia();
    EXPECT_TRUE(m.abierto);
    EXPECT_EQ(m.titulo, "Harina (kg)");
    EXPECT_EQ(m.modo, controles_ui::ModoTeclado::decimal(6));
  }
}

TEST_F(FilasProduccion, SinEdicionUsadoEsTexto) {
  editable = false;
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("campo:Harina (kg)"));
  EXPECT_TRUE(hay("2.4"));
  // The used amount is shown as its stored text, without the comma that the recipe's 1500 gets.
  EXPECT_TRUE(hay("1490"));
  EXPECT_TRUE(hay("kg"));
  EXPECT_TRUE(hay("Sal"));
}

}  // namespace produccion_filas_test
