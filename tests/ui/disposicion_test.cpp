// The layout layer: edge panels take their strip and leave the rest, rows
// place their items right to left, centred or wrapped, frames keep margins.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "arnes.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/widgets.hpp"

#include <algorithm>
#include <cfloat>
#include <string>
#include <utility>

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

// The two right-to-left rows: a row at the right edge of its region and a
// sideways row as wide as its items (the first at its right end).
enum class FilaDI { disposicion, horizontal };

// Left and right ends of what `ventana` drew in the buttons' colour.
std::pair<float, float> botones_dibujados(const std::string& ventana) {
  ImGuiWindow* w = ImGui::FindWindowByName(ventana.c_str());
  std::pair<float, float> r{FLT_MAX, -FLT_MAX};
  if (!w) return r;
  const ImU32 color = ImGui::GetColorU32(ImGuiCol_Button);
  for (const ImDrawVert& v : w->DrawList->VtxBuffer)
    if (v.col == color) r = {std::min(r.first, v.pos.x), std::max(r.second, v.pos.x)};
  return r;
}

// An item whose label grows or shrinks is in place on the very frame it
// changes, drawn and recorded: the first at the row's right end, the next
// one just left of it, nothing drawn past the row's ends.
TEST(Disposicion, FilaDeDerechaAIzquierdaColocaUnCambioDeAnchoEnSuCuadro) {
  for (const FilaDI tipo : {FilaDI::disposicion, FilaDI::horizontal}) {
    SCOPED_TRACE(tipo == FilaDI::disposicion ? "disposicion::Fila" : "FilaHorizontal");
    arnes::Arnes a(ImVec2(800, 600));
    std::string hora = "9:05";
    int toques = 0;
    a.dibujar = [&] {
      d::panel_central("c", {std::nullopt, d::Margen::igual(20), 20}, [&] {
        auto items = [&](auto& fila) {
          fila.item([&] {
            if (boton(hora + "###hora")) ++toques;
          });
          fila.item([] { boton("Ayuda###ayuda"); });
        };
        if (tipo == FilaDI::disposicion) {
          d::Fila f("barra", d::Direccion::derecha_izquierda);
          items(f);
        } else {
          controles_ui::desplazamiento::FilaHorizontal f(true);
          items(f);
        }
      });
    };
    a.cuadro(3);
    const float sep = ImGui::GetStyle().ItemSpacing.x;
    const float ancho_ayuda = a.buscar("ayuda")->max.x - a.buscar("ayuda")->min.x;
    for (const char* nueva : {"12:05 p. m., martes 14", "9:06", "10:00"}) {
      SCOPED_TRACE(nueva);
      hora = nueva;
      a.cuadro();  // the frame the width changes in
      const auto* h = a.buscar("hora");
      const auto* ay = a.buscar("ayuda");
      ASSERT_TRUE(h && ay);
      if (tipo == FilaDI::disposicion)
        EXPECT_NEAR(h->max.x, 780, 0.5f);
      else
        EXPECT_NEAR(ay->min.x, 20, 0.5f);
      EXPECT_NEAR(ay->max.x, h->min.x - sep, 0.5f);
      EXPECT_NEAR(ay->max.x - ay->min.x, ancho_ayuda, 0.5f);
      const auto [izquierda, derecha] = botones_dibujados(h->ventana);
      EXPECT_NEAR(izquierda, ay->min.x, 0.5f);
      EXPECT_NEAR(derecha, h->max.x, 0.5f);
    }
    ASSERT_TRUE(a.clic("hora"));
    EXPECT_EQ(toques, 1);
  }
}

// A space that starts a row's item is that item's width, not a reach back
// to the previous item: a title row with a spacer between its button and
// its title ran off its dialog's left edge, wider on every frame.
TEST(Disposicion, UnEspacioQueAbreUnItemEsSuAncho) {
  arnes::Arnes a(ImVec2(800, 600));
  a.dibujar = [&] {
    d::panel_central("c", {std::nullopt, d::Margen::igual(20), 20}, [] {
      d::Fila f("titulo", d::Direccion::derecha_izquierda);
      f.item([] { boton("Regresar###regresar"); });
      f.item([] { controles_ui::espacio_h(8); });
      f.item([] { controles_ui::etiqueta("Estado"); });
    });
  };
  a.cuadro(3);
  const float sep = ImGui::GetStyle().ItemSpacing.x;
  const auto* regresar = a.buscar("regresar");
  const auto* estado = a.buscar("Estado");
  ASSERT_TRUE(regresar && estado);
  EXPECT_NEAR(estado->max.x, regresar->min.x - 8 - 2 * sep, 0.5f);
  const float x = estado->min.x;
  a.cuadro(10);
  EXPECT_EQ(a.buscar("Estado")->min.x, x);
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
