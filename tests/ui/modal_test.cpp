// The modal routine: the dark layer takes every click, dialogs drawn later
// stack on top, popups opened inside a dialog show above it, and keyboard
// focus stays in the dialog.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "arnes.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/widgets.hpp"

namespace modal_test {

using controles_ui::boton;
using controles_ui::CapasModal;
using controles_ui::modal;

struct Pantalla {
  CapasModal capas;
  int clics_fondo = 0;     // clicks on the screen's button under the dialogs
  int clics_a = 0, clics_b = 0;
  bool abierto_a = true, abierto_b = false, anidado = false;

  void dibujar() {
    controles_ui::disposicion::panel_central("pantalla", {}, [&] {
      if (boton("Debajo###debajo", ImVec2(300, 300))) ++clics_fondo;
    });
    if (abierto_a)
      modal(capas, "dialogo a", [&] {
        controles_ui::cuerpo_dialogo(30, [&] {
          if (boton("Uno###uno")) ++clics_a;
          if (anidado)
            modal(capas, "dialogo interior", [&] {
              controles_ui::cuerpo_dialogo(30, [&] {
                if (boton("Dos###dos")) ++clics_b;
              });
            });
        });
      });
    if (abierto_b)
      modal(capas, "dialogo b", [&] {
        controles_ui::cuerpo_dialogo(30, [&] {
          if (boton("Tres###tres")) ++clics_b;
        });
      });
    controles_ui::elevar_capas(capas);
  }
};

TEST(Modal, UnClicFueraDelDialogoNoHaceNada) {
  arnes::Arnes a;
  Pantalla p;
  a.dibujar = [&] { p.dibujar(); };
  a.cuadro(3);
  // The screen's button lies under the dark layer, outside the dialog window.
  ASSERT_TRUE(a.existe("debajo"));
  const ImVec2 punto(a.buscar("debajo")->min.x + 10, a.buscar("debajo")->min.y + 10);
  a.clic_en(punto);
  EXPECT_EQ(p.clics_fondo, 0);
  EXPECT_TRUE(p.abierto_a);
  // Dragging and the wheel reach nothing either; the dialog stays.
  a.mover(ImVec2(20, 20));
  a.presionar();
  a.cuadro();
  a.mover(ImVec2(200, 200));
  a.rueda(-3);
  a.cuadro();
  a.soltar();
  a.cuadro();
  EXPECT_EQ(p.clics_fondo, 0);
  // The dialog's own button works.
  ASSERT_TRUE(a.clic("dialogo a/uno"));
  EXPECT_EQ(p.clics_a, 1);
  // Closed, the screen takes clicks again.
  p.abierto_a = false;
  a.cuadro(2);
  a.clic_en(punto);
  EXPECT_EQ(p.clics_fondo, 1);
}

TEST(Modal, EscapeNoCierraNiAfectaAlDialogo) {
  arnes::Arnes a;
  Pantalla p;
  a.dibujar = [&] { p.dibujar(); };
  a.cuadro(3);
  a.pulsar(SDL_SCANCODE_ESCAPE);
  a.cuadro();
  EXPECT_TRUE(a.existe("dialogo a/uno"));
  ASSERT_TRUE(a.clic("uno"));
  EXPECT_EQ(p.clics_a, 1);
}

TEST(Modal, ElDialogoAnidadoQuedaEncimaYElExteriorInerte) {
  arnes::Arnes a;
  Pantalla p;
  p.anidado = true;
  a.dibujar = [&] { p.dibujar(); };
  a.cuadro(3);
  const auto capas = p.capas.leer();
  ASSERT_TRUE(capas.has_value());
  EXPECT_EQ(capas->ventana, ImHashStr("ventana_dialogo interior"));
  EXPECT_EQ(capas->fondo, ImHashStr("fondo_dialogo interior"));
  // Both windows are centred on the same point: the inner one is on top there.
  const auto* dos = a.buscar("dialogo a/dialogo interior/dos");
  ASSERT_NE(dos, nullptr);
  const ImVec2 c((dos->min.x + dos->max.x) / 2, (dos->min.y + dos->max.y) / 2);
  EXPECT_EQ(a.ventana_en(c), "ventana_dialogo interior");
  ASSERT_TRUE(a.clic("dos"));
  EXPECT_EQ(p.clics_b, 1);
  // The outer dialog's button, still drawn, takes no click.
  const auto* uno = a.buscar("uno");
  ASSERT_NE(uno, nullptr);
  EXPECT_NE(a.ventana_en(ImVec2(uno->min.x + 2, uno->min.y + 2)), "ventana_dialogo a");
  a.clic_en(ImVec2(uno->min.x + 2, uno->min.y + 2));
  EXPECT_EQ(p.clics_a, 0);
}

TEST(Modal, ElHermanoDibujadoDespuesEsElUnicoQueRecibeEntrada) {
  arnes::Arnes a;
  Pantalla p;
  p.abierto_b = true;
  a.dibujar = [&] { p.dibujar(); };
  a.cuadro(3);
  EXPECT_EQ(p.capas.leer()->ventana, ImHashStr("ventana_dialogo b"));
  ASSERT_TRUE(a.clic("tres"));
  EXPECT_EQ(p.clics_b, 1);
  const auto* uno = a.buscar("uno");
  ASSERT_NE(uno, nullptr);
  a.clic_en(ImVec2((uno->min.x + uno->max.x) / 2, (uno->min.y + uno->max.y) / 2));
  EXPECT_EQ(p.clics_a, 0);
  // Order swapped: now the first drawn is below and the other takes input.
  p.abierto_b = false;
  a.cuadro(2);
  ASSERT_TRUE(a.clic("uno"));
  EXPECT_EQ(p.clics_a, 1);
}

TEST(Modal, UnComboDentroDelDialogoSeVeEncimaYSeElige) {
  arnes::Arnes a;
  CapasModal capas;
  int eleccion = 0;
  const std::vector<std::string> opciones = {"Efectivo", "Tarjeta", "Vales"};
  a.dibujar = [&] {
    modal(capas, "forma de pago", [&] {
      controles_ui::cuerpo_dialogo(30, [&] {
        ImGui::SetNextItemWidth(250);
        controles_ui::combo("Forma###forma", eleccion, opciones);
      });
    });
    controles_ui::elevar_capas(capas);
  };
  a.cuadro(3);
  ASSERT_TRUE(a.clic("forma de pago/forma"));
  a.cuadro(2);
  const auto* vales = a.buscar("forma de pago/forma/2");
  ASSERT_NE(vales, nullptr) << "the list did not open";
  const ImVec2 c((vales->min.x + vales->max.x) / 2, (vales->min.y + vales->max.y) / 2);
  // The popup is the topmost window under its entries.
  EXPECT_NE(a.ventana_en(c).find("##Combo"), std::string::npos) << a.ventana_en(c);
  a.clic_en(c);
  EXPECT_EQ(eleccion, 2);
  a.cuadro();
  EXPECT_FALSE(a.existe("forma de pago/forma/2"));
}

TEST(Modal, ElFocoDelTecladoQuedaEnElDialogo) {
  arnes::Arnes a;
  Pantalla p;
  a.dibujar = [&] { p.dibujar(); };
  a.cuadro(3);
  // Clicking the dark layer would focus it; the end of the frame gives the
  // focus back to the dialog.
  a.clic_en(ImVec2(5, 5));
  ImGuiContext& g = *a.contexto();
  ASSERT_NE(g.NavWindow, nullptr);
  EXPECT_STREQ(g.NavWindow->Name, "ventana_dialogo a");
}

TEST(Modal, LaVentanaSeCentraEnElAreaQueDejanLosPaneles) {
  arnes::Arnes a(ImVec2(1000, 700));
  CapasModal capas;
  a.dibujar = [&] {
    controles_ui::disposicion::panel_izquierdo("lateral", 200, {}, [] { controles_ui::etiqueta("menu"); });
    modal(capas, "centrado", [&] {
      controles_ui::cuerpo_dialogo(20, [] { ImGui::Dummy(ImVec2(100, 100)); });
    });
    controles_ui::elevar_capas(capas);
  };
  a.cuadro(4);
  ImGuiWindow* w = ImGui::FindWindowByName("ventana_centrado");
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->Pos.x + w->Size.x / 2, 600, 1.0);  // centre of 200..1000
  EXPECT_NEAR(w->Pos.y + w->Size.y / 2, 350, 1.0);
  ImGuiWindow* f = ImGui::FindWindowByName("fondo_centrado");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Pos.x, 0);
  EXPECT_EQ(f->Size.x, 1000);
}

// A dialog wider than the area the panels leave is moved, as little as
// needed, to lie whole on the screen (centred on the area it ran past the
// right edge).
TEST(Modal, UnDialogoMasAnchoQueElAreaLibreQuedaEnLaPantalla) {
  arnes::Arnes a(ImVec2(1000, 700));
  CapasModal capas;
  a.dibujar = [&] {
    controles_ui::disposicion::panel_izquierdo("lateral", 300, {}, [] { controles_ui::etiqueta("menu"); });
    modal(capas, "ancho", [&] {
      controles_ui::cuerpo_dialogo(20, [] { ImGui::Dummy(ImVec2(860, 100)); });
    });
    controles_ui::elevar_capas(capas);
  };
  a.cuadro(4);
  ImGuiWindow* w = ImGui::FindWindowByName("ventana_ancho");
  ASSERT_NE(w, nullptr);
  EXPECT_GE(w->Pos.x, 0);
  EXPECT_NEAR(w->Pos.x + w->Size.x, 1000, 1.0) << "against the right edge, as near the area's centre as it fits";
  EXPECT_NEAR(w->Pos.y + w->Size.y / 2, 350, 1.0);
}

TEST(Modal, LasCapasQuedanDespuesDeCerrarYNoEstorban) {
  arnes::Arnes a;
  Pantalla p;
  a.dibujar = [&] { p.dibujar(); };
  a.cuadro(3);
  p.abierto_a = false;
  a.cuadro(2);
  EXPECT_TRUE(p.capas.leer().has_value());
  ASSERT_TRUE(a.clic("debajo"));
  EXPECT_EQ(p.clics_fondo, 1);
}

}  // namespace
