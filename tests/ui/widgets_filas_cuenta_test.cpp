// Account line rows and the account frame: faded and struck-through
// colours (drawn in straight alpha), indents by depth, amount texts, the
// cancellation-type entries, the bottom bar's layout, the sideways strip.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>

#include <optional>
#include <string>
#include <utility>

#include "basedatos/cuentas_ui.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/ui_etiquetas.hpp"
#include "controles_ui/widgets.hpp"
#include "paneles/ventas/cuenta/filas_detalle.hpp"
#include "paneles/ventas/cuenta/marco_cuenta.hpp"
#include "controles_ui/ui_etiquetas.hpp"
#include "widgets_comun.hpp"

namespace widgets_filas_cuenta_test {

namespace cuenta = paneles::ventas::cuenta;
using basedatos::cuentas::Descuento;
using basedatos::cuentas::DescuentoPartida;
using basedatos::cuentas::Nota;
using basedatos::cuentas::Partida;
using basedatos::cuentas::SubPartida;
using controles_ui::Color;
using librerias::Decimal;
using widgets_prueba::Rgba;

// For literals known to be numbers: the parsed result is dereferenced directly.
Decimal dec(const char* t) { return *Decimal::desde_texto(t); }

// Fading multiplies the four channels by 0.8, so the colour comes out premultiplied: 180 becomes
// 144, 20 becomes 16 and alpha 255 becomes 204. `a_recta` divides the alpha back out, 144 × 255 /
// 204 = 180, and leaves the alpha itself at 204.
TEST(Colores, DesvanecidoYRecto) {
  EXPECT_EQ(cuenta::desvanecido(controles_ui::rgb(0, 0, 0)), (Color{0, 0, 0, 204}));
  EXPECT_EQ(cuenta::desvanecido(controles_ui::rgb(180, 20, 20)), (Color{144, 16, 16, 204}));
  EXPECT_EQ(cuenta::desvanecido(controles_ui::rgb(0, 0, 150)), (Color{0, 0, 120, 204}));
  // What the toolkit draws: the straight form.
  EXPECT_EQ(controles_ui::a_recta(Color{144, 16, 16, 204}), (Color{180, 20, 20, 204}));
  EXPECT_EQ(controles_ui::a_recta(Color{0, 0, 120, 204}), (Color{0, 0, 150, 204}));
}

TEST(Montos, TextoDeMonto) {
  const std::pair<const char*, const char*> casos[] = {
      {"25.00", "25"},         {"1500.50", "1,500.5"},   {"0", "0"},
      {"12.345678951", "12.345679"}, {"0.00000015", "0.0000002"}, {"0.00000025", "0.0000002"},
      {"-1234567.5", "-1,234,567.5"}, {"-0.00000001", "0"}, {"-0.00", "0"},
  };
  for (const auto& [entrada, salida] : casos) EXPECT_EQ(cuenta::texto_monto(dec(entrada)), salida) << entrada;
}

TEST(Etiquetas, TextosDeSubpartida) {
  cuenta::TablaArticulos arts;
  modelo::menus::Articulo a;
  a.id_art = 7;
  a.nom_art = "Cebolla";
  arts.insertar(7, a);
  SubPartida s;
  s.id_art = 7;
  s.cant = dec("-1");
  EXPECT_EQ(cuenta::texto_subpartida(arts, s), "⚪ SIN Cebolla");
  s.cant = dec("2");
  EXPECT_EQ(cuenta::texto_subpartida(arts, s), "⚪ Cebolla");
  s.id_art = 99;
  EXPECT_EQ(cuenta::texto_subpartida(arts, s), "⚪ ???");
  s.cant = dec("-0.5");
  EXPECT_EQ(cuenta::texto_subpartida(arts, s), "⚪ SIN ???");
  // A zero part is left out together with its separator. Unlike `texto_monto`, this keeps the
  // decimals as given: 3.00 stays "+3.00".
  EXPECT_EQ(controles_ui::texto_de_precio(dec("12.5"), dec("0")), "12.5");
  EXPECT_EQ(controles_ui::texto_de_precio(dec("0"), dec("3")), "+3");
  EXPECT_EQ(controles_ui::texto_de_precio(dec("12.5"), dec("3.00")), "12.5  +3.00");
}

// A line with a note, a discount share and a sub-line holding a note and a
// sub-line, drawn as the account screen draws it.
struct Linea : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(600, 400)};
  cuenta::TablaArticulos arts;
  Partida p;
  librerias::MapaOrdenado<std::string, Descuento> descuentos;
  // The drawing callback reads these on each frame, so a test changes them and then runs frames to
  // see the effect.
  Color color = cuenta::kNegro;
  bool activo = true, con_descuentos = true;
  Linea() {
    modelo::menus::Articulo a;
    a.id_art = 1;
    a.nom_art = "Queso";
    arts.insertar(1, a);
    p.activo = true;
    p.notas.push_back(Nota{{}, "", "sin sal"});
    Descuento d;
    d.id_trans = "d1";
    d.nom = "Promo";
    descuentos.insertar("d1", d);
    DescuentoPartida dp;
    dp.id_trans = "d1";
    dp.afectado = dec("1");
    dp.monto = dec("1500.50");
    p.descuentos.push_back(dp);
    DescuentoPartida otro = dp;  // of a discount the account does not hold
    otro.id_trans = "zz";
    p.descuentos.push_back(otro);
    DescuentoPartida nulo = dp;  // acting on no unit
    nulo.afectado = dec("0");
    p.descuentos.push_back(nulo);
    // The outer sub-line has a known article and an amount; the inner one has a negative quantity
    // and an article absent from the table. Together they cover both depths and both label forms.
    SubPartida s;
    s.id_art = 1;
    s.cant = dec("1");
    s.montos.subtotal = dec("1500.50");
    s.notas.push_back(Nota{{}, "", "bien cocido"});
    SubPartida s2;
    s2.id_art = 5;
    s2.cant = dec("-1");
    s.sub_partidas.push_back(s2);
    p.sub_partidas.push_back(s);
    b.dibujar = [this] { cuenta::filas_partida(arts, p, descuentos, color, activo, con_descuentos); };
    // Frames run here so that a test keeping the defaults can query entries at once.
    b.a.cuadro(2);
  }
  // A missing entry is recorded as a failure and replaced by an empty one, so the calling test
  // goes on to its other checks without dereferencing null. The static object is what makes
  // returning a reference valid.
  const controles_ui::registro::Entrada& e(const char* que) {
    const auto* x = b.a.buscar(que);
    if (!x) {
      ADD_FAILURE() << "no " << que;
      static controles_ui::registro::Entrada nada;
      return nada;
    }
    return *x;
  }
  // Gathers vertex colours over the entry's whole box, so anything else drawn there is included;
  // the tests therefore ask whether a colour is contained, not whether it is the only one.
  std::set<Rgba> colores(const char* que) { return widgets_prueba::colores_en(e(que).min, e(que).max); }
};

// The first level starts at 7 and the next one 12 further in, at 19. A note takes the indent of
// the sub-lines beside it: "bien cocido" belongs to Queso and so lines up with Queso's own
// sub-line. Discounts are not indented.
TEST_F(Linea, SangriasPorProfundidad) {
  EXPECT_FLOAT_EQ(e("📝 sin sal").min.x, 7);
  EXPECT_FLOAT_EQ(e("⚪ Queso").min.x, 7);
  EXPECT_FLOAT_EQ(e("📝 bien cocido").min.x, 19);
  EXPECT_FLOAT_EQ(e("⚪ SIN ???").min.x, 19);
  EXPECT_FLOAT_EQ(e("➖ Promo").min.x, 0);
  // Amounts at the right edge.
  EXPECT_NEAR(e("-1,500.5").max.x, 600, 0.5f);
  EXPECT_NEAR(e("1,500.5").max.x, 600, 0.5f);
  // Only the share of a held discount acting on some unit has a row.
  int descuentos_dibujados = 0;
  for (const auto& x : b.a.entradas())
    if (x.etiqueta.starts_with("➖")) ++descuentos_dibujados;
  // The fixture holds three shares, but "zz" matches no discount of the account and the other
  // rejected one affects zero units, which leaves only Promo.
  EXPECT_EQ(descuentos_dibujados, 1);
  // The rows are drawn at 80 % of the body text.
  EXPECT_NEAR(e("📝 sin sal").max.y - e("📝 sin sal").min.y, controles_ui::fuentes::kCuerpo * 0.8f, 1.0f);
}

// Labels are faded to alpha 204 while the sub-line's amount keeps full opacity. The discount has a
// red of its own, independent of the row colour.
TEST_F(Linea, LineaActivaEnNegroDesvanecido) {
  const Rgba negro80{0, 0, 0, 204};
  EXPECT_TRUE(colores("📝 sin sal").contains(negro80));
  EXPECT_TRUE(colores("⚪ Queso").contains(negro80));
  EXPECT_TRUE(colores("1,500.5").contains(Rgba{0, 0, 0, 255}));
  EXPECT_TRUE(colores("➖ Promo").contains(Rgba{165, 37, 37, 255}));
  EXPECT_FALSE(widgets_prueba::hay_linea(e("📝 sin sal").min, e("📝 sin sal").max, Color{0, 0, 0, 204}));
}

// Cancelling needs both the red colour and `activo` false: the colour tints the text and the flag
// adds the strike.
TEST_F(Linea, LineaAnuladaTachadaEnRojo) {
  color = cuenta::kRojoAnulado;
  activo = false;
  b.a.cuadro(2);
  // The strike over a label has the label's faded colour, converted to straight alpha because that
  // is what reaches the vertices. The amount's strike further down uses the unfaded red.
  const Color rojo80 = controles_ui::a_recta(Color{144, 16, 16, 204});
  EXPECT_TRUE(colores("📝 sin sal").contains(widgets_prueba::rgba(rojo80)));
  EXPECT_TRUE(colores("⚪ Queso").contains(Rgba{180, 20, 20, 204}));
  EXPECT_TRUE(widgets_prueba::hay_linea(e("📝 sin sal").min, e("📝 sin sal").max, rojo80));
  EXPECT_TRUE(widgets_prueba::hay_linea(e("⚪ SIN ???").min, e("⚪ SIN ???").max, rojo80));
  // The sub-line amount in the row colour itself, struck through.
  EXPECT_TRUE(colores("1,500.5").contains(Rgba{180, 20, 20, 255}));
  EXPECT_TRUE(widgets_prueba::hay_linea(e("1,500.5").min, e("1,500.5").max, cuenta::kRojoAnulado));
  // The discount stays red and whole.
  EXPECT_TRUE(colores("➖ Promo").contains(Rgba{165, 37, 37, 255}));
  EXPECT_FALSE(widgets_prueba::hay_linea(e("➖ Promo").min, e("➖ Promo").max, cuenta::kRojoDescuento));
}

// The same rows with discounts turned off and another colour. As `activo` stays true there is no
// strike, which shows that a colour other than black does not bring one by itself.
TEST_F(Linea, DialogoDeModificadores) {
  color = cuenta::kAzulModificadores;
  con_descuentos = false;
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("➖ Promo"));
  EXPECT_TRUE(colores("📝 sin sal").contains(Rgba{0, 0, 150, 204}));
  EXPECT_FALSE(widgets_prueba::hay_linea(e("📝 sin sal").min, e("📝 sin sal").max, Color{0, 0, 150, 204}));
}

// The amounts keep their default values and the article table is empty: the row must still show
// its label, but no "0" at the right.
TEST(SubpartidaSinMonto, NoMuestraCero) {
  widgets_prueba::Banco b;
  cuenta::TablaArticulos arts;
  SubPartida s;
  s.id_art = 1;
  s.cant = dec("1");
  b.dibujar = [&] {
    cuenta::FilaDetalle f;
    cuenta::fila_subpartida(f, 1, arts, s, cuenta::kNegro, true);
  };
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("0"));
  EXPECT_TRUE(b.a.existe("⚪ ???"));
}

TEST(TipoAnulacion, SoloActivosYEleccion) {
  widgets_prueba::Banco b;
  modelo::anulaciones::TiposAnulacion tipos;
  // Each reason is stored under its own id, the same number that a click later writes into
  // `elegido`.
  auto poner = [&](std::int32_t id, std::uint8_t stat, const char* nom) {
    modelo::anulaciones::TipoAnulacionPart t;
    t.id_tip_an_art = id;
    t.stat_tip_an_art = stat;
    t.nom_tip_an_art = nom;
    tipos.insertar(id, t);
  };
  poner(4, 1, "Error");
  poner(2, 0, "Viejo");
  poner(9, 2, "Otro");
  poner(3, 1, "Cliente");
  // Starting from an id outside the table checks that a stale choice neither breaks the list nor
  // prevents a new one.
  std::int32_t elegido = 77;  // names no reason
  // The screen shows them in a list 300 wide with the style's margins (its
  // drop-down list); a selectable reaches half the item spacing past them.
  b.dibujar = [&] {
    ImGui::BeginChild("lista", ImVec2(300, 200), true);
    cuenta::opciones_tipo_anulacion(tipos, elegido);
    ImGui::EndChild();
  };
  b.a.cuadro(2);
  std::vector<std::string> listados;
  for (const auto& e : b.a.entradas())
    if (e.clase == "opcion") listados.push_back(e.etiqueta);
  // Only status 1 is listed; 0 and 2 are both left out. The order is that of insertion, not of id:
  // "Error" (4) comes before "Cliente" (3).
  EXPECT_EQ(listados, (std::vector<std::string>{"Error", "Cliente"}));
  ASSERT_TRUE(b.a.clic("tipo 3"));
  EXPECT_EQ(elegido, 3);
  // Clicking the chosen entry again keeps it chosen; it does not toggle off.
  ASSERT_TRUE(b.a.clic("tipo 3"));
  EXPECT_EQ(elegido, 3);
  ASSERT_TRUE(b.a.clic("tipo 4"));
  EXPECT_EQ(elegido, 4);
  // This leaves just the entries with status 0 and 2, so the list must be empty although the table
  // is not.
  tipos.quitar(4);
  tipos.quitar(3);
  b.a.cuadro(2);
  int opciones = 0;
  for (const auto& e : b.a.entradas()) opciones += e.clase == "opcion";
  EXPECT_EQ(opciones, 0);
}

TEST(Etiquetas, PrecioYColoreada) {
  widgets_prueba::Banco b;
  b.dibujar = [&] {
    controles_ui::marco_precio(controles_ui::rgb(20, 120, 20), dec("35.5"), dec("0"), controles_ui::rgb(250, 250, 0));
    // The colour given is premultiplied. Drawn straight, its blue is 100 × 255 / 200 = 127.5,
    // rounded to the 128 expected below.
    controles_ui::etiqueta_coloreada("Taco", Color{0, 0, 100, 200});
    controles_ui::etiqueta_texto("plano");
  };
  b.a.cuadro(2);
  const auto* precio = b.a.buscar("35.5");
  ASSERT_NE(precio, nullptr);
  EXPECT_FLOAT_EQ(precio->min.x, 6);
  EXPECT_TRUE(widgets_prueba::colores_en(precio->min, precio->max).contains(Rgba{250, 250, 0, 255}));
  // The text begins at x = 6, so x = 2 at its mid-height falls on the frame's margin, where the
  // background fill can be sampled without touching a glyph.
  EXPECT_TRUE(widgets_prueba::rellenos_en(ImVec2(2, (precio->min.y + precio->max.y) / 2)).contains(Rgba{20, 120, 20, 255}));
  const auto* taco = b.a.buscar("Taco");
  EXPECT_TRUE(widgets_prueba::colores_en(taco->min, taco->max).contains(Rgba{0, 0, 128, 200}));
  EXPECT_TRUE(b.a.existe("plano"));
}

// --- the account frame -------------------------------------------------

}  // namespace

namespace prueba_pantalla {

struct Mesa {
  std::string nom;
};

// A stand-in for the account screen's state and operations.
struct Pantalla {
  std::optional<Mesa> mesa;
  bool puede_crear = false;
  int cuentas = 3;
  int creadas = 0;
  int paneles = 0;
  std::string elegida;
};

// The account frame's header is included before these functions are declared, so its calls find
// them through argument-dependent lookup on Pantalla. They must stay in the same namespace as that
// type, with these signatures.
void panel(Pantalla& p, sistema::Contexto&) { ++p.paneles; }

void panel_crear_cuenta(sistema::Contexto&, Pantalla& p) {
  if (controles_ui::boton("Crear cuenta###crear")) ++p.creadas;
}

// Each tab is a separate item of the row. The part after "###" fixes the widget's id apart from
// the visible name, and tests click by that id, as in "cuenta 1".
void fila_cuentas(sistema::Contexto&, Pantalla& p, controles_ui::desplazamiento::FilaHorizontal& fila) {
  for (int i = 0; i < p.cuentas; ++i)
    fila.item([&] {
      const std::string nom = "Cuenta " + std::to_string(i);
      if (controles_ui::boton(nom + "###cuenta " + std::to_string(i))) p.elegida = nom;
    });
}

}  // namespace prueba_pantalla

namespace widgets_filas_cuenta_test {

// Unlike Linea, no frame runs in the constructor: each test first fills `p` and then draws, so the
// first layout already reflects its state.
struct Barra : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(1000, 300)};
  prueba_pantalla::Pantalla p;
  Barra() {
    b.dibujar = [this] { cuenta::barra_inferior(p, b.ctx); };
  }
  // Compares the class as well as the label, so a widget of another class with the same text is
  // not taken for a panel. Returns null when the panel was not drawn, which some tests expect. The
  // pointer refers to a harness entry, so look it up after running the frames to be checked.
  const controles_ui::registro::Entrada* parte(std::string_view id) {
    for (const auto& e : b.a.entradas())
      if (e.clase == "panel" && e.etiqueta == id) return &e;
    return nullptr;
  }
};

// With no table and no permission to create, neither side panel is drawn and the strip takes the
// full 1000 instead of leaving gaps for them.
TEST_F(Barra, SoloLaFranja) {
  b.a.cuadro(3);
  EXPECT_EQ(parte(cuenta::kPanelMesa), nullptr);
  EXPECT_EQ(parte(cuenta::kPanelCrear), nullptr);
  const auto* franja = parte("barra cuenta franja");
  ASSERT_NE(franja, nullptr);
  EXPECT_FLOAT_EQ(franja->max.x - franja->min.x, 1000);
  ASSERT_TRUE(b.a.clic("cuenta 1"));
  EXPECT_EQ(p.elegida, "Cuenta 1");
}

// Each side panel takes 200, and the strip gets what lies between: 1000 - 2 × 200 = 600, from x =
// 200 to 800.
TEST_F(Barra, MesaYCrearCuenta) {
  p.mesa = prueba_pantalla::Mesa{"Terraza 2"};
  p.puede_crear = true;
  b.a.cuadro(3);
  const auto* mesa = parte(cuenta::kPanelMesa);
  const auto* crear = parte(cuenta::kPanelCrear);
  const auto* franja = parte("barra cuenta franja");
  ASSERT_TRUE(mesa && crear && franja);
  EXPECT_FLOAT_EQ(mesa->min.x, 0);
  EXPECT_FLOAT_EQ(mesa->max.x, 200);
  EXPECT_FLOAT_EQ(crear->min.x, 800);
  EXPECT_FLOAT_EQ(crear->max.x, 1000);
  EXPECT_FLOAT_EQ(franja->min.x, 200);
  EXPECT_FLOAT_EQ(franja->max.x, 800);
  EXPECT_TRUE(b.a.existe("Mesa: Terraza 2"));
  ASSERT_TRUE(b.a.clic("crear"));
  EXPECT_EQ(p.creadas, 1);
  // The central content calls the screen's own panel.
  cuenta::contenido_central(p, b.ctx);
  // The counter was still zero after the frames above, so a 1 here also shows that the bottom bar
  // does not call `panel` itself.
  EXPECT_EQ(p.paneles, 1);
}

// More tabs than the strip holds, on a screen that is not resistive: the
// toolkit's scroll bar under the tabs (dragging scrolls too), the tabs whole
// above it.
TEST_F(Barra, LaFranjaLlenaMuestraSuBarraSinSerResistiva) {
  p.cuentas = 30;
  b.a.cuadro(4);
  const auto* area = b.a.buscar("franja");
  ASSERT_NE(area, nullptr);
  // The strip's window is found by its position, the top left corner of the registered area. ImGui
  // keeps windows from earlier frames in this list, hence the check on Active. The loop does not
  // stop at a match, so the last one in the list wins.
  ImGuiWindow* w = nullptr;
  for (ImGuiWindow* v : GImGui->Windows)
    if ((v->Flags & ImGuiWindowFlags_ChildWindow) && v->Active && std::abs(v->Pos.x - area->min.x) < 0.5f &&
        std::abs(v->Pos.y - area->min.y) < 0.5f)
      w = v;
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->ScrollbarX) << "a touch screen shows the bar too";
  EXPECT_GT(w->ScrollMax.x, 0);
  const auto* tab = b.a.buscar("cuenta 0");
  ASSERT_NE(tab, nullptr);
  // A tab must end above the bar, not merely inside the area: its bottom edge has to leave room
  // for the bar's full thickness.
  EXPECT_LE(tab->max.y, area->max.y - ImGui::GetStyle().ScrollbarSize + 0.5f) << "the bar over the tabs";
}

// The available width of 150 is less than the 200 a side panel normally takes, so the table's
// panel shrinks to fit.
TEST_F(Barra, BarraEstrecha) {
  b.dibujar = [this] {
    ImGui::BeginChild("estrecha", ImVec2(150, 100));
    cuenta::barra_inferior(p, b.ctx);
    ImGui::EndChild();
  };
  // An empty name still counts as a table, because presence is decided by the optional and not by
  // the text; the label then ends after "Mesa: ".
  p.mesa = prueba_pantalla::Mesa{""};
  b.a.cuadro(3);
  const auto* mesa = parte(cuenta::kPanelMesa);
  ASSERT_NE(mesa, nullptr);
  EXPECT_FLOAT_EQ(mesa->max.x - mesa->min.x, 150);
  EXPECT_TRUE(b.a.existe("Mesa: "));
}

struct Franja : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(500, 300)};
  int items = 3;
  int clics = 0;
  bool derecha_izquierda = false;
  Franja() {
    // Draws the same strip either directly or as one item of a right-to-left row.
    // `derecha_izquierda` and `items` are read on each frame, so tests can switch them after
    // construction and redraw.
    b.dibujar = [this] {
      auto franja = [&] {
        basedatos::cuentas::ui_con_layout(b.ctx, [&](controles_ui::desplazamiento::FilaHorizontal& f) {
          for (int i = 0; i < items; ++i)
            f.item([&] {
              // The fixed 90 × 40 button size lets the tests compute the strip's width from the
              // item count and the style's spacing alone.
              if (controles_ui::boton("Mesa " + std::to_string(i) + "###mesa " + std::to_string(i), ImVec2(90, 40)))
                ++clics;
            });
        });
      };
      if (!derecha_izquierda) return franja();
      controles_ui::disposicion::Fila fila("fila", controles_ui::disposicion::Direccion::derecha_izquierda);
      fila.item(franja);
    };
    b.a.cuadro(3);
  }
  const controles_ui::registro::Entrada& area() { return *b.a.buscar("franja"); }
  // Reads the first active child window; -1 means none was found, which cannot be confused with a
  // strip resting at 0.
  float scroll() {
    for (ImGuiWindow* w : GImGui->Windows)
      if ((w->Flags & ImGuiWindowFlags_ChildWindow) && w->Active) return w->Scroll.x;
    return -1;
  }
  // The movement is split over four frames because ImGui derives dragging from the change in mouse
  // position between frames. With x = 300 and dx = -120 the pointer passes through 270, 240, 210
  // and 180. The press comes a frame after the pointer arrives, so the item under it is already
  // hovered, and the last frames let the release take effect.
  void arrastrar(float x, float dx) {
    const float y = (area().min.y + area().max.y) / 2;
    b.a.mover(ImVec2(x, y));
    b.a.cuadro();
    b.a.presionar();
    b.a.cuadro();
    for (int i = 1; i <= 4; ++i) {
      b.a.mover(ImVec2(x + dx * static_cast<float>(i) / 4, y));
      b.a.cuadro();
    }
    b.a.soltar();
    b.a.cuadro(2);
  }
};

// Three items fit in 500, so the strip is only as wide as its content and as tall as a button.
// There is nothing to scroll, and a drag must leave it at 0.
TEST_F(Franja, SoloTanAnchaComoSusItems) {
  const float sep = ImGui::GetStyle().ItemSpacing.x;
  EXPECT_NEAR(area().max.x - area().min.x, 3 * 90 + 2 * sep, 0.5f);
  EXPECT_NEAR(area().max.y - area().min.y, 40, 0.5f);
  arrastrar(100, -80);
  EXPECT_EQ(scroll(), 0);
}

// Inside a right-to-left row the strip runs right to left: the first item
// at its right end, the strip as wide as its items at the row's right end.
TEST_F(Franja, DentroDeUnaFilaDeDerechaAIzquierdaVaDeDerechaAIzquierda) {
  // The constructor already drew the strip left to right, so more frames are run for the new
  // direction to settle before measuring.
  derecha_izquierda = true;
  b.a.cuadro(4);
  const float sep = ImGui::GetStyle().ItemSpacing.x;
  EXPECT_NEAR(area().max.x - area().min.x, 3 * 90 + 2 * sep, 0.5f);
  EXPECT_NEAR(area().max.x, 500, 0.5f);
  const auto* m0 = b.a.buscar("mesa 0");
  const auto* m2 = b.a.buscar("mesa 2");
  ASSERT_TRUE(m0 && m2);
  EXPECT_NEAR(m0->max.x, area().max.x, 0.5f);
  EXPECT_NEAR(m2->min.x, area().min.x, 0.5f);
  EXPECT_LT(b.a.buscar("mesa 1")->max.x, m0->min.x);
  // Clicking checks that the mirrored buttons respond where they are drawn, not just that their
  // boxes moved.
  ASSERT_TRUE(b.a.clic("mesa 0"));
  EXPECT_EQ(clics, 1);
}

// Twelve buttons need at least 12 × 90 = 1080, so the strip stops at the screen's 500 and can
// scroll. Dragging 120 to the left raises the scroll by 120.
TEST_F(Franja, ArrastrarLaMueveSalvoResistiva) {
  items = 12;
  b.a.cuadro(3);
  EXPECT_NEAR(area().max.x - area().min.x, 500, 0.5f);
  arrastrar(300, -120);
  EXPECT_NEAR(scroll(), 120, 1);
  // The drag starts over the buttons, so it must scroll without also counting as a press on one of
  // them.
  EXPECT_EQ(clics, 0);
  // The setting changes between two equal drags: the second must leave the scroll at the 120
  // reached by the first, instead of going on to 240.
  b.pantalla_resistiva(true);
  arrastrar(300, -120);
  EXPECT_NEAR(scroll(), 120, 1);
  // The wheel still moves it.
  b.a.rueda(-1);
  b.a.cuadro(2);
  EXPECT_GT(scroll(), 120);
}

}  // namespace
