// Layout helpers of the functions, report and update screens: the entry
// button and its flag, the sliders through the value adapter, the
// permission on the closed-accounts date, the category filter, the order
// id block and the wrapping and right-to-left rows.
#include <gtest/gtest.h>

#include <memory>
#include <imgui_internal.h>

#include <cmath>
#include <string>

#include "controles_ui/piezas.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/articulos.hpp"
#include "modelo/permisos.hpp"
#include "modelo/usuarios.hpp"
#include "sistema/textos.hpp"
#include "widgets_comun.hpp"

namespace widgets_piezas_test {

namespace piezas = controles_ui::piezas;

// The four results fit 0.4 of the available width, held between 80 and 300. So 150 gives 60 and
// 199 gives 79.6, both raised to 80; 500 gives 200 as it is, and 800 gives 320, cut to 300.
TEST(Piezas, AnchoDeDeslizadores) {
  EXPECT_FLOAT_EQ(piezas::ancho_deslizadores(150), 80);
  EXPECT_FLOAT_EQ(piezas::ancho_deslizadores(199), 80);
  EXPECT_FLOAT_EQ(piezas::ancho_deslizadores(500), 200);
  EXPECT_FLOAT_EQ(piezas::ancho_deslizadores(800), 300);
}

// With no value the adapter only reads; with one it stores it and returns what the 32-bit variable
// now holds. 0.7 has no exact float, so the double that comes back is that of 0.7f and differs
// from 0.7. A caller comparing it with the value it passed would see a change.
TEST(Piezas, AdaptadorDevuelveElValorDe32Bits) {
  float zoom = 1.0f;
  EXPECT_EQ(piezas::adaptador_valor(zoom, std::nullopt), 1.0);
  const double leido = piezas::adaptador_valor(zoom, 0.7);
  EXPECT_EQ(leido, static_cast<double>(0.7f));
  EXPECT_NE(leido, 0.7);
  EXPECT_EQ(zoom, 0.7f);
}

TEST(Piezas, BotonDeEntradaYSuBandera) {
  widgets_prueba::Banco b;
  // Both flags start true so that the checks after two frames without a click prove that drawing
  // writes false into them, rather than leaving them as they were.
  bool a = true, c = true;
  b.dibujar = [&] {
    ImGui::BeginChild("region a", ImVec2(175, 60));
    piezas::region_entrada(a, b.ctx, 6);
    ImGui::EndChild();
    ImGui::BeginChild("region c", ImVec2(175, 60));
    piezas::region_entrada(c, b.ctx, 2);
    ImGui::EndChild();
  };
  b.a.cuadro(2);
  EXPECT_FALSE(a);
  EXPECT_FALSE(c);
  // The button spans the whole 175 points however short its caption.
  const auto* e = b.a.buscar("entrada6");
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->max.x - e->min.x, 175);
  EXPECT_EQ(e->etiqueta, "Regresar");
  // Only the clicked entry reports it, in that frame.
  bool visto = false;
  // The old drawing function is copied into the capture before the new one replaces it; calling
  // `b.dibujar` from inside would recurse without end. The flag is read right after the regions
  // are drawn, and `visto` keeps it, because the flag lasts one frame and is false again in the
  // next.
  b.dibujar = [&, viejo = b.dibujar] {
    viejo();
    visto = visto || a;
    EXPECT_FALSE(c);
  };
  ASSERT_TRUE(b.a.clic("entrada6"));
  EXPECT_TRUE(visto);
  b.a.cuadro();
  EXPECT_FALSE(a);
}

// The drawing function reads the members through `this` on each frame, so a test changes
// `resistiva` or `ancho_barra` and then draws a frame to see the effect.
struct Deslizador : ::testing::Test {
  widgets_prueba::Banco b;
  bool resistiva = true;
  float ancho_barra = 12.0f;
  Deslizador() {
    b.dibujar = [this] { piezas::fila_ancho_barra(resistiva, 200, ancho_barra); };
  }
};

TEST_F(Deslizador, SoloEnPantallaResistiva) {
  resistiva = false;
  b.a.cuadro(2);
  // Off a resistive screen the row leaves no entry at all, so the slider is absent and not merely
  // disabled.
  EXPECT_FALSE(b.a.existe("ancho_barra_scroll"));
  resistiva = true;
  b.a.cuadro(2);
  const auto* d = b.a.buscar("ancho_barra_scroll");
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->max.x - d->min.x, 200);
}

TEST_F(Deslizador, SoloEnterosDelRangoYFueraDeRangoNoSeEscribe) {
  // A stored width outside 2 to 30 is shown at the nearer end and left alone.
  ancho_barra = 45.0f;
  b.a.cuadro(2);
  EXPECT_EQ(ancho_barra, 45.0f);
  ASSERT_NE(b.a.buscar("ancho_barra_scroll"), nullptr);
  // The entry is copied because each click below draws further frames, while the click positions
  // must keep coming from this one.
  const auto d = std::make_unique<controles_ui::registro::Entrada>(*b.a.buscar("ancho_barra_scroll"));
  // Clicks along the slider only ever store whole numbers from 2 to 30.
  for (float f : {0.0f, 0.13f, 0.5f, 0.77f, 0.999f, 1.0f}) {
    // `f` is the fraction of the slider's width, at half its height: with 200 points, 0.5 is 100
    // points from the left. The first click, at 0, has to replace the stored 45, or the upper
    // bound fails.
    const ImVec2 p(d->min.x + f * (d->max.x - d->min.x), (d->min.y + d->max.y) / 2);
    b.a.clic_en(p);
    EXPECT_GE(ancho_barra, 2.0f);
    EXPECT_LE(ancho_barra, 30.0f);
    EXPECT_EQ(ancho_barra, std::round(ancho_barra)) << "at " << f;
  }
  // One point inside the right edge is still the last value: 28 steps over 200 points are about 7
  // points each, so the result rounds to 30.
  b.a.clic_en(ImVec2(d->max.x - 1, (d->min.y + d->max.y) / 2));
  EXPECT_EQ(ancho_barra, 30.0f);
}

// A value left between steps goes to the nearest step, within the range.
TEST(Piezas, EnPasos) {
  struct Caso {
    double valor, esperado;
  };
  // A half goes up, so 12.5 gives 13 while 12.4 gives 12. Values outside the range end at its
  // limits: 31 becomes 30 and -4 becomes 2.
  for (const Caso c : {Caso{12.4, 12}, Caso{12.5, 13}, Caso{31, 30}, Caso{-4, 2}, Caso{2.2, 2}})
    EXPECT_EQ(piezas::en_pasos(c.valor, 2, 30, 1), c.esperado) << c.valor;
}

TEST(Piezas, DeslizadorDeZoomConPasoDeCentesimas) {
  widgets_prueba::Banco b;
  float zoom = 1.0f;
  b.dibujar = [&] { piezas::deslizador("zoom", 300, zoom, 0.5, 1.5, 0.01); };
  b.a.cuadro(2);
  const auto* d = b.a.buscar("zoom");
  ASSERT_NE(d, nullptr);
  b.a.clic_en(ImVec2(d->min.x + 0.37f * (d->max.x - d->min.x), (d->min.y + d->max.y) / 2));
  // This turns the zoom into a count of steps from the lower end: 0.87 gives 37. The tolerance is
  // for the float, whose rounding error of up to about 6e-8 grows to 6e-6 when multiplied by 100.
  const double centesimas = (static_cast<double>(zoom) - 0.5) * 100;
  EXPECT_NEAR(centesimas, std::round(centesimas), 1e-4);
  EXPECT_GE(zoom, 0.5f);
  EXPECT_LE(zoom, 1.5f);
}

// The permission is reached in steps: the context's current user is 5, that user's `prm_usu` is 2,
// and level 2 holds the permission map. The map starts without the key, so the first frames show
// the case of a missing entry.
struct CuentasCerradas : ::testing::Test {
  widgets_prueba::Banco b;
  controles_ui::SelectorFecha fecha =
      controles_ui::SelectorFecha::nuevo("cerradas", librerias::tiempo::Fecha{2025, 8, 12}, 2025);
  CuentasCerradas() {
    modelo::usuarios::Usuario u;
    u.id_usu = 5;
    u.prm_usu = 2;
    b.ctx.sistema.usuarios->bloquear()->insertar(5, u);
    modelo::permisos::Permiso nivel;
    nivel.id = 2;
    nivel.stat = true;
    b.ctx.sistema.permisos->bloquear()->insertar(2, nivel);
    b.ctx.usuario->poner(5);
    b.dibujar = [this] { piezas::encabezado_cuentas_cerradas(b.ctx, fecha); };
  }
};

TEST_F(CuentasCerradas, LaFechaSoloConPermiso) {
  b.a.cuadro(2);
  ASSERT_NE(b.a.buscar(sistema::texto_en(0, 57).data()), nullptr);
  // Copied because its right edge is compared with the day list of a later frame, after the
  // permission has changed.
  const auto titulo = std::make_unique<controles_ui::registro::Entrada>(*b.a.buscar(sistema::texto_en(0, 57).data()));
  EXPECT_FALSE(b.a.existe("selector fecha combo dia cerradas"));
  // Granted: the three lists appear, to the right of the heading, next frame.
  b.ctx.sistema.permisos->bloquear()->buscar(2)->mapas.insertar("fn.gen.cntcr.reimp.otros_dias", "true");
  b.a.cuadro();
  const auto* dia = b.a.buscar("selector fecha combo dia cerradas");
  ASSERT_NE(dia, nullptr);
  EXPECT_TRUE(b.a.existe("selector fecha combo mes cerradas"));
  EXPECT_TRUE(b.a.existe("selector fecha combo ano cerradas"));
  EXPECT_NEAR(dia->min.x, titulo->max.x + ImGui::GetStyle().ItemSpacing.x + 10, 0.5f);
  // Taken away again: only the heading; the date was never touched.
  b.ctx.sistema.permisos->bloquear()->buscar(2)->mapas.insertar("fn.gen.cntcr.reimp.otros_dias", "0");
  // Inserting an existing key has to replace its value, and "0" has to count as denied. One frame
  // is enough in both directions, since the permission is looked up again at each drawing.
  b.a.cuadro();
  EXPECT_FALSE(b.a.existe("selector fecha combo dia cerradas"));
  EXPECT_FALSE(fecha.cambiado);
}

TEST(Piezas, FiltroDeCategorias) {
  widgets_prueba::Banco b;
  auto poner = [&](std::int32_t id, bool activo, bool sel, const char* nom) {
    modelo::articulos::Categoria c;
    c.id = id;
    c.activo = activo;
    c.seleccionada = sel;
    c.nom = nom;
    b.ctx.sistema.articulos_cat->bloquear()->insertar(id, c);
  };
  b.dibujar = [&] { piezas::filtro_categorias(b.ctx); };
  b.a.cuadro(2);
  int casillas = 0;
  for (const auto& e : b.a.entradas()) casillas += e.clase == "casilla";
  // With no categories loaded the filter draws no checkboxes and does not fail.
  EXPECT_EQ(casillas, 0);
  poner(1, true, false, "Bebidas");
  poner(2, false, true, "Oculta");
  poner(3, true, true, "Postres");
  b.a.cuadro(2);
  std::vector<std::string> vistas;
  for (const auto& e : b.a.entradas())
    if (e.clase == "casilla") vistas.push_back(e.etiqueta);
  // Category 2 is selected but not active, so it gets no checkbox: `activo` decides what is listed
  // and `seleccionada` only the mark.
  EXPECT_EQ(vistas, (std::vector<std::string>{"Bebidas", "Postres"}));
  // The category's id is the scope of its checkbox, hence "1/categoria". A click flips the
  // selection in the shared map itself, on for 1 and off for 3, and the hidden category 2 keeps
  // its own.
  ASSERT_TRUE(b.a.clic("1/categoria"));
  EXPECT_TRUE(b.ctx.sistema.articulos_cat->bloquear()->buscar(1)->seleccionada);
  ASSERT_TRUE(b.a.clic("3/categoria"));
  EXPECT_FALSE(b.ctx.sistema.articulos_cat->bloquear()->buscar(3)->seleccionada);
  EXPECT_TRUE(b.ctx.sistema.articulos_cat->bloquear()->buscar(2)->seleccionada);
  // The area is no larger than its rows.
  const auto* area = b.a.buscar("filtro_categorias");
  ASSERT_NE(area, nullptr);
  EXPECT_LT(area->max.y - area->min.y, 100);
}

TEST(Piezas, BloqueIdDeOrden) {
  widgets_prueba::Banco b;
  std::string id = "OP-77";
  b.dibujar = [&] { piezas::bloque_id_orden(id); };
  b.a.cuadro(2);
  const auto* titulo = b.a.buscar("Id");
  const auto* valor = b.a.buscar("OP-77");
  ASSERT_TRUE(titulo && valor);
  EXPECT_GT(valor->min.y, titulo->min.y);
  EXPECT_TRUE(widgets_prueba::colores_en(titulo->min, titulo->max).contains({100, 100, 100, 255}));
  // An order without an id still shows the title. The drawing function holds `id` by reference, so
  // the next frame sees it empty.
  id.clear();
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("Id"));
}

// Three buttons of 120 points take 360 of the 400 plus two gaps; a fourth would need 480, so it
// starts the second row, at the same left edge as the first.
TEST(Piezas, FilaDeMesasPerdidasEnvuelve) {
  widgets_prueba::Banco b(ImVec2(400, 400));
  b.dibujar = [&] {
    piezas::fila_mesas_perdidas([&](piezas::Fila& f) {
      for (int i = 0; i < 6; ++i)
        f.item([&] { controles_ui::boton("⚠  Mesa " + std::to_string(i) + "###perdida " + std::to_string(i), ImVec2(120, 40)); });
    });
  };
  b.a.cuadro(3);
  const auto* primera = b.a.buscar("perdida 0");
  const auto* cuarta = b.a.buscar("perdida 3");
  ASSERT_TRUE(primera && cuarta);
  EXPECT_GT(cuarta->min.y, primera->min.y);
  EXPECT_FLOAT_EQ(cuarta->min.x, primera->min.x);
}

TEST(Piezas, BarraDeCortes) {
  widgets_prueba::Banco b(ImVec2(600, 300));
  b.dibujar = [&] {
    piezas::barra_cortes([&] {
      controles_ui::boton("Regresar###regresar");
      ImGui::SameLine();
      controles_ui::boton("Crear corte###crear");
    });
    controles_ui::etiqueta("debajo");
  };
  b.a.cuadro(3);
  const auto* regresar = b.a.buscar("regresar");
  const auto* crear = b.a.buscar("crear");
  ASSERT_TRUE(regresar && crear);
  EXPECT_GT(crear->min.x, regresar->max.x);
  EXPECT_FLOAT_EQ(crear->min.y, regresar->min.y);
  // The bar keeps at least 10 points above its buttons and 8 below them, before whatever is drawn
  // next.
  EXPECT_GE(regresar->min.y, 10);
  EXPECT_GE(b.a.buscar("debajo")->min.y, regresar->max.y + 8);
}

TEST(Piezas, EncabezadoDeEstatusSinEspacios) {
  widgets_prueba::Banco b;
  b.dibujar = [&] {
    piezas::encabezado_estatus([] {
      controles_ui::etiqueta("Cli");
      ImGui::SameLine();
      controles_ui::etiqueta("Tiempo");
    });
    controles_ui::etiqueta("uno");
    controles_ui::etiqueta("dos");
  };
  b.a.cuadro(2);
  // `SameLine` would normally leave the style's spacing between the two labels; inside the heading
  // it is zero, so one starts where the other ends.
  EXPECT_FLOAT_EQ(b.a.buscar("Tiempo")->min.x, b.a.buscar("Cli")->max.x);
  // The usual spacing must be back after the heading. If the zero spacing leaked out, these two
  // labels would touch.
  EXPECT_FLOAT_EQ(b.a.buscar("dos")->min.y - b.a.buscar("uno")->max.y, ImGui::GetStyle().ItemSpacing.y);
}

TEST(Piezas, CentroDeActualizacion) {
  widgets_prueba::Banco b(ImVec2(600, 400));
  b.dibujar = [&] {
    piezas::centro_actualizacion([](piezas::ColumnaCentrada& c) {
      c.item([] { controles_ui::etiqueta("Nueva versión disponible"); });
      c.item([] { controles_ui::boton("Actualizar###actualizar"); });
    });
  };
  b.a.cuadro(3);
  const auto* t = b.a.buscar("Nueva versión disponible");
  const auto* boton = b.a.buscar("actualizar");
  ASSERT_TRUE(t && boton);
  // Each item is centred across the 600 points by its own width, but vertically the column is
  // centred as one block: the middle between the first item's top and the last one's bottom is at
  // 200 of 400.
  EXPECT_NEAR((t->min.x + t->max.x) / 2, 300, 1);
  EXPECT_NEAR((boton->min.x + boton->max.x) / 2, 300, 1);
  EXPECT_NEAR((t->min.y + boton->max.y) / 2, 200, 1);
}

}  // namespace
