// The kitchen-display screen, headless: its texts and widths, the key map
// and where it comes from, the card numbering and finishing, the views, the
// counter panel, the column break, the waiting bar and the alert.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "arnes.hpp"
#include "interface/aplicacion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/widgets.hpp"
#include "basedatos/almacen.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/videos.hpp"
#include "kds/principal.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "sistema/prueba.hpp"
#include "sistema/texturas.hpp"
#include "widgets_comun.hpp"

namespace kds_pantalla_test {

namespace fs = std::filesystem;
using basedatos::ordenes::ArtGrup;
using basedatos::ordenes::Orden;
using basedatos::ordenes::OrdenVid;
using basedatos::ordenes::SubArtGrup;
using kds::principal::PantallaKds;
using librerias::Decimal;
using librerias::tiempo::FechaHora;
using modelo::pantallas_kds::ContaArt;
using modelo::pantallas_kds::Video;
using namespace std::chrono_literals;

// Draws the kitchen screen on a test harness with a fixed clock, types or clicks as a cook would,
// and reads back the recorded widgets, the painted colours and the shared order state. The fixture
// joins a context, the loaded screen and a counting sound player. Tests put orders straight into
// the state, draw a frame and look widgets up by path. Finishing a card and sounding the alert run
// on other threads, so their effects are polled for, and another frame is drawn before its widgets
// are checked.
Decimal dec(std::string_view t) { return *Decimal::desde_texto(t); }

// The "now" of these tests: order ages are counted back from it, and a card finished in a test
// closes at exactly this time.
constexpr FechaHora kReloj{{2025, 8, 12}, {21, 0, 0, 0}};

// Builds a pending order, as no closing time is set. Its age is subtracted in seconds from 21:00:
// 20 minutes gives 75600 - 1200 = 74400, which splits into 20:40:00. A negative age registers it
// in the future; the result must stay within the same day.
Orden orden(std::string nom, std::int32_t minutos_antes = 0, std::vector<ArtGrup> lineas = {}) {
  Orden o;
  o.nom_c = std::move(nom);
  o.mod_ord = 1;
  const std::int64_t s = 21 * 3600 - minutos_antes * 60;
  o.registro.fecha = {2025, 8, 12};
  o.registro.hora = {static_cast<std::uint8_t>(s / 3600), static_cast<std::uint8_t>(s / 60 % 60),
                     static_cast<std::uint8_t>(s % 60), 0};
  o.partidas = std::move(lineas);
  return o;
}

// The multiplier is the quantity the tests vary and see drawn on the row; the other quantity stays
// at 1.
ArtGrup linea(std::int32_t id_art, std::string_view mult = "1", std::vector<SubArtGrup> subs = {}) {
  ArtGrup l;
  l.id_art = id_art;
  l.mult = dec(mult);
  l.cant = dec("1");
  l.sub_partidas = std::move(subs);
  return l;
}

/// A display with its screen record, a few articles, one order mode and
/// its screen over the harness.
struct Pantalla {
  // Builds the context, then its tables, then the screen. The record's id 3 must equal the device
  // id in opciones(), which is how the display finds its own record; without con_video there is
  // none to find.
  explicit Pantalla(ImVec2 tam = ImVec2(1280, 800), bool con_video = true)
      : a(tam), p(sistema::prueba::contexto_de_prueba(a.reloj, opciones())) {
    sistema::texturas::registrar_iconos(*p.ctx.texturas);
    if (con_video) {
      Video v;
      v.activo = true;
      v.id = 3;
      v.nom = "Cocina";
      v.num_col_x_tip = 3;
      // Waiting limits in minutes, which the tests of the waiting bar rely on.
      v.tiempos_alertas = {5, 10, 15};
      v.contadores = {ContaArt{10, "Tacos", {}, {}}, ContaArt{40, "Tortillas", {}, {}}};
      p.ctx.sistema.videos->bloquear()->insertar(3, v);
    }
    {
      // The block drops the lock on the articles before the screen is loaded and drawn.
      auto art = p.ctx.sistema.articulos->bloquear();
      for (auto [id, nom] : {std::pair{10, "Tacos"}, {11, "Hamburguesa"}, {40, "Tortilla"}}) {
        modelo::menus::Articulo x;
        x.id_art = id;
        x.nom_art = nom;
        art->insertar(id, x);
      }
    }
    p.ctx.sistema.modos_orden->bloquear()->insertar(1, {1, true, "Comedor", "#2E7D32", "#FFFFFF", false});
    k = kds::principal::cargar_estado(p.ctx);
    // Set after loading, because the assignment to k above would replace it. It runs on the alert
    // thread, hence the atomic counter.
    k.reproductor = [this] {
      ++sonadas;
      return Resultado<void>{};
    };
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    // This callback and the player hold the fixture's address, so a Pantalla must stay where it
    // was built.
    a.dibujar = [this] { k.mostrar(p.ctx); };
    estado()->bloquear()->reloj = kReloj;
  }
  // Waits while the members still exist: the counter is declared last and so destroyed first, and
  // a player still running would write to it.
  ~Pantalla() {
    // The finish jobs and the alert thread hold clones; let them end.
    esperar([&] { return !estado()->copia().sonando; });
  }
  static sistema::prueba::Opciones opciones() {
    sistema::prueba::Opciones op;
    op.id_disp = 3;
    op.tipo_disp = modelo::TipoDisp::Vid;
    op.servidor_local = false;
    return op;
  }
  sistema::Parte<librerias::vireon::EstadoKds> estado() { return k.estado_kds; }
  // Cards are numbered in insertion order, not by key: "O10" put tenth is card 10. The version
  // starts at 1 so that a change made by finishing shows.
  void poner(const std::string& clave, Orden o, std::uint64_t version = 1) {
    estado()->bloquear()->ordenes.insertar(clave, OrdenVid{version, false, std::move(o)});
  }
  // Polls every 2 ms for about four seconds at least, then checks one last time and returns that
  // answer, so a condition never met fails the test instead of hanging it.
  template <class F>
  static bool esperar(F cond) {
    for (int i = 0; i < 2000; ++i) {
      if (cond()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return cond();
  }
  // Takes the lock afresh on each try, leaving the finish job room to write between tries. An
  // unknown key simply runs out the wait and gives false.
  bool terminada(const std::string& clave) {
    return esperar([&] {
      auto e = estado()->bloquear();
      const auto* o = e->ordenes.buscar(clave);
      return o && o->o.cierre.has_value();
    });
  }
  /// The headers drawn, in order, as "<key>|<visible text>".
  std::vector<std::string> encabezados() {
    std::vector<std::string> v;
    for (const auto& e : a.entradas())
      if (e.ruta.ends_with("/encabezado")) {
        // Cuts out the part between the last two slashes: in "tarjetas/O3/encabezado" they are at
        // 8 and 11, so two characters from 9 give "O3".
        const auto fin = e.ruta.rfind('/');
        const auto ini = e.ruta.rfind('/', fin - 1);
        v.push_back(e.ruta.substr(ini + 1, fin - ini - 1) + "|" + e.etiqueta);
      }
    return v;
  }

  // The order matters: the context is built from the harness's clock, so the harness must come
  // first.
  arnes::Arnes a;
  sistema::prueba::Prueba p;
  PantallaKds k;
  std::atomic<int> sonadas{0};
};

// =============================================================================
// Texts and widths
// =============================================================================

TEST(PantallaKds, TextosDeEsperaCantidadesYAnchoDeContadores) {
  using kds::principal::texto_espera;
  // Minutes never roll over into hours: 11107 seconds are 185 minutes and 7 seconds.
  EXPECT_EQ(texto_espera(7 * 60 + 5), "07:05");
  EXPECT_EQ(texto_espera(125 * 60 + 40), "125:40");
  EXPECT_EQ(texto_espera(3 * 3600 + 5 * 60 + 7), "185:07");
  EXPECT_EQ(texto_espera(0), "00:00");
  // Division and remainder both truncate towards zero and keep their sign: -65 gives -1 and -5,
  // while -5 gives 0 and -5.
  EXPECT_EQ(texto_espera(-65), "-01:-05");
  EXPECT_EQ(texto_espera(-5), "00:-05");

  using kds::principal::texto_cantidad;
  // Rounded to six decimals, then trailing zeros are dropped and thousands grouped. A negative
  // amount that rounds to zero loses its sign. At a tie the even digit wins: 0.0000005 goes down
  // to 0, 0.0000015 up to 0.000002.
  EXPECT_EQ(texto_cantidad(dec("2.500000")), "2.5");
  EXPECT_EQ(texto_cantidad(dec("1234")), "1,234");
  EXPECT_EQ(texto_cantidad(dec("1234567.125")), "1,234,567.125");
  EXPECT_EQ(texto_cantidad(dec("0.0000004")), "0");
  EXPECT_EQ(texto_cantidad(dec("-0.0000004")), "0");
  EXPECT_EQ(texto_cantidad(dec("0.0000005")), "0");  // half to even
  EXPECT_EQ(texto_cantidad(dec("0.0000015")), "0.000002");

  // The panel grows more slowly than the window: 100 more for each 1000 across these widths, so
  // its share falls from 30% to about 17%.
  EXPECT_FLOAT_EQ(kds::principal::ancho_contadores(1000), 300);
  EXPECT_FLOAT_EQ(kds::principal::ancho_contadores(2000), 400);
  EXPECT_FLOAT_EQ(kds::principal::ancho_contadores(3000), 500);
}

// =============================================================================
// Building the screen: the key map
// =============================================================================

TEST(PantallaKds, ElMapaDeTeclasVieneDe02vlOEsElPredeterminado) {
  // A folder of its own, with a random name, so that no configuration left by another run is read.
  const fs::path dir = fs::temp_directory_path() / ("quovi_kds_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  auto p = sistema::prueba::contexto_de_prueba();
  p.ctx.carpeta = dir;
  const modelo::interfaz::MapeoTeclado predeterminado;

  // Missing: the built-in configuration, to be applied.
  p.ctx.sistema.config_interfaz->bloquear()->aplicada = true;
  (void)kds::principal::cargar_estado(p.ctx);
  auto c = p.ctx.sistema.config_interfaz->copia();
  EXPECT_EQ(c.mapeo_teclado_kds, predeterminado);
  EXPECT_TRUE(c.sin_teclado);
  EXPECT_FALSE(c.aplicada);

  // Present: its map.
  modelo::interfaz::Configuracion propia = modelo::interfaz::configuracion_inicial();
  // Two values unlike the built-in ones show that the whole record is taken, not just the key map.
  propia.mapeo_teclado_kds.num1 = "a";
  propia.factoraje_zoom = 1.5f;
  ASSERT_TRUE(basedatos::escribir(dir, basedatos::CARPETA_INDICES, "02vl", propia, true));
  auto k = kds::principal::cargar_estado(p.ctx);
  c = p.ctx.sistema.config_interfaz->copia();
  EXPECT_EQ(c.mapeo_teclado_kds.num1, "a");
  EXPECT_FLOAT_EQ(c.factoraje_zoom, 1.5f);
  // The screen holds the client's own order state, not a second one, so what a pull stores there
  // is what gets drawn.
  EXPECT_EQ(k.estado_kds, p.ctx.vireon->bloquear()->ordenes_kds);
  EXPECT_TRUE(k.pendientes);
  EXPECT_EQ(k.reloj, (FechaHora{{1970, 1, 1}, {0, 0, 0, 0}}));

  // Corrupt: the built-in one again, no message.
  {
    std::ofstream f(dir / "data" / "b" / "02vl", std::ios::binary | std::ios::trunc);
    f << "no es un registro";
  }
  (void)kds::principal::cargar_estado(p.ctx);
  // The previous load left "a" for num1 in memory, so this also proves that an unreadable file
  // replaces the old map rather than keeping it.
  EXPECT_EQ(p.ctx.sistema.config_interfaz->copia().mapeo_teclado_kds, predeterminado);
  EXPECT_TRUE(p.ctx.mensajes->copia().mensajes.empty());
  fs::remove_all(dir);
}

// =============================================================================
// Cards: numbering, keys, finishing, the views
// =============================================================================

TEST(PantallaKds, LaTeclaDeUnNumeroTerminaEsaTarjetaYLasSiguientesSeRenumeran) {
  Pantalla t;
  // Ten cards, one more than the nine number keys, each a minute old and with one portion of
  // tacos.
  for (int i = 1; i <= 10; ++i) t.poner("O" + std::to_string(i), orden("C" + std::to_string(i), 1, {linea(10)}));
  t.a.cuadro();
  auto h = t.encabezados();
  ASSERT_EQ(h.size(), 10u);
  EXPECT_TRUE(h[2].starts_with("O3|＃ 3   ⏳ 01:00   👤 SIS")) << h[2];
  EXPECT_TRUE(h[9].starts_with("O10|＃ 10 ")) << h[9];

  // A number above the pending cards does nothing; "9" reaches the ninth.
  t.p.ctx.sistema.config_interfaz->bloquear()->mapeo_teclado_kds.num9 = "99";
  t.a.escribir("99");
  t.a.cuadro();
  ASSERT_TRUE(t.terminada("O9"));
  // The headers come from the last frame drawn, so the finished card only leaves them after
  // another one.
  t.a.cuadro();
  EXPECT_EQ(t.encabezados().size(), 9u);

  // O1 to O8 and O10 are still pending, so the third card is O3.
  t.a.escribir("3");
  t.a.cuadro();
  // The finished card is not drawn in that frame; the next takes its number.
  h = t.encabezados();
  ASSERT_EQ(h.size(), 8u);
  EXPECT_TRUE(h[2].starts_with("O4|＃ 3 ")) << h[2];
  ASSERT_TRUE(t.terminada("O3"));
  const auto e = t.estado()->copia();
  // Finishing resets the version from 1 to 0 and closes the order with the state's clock, not the
  // system's.
  EXPECT_EQ(e.ordenes.buscar("O3")->version, 0u);
  EXPECT_EQ(e.ordenes.buscar("O3")->o.cierre, kReloj);
  // The counters were recounted by the finish job.
  EXPECT_EQ(t.p.ctx.sistema.videos->copia().buscar(3)->contadores[0].terminado.a_texto(), "2");
  t.a.cuadro();
  EXPECT_TRUE(t.a.existe("Pendientes:   8"));
  EXPECT_TRUE(t.a.existe("Terminadas:   2"));
}

TEST(PantallaKds, VariasTeclasEnUnCuadro) {
  Pantalla t;
  for (int i = 1; i <= 5; ++i) t.poner("O" + std::to_string(i), orden("C"));
  // A text mapped both to num3 and nav_izq selects card 3 only; with two
  // numbers in one frame the last wins.
  {
    // In a block of its own, so the lock is free again when the frame reads the map.
    auto c = t.p.ctx.sistema.config_interfaz->bloquear();
    c->mapeo_teclado_kds.nav_izq = "3";
  }
  t.a.cuadro();
  // The three texts wait for the same frame, which handles them together: O3 is finished and O1 is
  // left alone.
  t.a.escribir("1");
  t.a.escribir("3");
  t.a.escribir("x");
  t.a.cuadro();
  ASSERT_TRUE(t.terminada("O3"));
  EXPECT_FALSE(t.estado()->copia().ordenes.buscar("O1")->o.cierre.has_value());
  // A number above the pending cards (four now) finishes nothing.
  t.a.escribir("5");
  t.a.cuadro(2);
  // Something that must not happen cannot be polled for, so a wrong finish job gets a short time
  // to show itself.
  std::this_thread::sleep_for(20ms);
  int pendientes = 0;
  for (const auto& [k, o] : t.estado()->copia().ordenes) pendientes += o.o.cierre ? 0 : 1;
  EXPECT_EQ(pendientes, 4);
  EXPECT_EQ(t.encabezados().size(), 4u);
}

TEST(PantallaKds, UnToqueTerminaLaTarjetaYLaVistaDeTerminadasVaAlReves) {
  Pantalla t;
  t.poner("A", orden("Ana", 2, {linea(10)}));
  t.poner("B", orden("Beto", 3, {linea(11)}));
  // Registered at 20:40 and closed at 20:50, so its waiting time stays at 10:00 whatever the clock
  // says.
  Orden hecha = orden("Ceci", 20, {linea(10)});
  hecha.cierre = FechaHora{{2025, 8, 12}, {20, 50, 0, 0}};
  t.poner("C", hecha);
  // Registered at 20:30 and closed at 20:45:30, hence the 15:30 expected below.
  Orden hecha2 = orden("Dani", 30);
  hecha2.cierre = FechaHora{{2025, 8, 12}, {20, 45, 30, 0}};
  t.poner("D", hecha2);
  t.a.cuadro();
  // A touch on a line row of "B".
  ASSERT_TRUE(t.a.clic("tarjetas/B/0/linea"));
  ASSERT_TRUE(t.terminada("B"));

  ASSERT_TRUE(t.a.clic("terminadas"));
  t.a.cuadro();
  EXPECT_FALSE(t.k.pendientes);
  const auto h = t.encabezados();
  // A is still pending and left out. The rest is the insertion order reversed, not the closing
  // order: B closed last of the three and yet comes third.
  ASSERT_EQ(h.size(), 3u);
  // Newest in the map first; the waiting time runs to the closing.
  EXPECT_EQ(h[0], "D|✅ 🕑 20:30   ⏳ 15:30   👤 SIS");
  EXPECT_TRUE(h[1].starts_with("C|✅ 🕑 20:40   ⏳ 10:00")) << h[1];
  EXPECT_TRUE(h[2].starts_with("B|")) << h[2];
  // A copy of the whole map, so a change to any order would be noticed, not only one to C.
  const auto antes = t.estado()->copia().ordenes;
  ASSERT_TRUE(t.a.clic("tarjetas/C/encabezado"));
  t.a.cuadro(2);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(t.estado()->copia().ordenes, antes);  // taps change nothing there
}

TEST(PantallaKds, SegundaLineaConYSinMesaYArticuloDesconocido) {
  Pantalla t;
  // Article 77 is not among the fixture's articles, so its row shows question marks instead of a
  // name.
  Orden con_mesa = orden("Ana", 0, {linea(77)});
  con_mesa.ms = 7;
  con_mesa.nom_ms = "M7";
  t.poner("A", con_mesa);
  Orden sin_modo = orden("Beto");
  // No mode 42 is loaded, and the order has no table either.
  sin_modo.mod_ord = 42;
  t.poner("B", sin_modo);
  t.a.cuadro();
  EXPECT_EQ(t.a.buscar("tarjetas/A/modo")->etiqueta, "Comedor  ▓ M7 ⏵ Ana");
  EXPECT_EQ(t.a.buscar("tarjetas/B/modo")->etiqueta, "S/M ⏵ Beto");
  EXPECT_EQ(t.a.buscar("tarjetas/A/0/linea")->etiqueta, "1  ???");
}

// The header takes its mode's colour text as the order modes read it,
// transparency included; a mode missing from the table draws the grey
// placeholder.
TEST(PantallaKds, ElEncabezadoTomaElColorDeSuModo) {
  Pantalla t;
  // Eight hex digits: the last pair is the transparency, 0x80. The unreadable text colour must not
  // spoil the background.
  t.p.ctx.sistema.modos_orden->bloquear()->insertar(2, {2, true, "Llevar", "#2E7D3280", "no es color", false});
  Orden llevar = orden("Ana");
  llevar.mod_ord = 2;
  t.poner("A", llevar);
  Orden sin_modo = orden("Beto");
  sin_modo.mod_ord = 42;
  t.poner("B", sin_modo);
  t.a.cuadro();
  // Samples 3 pixels in from the right edge at mid height, away from the text that starts at the
  // left. A missing header gives an empty set, so the check fails instead of reading a null
  // pointer.
  const auto fondo = [&](const std::string& clave) {
    const auto* e = t.a.buscar("tarjetas/" + clave + "/encabezado");
    if (!e) return std::set<widgets_prueba::Rgba>{};
    return widgets_prueba::rellenos_en(ImVec2(e->max.x - 3, (e->min.y + e->max.y) / 2));
  };
  EXPECT_TRUE(fondo("A").contains(widgets_prueba::Rgba{0x2E, 0x7D, 0x32, 0x80}));
  EXPECT_TRUE(fondo("B").contains(widgets_prueba::Rgba{0x5F, 0x5F, 0x5F, 255}));
  EXPECT_EQ(t.a.buscar("tarjetas/B/modo")->etiqueta, "S/M ⏵ Beto");
}

TEST(PantallaKds, LineaCanceladaNotasYSubLineas) {
  Pantalla t;
  // Two levels deep, to show that sub-lines of sub-lines get rows and paths of their own. The
  // multiplier rounds to 1234.5 at six decimals, and the sub-line rows show only names, so the 2
  // is not drawn.
  ArtGrup l = linea(10, "1234.5000001", {SubArtGrup{dec("2"), 40, {"sin sal"}, {SubArtGrup{dec("1"), 11, {}, {}}}}});
  l.notas = {"bien dorado"};
  // An inactive line stays on the card, marked as cancelled, instead of disappearing.
  l.activo = false;
  t.poner("A", orden("Ana", 0, {l}));
  t.a.cuadro();
  EXPECT_EQ(t.a.buscar("tarjetas/A/0/linea")->etiqueta, "❎ 1,234.5  Tacos");
  EXPECT_EQ(t.a.buscar("tarjetas/A/0/nota0")->etiqueta, "✏ bien dorado");
  EXPECT_EQ(t.a.buscar("tarjetas/A/0/sub0/fila")->etiqueta, "🔵 Tortilla");
  EXPECT_EQ(t.a.buscar("tarjetas/A/0/sub0/nota0")->etiqueta, "✏ sin sal");
  EXPECT_EQ(t.a.buscar("tarjetas/A/0/sub0/sub0/fila")->etiqueta, "🔵 Hamburguesa");
  // The cancelled line's rows are struck through in blue.
  const auto* nota = t.a.buscar("tarjetas/A/0/nota0");
  const auto f = controles_ui::fuentes::fuente(controles_ui::fuentes::Familia::proporcional, 19);
  // The text is converted as the widgets do before it is measured; the raw text could give another
  // width and the strike-through would be looked for in the wrong place.
  const std::string texto = controles_ui::texto_imgui("✏ bien dorado");
  const float ancho = f.fuente->CalcTextSizeA(f.fuente->FontSize * f.escala, FLT_MAX, 0, texto.c_str()).x;
  const float x = nota->min.x + 20 + 12;  // the note's indent inside the row
  EXPECT_TRUE(widgets_prueba::hay_linea(ImVec2(x - 1, nota->min.y), ImVec2(x + ancho + 1, nota->max.y),
                                        controles_ui::rgb(0x1B, 0x3D, 0xB7)));
  // A touch on a sub-line finishes the card too.
  ASSERT_TRUE(t.a.clic("tarjetas/A/0/sub0/sub0/fila"));
  // A cancelled line does not block finishing: its sub-line still takes the touch for the whole
  // card.
  EXPECT_TRUE(t.terminada("A"));
}

TEST(PantallaKds, LaBarraDeEsperaTomaElColorDelLimite) {
  // An order's age and the bar colour expected, none when no limit has been reached.
  struct Caso {
    std::int32_t minutos;
    std::optional<widgets_prueba::Rgba> color;
  };
  // Against limits of 5, 10 and 15, a limit counts as soon as it is reached: 5 already has the
  // first colour and 15 the third, while 12 keeps the second. Ages of 4 and -3 paint no bar.
  for (const Caso& c : {Caso{4, std::nullopt}, Caso{-3, std::nullopt}, Caso{5, widgets_prueba::Rgba{223, 208, 76, 255}},
                       Caso{12, widgets_prueba::Rgba{238, 170, 13, 255}}, Caso{15, widgets_prueba::Rgba{215, 75, 37, 255}}}) {
    SCOPED_TRACE(c.minutos);
    Pantalla t;
    t.poner("A", orden("Ana", c.minutos, {linea(10)}));
    t.a.cuadro();
    const auto* fila = t.a.buscar("tarjetas/A/0/linea");
    ASSERT_NE(fila, nullptr);
    const auto colores = widgets_prueba::rellenos_en(ImVec2(fila->min.x + 6, (fila->min.y + fila->max.y) / 2));
    // Tests all three colours each time, so a bar painted in two of them, or one painted too
    // early, fails as well.
    for (const auto& otro : {widgets_prueba::Rgba{223, 208, 76, 255}, widgets_prueba::Rgba{238, 170, 13, 255},
                             widgets_prueba::Rgba{215, 75, 37, 255}})
      EXPECT_EQ(colores.contains(otro), c.color == otro);
  }
}

TEST(PantallaKds, UnaTarjetaMasAltaQueSuColumnaSigueEnLaSiguiente) {
  // The low window makes 25 rows too tall for one column.
  Pantalla t(ImVec2(1280, 400));
  std::vector<ArtGrup> lineas;
  for (int i = 0; i < 25; ++i) lineas.push_back(linea(10));
  t.poner("A", orden("Ana", 0, lineas));
  t.a.cuadro();
  const auto* primera = t.a.buscar("tarjetas/A/0/linea");
  const auto* ultima = t.a.buscar("tarjetas/A/24/linea");
  ASSERT_NE(primera, nullptr);
  ASSERT_NE(ultima, nullptr);
  EXPECT_GT(ultima->min.x, primera->max.x);  // in a column to the right
  int saltos = 0;
  for (const auto& e : t.a.entradas())
    if (e.ruta.ends_with("/salto_columna")) {
      ++saltos;
      EXPECT_GT(e.max.x, e.min.x);  // from the old column to the new one
    }
  // The exact number of breaks depends on the row heights, so only the first is required.
  EXPECT_GE(saltos, 1);
}

// =============================================================================
// Panels
// =============================================================================

TEST(PantallaKds, SinPantallaNoSeDibujaNadaPeroLaAlertaSuena) {
  Pantalla t(ImVec2(1280, 800), false);
  t.poner("A", orden("Ana"));
  // This flag is the request; drawing a frame consumes it and starts the sound, even with no
  // screen record.
  t.estado()->bloquear()->sonar = true;
  t.a.cuadro();
  EXPECT_FALSE(t.a.existe("pendientes"));
  EXPECT_TRUE(t.encabezados().empty());
  // Both conditions are needed: the counter rises when the sound starts, the flag falls only when
  // its thread has finished.
  EXPECT_TRUE(Pantalla::esperar([&] { return t.sonadas == 1 && !t.estado()->copia().sonando; }));
  EXPECT_FALSE(t.estado()->copia().sonar);
}

TEST(PantallaKds, ContadoresYEstado) {
  Pantalla t(ImVec2(1000, 700));
  {
    // Totals written directly: no card is finished in this test, so no finish job recounts them.
    auto v = t.p.ctx.sistema.videos->bloquear();
    auto& c = v->buscar(3)->contadores;
    c[0].pendiente = dec("1234567.125");
    c[0].terminado = dec("0.0000004");
    c[1].pendiente = dec("0");
    c[1].terminado = dec("3");
  }
  {
    auto v = t.p.ctx.vireon->bloquear();
    v->conexion.estado->bloquear()->error = "Conexión fallida 1: rechazada";
  }
  t.p.ctx.sistema.identidad->bloquear()->nom_trm = "KDS 1";
  t.a.cuadro(2);
  // The path ends with the text drawn, so finding the widget also checks how the amount is
  // formatted.
  const auto* cant0 = t.a.buscar("contadores/0/1,234,567.125");
  ASSERT_NE(cant0, nullptr) << "count row";
  EXPECT_GE(cant0->max.x - cant0->min.x, 0.0f);
  EXPECT_TRUE(t.a.existe("Tacos"));
  EXPECT_TRUE(t.a.existe("12 Ago 2025  21:00:00"));
  EXPECT_TRUE(t.a.existe("🖵  KDS 1"));
  EXPECT_TRUE(t.a.existe("  ⚠ Conexión fallida 1: rechazada"));
  // Zero in dark grey, the tiny count as 0 in white, in the finished view.
  const auto* fila1 = t.a.buscar("contadores/1/0");
  ASSERT_NE(fila1, nullptr);
  EXPECT_TRUE(widgets_prueba::colores_en(fila1->min, fila1->max).contains(widgets_prueba::Rgba{0x37, 0x37, 0x37, 255}));
  ASSERT_TRUE(t.a.clic("terminadas"));
  t.a.cuadro();
  // 0.0000004 is drawn as "0" but is not zero: the grey goes by the amount itself, not by its
  // rounded text.
  const auto* cero = t.a.buscar("contadores/0/0");
  ASSERT_NE(cero, nullptr);
  EXPECT_TRUE(widgets_prueba::colores_en(cero->min, cero->max).contains(widgets_prueba::Rgba{255, 255, 255, 255}));
  EXPECT_TRUE(t.a.existe("contadores/1/3"));

  // Without counters: no side panel, the cards take the whole width.
  t.p.ctx.sistema.videos->bloquear()->buscar(3)->contadores.clear();
  t.a.cuadro();
  for (const auto& e : t.a.entradas()) EXPECT_FALSE(e.ruta.find("contadores/") != std::string::npos) << e.ruta;
}

TEST(PantallaKds, AnchoDeLaColumnaDeCantidades) {
  // The panel is 300 and 500 wide at these sizes, so the count column must take at least 45 and
  // 75.
  for (const float ancho : {1000.0f, 3000.0f}) {
    Pantalla t(ImVec2(ancho, 700));
    t.a.cuadro(2);
    const auto* c = t.a.buscar("contadores/0/0");
    const auto* n = t.a.buscar("contadores/0/Tacos");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(n, nullptr);
    // The name starts after a count column at least 0.15 w wide.
    EXPECT_GE(n->min.x - c->min.x, 0.15f * kds::principal::ancho_contadores(ancho)) << ancho;
  }
}

// Everything the display shows comes with the pulls, which ask for a frame
// when they change it: at rest it asks for none, and the application draws
// no frame a second for it.
TEST(PantallaKds, EnReposoNoPideCuadros) {
  Pantalla t;
  // Ages from 1 to 12 minutes put cards below the first limit, past it and past the second, so
  // waiting bars are drawn too.
  for (int i = 1; i <= 12; ++i) t.poner("O" + std::to_string(i), orden("C", i, {linea(10), linea(40)}));
  t.estado()->bloquear()->ordenes.buscar("O2")->o.cierre = kReloj;
  // Frame requests outlive a single test; those left from before must not be taken for this
  // screen's.
  controles_ui::redibujo::olvidar();
  t.a.cuadro(10);  // the panels and rows have settled
  const auto espera = controles_ui::redibujo::espera(controles_ui::redibujo::Reloj::now());
  // The message reads the value only if the check fails, which is exactly when there is one.
  EXPECT_FALSE(espera.has_value()) << espera->count() << " ms";
}

// =============================================================================
// The alert
// =============================================================================

TEST(PantallaKds, DosCambiosDuranteUnSonidoDanUnaAlerta) {
  Pantalla t;
  std::mutex m;
  std::condition_variable cv;
  bool soltar = false;
  // Counts first and then blocks, so the test can see that the sound has begun and hold it open as
  // long as it needs.
  t.k.reproductor = [&]() -> Resultado<void> {
    ++t.sonadas;
    std::unique_lock g(m);
    cv.wait(g, [&] { return soltar; });
    return {};
  };
  t.estado()->bloquear()->sonar = true;
  t.a.cuadro();
  ASSERT_TRUE(Pantalla::esperar([&] { return t.sonadas == 1; }));
  // A request made while the sound plays is consumed by the frame without starting another thread.
  t.estado()->bloquear()->sonar = true;
  t.a.cuadro();
  t.estado()->bloquear()->sonar = true;
  t.a.cuadro();
  EXPECT_TRUE(t.estado()->copia().sonando);
  EXPECT_FALSE(t.estado()->copia().sonar);
  {
    // Changed under the mutex, so the player cannot miss the notification between testing the flag
    // and going to sleep.
    std::lock_guard g(m);
    soltar = true;
  }
  cv.notify_all();
  ASSERT_TRUE(Pantalla::esperar([&] { return !t.estado()->copia().sonando; }));
  // The two requests made meanwhile were absorbed, not queued, so nothing more plays once the
  // first sound ends.
  EXPECT_EQ(t.sonadas, 1);
  // The next request rings again.
  t.estado()->bloquear()->sonar = true;
  // The flag that releases the player is still true, so this second sound ends at once.
  t.a.cuadro();
  EXPECT_TRUE(Pantalla::esperar([&] { return t.sonadas == 2 && !t.estado()->copia().sonando; }));
}

TEST(PantallaKds, ElReproductorRealSuenaOFallaYSiempreTermina) {
  // SDL's "dummy" driver plays without a device; the other name matches no driver, so opening the
  // audio fails.
  for (const char* driver : {"dummy", "no_existe"}) {
    SCOPED_TRACE(driver);
    ::setenv("SDL_AUDIODRIVER", driver, 1);
    auto estado = sistema::nueva_parte<librerias::vireon::EstadoKds>();
    // Set by hand because the thread's function is called directly here, with no frame to raise
    // the flag first.
    estado->bloquear()->sonando = true;
    kds::principal::hilo_alerta(estado);
    // Must fall after a failure too: while it is raised, later requests are swallowed and the
    // display would stay silent.
    EXPECT_FALSE(estado->copia().sonando);
    auto r = kds::principal::sonar_alerta();
    EXPECT_EQ(static_cast<bool>(r), std::string(driver) == "dummy") << (r ? "" : r.error());
  }
  ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace kds_pantalla_test
