// The production screens: what the viewer offers per order state and keys,
// the header and card texts, the new-order preview and colours, the card
// grid, and the dialogs drawn headless.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <thread>

#include "comun/trabajador_prueba.hpp"
#include "interface/aplicacion.hpp"
#include "modelo/interfaz.hpp"
#include "mensajes/mensajes.hpp"
#include "paneles/inventario/produccion/filas.hpp"
#include "paneles/inventario/produccion/nueva.hpp"
#include "paneles/inventario/produccion/orden.hpp"
#include "paneles/inventario/produccion/panel.hpp"
#include "widgets_comun.hpp"

namespace produccion_pantallas_test {

namespace prod = paneles::inventario::produccion;
namespace bp = basedatos::produccion;
using modelo::EstadoProduccion;

// Checks the production screens at two levels. Plain functions run over tables of cases: what an
// order offers, its texts, the card grid, preview quantities and colours. The dialogs and the
// panel are drawn frame by frame: a test fills a shared slot, the frame callback draws from it,
// and the test clicks and reads the slot back. A lock a test takes on a dialog's slot must end
// before the next frame, as the callback takes the same one. Where a worker matters, a spinning
// job keeps it busy until released.
librerias::Decimal D(std::string_view t) { return librerias::Decimal::desde_texto(t).value(); }

// In these cases only state A offers anything. There, which confirmation is offered depends just
// on whether the ingredients are confirmed yet, not on either key; cancelling needs the cancel key
// and editing the edit key. Confirmed ingredients can no longer be edited, while results can: the
// third row has ei false and er true.
TEST(ProduccionVisor, OfertaPorEstadoYPermisos) {
  struct Caso {
    EstadoProduccion stat;
    bool confirmados, edit, cancel;
    // Expected offers, in the order the loop checks them: confirm ingredients, confirm results,
    // cancel, edit ingredients, edit results.
    bool ci, cr, ca, ei, er;
  };
  const Caso casos[] = {
      {EstadoProduccion::A, false, true, true, true, false, true, true, true},
      {EstadoProduccion::A, false, false, false, true, false, false, false, false},
      {EstadoProduccion::A, true, true, false, false, true, false, false, true},
      {EstadoProduccion::A, true, false, true, false, true, true, false, false},
      {EstadoProduccion::C, false, true, true, false, false, false, false, false},
      {EstadoProduccion::D, true, true, true, false, false, false, false, false},
  };
  for (const Caso& c : casos) {
    bp::DetalleOrden d;
    d.stat = c.stat;
    d.ingredientes_confirmados = c.confirmados;
    const prod::OfertaOrden o = prod::oferta_orden(d, c.edit, c.cancel);
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.stat) << c.confirmados << c.edit << c.cancel);
    EXPECT_EQ(o.confirmar_ingredientes, c.ci);
    EXPECT_EQ(o.confirmar_resultados, c.cr);
    EXPECT_EQ(o.cancelar, c.ca);
    EXPECT_EQ(o.editar_ingredientes, c.ei);
    EXPECT_EQ(o.editar_resultados, c.er);
  }
}

TEST(ProduccionVisor, TextosDeCabeceraYTarjeta) {
  EXPECT_EQ(prod::texto_lotes(D("2.500000")), "2.5");
  EXPECT_EQ(prod::texto_lotes(D("1234.5")), "1,234.5");
  EXPECT_EQ(prod::titulo_usado(bp::Partida{"i1", "Harina", D("1"), "", "", false}), "Harina ()");
  EXPECT_EQ(prod::texto_lotes_tarjeta(D("2.50")), "x2.5");
  EXPECT_EQ(prod::texto_lotes_tarjeta(D("1234")), "x1,234");
  // A card shows two decimals here and the dropped 5 does not round up, so 0.125 reads 0.12.
  EXPECT_EQ(prod::texto_lotes_tarjeta(D("0.125")), "x0.12");
  const controles_ui::TextoRico lotes = prod::etiqueta_lotes_tarjeta(D("3"));
  EXPECT_EQ(lotes.texto, "x3");
  EXPECT_FLOAT_EQ(lotes.tam, 14);
  EXPECT_EQ(lotes.color, controles_ui::rgb(130, 130, 130));
  EXPECT_EQ(lotes.familia, controles_ui::fuentes::Familia::ubuntu_bold);
  const librerias::tiempo::FechaHora ahora{{2026, 1, 7}, {10, 0, 0, 0}};
  // From 8:54:51 to 10:00:00 is 1:05:09. A start 30 seconds ahead of the clock gives a minus sign
  // and no hours part, and two whole days count on as 48 hours.
  EXPECT_EQ(prod::tiempo_orden({{2026, 1, 7}, {8, 54, 51, 0}}, ahora), "1:05:09");
  EXPECT_EQ(prod::tiempo_orden({{2026, 1, 7}, {10, 0, 30, 0}}, ahora), "-0:30");
  EXPECT_EQ(prod::tiempo_orden({{2026, 1, 5}, {10, 0, 0, 0}}, ahora), "48:00:00");
}

TEST(ProduccionPanel, AnchoDeTarjetas) {
  struct Caso {
    float disponible;
    std::size_t n;
    float ancho;
  };
  // In each case the width is the available space less 3, divided by the number of cards: 1003
  // gives 1000 / 4 = 250, while 1002 leaves 999, too little for four of 250, so three get 333. A
  // space too small for 250 still gets one narrower card: 100 gives 97.
  for (const Caso& c : {Caso{1003, 4, 250}, Caso{1002, 3, 333}, Caso{252, 1, 249}, Caso{100, 1, 97}}) {
    const prod::RejillaTarjetas r = prod::rejilla_tarjetas(c.disponible);
    EXPECT_EQ(r.por_linea, c.n) << c.disponible;
    EXPECT_NEAR(r.ancho, c.ancho, 0.5f) << c.disponible;
  }
}

TEST(ProduccionNueva, CantidadesDeLaVistaPrevia) {
  struct Caso {
    std::string_view cant, lotes, esperado;
  };
  // A multiplier that is not a number, such as "abc", counts as zero. The product keeps six
  // decimals, so 0.333333 x 3 is not rounded to 1. The last quantity doubled is too large for the
  // decimal type and shows "---" in place of a figure.
  const Caso casos[] = {
      {"2.5", "2", "5"},          {"2.5", "0.5", "1.25"},     {"2.5", "", "0"},
      {"2.5", "abc", "0"},        {"0.333333", "3", "0.999999"}, {"1000", "2", "2,000"},
      {"79228162514264337593543950335", "2", "---"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(prod::cantidad_vista_previa(D(c.cant), prod::multiplicador_lotes(c.lotes)), c.esperado)
        << c.cant << " x " << c.lotes;
}

TEST(ProduccionNueva, ColoresOpacosYBlancoSiNoLeen) {
  using C = controles_ui::Color;
  struct Caso {
    std::string_view texto;
    C color;
  };
  // Short forms double each digit: F80 becomes FF, 88, 00, that is 255, 136, 0. A fourth digit or
  // fourth pair is accepted but dropped, so the colour stays opaque. A missing "#", a letter
  // outside hexadecimal or a length of five gives white.
  const Caso casos[] = {
      {"#F80", C{255, 136, 0, 255}},      {"#F808", C{255, 136, 0, 255}},
      {"#3498DB", C{52, 152, 219, 255}},  {"#3498DB10", C{52, 152, 219, 255}},
      {"3498DB", C{255, 255, 255, 255}},  {"#34G8DB", C{255, 255, 255, 255}},
      {"#12345", C{255, 255, 255, 255}},  {"", C{255, 255, 255, 255}},
  };
  for (const Caso& c : casos) EXPECT_EQ(prod::color_produccion(c.texto), c.color) << c.texto;
}

// The new-order dialog with its groups already loaded: G1 has one batch, 2.5 kg of flour for 40
// pieces, and G2 has none, so choosing G2 must leave nothing to preview.
struct DialogoNueva : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(1280, 800)};
  prod::RanurasProduccion r = prod::RanurasProduccion::crear();
  DialogoNueva() {
    bp::Grupos g;
    bp::Grupo pan{"Pan", "#FFF", "#000", {}};
    pan.lotes.insertar("L1", bp::Lote{"Bolillo", "#FFF", "#00F", {bp::Articulo{"Harina", D("2.5"), "kg"}},
                                      {bp::Articulo{"Bolillo", D("40"), "pz"}}});
    g.insertar("G1", pan);
    g.insertar("G2", bp::Grupo{"Vacío", "#000", "#FFF", {}});
    prod::NuevaOrden n;
    n.cerrar = sistema::nueva_parte<bool>(false);
    n.ranuras = r;
    n.grupos = sistema::nueva_parte<bp::Grupos>(std::move(g));
    *r.nueva->bloquear() = std::move(n);
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    b.dibujar = [this] {
      // Declared before the lock, so it is destroyed after it: whatever the dialog hands back goes
      // away once the slot is unlocked.
      std::optional<prod::NuevaOrden> fuera;
      auto slot = r.nueva->bloquear();
      fuera = prod::mostrar_modal_nueva_orden(*slot, b.ctx);
    };
  }
  // The dialog kept in the slot holds `r` in turn, so the slot is emptied here rather than left to
  // the members' destruction.
  ~DialogoNueva() override { r.nueva->bloquear()->reset(); }
  bool hay(std::string_view etiqueta) {
    for (const auto& e : b.a.entradas())
      if (e.etiqueta == etiqueta) return true;
    return false;
  }
};

TEST_F(DialogoNueva, OtroGrupoSueltaElLoteYVaciaLaVistaPrevia) {
  b.a.cuadro(2);
  EXPECT_FALSE(hay("Bolillo")) << "no group chosen: no batches";
  ASSERT_TRUE(b.a.clic("grupos/G1"));
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("lotes/L1"));
  b.a.cuadro();
  EXPECT_EQ(r.nueva->bloquear()->value().id_lote, "L1");
  EXPECT_TRUE(hay("2.5")) << "the preview at one batch";
  EXPECT_TRUE(hay("40"));
  // Results before ingredients.
  float y_res = 0, y_ing = 0;
  // The screen's y grows downwards, so the smaller one is higher. A missing "2.5" would leave
  // `y_ing` at 0 and fail the comparison.
  for (const auto& e : b.a.entradas()) {
    if (e.etiqueta == "40") y_res = e.min.y;
    if (e.etiqueta == "2.5") y_ing = e.min.y;
  }
  EXPECT_LT(y_res, y_ing);
  ASSERT_TRUE(b.a.clic("grupos/G2"));
  b.a.cuadro();
  {
    const auto n = r.nueva->copia().value();
    EXPECT_EQ(n.id_grupo, "G2");
    EXPECT_TRUE(n.id_lote.empty());
    EXPECT_FALSE(n.lote.has_value());
  }
  EXPECT_FALSE(hay("40"));
  ASSERT_TRUE(b.a.clic("regresar"));
  b.a.cuadro();
  EXPECT_FALSE(r.nueva->bloquear()->has_value()) << "closed the frame after Regresar";
}

TEST(ProduccionVisorUi, SinDetalleSeCierraCuandoNoHayTrabajador) {
  widgets_prueba::Banco b;
  prod::RanurasProduccion r = prod::RanurasProduccion::crear();
  *r.visor->bloquear() = prod::VisorOrden{"OP-1", sistema::nueva_parte<bool>(false), r,
                                          sistema::nueva_parte<std::optional<bp::DetalleOrden>>()};
  std::atomic<bool> soltar{false};
  // Keeps the worker slot busy until `soltar` is set. The job reads `soltar` by reference, so it
  // must be joined before the test returns.
  ASSERT_TRUE(b.ctx.subhilo.iniciar(b.ctx, "Cargando", [&](const sistema::Contexto&, sistema::Parte<std::string>) {
    while (!soltar) std::this_thread::yield();
  }));
  interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
  b.dibujar = [&] {
    std::optional<prod::VisorOrden> fuera;
    auto slot = r.visor->bloquear();
    fuera = prod::mostrar_modal_visor_orden(*slot, b.ctx);
  };
  b.a.cuadro(2);
  // EXPECT rather than ASSERT: returning here would leave the job spinning on a local that is
  // gone.
  EXPECT_TRUE(r.visor->bloquear()->has_value()) << "a worker may still fill it";
  soltar = true;
  {
    // Joins the job and empties its handle, so the next frame is sure to find no worker; with no
    // detail either, the dialog closes itself.
    auto h = b.ctx.subhilo.hilo->bloquear();
    (*h)->unir();
    h->reset();
  }
  b.a.cuadro();
  EXPECT_FALSE(r.visor->bloquear()->has_value());
}

TEST(ProduccionVisorUi, OrdenTerminadaSoloRegresar) {
  widgets_prueba::Banco b;
  prod::RanurasProduccion r = prod::RanurasProduccion::crear();
  bp::DetalleOrden d{"OP-1", EstadoProduccion::C, "Bolillo", D("2.500000"), {{2026, 1, 7}, {8, 0, 0, 0}}, "Ana", true,
                     {bp::Partida{"i1", "Harina", D("2.5"), "2.4", "kg", false}}, {}};
  *r.visor->bloquear() = prod::VisorOrden{"OP-1", sistema::nueva_parte<bool>(false), r,
                                          sistema::nueva_parte<std::optional<bp::DetalleOrden>>(d)};
  interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
  b.dibujar = [&] {
    std::optional<prod::VisorOrden> fuera;
    auto slot = r.visor->bloquear();
    fuera = prod::mostrar_modal_visor_orden(*slot, b.ctx);
  };
  b.a.cuadro(2);
  // The header: blocks side by side 20 apart, each its grey caption above
  // its value; the first the order id.
  const auto* id = b.a.buscar("Id");
  const auto* valor = b.a.buscar("OP-1");
  const auto* receta = b.a.buscar("Bolillo");
  ASSERT_TRUE(id && valor && receta);
  EXPECT_FLOAT_EQ(valor->min.x, id->min.x);
  EXPECT_GE(valor->min.y, id->max.y);
  // A block is as wide as the wider of its caption and value, so the gap is measured from the
  // larger right edge.
  EXPECT_GE(receta->min.x, std::max(id->max.x, valor->max.x) + 20);
  EXPECT_FLOAT_EQ(receta->min.y, valor->min.y);
  EXPECT_TRUE(b.a.existe("regresar"));
  EXPECT_FALSE(b.a.existe("confirmar_ingredientes"));
  EXPECT_FALSE(b.a.existe("confirmar_resultados"));
  EXPECT_FALSE(b.a.existe("cancelar"));
  EXPECT_FALSE(b.a.existe("campo:Harina (kg)"));
  EXPECT_TRUE(b.a.existe("2.5"));
  ASSERT_TRUE(b.a.clic("regresar"));
  b.a.cuadro();
  EXPECT_FALSE(r.visor->bloquear()->has_value());
}

}  // namespace produccion_pantallas_test

namespace produccion_pantallas_test {

struct PanelUi : ::testing::Test {
  widgets_prueba::Banco b;
  std::unique_ptr<prod::PanelProduccion> panel;
  void esperar() { trabajador_prueba::esperar_trabajador(b.ctx); }
  PanelUi() {
    // `nuevo` starts the first load on the worker. It is waited for, so each test begins with a
    // free worker and the load's failure notice already queued.
    panel = prod::PanelProduccion::nuevo(b.ctx);
    esperar();  // the opening load: no cloud configured here
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    b.dibujar = [this] { panel->mostrar({}, b.ctx); };
  }
  std::size_t avisos() { return b.ctx.mensajes->bloquear()->mensajes.size(); }
};

TEST_F(PanelUi, LaCargaInicialFallidaAvisaYUnClicConElTrabajadorOcupadoNoAbreNada) {
  ASSERT_EQ(avisos(), 1u) << "the opening load's failure, in red";
  b.ctx.mensajes->bloquear()->mensajes.clear();  // an equal failure later would merge into it
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("nueva_orden"));
  EXPECT_FALSE(b.a.existe("tarjeta")) << "an empty list: the header only";
  *panel->ordenes->bloquear() = {bp::InfCategorias{
      "Panadería", {bp::InfOrdenMini{"OP-1", "Bolillo", D("2.5"), {{2026, 1, 7}, {8, 0, 0, 0}}, "Ana"}}}};
  b.a.cuadro();
  EXPECT_TRUE(b.a.existe("Bolillo"));
  EXPECT_TRUE(b.a.existe("x2.5"));
  std::atomic<bool> soltar{false};
  ASSERT_TRUE(b.ctx.subhilo.iniciar(b.ctx, "Cargando", [&](const sistema::Contexto&, sistema::Parte<std::string>) {
    while (!soltar) std::this_thread::yield();
  }));
  // Clicked while the job still spins, so the worker is surely busy; releasing it first could let
  // this click start the query.
  ASSERT_TRUE(b.a.clic("OP-1/tarjeta"));
  soltar = true;
  esperar();
  EXPECT_EQ(avisos(), 0u) << "the click started nothing";
  ASSERT_TRUE(b.a.clic("OP-1/tarjeta"));
  esperar();
  EXPECT_EQ(avisos(), 1u) << "a free slot runs the order query (which fails here)";
  EXPECT_FALSE(panel->visor->bloquear()->has_value());
}

// Two cards side by side: each card's right-hand texts (the time open and
// the batches) are drawn on that card, not at the row's end.
TEST_F(PanelUi, LosTextosDeLaDerechaQuedanEnSuTarjeta) {
  b.ctx.mensajes->bloquear()->mensajes.clear();
  *panel->ordenes->bloquear() = {bp::InfCategorias{
      "Panadería",
      {bp::InfOrdenMini{"OP-1", "Bolillo", D("2.5"), {{2026, 1, 7}, {8, 0, 0, 0}}, "Ana"},
       bp::InfOrdenMini{"OP-2", "Concha", D("12"), {{2026, 1, 7}, {8, 0, 0, 0}}, "Luis"}}}};
  b.a.cuadro(2);
  for (const char* id : {"OP-1", "OP-2"}) {
    SCOPED_TRACE(id);
    const auto* tarjeta = b.a.buscar(std::string(id) + "/tarjeta");
    ASSERT_NE(tarjeta, nullptr);
    // Counts the labels checked, so the loop cannot pass by matching none.
    int dentro = 0;
    for (const auto& e : b.a.entradas()) {
      // Taking the 7 letters of "tarjeta" off the path leaves it ending in "OP-1/". With the slash
      // kept, the prefix cannot match an order whose id merely begins alike, such as OP-10.
      if (!e.ruta.starts_with(tarjeta->ruta.substr(0, tarjeta->ruta.size() - 7)) || e.clase != "etiqueta") continue;
      EXPECT_GE(e.min.x, tarjeta->min.x) << e.ruta;
      EXPECT_LE(e.max.x, tarjeta->max.x) << e.ruta;
      ++dentro;
    }
    EXPECT_EQ(dentro, 4) << "name, time, user and batches";
  }
}

}  // namespace produccion_pantallas_test
