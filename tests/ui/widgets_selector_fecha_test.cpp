// The date selector: a choice is checked on the next frame; impossible dates
// snap back with the red message; the lists and their ids.
#include <gtest/gtest.h>

#include <string>

#include "controles_ui/ui_selector_fecha.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/textos.hpp"
#include "widgets_comun.hpp"

namespace widgets_selector_fecha_test {

using controles_ui::ui_selector_fecha::Revision;
using controles_ui::ui_selector_fecha::SelectorFecha;
using librerias::tiempo::Fecha;

TEST(SelectorFecha, RevisarElegido) {
  struct Caso {
    Fecha fecha;
    std::int32_t ano;
    std::uint32_t mes, dia;
    Revision esperada;
    Fecha resultado;
  };
  const Caso casos[] = {
      {{2024, 1, 31}, 2024, 2, 31, Revision::invalida, {2024, 1, 31}},
      {{2024, 2, 29}, 2023, 2, 29, Revision::invalida, {2024, 2, 29}},
      {{2024, 2, 29}, 2020, 2, 29, Revision::cambiada, {2020, 2, 29}},
      {{2024, 3, 15}, 2024, 3, 16, Revision::cambiada, {2024, 3, 16}},
      {{2024, 3, 15}, 2024, 3, 15, Revision::igual, {2024, 3, 15}},
      {{2024, 4, 1}, 2024, 4, 31, Revision::invalida, {2024, 4, 1}},
      {{2024, 4, 1}, 2024, 13, 1, Revision::invalida, {2024, 4, 1}},
      {{2024, 4, 1}, 2024, 4, 0, Revision::invalida, {2024, 4, 1}},
  };
  for (const Caso& c : casos) {
    SelectorFecha s = SelectorFecha::nuevo("x", c.fecha, 2024);
    s.ano = c.ano;
    s.mes = c.mes;
    s.dia = c.dia;
    EXPECT_EQ(controles_ui::ui_selector_fecha::revisar(s), c.esperada) << c.ano << "-" << c.mes << "-" << c.dia;
    EXPECT_EQ(s.fecha, c.resultado);
    EXPECT_EQ(s.cambiado, c.esperada == Revision::cambiada);
    // The lists always show the date afterwards.
    EXPECT_EQ(s.ano, s.fecha.anio);
    EXPECT_EQ(s.mes, s.fecha.mes);
    EXPECT_EQ(s.dia, s.fecha.dia);
  }
}

TEST(SelectorFecha, Listas) {
  using namespace controles_ui::ui_selector_fecha;
  EXPECT_EQ(lista_dias().size(), 31u);
  EXPECT_EQ(lista_dias().front(), "1");
  EXPECT_EQ(lista_meses().front(), "Ene");
  EXPECT_EQ(lista_meses().back(), "Dic");
  EXPECT_EQ(lista_anios(2017), (std::vector<std::string>{"2015", "2016", "2017"}));
  EXPECT_TRUE(lista_anios(2014).empty());
}

struct Selector : ::testing::Test {
  widgets_prueba::Banco b;
  SelectorFecha s = SelectorFecha::nuevo("desde", Fecha{2024, 1, 31}, 2024);
  SelectorFecha t = SelectorFecha::nuevo("hasta", Fecha{2024, 3, 15}, 2024);
  Fecha leida{};
  bool cambio_leido = false;
  Selector() {
    b.dibujar = [this] {
      controles_ui::ui_selector_fecha::selector_fecha(s, b.ctx);
      controles_ui::ui_selector_fecha::selector_fecha(t, b.ctx);
      // What a report drawn after the selectors reads in this frame.
      leida = t.fecha;
      cambio_leido = t.cambiado;
    };
    b.a.cuadro(2);
  }
  std::size_t mensajes() { return b.ctx.mensajes->bloquear()->mensajes.size(); }
  // Opens a list and picks its entry `i`.
  void elegir(const std::string& lista, int i) {
    ASSERT_TRUE(b.a.clic(lista));
    b.a.cuadro(2);  // a new list places itself first
    ASSERT_TRUE(b.a.clic(lista + "/" + std::to_string(i)));
  }
};

TEST_F(Selector, FechaImposibleSeDeshaceConMensaje) {
  // Each selector has lists of its own.
  ASSERT_TRUE(b.a.existe("selector fecha combo mes desde"));
  ASSERT_TRUE(b.a.existe("selector fecha combo mes hasta"));
  elegir("selector fecha combo mes desde", 1);  // "Feb"
  // Undone in the frame of the choice.
  EXPECT_EQ(s.mes, 1u);
  EXPECT_EQ(s.dia, 31u);
  EXPECT_EQ(s.fecha, (Fecha{2024, 1, 31}));
  EXPECT_FALSE(s.cambiado);
  ASSERT_EQ(mensajes(), 1u);
  const auto m = b.ctx.mensajes->bloquear()->mensajes.front();
  EXPECT_EQ(m.texto, sistema::texto_en(0, 261));
  EXPECT_EQ(m.color, mensajes::kRojo);
  EXPECT_TRUE(m.temporal);
  EXPECT_FLOAT_EQ(m.duracion_ms, 6000);
  // The other selector is untouched.
  EXPECT_EQ(t.fecha, (Fecha{2024, 3, 15}));
}

TEST_F(Selector, DiaValidoCambiaLaFecha) {
  elegir("selector fecha combo dia hasta", 15);  // 16
  // The frame of the choice draws the report of the new date.
  EXPECT_EQ(t.dia, 16u);
  EXPECT_EQ(leida, (Fecha{2024, 3, 16}));
  EXPECT_TRUE(cambio_leido);
  t.cambiado = false;
  b.a.cuadro();
  // Choosing 16 again changes nothing.
  elegir("selector fecha combo dia hasta", 15);
  b.a.cuadro();
  EXPECT_FALSE(t.cambiado);
  EXPECT_EQ(mensajes(), 0u);
}

TEST_F(Selector, AnioMaximoYMesesFijos) {
  s.ano_max = 2010;
  b.ctx.idioma->poner(sistema::IDIOMA_INGLES);
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("selector fecha combo ano desde"));
  b.a.cuadro(2);
  int anios = 0;
  for (const auto& e : b.a.entradas())
    if (e.ruta.find("selector fecha combo ano desde/") != std::string::npos) ++anios;
  EXPECT_EQ(anios, 0);
  b.a.clic_en(ImVec2(900, 600));  // a click elsewhere closes the list
  ASSERT_TRUE(b.a.clic("selector fecha combo mes desde"));
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.existe("selector fecha combo mes desde/11"));
  EXPECT_EQ(b.a.buscar("selector fecha combo mes desde/0")->etiqueta, "Ene");
  EXPECT_EQ(b.a.buscar("selector fecha combo mes desde/11")->etiqueta, "Dic");
}

// Every entry of an open list is a finger's tap high; the list opens
// scrolled to the day shown (31), on the display, and a day near it is
// chosen with a tap.
TEST_F(Selector, EntradasDeUnDedoDeAlto) {
  ASSERT_TRUE(b.a.clic("selector fecha combo dia desde"));
  b.a.cuadro(2);
  int dias = 0;
  for (const auto& e : b.a.entradas()) {
    if (e.ruta.find("selector fecha combo dia desde/") == std::string::npos) continue;
    ++dias;
    EXPECT_GE(e.max.y - e.min.y, controles_ui::kAltoToque) << e.ruta;
  }
  EXPECT_EQ(dias, 31);
  const auto* ultimo = b.a.buscar("selector fecha combo dia desde/30");
  ASSERT_NE(ultimo, nullptr);
  EXPECT_GE(ultimo->min.y, 0.0f);
  EXPECT_LE(ultimo->max.y, ImGui::GetIO().DisplaySize.y);
  elegir("selector fecha combo dia desde", 27);
  EXPECT_EQ(s.fecha, (Fecha{2024, 1, 28}));
}

}  // namespace
