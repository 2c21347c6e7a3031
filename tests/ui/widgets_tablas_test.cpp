// Tables, rows and scroll areas: bars docked in their area with their fills
// and separator, a body that fills what is left and scrolls by dragging
// (not on a resistive screen, and a drag cancels the tap), fixed-width
// cells with their alignments, rows with a right item flush right; and the
// small widgets.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <set>
#include <algorithm>
#include <string>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "sistema/textos.hpp"
#include "widgets_comun.hpp"

namespace widgets_tablas_test {

using controles_ui::Alineacion;
using controles_ui::TextoRico;
namespace tabla = controles_ui::tabla;

struct Tabla : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(800, 600)};
  std::optional<controles_ui::Color> relleno;
  bool con_pie = true, separador = true;
  int filas = 40;
  int clics = 0;
  Tabla() {
    b.dibujar = [this] {
      tabla::encabezado("tabla enca prueba", relleno, [&] {
        tabla::celda(120, Alineacion::izquierda, "Nombre");
        tabla::celda(100, Alineacion::derecha, "Total");
      });
      if (con_pie)
        tabla::pie("tabla pie prueba", separador, [&] {
          tabla::celda(120, Alineacion::izquierda, "Suma");
          tabla::celda(100, Alineacion::derecha, "9,999.00");
        });
      tabla::cuerpo_desplazable(b.ctx, [&] {
        for (int i = 0; i < filas; ++i) {
          controles_ui::registro::Ambito a(i);
          tabla::fila([&] {
            tabla::celda(120, Alineacion::izquierda, "fila");
            tabla::celda(100, Alineacion::centro, "1");
          });
          if (controles_ui::boton("Ver###ver")) ++clics;
        }
      });
    };
    b.a.cuadro(3);
  }
  const controles_ui::registro::Entrada& area() {
    for (const auto& e : b.a.entradas())
      if (e.clase == "area") return e;
    ADD_FAILURE() << "no scroll area";
    static controles_ui::registro::Entrada nada;
    return nada;
  }
  float scroll() {
    ImGuiWindow* hijo = nullptr;
    for (ImGuiWindow* w : GImGui->Windows)
      if ((w->Flags & ImGuiWindowFlags_ChildWindow) && w->Active) hijo = w;
    return hijo ? hijo->Scroll.y : -1;
  }
  // A press on `p`, moved by `dy` in steps, then released.
  void arrastrar(ImVec2 p, float dy) {
    b.a.mover(p);
    b.a.cuadro();
    b.a.presionar();
    b.a.cuadro();
    for (int i = 1; i <= 4; ++i) {
      b.a.mover(ImVec2(p.x, p.y + dy * static_cast<float>(i) / 4));
      b.a.cuadro();
    }
    b.a.soltar();
    b.a.cuadro(2);
  }
};

TEST_F(Tabla, BarrasYCuerpoOcupanElArea) {
  const auto* titulo = b.a.buscar("tabla enca prueba/Nombre");
  ASSERT_NE(titulo, nullptr);
  // Header: 5 points above the title, filled #F0F0F0 by default.
  EXPECT_FLOAT_EQ(titulo->min.y, 5 + 4);
  EXPECT_TRUE(widgets_prueba::rellenos_en(ImVec2(750, 2)).contains({240, 240, 240, 255}));
  // Footer at the bottom, 8 points below its last line.
  const auto* suma = b.a.buscar("tabla pie prueba/Suma");
  ASSERT_NE(suma, nullptr);
  EXPECT_NEAR(suma->max.y + 4 + 8, 600, 0.01f);
  // The body between them, whatever its rows.
  const auto cuerpo = area();
  EXPECT_GT(cuerpo.min.y, titulo->max.y);
  EXPECT_LT(cuerpo.max.y, suma->min.y);
  filas = 2;
  b.a.cuadro(2);
  EXPECT_NEAR(area().max.y - area().min.y, cuerpo.max.y - cuerpo.min.y, 0.01f);
}

TEST_F(Tabla, RellenoDadoYSeparador) {
  relleno = controles_ui::rgb(10, 200, 30);
  b.a.cuadro(2);
  EXPECT_TRUE(widgets_prueba::rellenos_en(ImVec2(750, 2)).contains({10, 200, 30, 255}));
  EXPECT_FALSE(widgets_prueba::rellenos_en(ImVec2(750, 2)).contains({240, 240, 240, 255}));
  const auto* suma = b.a.buscar("tabla pie prueba/Suma");
  const float arriba = suma->min.y - 4 - 8;
  const controles_ui::Color linea = [] {
    const ImVec4 c = ImGui::GetStyle().Colors[ImGuiCol_Separator];
    return controles_ui::Color{static_cast<std::uint8_t>(c.x * 255 + 0.5f), static_cast<std::uint8_t>(c.y * 255 + 0.5f),
                               static_cast<std::uint8_t>(c.z * 255 + 0.5f), static_cast<std::uint8_t>(c.w * 255 + 0.5f)};
  }();
  EXPECT_TRUE(widgets_prueba::hay_linea(ImVec2(0, arriba - 1), ImVec2(800, arriba + 1), linea));
  separador = false;
  b.a.cuadro(2);
  EXPECT_FALSE(widgets_prueba::hay_linea(ImVec2(0, arriba - 1), ImVec2(800, arriba + 1), linea));
}

TEST_F(Tabla, CeldasDeAnchoFijo) {
  const auto* nombre = b.a.buscar("tabla enca prueba/Nombre");
  const auto* total = b.a.buscar("tabla enca prueba/Total");
  // The first cell's text at 5 from its left; the second cell starts at
  // 120 (no spacing in the header) and its text ends 5 from its right.
  EXPECT_FLOAT_EQ(nombre->min.x, 5);
  EXPECT_NEAR(total->max.x, 120 + 100 - 5, 0.01f);
  // Centred in the rows.
  const auto* uno = b.a.buscar("0/1");
  ASSERT_NE(uno, nullptr);
  const float centro_celda = area().min.x + 120 + ImGui::GetStyle().ItemSpacing.x + 50;
  EXPECT_NEAR((uno->min.x + uno->max.x) / 2, centro_celda, 0.5f);
}

TEST(Celda, UnTextoMasAnchoEnsanchaLaCelda) {
  widgets_prueba::Banco b;
  b.a.revisar_textos = false;  // the widened cell is what this test draws
  float fin = 0;
  b.dibujar = [&] {
    tabla::fila([&] {
      tabla::celda(30, Alineacion::izquierda, "un texto bastante largo");
      tabla::celda(50, Alineacion::izquierda, "siguiente");
    });
    fin = 0;
  };
  b.a.cuadro(2);
  const auto* largo = b.a.buscar("un texto bastante largo");
  const auto* siguiente = b.a.buscar("siguiente");
  EXPECT_GT(largo->max.x - largo->min.x, 30);
  EXPECT_NEAR(siguiente->min.x, largo->max.x + 5 + ImGui::GetStyle().ItemSpacing.x + 5, 0.01f);
}

TEST_F(Tabla, ArrastrarDesplazaYCancelaElToque) {
  const auto* ver = b.a.buscar("0/ver");
  ASSERT_NE(ver, nullptr);
  const ImVec2 p((ver->min.x + ver->max.x) / 2, (ver->min.y + ver->max.y) / 2 + 150);
  ASSERT_EQ(scroll(), 0);
  arrastrar(p, -100);
  EXPECT_NEAR(scroll(), 100, 1);
  EXPECT_EQ(clics, 0);
  // A small movement stays a tap.
  const auto* otro = b.a.buscar("5/ver");
  const ImVec2 q((otro->min.x + otro->max.x) / 2, (otro->min.y + otro->max.y) / 2);
  arrastrar(q, 4);
  EXPECT_EQ(clics, 1);
  // The wheel scrolls.
  b.a.mover(q);
  b.a.rueda(-1);
  b.a.cuadro(2);
  EXPECT_GT(scroll(), 100);
}

TEST_F(Tabla, PantallaResistivaNoArrastra) {
  b.pantalla_resistiva(true);
  b.a.cuadro();
  ASSERT_NE(b.a.buscar("0/ver"), nullptr);
  const controles_ui::registro::Entrada ver = *b.a.buscar("0/ver");
  arrastrar(ImVec2(ver.max.x + 40, ver.max.y + 150), -100);
  EXPECT_EQ(scroll(), 0);
  b.a.rueda(-1);
  b.a.cuadro(2);
  EXPECT_GT(scroll(), 0);
  // Unset again: dragging scrolls.
  b.pantalla_resistiva(false);
  const float antes = scroll();
  arrastrar(ImVec2(ver.max.x + 40, 300), -60);
  EXPECT_NEAR(scroll(), antes + 60, 1);
}

TEST(FilaEtiqueta, DerechaAlBordeEIzquierdaEnLoQueQueda) {
  widgets_prueba::Banco b(ImVec2(400, 300));
  std::string izquierda = "Total";
  b.dibujar = [&] {
    controles_ui::fila_etiqueta(std::string_view(izquierda), std::string_view("1,500.50"));
    controles_ui::fila_etiqueta(TextoRico("Rico", 12, controles_ui::rgb(1, 2, 3)), TextoRico("9"));
    controles_ui::fila_etiqueta([] { controles_ui::etiqueta("propio"); }, "8");
  };
  b.a.cuadro(2);
  EXPECT_NEAR(b.a.buscar("1,500.50")->max.x, 400, 0.5f);
  EXPECT_FLOAT_EQ(b.a.buscar("Total")->min.x, 0);
  EXPECT_NEAR(b.a.buscar("9")->max.x, 400, 0.5f);
  EXPECT_FLOAT_EQ(b.a.buscar("propio")->min.x, 0);
  // A long left item wraps before the right one, which stays at the edge.
  izquierda = "una descripción muy larga que no cabe en la fila de ninguna manera posible";
  b.a.cuadro(2);
  const auto* der = b.a.buscar("1,500.50");
  const auto* izq = b.a.buscar(izquierda);
  EXPECT_NEAR(der->max.x, 400, 0.5f);
  EXPECT_LE(izq->max.x, der->min.x - 8);
  EXPECT_GT(izq->max.y - izq->min.y, der->max.y - der->min.y);
}

// --- small widgets -----------------------------------------------------

TEST(Insignia, CuentaOcupadoYCero) {
  widgets_prueba::Banco b;
  std::uint32_t cuenta = 0;
  bool ocupado = true;
  b.dibujar = [&] {
    controles_ui::boton("Imprimir###imprimir", ImVec2(120, 60));
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    controles_ui::insignia_numero(min, max, cuenta, controles_ui::rgb(0, 0, 0), ocupado);
    controles_ui::boton("Despues###despues");
  };
  b.a.cuadro(2);
  const float despues_y = b.a.buscar("despues")->min.y;
  EXPECT_FALSE(b.a.existe("insignia/0"));
  EXPECT_TRUE(widgets_prueba::colores_en(ImVec2(100, 40), ImVec2(120, 60)).size() <= 2);
  // Count 3 while busy: the spinner, not the number.
  cuenta = 3;
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("insignia/3"));
  const ImU32 texto = ImGui::GetColorU32(ImGuiCol_Text);
  EXPECT_TRUE(widgets_prueba::colores_en(ImVec2(102, 42), ImVec2(120, 60))
                  .contains({static_cast<int>(texto & 0xFF), static_cast<int>((texto >> 8) & 0xFF),
                             static_cast<int>((texto >> 16) & 0xFF), static_cast<int>(texto >> 24)}));
  // Not busy: the count, bottom right, 6 points of margin each side.
  ocupado = false;
  cuenta = 1234;
  b.a.cuadro(2);
  const auto* n = b.a.buscar("insignia/1234");
  ASSERT_NE(n, nullptr);
  const auto* imp = b.a.buscar("imprimir");
  EXPECT_NEAR(n->max.x + 6 + 2, imp->max.x, 0.5f);
  EXPECT_NEAR(n->max.y + 0.7f + 2, imp->max.y, 0.5f);
  // The flow below is as it was.
  EXPECT_FLOAT_EQ(b.a.buscar("despues")->min.y, despues_y);
}

// The count is written in the strong face; the flow goes on past the
// decorated rectangle, which is then the last item.
TEST(Insignia, CaraFuerteYFlujoTrasElRectangulo) {
  widgets_prueba::Banco b;
  ImVec2 origen, ultimo_min, ultimo_max;
  float fuerte = 0, normal = 0;
  b.dibujar = [&] {
    {
      controles_ui::fuentes::AmbitoFuente f(12, controles_ui::fuentes::Familia::ubuntu_bold);
      fuerte = ImGui::CalcTextSize("1234").x;
    }
    {
      controles_ui::fuentes::AmbitoFuente f(12);
      normal = ImGui::CalcTextSize("1234").x;
    }
    origen = ImGui::GetCursorScreenPos();
    controles_ui::insignia_numero(origen, ImVec2(origen.x + 120, origen.y + 60), 1234, controles_ui::rgb(0, 0, 0), false);
    ultimo_min = ImGui::GetItemRectMin();
    ultimo_max = ImGui::GetItemRectMax();
    controles_ui::boton("Despues###despues");
  };
  b.a.cuadro(2);
  ASSERT_NE(fuerte, normal);
  const auto* n = b.a.buscar("insignia/1234");
  ASSERT_NE(n, nullptr);
  EXPECT_NEAR(n->max.x - n->min.x, fuerte, 0.5f);
  EXPECT_NEAR(n->max.x + 6 + 2, origen.x + 120, 0.5f);
  EXPECT_FLOAT_EQ(ultimo_min.x, origen.x);
  EXPECT_FLOAT_EQ(ultimo_max.y, origen.y + 60);
  EXPECT_GE(b.a.buscar("despues")->min.y, origen.y + 60);
  EXPECT_FLOAT_EQ(b.a.buscar("despues")->min.x, origen.x);
}

TEST(AreaDesplazable, ResistivaNoArrastra) {
  widgets_prueba::Banco b(ImVec2(400, 300));
  b.dibujar = [&] {
    controles_ui::area_desplazable(b.ctx, [&] {
      for (int i = 0; i < 50; ++i) controles_ui::etiqueta(std::to_string(i));
    });
  };
  b.pantalla_resistiva(true);
  b.a.cuadro(2);
  auto scroll = [] {
    for (ImGuiWindow* w : GImGui->Windows)
      if ((w->Flags & ImGuiWindowFlags_ChildWindow) && w->Active) return w->Scroll.y;
    return -1.0f;
  };
  b.a.mover(ImVec2(100, 200));
  b.a.cuadro();
  b.a.presionar();
  b.a.cuadro();
  b.a.mover(ImVec2(100, 100));
  b.a.cuadro();
  b.a.soltar();
  b.a.cuadro(2);
  EXPECT_EQ(scroll(), 0);
  b.pantalla_resistiva(false);
  b.a.presionar();
  b.a.cuadro();
  b.a.mover(ImVec2(100, 40));
  b.a.cuadro(2);
  b.a.soltar();
  b.a.cuadro(2);
  EXPECT_NEAR(scroll(), 60, 1);
}

// A drag claimed in one ImGui context leaves another context's areas free,
// even where its frame numbers meet the first's: the same drag, made at the
// same frames in a fresh context, scrolls there too.
TEST(AreaDesplazable, OtroContextoNoHeredaElArrastre) {
  const auto arrastrar = [] {
    widgets_prueba::Banco b(ImVec2(400, 300));
    b.dibujar = [&] {
      controles_ui::area_desplazable(b.ctx, [&] {
        for (int i = 0; i < 50; ++i) controles_ui::etiqueta(std::to_string(i));
      });
    };
    b.a.cuadro(2);
    b.a.mover(ImVec2(100, 200));
    b.a.cuadro();
    b.a.presionar();
    b.a.cuadro();
    b.a.mover(ImVec2(100, 140));
    b.a.cuadro(2);
    b.a.soltar();
    b.a.cuadro(2);
    for (ImGuiWindow* w : GImGui->Windows)
      if ((w->Flags & ImGuiWindowFlags_ChildWindow) && w->Active) return w->Scroll.y;
    return -1.0f;
  };
  EXPECT_NEAR(arrastrar(), 60, 1);
  EXPECT_NEAR(arrastrar(), 60, 1);
}

// The scroll bar in the foreground colour: track and handle invisible at
// rest, 0.4 and 0.6 opaque while the pointer is over the area, 0.7 and 1.0
// while it is over the bar.
TEST(AreaDesplazable, LaBarraSigueAlPuntero) {
  // A scroll area, and a child window of Dear ImGui's that scrolls by its
  // own means: both bars behave alike.
  for (const bool propio : {false, true}) {
    SCOPED_TRACE(propio ? "hijo" : "area");
    widgets_prueba::Banco b(ImVec2(400, 300));
    ImVec2 min, max;
    b.dibujar = [&] {
      auto lineas = [&] {
        for (int i = 0; i < 50; ++i) controles_ui::etiqueta(std::to_string(i));
      };
      if (propio)
        controles_ui::desplazamiento::hijo("hijo", ImVec2(300, 200), false, 0, lineas);
      else
        controles_ui::area_desplazable(b.ctx, lineas);
      min = ImGui::GetItemRectMin();
      max = ImGui::GetItemRectMax();
    };
    b.a.cuadro(3);
    const float barra = ImGui::GetStyle().ScrollbarSize;
    const ImVec2 pista_min(max.x - barra, min.y);
    // The bar's colours drawn in the last frame: black at some opacity,
    // leaving out the transparent fringes of anti-aliased shapes.
    auto barra_alfas = [&] {
      std::set<int> alfas;
      for (const auto& [r, g, bl, a] : widgets_prueba::colores_en(pista_min, max))
        if (r == 0 && g == 0 && bl == 0 && a != 0) alfas.insert(a);
      return alfas;
    };
    EXPECT_EQ(barra_alfas(), std::set<int>{});
    b.a.mover(ImVec2(50, 100));
    b.a.cuadro(2);
    EXPECT_EQ(barra_alfas(), (std::set<int>{102, 153}));
    b.a.mover(ImVec2(max.x - barra / 2, max.y - 5));
    b.a.cuadro(2);
    EXPECT_EQ(barra_alfas(), (std::set<int>{179, 255}));
    b.a.mover(ImVec2(-100, -100));
    b.a.cuadro(2);
    EXPECT_EQ(barra_alfas(), std::set<int>{});
  }
}

// The layout check reaches what a scroll area holds from the area's first
// frame, along the axes it scrolls; an area that does not scroll that way,
// or a child window no one can scroll, still cuts it.
TEST(AreaDesplazable, LaRevisionAlcanzaLoQueElAreaDesplaza) {
  struct Caso {
    const char* nombre;
    bool horizontal, vertical, barras, imgui, en_fila;
    bool cortado;
  };
  const Caso casos[] = {
      {"a column in an area that scrolls up and down", false, true, true, false, false, false},
      {"a row in an area that scrolls sideways, with no bars", true, false, false, false, true, false},
      {"a column in an area that scrolls sideways only, with no bars", true, false, false, false, false, true},
      {"a column in a child window no one can scroll", false, false, false, true, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    widgets_prueba::Banco b(ImVec2(400, 300));
    b.a.revisar = false;
    b.dibujar = [&] {
      auto contenido = [&] {
        for (int i = 0; i < 30; ++i) {
          controles_ui::registro::Ambito a(i);
          if (c.en_fila && i > 0) ImGui::SameLine();
          controles_ui::boton("Fila###fila", ImVec2(120, 44));
        }
      };
      if (c.imgui) {
        ImGui::BeginChild("fija", ImVec2(0, 0), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        contenido();
        ImGui::EndChild();
      } else {
        controles_ui::desplazamiento::Opciones op;
        op.horizontal = c.horizontal;
        op.vertical = c.vertical;
        op.barras = c.barras;
        controles_ui::desplazamiento::area("area", op, contenido);
      }
    };
    for (int cuadro = 1; cuadro <= 3; ++cuadro) {
      b.a.cuadro();
      const std::string r =
          arnes::revisar_disposicion(b.a.entradas(), controles_ui::registro::revisiones_anterior(), *b.a.contexto());
      EXPECT_EQ(r.find("29/fila") != std::string::npos, c.cortado) << "frame " << cuadro << ": " << r;
    }
  }
}

// Text drawn over other text, and a cell's text wider than its cell, are
// findings of the layout check; side by side, or cut to the cell with "…",
// they are not.
TEST(RevisionTextos, TextoSobreTextoYCeldaDesbordada) {
  struct Caso {
    const char* nombre;
    std::function<void()> dibujar;
    const char* hallazgo;  // "" none
  };
  const std::string largo = "Impression en cours sur la cuisine";
  const Caso casos[] = {
      {"encima",
       [] {
         const ImVec2 p = ImGui::GetCursorScreenPos();
         controles_ui::etiqueta("Sucursal Centro (3)");
         ImGui::SetCursorScreenPos(ImVec2(p.x + 20, p.y));
         controles_ui::etiqueta("Quovi v2.0.7 ⚠ Respuesta HTTP 501");
       },
       "drawn over text"},
      {"al lado",
       [] {
         controles_ui::etiqueta("Sucursal Centro (3)");
         ImGui::SameLine();
         controles_ui::etiqueta("Quovi v2.0.7");
       },
       ""},
      {"celda ancha", [&] { tabla::fila([&] { tabla::celda(70, Alineacion::izquierda, largo); }); }, "in a cell"},
      {"celda cortada",
       [&] { tabla::fila([&] { tabla::celda(70, Alineacion::izquierda, controles_ui::cortar_a_ancho(largo, 60)); }); },
       ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    widgets_prueba::Banco b(ImVec2(400, 300));
    b.a.revisar = false;
    b.dibujar = c.dibujar;
    b.a.cuadro(2);
    const std::string r =
        arnes::revisar_disposicion(b.a.entradas(), controles_ui::registro::revisiones_anterior(), *b.a.contexto());
    if (*c.hallazgo)
      EXPECT_NE(r.find(c.hallazgo), std::string::npos) << r;
    else
      EXPECT_EQ(r, "");
  }
}

TEST(CortarAAncho, EnteroOCortadoConPuntos) {
  widgets_prueba::Banco b;
  std::string corto, cortado, nada, cero;
  float ancho_cortado = 0, ancho_limite = 0;
  b.dibujar = [&] {
    corto = controles_ui::cortar_a_ancho("Stampa", 200);
    cortado = controles_ui::cortar_a_ancho("Impression en cours", 60);
    ancho_cortado = ImGui::CalcTextSize(controles_ui::texto_imgui(cortado).c_str()).x;
    ancho_limite = 60;
    nada = controles_ui::cortar_a_ancho("Impression", ImGui::CalcTextSize("…").x + 1);
    cero = controles_ui::cortar_a_ancho("Impression", 1);
  };
  b.a.cuadro();
  EXPECT_EQ(corto, "Stampa");
  EXPECT_TRUE(cortado.ends_with("…")) << cortado;
  EXPECT_TRUE(cortado.starts_with("Impr")) << cortado;
  EXPECT_LE(ancho_cortado, ancho_limite);
  EXPECT_EQ(nada, "…");
  EXPECT_EQ(cero, "");
}

// A text that fits stays as it is, blanks and all; a longer one breaks at
// blanks into lines that each fit, a word too wide standing alone.
TEST(PartirAAncho, LineasQueCabenEnSuAncho) {
  widgets_prueba::Banco b;
  std::string igual, partido, largo;
  float ancho = 0, mayor = 0;
  b.dibujar = [&] {
    const auto mide = [](std::string_view t) { return ImGui::CalcTextSize(std::string(t).c_str()).x; };
    ancho = mide("Huellas Digitales");
    igual = controles_ui::partir_a_ancho("⚠  Mesa 4", 500);
    partido = controles_ui::partir_a_ancho("Huellas Digitales de Empleados", ancho);
    largo = controles_ui::partir_a_ancho("de Empreintes", mide("de") + 1);
    std::size_t i = 0;
    for (std::size_t fin; i <= partido.size(); i = fin + 1) {
      fin = std::min(partido.find('\n', i), partido.size());
      mayor = std::max(mayor, mide(std::string_view(partido).substr(i, fin - i)));
    }
  };
  b.a.cuadro();
  EXPECT_EQ(igual, "⚠  Mesa 4");
  EXPECT_EQ(partido, "Huellas Digitales\nde Empleados");
  EXPECT_LE(mayor, ancho);
  EXPECT_EQ(largo, "de\nEmpreintes");
}

TEST(TituloGris, EspacioYGris) {
  widgets_prueba::Banco b;
  b.dibujar = [&] { controles_ui::titulo_gris(b.ctx, 227); };
  b.a.cuadro(2);
  const auto* t = b.a.buscar(sistema::texto_en(0, 227).data());
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->min.y, 5);
  EXPECT_TRUE(widgets_prueba::colores_en(t->min, t->max).contains({100, 100, 100, 255}));
}

TEST(MarcoBorde, TarjetaBlanca) {
  widgets_prueba::Banco b;
  b.dibujar = [&] {
    ImGui::SetCursorScreenPos(ImVec2(50, 50));
    controles_ui::marco_borde([] { controles_ui::etiqueta("dentro"); });
  };
  b.a.cuadro(2);
  const auto* d = b.a.buscar("dentro");
  EXPECT_FLOAT_EQ(d->min.x, 50);
  EXPECT_TRUE(widgets_prueba::rellenos_en(ImVec2(d->min.x + 1, d->min.y + 1)).contains({255, 255, 255, 255}));
}

}  // namespace
