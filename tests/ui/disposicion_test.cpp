// The layout layer: edge panels take their strip and leave the rest, rows
// place their items right to left, centred or wrapped, frames keep margins.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "arnes.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/widgets.hpp"

namespace disposicion_test {

namespace d = controles_ui::disposicion;
using controles_ui::boton;

TEST(Disposicion, LosPanelesDeBordeDejanElRestoAlCentral) {
  arnes::Arnes a(ImVec2(1000, 700));
  d::Rect libre_central;
  a.dibujar = [&] {
    d::panel_superior("arriba", {std::nullopt, d::Margen::igual(10), 20}, [] { boton("Menu###menu"); });
    d::panel_inferior("abajo", {std::nullopt, d::Margen::igual(10), 20}, [] { controles_ui::etiqueta("pie"); });
    d::panel_izquierdo("lado", 150, {}, [] { controles_ui::etiqueta("lado"); });
    libre_central = d::disponible();
    d::panel_central("centro", {}, [] { boton("Cobrar###cobrar", ImVec2(-1, 0)); });
  };
  a.cuadro(4);
  ImGuiWindow* arriba = ImGui::FindWindowByName("arriba");
  ImGuiWindow* abajo = ImGui::FindWindowByName("abajo");
  ImGuiWindow* centro = ImGui::FindWindowByName("centro");
  ASSERT_TRUE(arriba && abajo && centro);
  EXPECT_EQ(arriba->Pos.y, 0);
  EXPECT_EQ(arriba->Size.x, 1000);
  EXPECT_EQ(abajo->Pos.y + abajo->Size.y, 700);
  // No gap and no overlap between the strips.
  EXPECT_EQ(centro->Pos.y, arriba->Size.y);
  EXPECT_EQ(centro->Pos.y + centro->Size.y, abajo->Pos.y);
  EXPECT_EQ(centro->Pos.x, 150);
  EXPECT_EQ(libre_central.min.x, 150);
  // The top panel is as tall as its content and margins.
  const auto* menu = a.buscar("arriba/menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_NEAR(arriba->Size.y, (menu->max.y - menu->min.y) + 20, 1.0);
  // A full-width button in the central panel ends at its right edge.
  const auto* cobrar = a.buscar("cobrar");
  ASSERT_NE(cobrar, nullptr);
  EXPECT_NEAR(cobrar->max.x, 1000, 1.0);
}

TEST(Disposicion, FilaDeDerechaAIzquierda) {
  arnes::Arnes a(ImVec2(800, 600));
  a.dibujar = [&] {
    d::panel_central("c", {std::nullopt, d::Margen::igual(20), 20}, [] {
      d::Fila f("barra", d::Direccion::derecha_izquierda);
      f.item([] { boton("Salir###salir"); });
      f.item([] { boton("Ayuda###ayuda"); });
    });
  };
  a.cuadro(3);
  const auto* salir = a.buscar("salir");
  const auto* ayuda = a.buscar("ayuda");
  ASSERT_TRUE(salir && ayuda);
  EXPECT_NEAR(salir->max.x, 780, 1.0);  // at the right edge, inside the margin
  EXPECT_LT(ayuda->max.x, salir->min.x);
  EXPECT_EQ(ayuda->min.y, salir->min.y);
}

TEST(Disposicion, FilaCentrada) {
  arnes::Arnes a(ImVec2(800, 600));
  a.dibujar = [&] {
    d::panel_central("c", {}, [] {
      d::Fila f("fila", d::Direccion::centrada);
      f.item([] { boton("A###a", ImVec2(100, 40)); });
      f.item([] { boton("B###b", ImVec2(100, 40)); });
    });
  };
  a.cuadro(3);
  const auto* ia = a.buscar("a");
  const auto* ib = a.buscar("b");
  ASSERT_TRUE(ia && ib);
  EXPECT_NEAR((ia->min.x + ib->max.x) / 2, 400, 1.0);
}

TEST(Disposicion, FilaEnvolventeParteLasLineas) {
  arnes::Arnes a(ImVec2(500, 600));
  a.dibujar = [&] {
    d::panel_central("c", {}, [] {
      d::Fila f("fichas", d::Direccion::envolvente);
      for (int i = 0; i < 6; ++i)
        f.item([i] {
          controles_ui::registro::Ambito ambito(i);
          boton("Ficha###ficha", ImVec2(150, 40));
        });
    });
  };
  a.cuadro(3);
  // Three of 150 (with 8 of spacing) fit in 500; the fourth starts a line.
  const auto* f0 = a.buscar("c/0/ficha");
  const auto* f2 = a.buscar("c/2/ficha");
  const auto* f3 = a.buscar("c/3/ficha");
  ASSERT_TRUE(f0 && f2 && f3);
  EXPECT_EQ(f0->min.y, f2->min.y);
  EXPECT_GT(f3->min.y, f0->max.y);
  EXPECT_EQ(f3->min.x, f0->min.x);
}

TEST(Disposicion, ElMarcoRespetaSusMargenes) {
  arnes::Arnes a(ImVec2(800, 600));
  a.dibujar = [&] {
    d::panel_central("c", {}, [] {
      d::marco(d::Margen{30, 40, 10, 20}, controles_ui::rgb(255, 255, 255), [] {
        boton("Ancho###ancho", ImVec2(-1, 0));
      });
      boton("Despues###despues");
    });
  };
  a.cuadro(3);
  const auto* ancho = a.buscar("ancho");
  const auto* despues = a.buscar("despues");
  ASSERT_TRUE(ancho && despues);
  EXPECT_NEAR(ancho->min.x, 30, 1.0);
  EXPECT_NEAR(ancho->max.x, 760, 1.0);
  EXPECT_NEAR(ancho->min.y, 10, 1.0);
  EXPECT_GE(despues->min.y, ancho->max.y + 20);
}

TEST(Disposicion, ColumnaLimitadaYCelda) {
  arnes::Arnes a(ImVec2(1000, 600));
  a.dibujar = [&] {
    d::panel_central("c", {}, [] {
      d::columna_limitada(300, [] { boton("Campo###campo", ImVec2(-1, 0)); });
      d::celda(120, [] { controles_ui::etiqueta("celda"); });
    });
  };
  a.cuadro(3);
  const auto* campo = a.buscar("campo");
  ASSERT_NE(campo, nullptr);
  EXPECT_NEAR(campo->max.x - campo->min.x, 300, 1.0);
  EXPECT_NEAR(campo->min.x, 350, 1.0);
  const auto* celda = a.buscar("c/celda");
  ASSERT_NE(celda, nullptr);
  EXPECT_NEAR(celda->min.x, 5, 1.0);
}

}  // namespace
