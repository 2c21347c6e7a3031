// What the run loop redraws: frames driven headless, their draw data moved
// to pixels and signed, and the zone found between two frames.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <imgui.h>

#include "arnes.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/lienzo.hpp"

namespace lienzo_test {

namespace lz = interface::lienzo;

// One frame stepped, its draw data moved to pixels and signed.
lz::Firma firmar_cuadro(arnes::Arnes& a) {
  a.cuadro();
  ImDrawData* d = ImGui::GetDrawData();
  lz::a_pixeles(*d);
  return lz::firmar(*d);
}

// Everything the loop redraws between two frames: the box round their zones
// (empty when there is none).
lz::Zona zona(const std::optional<lz::Firma>& previa, const lz::Firma& nueva) {
  lz::Zona todo;
  for (const lz::Zona& z : lz::zonas_cambiadas(previa, nueva)) todo = lz::unir(todo, z);
  return todo;
}

// A dialog-like window: a turning spinner beside two lines of text; a
// second window when `otra` is set; the first line changes with `texto`.
struct Escena {
  arnes::Arnes a;
  bool otra = false;
  bool girar = true;
  std::string texto = "Buscando servidor";
  std::string aviso = "aviso";
  ImVec2 esquina_spinner;
  Escena() {
    a.dibujar = [this] {
      ImGui::SetNextWindowPos(ImVec2(300, 250));
      ImGui::SetNextWindowSize(ImVec2(500, 200));
      ImGui::Begin("dialogo", nullptr, ImGuiWindowFlags_NoDecoration);
      esquina_spinner = ImGui::GetCursorScreenPos();
      if (girar) {
        controles_ui::spinner(50);
      } else {
        ImGui::Dummy(ImVec2(50, 50));
      }
      ImGui::SameLine();
      ImGui::TextUnformatted(texto.c_str());
      ImGui::TextUnformatted("Error: sin respuesta");
      ImGui::End();
      if (otra) {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::Begin("otra", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted(aviso.c_str());
        ImGui::End();
      }
    };
    a.cuadro(3);  // the windows have settled
  }
};

TEST(Lienzo, UnCuadroIgualNoRedibujaNada) {
  Escena e;
  e.girar = false;
  e.a.cuadro(2);
  const lz::Firma f1 = firmar_cuadro(e.a);
  const lz::Firma f2 = firmar_cuadro(e.a);
  EXPECT_TRUE(zona(f1, f2).vacia());
  // No previous picture: everything.
  EXPECT_EQ(zona(std::nullopt, f2), lz::completa(f2));
  EXPECT_EQ(lz::completa(f2), (lz::Zona{0, 0, 1280, 800}));
}

TEST(Lienzo, UnSpinnerQueGiraRedibujaSoloElSpinner) {
  Escena e;
  const lz::Firma f1 = firmar_cuadro(e.a);
  const lz::Firma f2 = firmar_cuadro(e.a);
  const lz::Zona z = zona(f1, f2);
  ASSERT_FALSE(z.vacia());
  // Within the spinner's 50 × 50 box and a pixel of margin, not the window.
  const int x = static_cast<int>(e.esquina_spinner.x), y = static_cast<int>(e.esquina_spinner.y);
  EXPECT_GE(z.x0, x - 2);
  EXPECT_GE(z.y0, y - 2);
  EXPECT_LE(z.x1, x + 52);
  EXPECT_LE(z.y1, y + 52);
}

TEST(Lienzo, OtroTextoRedibujaSuVentanaYOtraVentanaTodo) {
  Escena e;
  e.girar = false;
  e.a.cuadro();
  const lz::Firma f1 = firmar_cuadro(e.a);
  e.texto = "Conectando";
  const lz::Firma f2 = firmar_cuadro(e.a);
  const lz::Zona z = zona(f1, f2);
  ASSERT_FALSE(z.vacia());
  // The window (500 × 200 at 300, 250) and its border, not the screen.
  EXPECT_GE(z.x0, 296);
  EXPECT_GE(z.y0, 246);
  EXPECT_LE(z.x1, 804);
  EXPECT_LE(z.y1, 454);
  // A window more (a list added): the whole picture. A new window shows
  // from its second frame.
  e.otra = true;
  e.a.cuadro();
  const lz::Firma f3 = firmar_cuadro(e.a);
  EXPECT_EQ(zona(f2, f3), lz::completa(f3));
  // Another size: the whole picture.
  lz::Firma f4 = firmar_cuadro(e.a);
  f4.ancho = 1000;
  EXPECT_EQ(zona(f3, f4), lz::completa(f4));
  // A draw that cannot be redrawn in part: the whole picture.
  lz::Firma f5 = firmar_cuadro(e.a);
  f5.parcial = false;
  e.texto = "Procesando";
  const lz::Firma f6 = firmar_cuadro(e.a);
  EXPECT_EQ(zona(f5, f6), lz::completa(f6));
}

TEST(Lienzo, DosCambiosLejanosSonDosZonas) {
  Escena e;
  e.otra = true;
  e.a.cuadro(2);
  const lz::Firma f1 = firmar_cuadro(e.a);
  e.aviso = "falla";  // as long: the window's size stays
  const lz::Firma f2 = firmar_cuadro(e.a);
  const auto zonas = lz::zonas_cambiadas(f1, f2);
  ASSERT_EQ(zonas.size(), 2u);
  // The spinner's zone and the other window's (at 20, 20), apart.
  const int x = static_cast<int>(e.esquina_spinner.x);
  const bool spinner_primero = zonas[0].x0 >= x - 2;
  const lz::Zona& spinner = zonas[spinner_primero ? 0 : 1];
  const lz::Zona& otra = zonas[spinner_primero ? 1 : 0];
  EXPECT_LE(spinner.x1, x + 52);
  EXPECT_LT(otra.x0, 30);
  EXPECT_LT(otra.y1, 100);
  EXPECT_EQ(zona(f1, f2), lz::unir(zonas[0], zonas[1]));
  // Nothing changed: no zone.
  e.girar = false;
  e.a.cuadro();
  const lz::Firma f3 = firmar_cuadro(e.a);
  const lz::Firma f4 = firmar_cuadro(e.a);
  EXPECT_TRUE(lz::zonas_cambiadas(f3, f4).empty());
}

// Hand-made draw data: one list, one command with the given clip rectangle.
struct Datos {
  ImDrawList lista{ImGui::GetDrawListSharedData()};
  ImDrawList* listas[1] = {&lista};
  ImDrawData d;
  Datos(ImVec4 recorte, ImVec2 escala, ImVec2 tam) {
    lista._ResetForNewFrame();
    lista.PushClipRect(ImVec2(0, 0), ImVec2(10000, 10000));
    lista.AddRectFilled(ImVec2(8, 16), ImVec2(80, 40), IM_COL32(255, 0, 0, 255));
    lista.PopClipRect();
    lista.CmdBuffer[0].ClipRect = recorte;
    d.Valid = true;
    d.CmdLists = listas;
    d.CmdListsCount = 1;
    d.DisplayPos = ImVec2(0, 0);
    d.DisplaySize = tam;
    d.FramebufferScale = escala;
  }
};

TEST(Lienzo, APixelesDejaLosRecortesEnLosPixelesDelScissor) {
  arnes::Arnes a;  // a context for the draw list's shared data
  struct Caso {
    ImVec4 recorte;
    ImVec2 escala;
    ImVec4 esperado;  // framebuffer pixels, top-left origin
  };
  // 1000 × 800 pixels in each case. The renderer's scissor: x = (int)x0,
  // w = (int)(x1 - x0), y from the bottom = (int)(800 - y1), h = (int)(y1 - y0).
  const Caso casos[] = {
      {ImVec4(10, 20, 100, 50), ImVec2(1, 1), ImVec4(10, 20, 100, 50)},
      {ImVec4(0.5f, 0.5f, 10.3f, 10.3f), ImVec2(1, 1), ImVec4(0, 2, 9, 11)},
      {ImVec4(8, 16, 80, 40), ImVec2(1.25f, 1.25f), ImVec4(10, 20, 100, 50)},
      {ImVec4(10.3f, 20.6f, 100.2f, 50.9f), ImVec2(1.25f, 1.25f), ImVec4(12, 27, 124, 64)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.recorte.x << " " << c.escala.x);
    Datos datos(c.recorte, c.escala, ImVec2(1000 / c.escala.x, 800 / c.escala.y));
    lz::a_pixeles(datos.d);
    const ImVec4 r = datos.lista.CmdBuffer[0].ClipRect;
    EXPECT_EQ(r.x, c.esperado.x);
    EXPECT_EQ(r.y, c.esperado.y);
    EXPECT_EQ(r.z, c.esperado.z);
    EXPECT_EQ(r.w, c.esperado.w);
    EXPECT_EQ(datos.d.FramebufferScale.x, 1.0f);
    EXPECT_EQ(datos.d.DisplaySize.x, 1000.0f);
    EXPECT_EQ(datos.d.DisplaySize.y, 800.0f);
    // The rectangle's corner, moved with the scale.
    EXPECT_FLOAT_EQ(datos.lista.VtxBuffer[0].pos.x, 8 * c.escala.x);
    EXPECT_FLOAT_EQ(datos.lista.VtxBuffer[0].pos.y, 16 * c.escala.y);
  }
}

TEST(Lienzo, RecortarDejaCadaComandoDentroDeLaZona) {
  arnes::Arnes a;
  Datos datos(ImVec4(10, 20, 100, 50), ImVec2(1, 1), ImVec2(1000, 800));
  lz::recortar(datos.d, lz::Zona{50, 0, 200, 30});
  const ImVec4 r = datos.lista.CmdBuffer[0].ClipRect;
  EXPECT_EQ(r.x, 50);
  EXPECT_EQ(r.y, 20);
  EXPECT_EQ(r.z, 100);
  EXPECT_EQ(r.w, 30);
  // Outside the zone: nothing left to draw.
  Datos fuera(ImVec4(10, 20, 100, 50), ImVec2(1, 1), ImVec2(1000, 800));
  lz::recortar(fuera.d, lz::Zona{500, 500, 600, 600});
  const ImVec4 v = fuera.lista.CmdBuffer[0].ClipRect;
  EXPECT_LE(v.z, v.x);
  EXPECT_LE(v.w, v.y);
}

}  // namespace lienzo_test
