// The account screen with its real state: loading and the frame, the
// catalogue's search and tiles, the view's texts, the totals, the toolbar's
// value dialogs and buttons, sending on the local server, and the refusals
// on a closed account.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "librerias/tiempo.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/config.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/recetas.hpp"
#include "modelo/usuarios.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "paneles/ventas/cuenta/barra_edicion.hpp"
#include "paneles/ventas/cuenta/barras.hpp"
#include "paneles/ventas/cuenta/catalogo.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "paneles/ventas/cuenta/vista.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/textos.hpp"
#include "widgets_comun.hpp"

namespace cuenta_pantalla_test {

namespace cuenta = paneles::ventas::cuenta;
using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Partida;
using librerias::Decimal;
using modelo::menus::ArticuloElemento;
using modelo::menus::Categoria;
using modelo::menus::Elemento;

// The parse result is dereferenced without a check, so t has to be text that desde_texto accepts.
// The tests pass it number literals only.
Decimal dec(const char* t) { return *Decimal::desde_texto(t); }

// Copies the notice texts out in stored order, so a test can compare the whole list, which also
// proves that nothing else was reported, or look at back() for the latest one.
std::vector<std::string> textos_avisos(const sistema::Contexto& ctx) {
  std::vector<std::string> v;
  for (const auto& m : ctx.mensajes->bloquear()->mensajes) v.push_back(m.texto);
  return v;
}

// --- pure pieces -------------------------------------------------------

TEST(CuentaBusqueda, NormalizaPalabras) {
  // One letter may become several: ß gives "ss", Æ gives "ae", Þ gives "th". The euro sign gives
  // upper-case "EUR", so the lower-casing does not reach that replacement. The emoji, the Japanese
  // text, the stray byte \xff and the cut-off sequence \xc3 vanish instead of failing. The literal
  // "a\xff" "b" is split because a hex escape would otherwise swallow the b.
  const std::pair<const char*, const char*> casos[] = {
      {"Café", "cafe"},       {"CAFÉ", "cafe"},       {"Ñandú", "nandu"},   {"Ça", "ca"},
      {"Straße", "strasse"},  {"Æble", "aeble"},      {"Œuvre", "oeuvre"},  {"Øl", "ol"},
      {"Łódź", "lodz"},       {"Đak", "dak"},         {"Þorn", "thorn"},    {"10€", "10EUR"},
      {"pizza🍕", "pizza"},   {"a\xff" "b", "ab"},    {"\xc3", ""},         {"  x  ", "x"},
      {"Ẽ", "e"},             {"日本", ""},
  };
  for (const auto& [entrada, salida] : casos) EXPECT_EQ(cuenta::normalizar_palabra(entrada), salida) << entrada;
  // Spaces alone give no words at all, and the double space in the next case gives no empty word
  // between its neighbours.
  EXPECT_TRUE(cuenta::palabras_busqueda("   ").empty());
  EXPECT_EQ(cuenta::palabras_busqueda(" leche  CAFÉ "), (std::vector<std::string>{"leche", "cafe"}));
}

// A menu three categories deep and the articles it sells: article 3 at the top, then A holding B,
// article 1 and article 99, B holding C and article 2, and C holding article 1 again. It gives the
// searches a repeated article, a nested path and an id with no article behind it.
struct MenuPrueba {
  sistema::PorId<modelo::menus::Articulo> articulos;
  modelo::menus::Menu menu;
  MenuPrueba() {
    auto art = [&](std::int32_t id, std::string nom) {
      modelo::menus::Articulo a;
      a.id_art = id;
      a.nom_art = std::move(nom);
      articulos.insertar(id, a);
    };
    art(1, "Café con leche");
    art(2, "CAFÉ");
    art(3, "Té");
    // The price defaults to 10, which the taps and amounts further down rely on when they do not
    // set their own.
    auto e = [](std::int32_t id, const char* pu = "10") { return Elemento(ArticuloElemento{id, dec(pu), "#FFFFFF", "#000000"}); };
    // The categories are filled from the inside out, C, then B, then A, because each one goes into
    // its parent's elementos already complete.
    Categoria c;
    c.id = "c";
    c.nom = "C";
    c.elementos = {e(1)};
    Categoria b;
    b.id = "b";
    b.nom = "B";
    b.color_fnd = "#FFFF00";
    b.elementos = {Elemento(c), e(2)};
    Categoria a;
    a.id = "a";
    a.nom = "A";
    // Not a colour on purpose: color_menu turns such text into white, so the screen tests draw a
    // category with an unreadable colour too.
    a.color_fnd = "malo";
    // Id 99 has no entry in articulos. B stands before article 1, which is why the search reports
    // B's groups ahead of A's own.
    a.elementos = {Elemento(b), e(1), e(99)};
    menu.nom = "M";
    menu.elementos = {e(3), Elemento(a)};
  }
};

TEST(CuentaBusqueda, AgrupaPorRutaEnOrdenDeRecorrido) {
  MenuPrueba m;
  // Flattens the results to pairs of path and ids, so that one comparison checks the grouping, the
  // order of the groups and the order inside them.
  auto buscar = [&](const char* texto) {
    cuenta::Resultados r;
    cuenta::buscar_en_menu(m.menu.elementos, "", cuenta::palabras_busqueda(texto), m.articulos, r);
    std::vector<std::pair<std::string, std::vector<std::int32_t>>> v;
    for (const auto& [ruta, lista] : r) {
      std::vector<std::int32_t> ids;
      for (const auto& x : lista) ids.push_back(x.id);
      v.push_back({ruta, ids});
    }
    return v;
  };
  using V = std::vector<std::pair<std::string, std::vector<std::int32_t>>>;
  // Groups come in the order the walk meets them: C is B's first element and B is A's first, so
  // the deepest path leads. Article 1 is sold in two places and is reported under both paths, not
  // merged.
  EXPECT_EQ(buscar("cafe"), (V{{"A / B / C", {1}}, {"A / B", {2}}, {"A", {1}}}));
  // Every word has to match, in whatever order. "Café con leche" holds both words, while article
  // 2, "CAFÉ", lacks "leche", so the group "A / B" drops out.
  EXPECT_EQ(buscar("leche cafe"), (V{{"A / B / C", {1}}, {"A", {1}}}));
  // A word matches inside a name as well as at its start: "af" is found in the middle of "cafe".
  EXPECT_EQ(buscar("af"), (V{{"A / B / C", {1}}, {"A / B", {2}}, {"A", {1}}}));
  // An article at the top of the menu belongs to no category, so its group has an empty path.
  EXPECT_EQ(buscar("te"), (V{{"", {3}}}));
  EXPECT_TRUE(buscar("???").empty());  // the missing article never matches
  // C lies two levels down, inside B inside A, so finding it proves that the search descends. An
  // unknown id gives a null pointer, which callers must test for.
  ASSERT_NE(cuenta::buscar_categoria(m.menu.elementos, "c"), nullptr);
  EXPECT_EQ(cuenta::buscar_categoria(m.menu.elementos, "c")->nom, "C");
  EXPECT_EQ(cuenta::buscar_categoria(m.menu.elementos, "zz"), nullptr);
}

TEST(CuentaCatalogo, RejillaYColores) {
  // In both widths the columns together leave 5 units free: 5 columns of 151 take 755 of 760, and
  // a single column takes 295 of 300.
  EXPECT_EQ(cuenta::medidas_rejilla(760).columnas, 5);
  EXPECT_FLOAT_EQ(cuenta::medidas_rejilla(760).ancho, 151);
  EXPECT_EQ(cuenta::medidas_rejilla(300).columnas, 1);
  EXPECT_FLOAT_EQ(cuenta::medidas_rejilla(300).ancho, 295);
  EXPECT_EQ(cuenta::color_menu("#FFFF00"), (controles_ui::rgb(255, 255, 0)));
  // Text that is not a colour falls back to white. In the next case the two extra digits of an
  // eight-digit colour change nothing: the result is that of the first six.
  EXPECT_EQ(cuenta::color_menu("malo"), (controles_ui::rgb(255, 255, 255)));
  EXPECT_EQ(cuenta::color_menu("#00000080"), (controles_ui::rgb(0, 0, 0)));
}

TEST(CuentaVista, TextosDeLinea) {
  Partida p;
  p.mult = dec("1");
  p.cant = dec("1");
  p.pu = dec("35");
  // With multiplier and quantity both 1 the line is just the article's name: neither the price nor
  // the unit is shown.
  EXPECT_EQ(cuenta::texto_articulo(p, "Agua", "pz"), "Agua");
  p.mult = dec("2");
  // A multiplier other than 1 goes in front and brings the unit price with it, while the quantity
  // of 1 stays hidden.
  EXPECT_EQ(cuenta::texto_articulo(p, "Agua", "pz"), "x2  Agua (@35)");
  p.mult = dec("1");
  p.cant = dec("0.500");
  p.pu = dec("1200.12345678");
  // A quantity other than 1 is shown with its unit and without trailing zeros, 0.500 becoming 0.5.
  // The price gets a thousands separator and is rounded to seven decimals: 1200.12345678 becomes
  // 1,200.1234568.
  EXPECT_EQ(cuenta::texto_articulo(p, "Queso", "kg"), "Queso (0.5kg)(@1,200.1234568)");
  EXPECT_EQ(librerias::tiempo::duracion_hm(std::chrono::seconds(75 * 60)), "1h 15m");
  // Leftover seconds are cut, not rounded: 59 minutes and 59 seconds remain 59m. For the same
  // reason minus 30 seconds reads 0m with no sign, while minus 61 minutes keeps its sign in front
  // of the hours.
  EXPECT_EQ(librerias::tiempo::duracion_hm(std::chrono::seconds(59 * 60 + 59)), "59m");
  EXPECT_EQ(librerias::tiempo::duracion_hm(std::chrono::seconds(-30)), "0m");
  EXPECT_EQ(librerias::tiempo::duracion_hm(std::chrono::seconds(-61 * 60)), "-1h 1m");
}

// The account stores its final total, and the sub total is worked back from it: 180 plus the
// discount of 20 gives 200, and 110 less the extra services of 10 gives 100. With neither of them
// there is a single row.
TEST(CuentaTotales, TresCasos) {
  auto p = sistema::prueba::contexto_de_prueba();
  using F = cuenta::FilaTotal;
  Cuenta c;
  c.total = dec("1250.50");
  EXPECT_EQ(cuenta::filas_totales(p.ctx, c), (std::vector<F>{{"Total", "1,250.5", true}}));
  c.desc_glob = dec("20");
  c.total = dec("180.00");
  EXPECT_EQ(cuenta::filas_totales(p.ctx, c),
            (std::vector<F>{{"Sub total", "200"}, {"Descuentos", "-20"}, {"Total", "180", true}}));
  // Setting the discount back to zero has to take its row away too. The expected list therefore
  // goes straight from the sub total to the extra services.
  c.desc_glob = dec("0");
  c.srvex = dec("10");
  c.total = dec("110");
  EXPECT_EQ(cuenta::filas_totales(p.ctx, c),
            (std::vector<F>{{"Sub total", "100"}, {"Servicios extras", "+10"}, {"Total", "110", true}}));
}

// The bounds are inclusive: 0.001 and 99999 pass as quantities, and 0 passes as a price but not as
// a multiplier. An empty text and a decimal comma are refused as malformed, not as out of range.
TEST(CuentaValores, Limites) {
  auto p = sistema::prueba::contexto_de_prueba();
  using C = cuenta::CampoValor;
  struct Caso {
    C campo;
    const char* texto;
    const char* error;  // "" accepted
  } casos[] = {
      {C::cantidad, "0.0005", "El número no puede ser menor a 0.001"},
      {C::cantidad, "0.001", ""},
      {C::cantidad, "99999", ""},
      {C::cantidad, "99999.5", "El número no puede ser mayor a 99999"},
      {C::multiplicador, "0", "El número no puede ser menor a 0.01"},
      {C::multiplicador, "1", ""},
      {C::precio, "0", ""},
      {C::precio, "-1", "El número no puede ser menor a 0"},
      {C::precio, "", "Número incorrecto"},
      {C::precio, "1,5", "Número incorrecto"},
  };
  for (const Caso& k : casos) {
    auto r = cuenta::validar_valor(p.ctx, k.campo, k.texto);
    // A success is mapped to an empty string, so accepted and refused cases share one comparison
    // and a wrong message fails as surely as a wrong verdict.
    EXPECT_EQ(r ? std::string() : r.error(), k.error) << k.texto;
  }
}

// --- the screen --------------------------------------------------------

constexpr std::int32_t kTerminalCuenta = 1;

// The bench for the screen tests: a context with one user, one menu and three order modes, and a
// save hook that only notes what would be stored. A test adds accounts with abrir, assigns p, and
// then draws frames, in which panel() loads the account and handles the taps.
struct Pantalla : ::testing::Test {
  // Tall enough for the whole toolbar without scrolling.
  widgets_prueba::Banco b;
  // Refers to the context inside b, so b has to be declared before it: members are initialised in
  // declaration order.
  sistema::Contexto& ctx = b.ctx;
  // Shared with the save hook, which keeps its own reference. The list therefore outlives the
  // fixture's member if some holder of the links still has the hook.
  std::shared_ptr<std::vector<std::pair<modelo::TipoArchivoLocal, std::string>>> guardados =
      std::make_shared<std::vector<std::pair<modelo::TipoArchivoLocal, std::string>>>();
  cuenta::PantallaCuenta p;
  MenuPrueba m;

  // A screen left pending holds a copy of the context that holds it.
  ~Pantalla() override { ctx.pantalla_pendiente->bloquear()->reset(); }

  // The drawing callback captures this and reads p at each frame, so a test can assign p after
  // construction, as long as it does so before its first frame.
  explicit Pantalla(ImVec2 tam = ImVec2(1024, 1100)) : b(tam) {
    // The links are copied, one entry is replaced and the copy is installed, so the object that
    // ctx.enlaces pointed to before is left unchanged.
    auto e = std::make_shared<sistema::Enlaces>(*ctx.enlaces);
    e->guardar_registro = [g = guardados](const sistema::Contexto&, modelo::TipoArchivoLocal tipo,
                                          std::string_view clave, std::optional<std::uint64_t>,
                                          const std::function<Resultado<std::string>()>& json)
        -> Resultado<std::uint64_t> {
      // The serialiser is run even though its text is dropped: an account that cannot be written
      // reports an error here and is not counted as saved.
      if (!json()) return std::unexpected(std::string("json"));
      g->push_back({tipo, std::string(clave)});
      return 1;
    };
    ctx.enlaces = std::move(e);
    // abrir stamps its accounts with the same terminal number, so the screen works on accounts of
    // its own terminal.
    ctx.pandora->bloquear()->id_disp = kTerminalCuenta;
    usuario({"v", "v.abr", "v.camb_cant", "v.camb_pu", "v.camb_pu.todos", "v.can_prod", "v.impr", "v.borr_prod",
             "v.nom_cnt", "v.desc", "v.srvex", "v.mov_prod"});
    ctx.sistema.configuracion->bloquear()->menu_predet = "M";
    ctx.sistema.menus->bloquear()->insertar("M", m.menu);
    *ctx.sistema.articulos->bloquear() = m.articulos;
    // This guard is held until the constructor ends. That works because what follows only fills
    // the table and stores the callback, which runs later, when a frame is drawn.
    auto modos = ctx.sistema.modos_orden->bloquear();
    // One mode for each case the screen tells apart: 7 is inactive, 8 is active and plain, and 9
    // is active but marked as an integration. Mode 8 is therefore the one a fresh account starts
    // with.
    modos->insertar(7, modelo::ambitos::ModoOrden{7, false, "Inactivo", "#FF0000", "#000000", false});
    modos->insertar(8, modelo::ambitos::ModoOrden{8, true, "Comedor", "#00FF00", "#000000", false});
    modos->insertar(9, modelo::ambitos::ModoOrden{9, true, "App", "#0000FF", "#FFFFFF", true});
    b.dibujar = [this] { cuenta::panel(p, ctx); };
  }

  // Puts user 5 at the terminal with exactly the given rights. The permission table is emptied
  // before level 2 is inserted again, so a later call takes rights away as well as granting them,
  // and the next frames show the change. Each statement takes and releases its own lock.
  void usuario(std::vector<std::string> permisos) {
    modelo::usuarios::Usuario u;
    u.id_usu = 5;
    u.prm_usu = 2;
    u.alias_usu = "ANA";
    ctx.sistema.usuarios->bloquear()->insertar(5, u);
    modelo::permisos::Permiso nivel;
    nivel.id = 2;
    nivel.stat = true;
    for (auto& k : permisos) nivel.mapas.insertar(k, "true");
    *ctx.sistema.permisos->bloquear() = {};
    ctx.sistema.permisos->bloquear()->insertar(2, nivel);
    ctx.usuario->poner(5);
  }

  // Stores an open account and returns the same shared part that the context holds, so what a test
  // changes through it is what the screen draws next. A table number ms of 0 means the counter.
  sistema::Parte<Cuenta> abrir(std::string id, std::int32_t ms, std::uint32_t comensales = 1) {
    Cuenta c;
    c.id = id;
    c.nom = "C" + id;
    c.ms = ms;
    c.num_comensales = comensales;
    c.registro.trm = kTerminalCuenta;
    auto parte = sistema::nueva_parte<Cuenta>(std::move(c));
    ctx.sistema.cuentas->bloquear()->insertar(id, parte);
    return parte;
  }

  // A line worth 2 x 1 x 10 = 20, the amount that the view test looks for. An empty id_ord makes
  // it a line not yet sent, and any other text makes it one that was.
  Partida linea(std::string id, std::string id_ord, bool sel = false) {
    Partida l;
    l.id = std::move(id);
    l.activo = true;
    l.id_art = 1;
    l.mult = dec("2");
    l.cant = dec("1");
    l.pu = dec("10");
    l.id_ord = std::move(id_ord);
    l.seleccionada = sel;
    return l;
  }

  // A tap on the catalogue tile labelled `nom` (the view's lines carry the
  // same labels).
  bool tocar_mosaico(const std::string& nom) {
    // The tap draws frames itself, which is why callers see its effect with no cuadro() of their
    // own. Those frames change the entries being walked here, so the function returns right after
    // the first match.
    for (const auto& e : b.a.entradas()) {
      if (e.clase == "mosaico" && e.etiqueta == nom) {
        b.a.clic_en(ImVec2((e.min.x + e.max.x) / 2, (e.min.y + e.max.y) / 2));
        return true;
      }
    }
    return false;
  }

  // Counts the saves of one kind of file. Tests that must see no save of any kind compare the size
  // of the whole list instead.
  std::size_t guardados_de(modelo::TipoArchivoLocal t) const {
    return static_cast<std::size_t>(std::count_if(guardados->begin(), guardados->end(), [&](auto& g) { return g.first == t; }));
  }
};

TEST_F(Pantalla, MostradorCreaYCargaLaCuentaSinSalirNiMesa) {
  p = cuenta::nueva_pantalla(ctx, std::nullopt, std::nullopt, true);
  EXPECT_TRUE(p.puede_crear);
  // No counter account exists yet, so there is nothing to load and the screen waits for the
  // button.
  EXPECT_FALSE(p.id_por_cargar);
  b.a.cuadro(3);
  EXPECT_FALSE(p.cargada);
  ASSERT_TRUE(b.a.clic("Crear cuenta"));
  // The creation and the load that follows it are spread over frames, so the loaded account is
  // checked after two more.
  b.a.cuadro(2);
  ASSERT_TRUE(p.cargada);
  auto c = p.cargada->cuenta->copia();
  EXPECT_EQ(c.ms, 0);
  EXPECT_EQ(c.num_comensales, 1u);
  EXPECT_FALSE(b.a.existe("salir"));
  EXPECT_FALSE(b.a.existe("Mesa: "));
  EXPECT_TRUE(b.a.existe(c.nom));
  // The first active order mode without lines; no diner or course column.
  EXPECT_EQ(p.cargada->mod_ord_actual, 8u);
  EXPECT_EQ(p.cargada->comensal_actual, 0u);
  EXPECT_FALSE(b.a.existe("comensales"));
  // Only active modes without an integration get a button.
  EXPECT_TRUE(b.a.existe("Comedor"));
  EXPECT_FALSE(b.a.existe("Inactivo"));
  EXPECT_FALSE(b.a.existe("App"));
  // Two widgets with one id would share their hover and press state in ImGui. The helper returns
  // the repeated ids, so an empty text means there are none.
  EXPECT_EQ(arnes::ids_repetidos(b.a.entradas()), "");
}

// No account is open at table 4, so the screen shows the strip with the table's name and none of
// the editing tools. At the counter the same button creates the account at once; here it asks
// first.
TEST_F(Pantalla, MesaSinCuentaSoloLaFranja) {
  modelo::pisos::Mesa mesa;
  mesa.id = 4;
  mesa.nom = "Terraza";
  p = cuenta::nueva_pantalla(ctx, std::nullopt, mesa, true);
  b.a.cuadro(3);
  EXPECT_FALSE(p.cargada);
  EXPECT_TRUE(b.a.existe("Mesa: Terraza"));
  EXPECT_FALSE(b.a.existe("enviar"));
  // With a table, "Crear cuenta" opens the new-account dialog.
  ASSERT_TRUE(b.a.clic("Crear cuenta"));
  b.a.cuadro();
  EXPECT_TRUE(p.modal_nueva_cuenta);
}

TEST_F(Pantalla, SalirRehusadoConLineasSinEnviar) {
  auto parte = abrir("a1", 4);
  parte->bloquear()->partidas = {linea("l1", "o1"), linea("l2", "")};
  modelo::pisos::Mesa mesa;
  mesa.id = 4;
  p = cuenta::nueva_pantalla(ctx, std::nullopt, mesa, false);
  // No account id was given: the account is found through its table number, 4, which abrir stored
  // in ms.
  EXPECT_EQ(p.id_por_cargar, "a1");
  b.a.cuadro(3);
  ASSERT_TRUE(b.a.clic("salir"));
  EXPECT_EQ(textos_avisos(ctx), (std::vector<std::string>{"Existen artículos sin ordenar"}));
  // Leaving works by placing the next screen in pantalla_pendiente. A refusal must leave that slot
  // empty, and once the last unsent line has an order id the same tap fills it.
  EXPECT_FALSE(*ctx.pantalla_pendiente->bloquear());
  parte->bloquear()->partidas[1].id_ord = "o2";
  ASSERT_TRUE(b.a.clic("salir"));
  EXPECT_TRUE(*ctx.pantalla_pendiente->bloquear());
}

// At 1024 wide the catalogue holds two columns of tiles beside the diner
// column and would hold three without it: the tiles stay where they were
// when the column goes, so that a tap lands on the tile the finger aimed at.
TEST_F(Pantalla, LaRejillaNoCambiaDeColumnasCuandoSeVaLaColumnaDeComensales) {
  auto parte = abrir("a1", 0, 2);
  // The diner column needs both this flag and at least two diners. The test later removes it by
  // lowering the number of diners alone.
  parte->bloquear()->usa_sep_comensales = true;
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), std::nullopt, false);
  b.a.cuadro(3);
  ASSERT_TRUE(b.a.existe("comensal 2/2"));
  auto mosaicos = [&] {
    std::vector<std::pair<float, float>> v;
    for (const auto& e : b.a.entradas())
      if (e.clase == "mosaico") v.emplace_back(e.min.x, e.min.y);
    return v;
  };
  const auto antes = mosaicos();
  ASSERT_EQ(antes.size(), 3u);
  // With two columns the third of three tiles has to start a new row. This proves the starting
  // layout, without which the comparison further down would show nothing.
  EXPECT_GT(antes[2].second, antes[0].second) << "the third tile starts a second row";
  parte->bloquear()->num_comensales = 1;
  b.a.cuadro(3);
  EXPECT_FALSE(b.a.existe("comensal 2/2"));
  const auto despues = mosaicos();
  ASSERT_EQ(despues.size(), 3u);
  // Only the vertical positions are compared. The tiles may grow into the freed width and shift
  // sideways, but none may change rows.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(despues[i].second, antes[i].second) << "tile " << i;
  EXPECT_LT(despues[1].first - despues[0].first, 2 * 151.0f) << "still two columns, each wider";
}

// The diner buttons are rounded by 12: the chosen one's fill covers its
// middle and leaves its corners; a tap moves the choice and keeps the ids.
TEST_F(Pantalla, BotonesDeComensalRedondeados) {
  auto parte = abrir("a1", 0, 2);
  parte->bloquear()->usa_sep_comensales = true;
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), std::nullopt, false);
  b.a.cuadro(3);
  ASSERT_TRUE(p.cargada);
  ASSERT_EQ(p.cargada->comensal_actual, 1u);
  const widgets_prueba::Rgba elegido = widgets_prueba::rgba(controles_ui::rgb(206, 221, 244));
  // Looks for the chosen colour at a button's centre or 1.5 units in from its corner. With a
  // radius of 12 the arc's centre is 10.5 away on both axes, and 10.5 x 1.414 is about 14.8, so
  // the corner point lies outside the rounding.
  const auto relleno = [&](const char* ruta, bool esquina) {
    ImGui::SetCurrentContext(b.a.contexto());
    const auto* e = b.a.buscar(ruta);
    EXPECT_NE(e, nullptr) << ruta;
    // The ASSERT macros return without a value and cannot be used in a lambda that returns bool. A
    // missing button is reported by the expectation above, and this return avoids the null
    // pointer.
    if (e == nullptr) return false;
    const ImVec2 punto = esquina ? ImVec2(e->min.x + 1.5f, e->min.y + 1.5f)
                                 : ImVec2((e->min.x + e->max.x) / 2, (e->min.y + e->max.y) / 2);
    return widgets_prueba::rellenos_en(punto).contains(elegido);
  };
  EXPECT_TRUE(relleno("comensal 1/1", false));
  EXPECT_FALSE(relleno("comensal 1/1", true)) << "the corner is rounded off";
  EXPECT_FALSE(relleno("comensal 2/2", false));
  ASSERT_TRUE(b.a.clic("comensal 2/2"));
  b.a.cuadro(1);
  EXPECT_EQ(p.cargada->comensal_actual, 2u);
  EXPECT_FALSE(relleno("comensal 1/1", false));
}

// Each tile's fill ends where its cell does: an article tile with its price
// does not run on under the tile beside it.
TEST_F(Pantalla, CadaMosaicoSeQuedaEnSuCelda) {
  modelo::menus::Categoria cat;
  cat.id = "t";
  cat.nom = "Tacos";
  cat.elementos = {Elemento(ArticuloElemento{1, dec("85"), "#B71C1C", "#FFFFFF"}),
                   Elemento(ArticuloElemento{2, dec("40"), "#0D47A1", "#FFFFFF"})};
  modelo::menus::Menu menu;
  menu.nom = "M";
  menu.elementos = {Elemento(cat)};
  // Stored under the name the configuration already points to, so this menu takes the place of the
  // fixture's and the catalogue shows just these two tiles.
  ctx.sistema.menus->bloquear()->insertar("M", menu);
  abrir("a1", 0);
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), std::nullopt, false);
  b.a.cuadro(3);
  std::vector<controles_ui::registro::Entrada> mosaicos;
  for (const auto& e : b.a.entradas())
    if (e.clase == "mosaico") mosaicos.push_back(e);
  ASSERT_EQ(mosaicos.size(), 2u);
  const widgets_prueba::Rgba rojo{0xB7, 0x1C, 0x1C, 255}, azul{0x0D, 0x47, 0xA1, 255};
  auto centro = [](const controles_ui::registro::Entrada& e) {
    return ImVec2((e.min.x + e.max.x) / 2, (e.min.y + e.max.y) / 2);
  };
  EXPECT_TRUE(widgets_prueba::rellenos_en(centro(mosaicos[0])).contains(rojo));
  // Finding blue here shows that the probe really hit the second tile. Without that, the absence
  // of red would also hold for a point where nothing was drawn.
  const auto bajo_el_segundo = widgets_prueba::rellenos_en(centro(mosaicos[1]));
  EXPECT_TRUE(bajo_el_segundo.contains(azul));
  EXPECT_FALSE(bajo_el_segundo.contains(rojo)) << "the first tile runs under the second";
}

// The totals band at the foot of the account view shows its last row,
// "Total", whole: from the first frame and as rows come and go.
TEST_F(Pantalla, LaFilaTotalNuncaQuedaCortada) {
  arnes::Arnes& a = b.a;
  ImGui::SetCurrentContext(a.contexto());
  // The fixture's window is 1100 high, which leaves the totals band plenty of room. At 700 the
  // band and the list of lines compete for the height.
  ImGui::GetIO().DisplaySize = ImVec2(1024, 700);
  auto parte = abrir("a1", 0);
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), std::nullopt, false);
  // A failed ASSERT in this lambda ends the lambda, not the test, so the later checks still run.
  // The label passed in tells which frame was at fault.
  auto revisar = [&](const char* cuando) {
    const controles_ui::registro::Entrada* vista = a.buscar("cuenta/cuerpo/vista");
    const controles_ui::registro::Entrada* total = nullptr;
    for (const auto& e : a.entradas())
      if (e.etiqueta == "Total" && e.ruta.find("/vista/") != std::string::npos) total = &e;
    ASSERT_NE(total, nullptr) << cuando;
    // The row's own window is looked up by its recorded name, because its clip rectangle is what
    // cuts the row. Half a unit is allowed for rounding.
    ImGuiWindow* w = ImGui::FindWindowByName(total->ventana.c_str());
    ASSERT_NE(w, nullptr) << cuando;
    EXPECT_LE(total->max.y, w->InnerClipRect.Max.y + 0.5f) << cuando;
    (void)vista;
  };
  // The very first frame is checked before any settling: a band whose height came from the
  // previous frame's measurement would be cut just here, and again right after the number of rows
  // changes.
  a.cuadro();
  revisar("first frame");
  a.cuadro(2);
  revisar("settled");
  {
    // The guard is confined to this block so that the account is unlocked before the next frame
    // draws it. The figures belong together: 100 less 5 plus 3 is 98.
    auto g = parte->bloquear();
    g->desc_glob = dec("5");
    g->srvex = dec("3");
    g->total = dec("98");
  }
  a.cuadro();
  revisar("with five rows, first frame");
  a.cuadro(2);
  revisar("with five rows, settled");
}

TEST_F(Pantalla, PestanaRecargaYComensales) {
  auto parte = abrir("a1", 4, 3);
  {
    auto g = parte->bloquear();
    g->usa_sep_comensales = true;
    g->usa_sep_tiempos = true;
    g->partidas = {linea("l1", "o1")};
    // Mode 7 is inactive and has no button, yet the loaded screen takes it over: the last line's
    // mode wins over the first active one.
    g->partidas[0].mod_ord = 7;
  }
  modelo::pisos::Mesa mesa;
  mesa.id = 4;
  p = cuenta::nueva_pantalla(ctx, std::nullopt, mesa, false);
  b.a.cuadro(3);
  ASSERT_TRUE(p.cargada);
  EXPECT_EQ(p.cargada->mod_ord_actual, 7u);  // the last line's
  EXPECT_EQ(p.cargada->comensal_actual, 1u);
  EXPECT_EQ(p.cargada->tiempo_actual, 1u);
  EXPECT_TRUE(b.a.existe("3"));
  EXPECT_TRUE(b.a.existe("T4"));
  ASSERT_TRUE(b.a.clic("3"));
  EXPECT_EQ(p.cargada->comensal_actual, 3u);
  // The catalogue is moved by hand to a place the reload must undo. The tap on the tab "Ca1", the
  // name abrir builds from the id, brings back diner 1, an empty path and the first category.
  p.cargada->categoria_sel = "b";
  p.cargada->ruta.push_back({"c", "C", {}, {}});
  ASSERT_TRUE(b.a.clic("Ca1"));
  b.a.cuadro();
  EXPECT_EQ(p.cargada->comensal_actual, 1u);
  EXPECT_TRUE(p.cargada->ruta.empty());
  EXPECT_EQ(p.cargada->categoria_sel, "a");
  // A load drops the open dialogs (a dialog covers the strip: the load is
  // asked for directly).
  p.cargada->modal_pagos = cuenta::pagos::nuevo_modal(ctx, "a1", parte);
  p.cargada->busqueda = "x";
  // Setting this id is a request: the next frame carries out the load, even for the account
  // already shown, and starts it with fresh screen state.
  p.id_por_cargar = "a1";
  b.a.cuadro();
  EXPECT_FALSE(p.cargada->modal_pagos);
  EXPECT_TRUE(p.cargada->busqueda.empty());
  // One diner: no column.
  parte->bloquear()->num_comensales = 1;
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("comensales"));
}

// At the smallest window the edit bar scrolls: scrolled down on one
// account, it opens at its start on the next.
struct PantallaBaja : Pantalla {
  // At the fixture's usual height the whole bar fits and there would be nothing to scroll.
  PantallaBaja() : Pantalla(ImVec2(1024, 700)) {}
};

TEST_F(PantallaBaja, LaBarraDeEdicionAbreAlInicioEnCadaCuenta) {
  abrir("a1", 4);
  abrir("a2", 4);
  modelo::pisos::Mesa mesa;
  mesa.id = 4;
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), mesa, false);
  b.a.cuadro(3);
  ASSERT_TRUE(p.cargada);
  ASSERT_EQ(p.cargada->id_cuenta, "a1");
  // How far the bar is scrolled: the distance from the send button's top up to the area's top, 0
  // at the start and positive once scrolled. If either is missing the result is -1, which fails
  // both kinds of check made below.
  const auto desplazada = [&] {
    const auto* area = b.a.buscar("edicion/barra");
    const auto* enviar = b.a.buscar("edicion/barra/edicion/enviar");
    return area && enviar ? area->min.y - enviar->min.y : -1.0f;
  };
  ASSERT_EQ(desplazada(), 0.0f);
  const auto* area = b.a.buscar("edicion/barra");
  ASSERT_NE(area, nullptr);
  // ImGui sends the wheel to the window under the pointer, so the pointer has to rest on the bar
  // before the wheel turns.
  b.a.mover(ImVec2((area->min.x + area->max.x) / 2, (area->min.y + area->max.y) / 2));
  for (int i = 0; i < 10; ++i) {
    b.a.rueda(-1.0f);
    b.a.cuadro(2);
  }
  // Guards the test itself: if the bar could not scroll here, the offset of 0 after changing
  // accounts would prove nothing.
  ASSERT_GT(desplazada(), 20.0f) << "the bar scrolls at this size";
  p.id_por_cargar = "a2";
  b.a.cuadro(3);
  ASSERT_EQ(p.cargada->id_cuenta, "a2");
  EXPECT_EQ(desplazada(), 0.0f) << "the send button out of sight";
}

TEST_F(Pantalla, ToqueDeArticuloAgregaYCuentaMultiplicadores) {
  auto parte = abrir("a1", 0);
  // Neither an id nor a table is given, so the screen finds the counter account already open, the
  // one with table number 0.
  p = cuenta::nueva_pantalla(ctx, std::nullopt, std::nullopt, true);
  b.a.cuadro(3);
  ASSERT_TRUE(p.cargada);
  EXPECT_EQ(p.cargada->categoria_sel, "a");  // the first category, after a top-level article
  ASSERT_TRUE(tocar_mosaico("B"));
  b.a.cuadro();
  ASSERT_TRUE(tocar_mosaico("C"));
  b.a.cuadro();
  ASSERT_EQ(p.cargada->ruta.size(), 2u);
  ASSERT_TRUE(tocar_mosaico("Café con leche"));
  ASSERT_TRUE(tocar_mosaico("Café con leche"));
  b.a.cuadro();
  auto insignia = [&] {
    const auto* e = b.a.buscar("insignia");
    return e ? e->etiqueta : std::string();
  };
  // The tile's badge adds up the multipliers of the article's lines. Unsent ones carry a plus sign
  // and sent ones do not: two taps give "+2", sending turns it into "2", and one more tap gives "2
  // +1".
  EXPECT_EQ(insignia(), "+2");
  {
    auto g = parte->bloquear();
    ASSERT_EQ(g->partidas.size(), 2u);
    // A new line takes the selection over from the one before it, so the toolbar acts on the
    // article tapped last.
    EXPECT_FALSE(g->partidas[0].seleccionada);
    EXPECT_TRUE(g->partidas[1].seleccionada);
    EXPECT_EQ(g->partidas[1].mod_ord, 8);
  }
  ASSERT_TRUE(b.a.clic("enviar"));
  b.a.cuadro();
  EXPECT_EQ(insignia(), "2");
  ASSERT_TRUE(tocar_mosaico("Café con leche"));
  b.a.cuadro();
  // The notices are printed on failure because a refused tap shows up there and not in the
  // account.
  EXPECT_EQ(parte->bloquear()->partidas.size(), 3u) << ::testing::PrintToString(textos_avisos(ctx));
  EXPECT_EQ(insignia(), "2  +1");
  // Crumb B keeps A's child B; the back icon empties the path.
  ASSERT_TRUE(b.a.clic("B"));
  b.a.cuadro();
  EXPECT_EQ(p.cargada->ruta.size(), 1u);
  ASSERT_TRUE(b.a.clic("regresar"));
  b.a.cuadro();
  EXPECT_TRUE(p.cargada->ruta.empty());
}

TEST_F(Pantalla, ArticuloConComposicionNoAgregaEnElToque) {
  auto parte = abrir("a1", 0);
  // A recipe with a component to take out: the dialog opens.
  ctx.sistema.ambitos->bloquear()->insertar(1, modelo::ambitos::Ambito{1, "Todos", {}});
  // Article 1 is given sub-article 3 in a quantity of 1 for scope 1, the scope inserted just
  // above. That is enough for a tap to ask before adding anything.
  modelo::recetas::PropArticulo receta;
  receta.subarticulos.insertar(3, modelo::recetas::PropSubArticulo{false, {{1, dec("1")}}});
  ctx.sistema.recetas->bloquear()->articulos.insertar(1, receta);
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), std::nullopt, true);
  b.a.cuadro(3);
  ASSERT_TRUE(tocar_mosaico("Café con leche"));
  EXPECT_TRUE(parte->bloquear()->partidas.empty());
  ASSERT_TRUE(p.cargada->modal_modificadores);
  EXPECT_EQ(p.cargada->modal_modificadores->id_art, 1);
  EXPECT_EQ(p.cargada->modal_modificadores->mod_ord, 8);
  // Accepted, the line is added with the current diner and course.
  p.cargada->modal_modificadores->cerrado = true;
  p.cargada->modal_modificadores->aceptado = true;
  b.a.cuadro();
  EXPECT_FALSE(p.cargada->modal_modificadores);
  ASSERT_EQ(parte->bloquear()->partidas.size(), 1u);
  EXPECT_TRUE(parte->bloquear()->partidas[0].seleccionada);
}

TEST_F(Pantalla, EnviarUnaVezYLaSegundaNoGuarda) {
  auto parte = abrir("a1", 0);
  // Three cases in one account: unsent and selected, already sent, and unsent but not selected.
  parte->bloquear()->partidas = {linea("l1", "", true), linea("l2", "viejo"), linea("l3", "")};
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), std::nullopt, true);
  b.a.cuadro(3);
  ASSERT_TRUE(b.a.clic("enviar"));
  {
    auto g = parte->bloquear();
    EXPECT_FALSE(g->partidas[0].id_ord.empty());
    // Sending does not look at the selection: both unsent lines leave together under one new order
    // id, while the line sent earlier keeps its own.
    EXPECT_EQ(g->partidas[0].id_ord, g->partidas[2].id_ord);
    EXPECT_EQ(g->partidas[1].id_ord, "viejo");
    EXPECT_FALSE(g->partidas[0].seleccionada);
  }
  EXPECT_EQ(guardados_de(modelo::TipoArchivoLocal::Cuentas), 1u);
  const auto antes = guardados->size();
  ASSERT_TRUE(b.a.clic("enviar"));
  // Nothing is left to send the second time, so no file of any kind is written.
  EXPECT_EQ(guardados->size(), antes);
}

TEST_F(Pantalla, ValorCantidadYNota) {
  auto parte = abrir("a1", 0);
  parte->bloquear()->partidas = {linea("l1", "", true)};
  ASSERT_TRUE(basedatos::cuentas::calcular_montos(*parte->bloquear(), ctx));
  // The amounts are worked out again along with the change: 2 x 1.50 x 10 gives the subtotal of
  // 30. The quantity keeps the digits as typed, so it reads "1.50" and not "1.5".
  EXPECT_TRUE(cuenta::aplicar_valor(ctx, cuenta::CampoValor::cantidad, "1.50", parte));
  {
    auto g = parte->bloquear();
    EXPECT_EQ(g->partidas[0].cant.a_texto(), "1.50");
    EXPECT_EQ(g->partidas[0].montos.subtotal, dec("30"));
  }
  // A note of another type, there to show that the typed note is handled apart from it. The typed
  // one is trimmed and goes last; a blank text then removes it and leaves this one, hence the size
  // of 1.
  parte->bloquear()->partidas[0].notas.push_back({modelo::TipoNota::Grupo, "g", "sin sal"});
  EXPECT_TRUE(cuenta::aplicar_nota(ctx, "  bien cocido  ", parte));
  EXPECT_EQ(parte->bloquear()->partidas[0].notas.back().texto, "bien cocido");
  EXPECT_TRUE(cuenta::aplicar_nota(ctx, "   ", parte));
  EXPECT_EQ(parte->bloquear()->partidas[0].notas.size(), 1u);
  // Sent meanwhile: 146, nothing changed.
  parte->bloquear()->partidas[0].id_ord = "o";
  EXPECT_FALSE(cuenta::aplicar_valor(ctx, cuenta::CampoValor::cantidad, "3", parte));
  EXPECT_EQ(textos_avisos(ctx).back(), "Seleccione solo artículos no ordenados");
}

TEST_F(Pantalla, BarraSegunPermisosYSeleccion) {
  auto parte = abrir("a1", 4);
  parte->bloquear()->partidas = {linea("l1", "", true), linea("l2", "", true)};
  modelo::pisos::Mesa mesa;
  mesa.id = 4;
  p = cuenta::nueva_pantalla(ctx, std::nullopt, mesa, false);
  b.a.cuadro(3);
  // The quantity applies to exactly one unsent line, and two are selected. The next two buttons
  // refuse the same selection for the opposite reason: cancelling and moving are for lines already
  // sent.
  ASSERT_TRUE(b.a.clic("cantidad"));
  EXPECT_EQ(textos_avisos(ctx).back(), "Seleccione un artículo no ordenado");
  ASSERT_TRUE(b.a.clic("anular"));
  EXPECT_EQ(textos_avisos(ctx).back(), "Existen artículos sin ordenar");
  ASSERT_TRUE(b.a.clic("trasladar"));
  EXPECT_EQ(textos_avisos(ctx).back(), "Seleccione únicamente artículos ordenados");
  ASSERT_TRUE(b.a.clic("Pagos"));
  // Payments are held back while lines are unsent: the slot stays empty, so no dialog comes up.
  EXPECT_FALSE(p.cargada->modal_pagos);
  // Discounts opens with unsent lines; its slot empties when it closes.
  ASSERT_TRUE(b.a.clic("Descuentos"));
  EXPECT_TRUE(p.cargada->modal_descuentos);
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("Regresar"));
  EXPECT_FALSE(p.cargada->modal_descuentos);
  // Delete the unsent selected lines.
  ASSERT_TRUE(b.a.clic("borrar"));
  EXPECT_TRUE(parte->bloquear()->partidas.empty());
  // A waiter without the rights sees fewer buttons.
  usuario({"v"});
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("cantidad"));
  EXPECT_FALSE(b.a.existe("anular"));
  EXPECT_FALSE(b.a.existe("precio unitario"));
  EXPECT_FALSE(b.a.existe("⎙"));
  EXPECT_TRUE(b.a.existe("duplicar"));
}

// With the order modes filling the action bar at the window's least width,
// a drag along the bar brings its last button into view, the press that
// became a drag taps nothing, and a tap on the last button then works.
TEST_F(Pantalla, LaBarraDeAccionesSeArrastraHastaSuUltimoBoton) {
  arnes::Arnes& a = b.a;
  ImGui::SetCurrentContext(a.contexto());
  ImGui::GetIO().DisplaySize = ImVec2(1024, 700);
  {
    auto modos = ctx.sistema.modos_orden->bloquear();
    const char* nombres[] = {"Para llevar", "A domicilio", "Terraza", "Barra del fondo", "Eventos privados"};
    for (int i = 0; i < 5; ++i)
      modos->insertar(20 + i, modelo::ambitos::ModoOrden{20 + i, true, nombres[i], "#2E7D32", "#FFFFFF", false});
  }
  // The line is already sent, which matters for the drags: with an unsent line a stray tap on
  // "Pagos" would be refused anyway, and the closed dialog would not show that the drag swallowed
  // the tap.
  abrir("a1", 4)->bloquear()->partidas = {linea("l1", "o1")};
  modelo::pisos::Mesa mesa;
  mesa.id = 4;
  p = cuenta::nueva_pantalla(ctx, std::nullopt, mesa, false);
  a.cuadro(3);
  const auto* barra = a.buscar("barra acciones");
  ASSERT_NE(barra, nullptr);
  // The corners are copied because the pointer belongs to the entries of one frame. The last
  // button is looked up afresh through a lambda for the same reason.
  const ImVec2 bmin = barra->min, bmax = barra->max;
  auto ultimo = [&] { return a.buscar("servicios extras"); };
  ASSERT_NE(ultimo(), nullptr);
  EXPECT_GT(ultimo()->max.x, bmax.x + 1) << "the modes should push the last button out of the bar";
  EXPECT_TRUE(a.existe("salir"));
  // Drags from "Pagos" leftwards, each well past the bar's content.
  for (int vez = 0; vez < 3; ++vez) {
    const auto* pagos = a.buscar("pagos");
    ASSERT_NE(pagos, nullptr);
    // After a drag "Pagos" may lie partly beyond the bar's left edge, so the press starts at least
    // 10 units inside the visible bar.
    const ImVec2 desde(std::max(pagos->min.x, bmin.x) + 10, (bmin.y + bmax.y) / 2);
    a.mover(desde);
    a.cuadro();
    a.presionar();
    a.cuadro();
    // Six steps of 60 units make 360 for each drag and 1080 for the three. A frame is drawn after
    // each step, so the bar sees a movement and not a jump.
    for (int i = 1; i <= 6; ++i) {
      a.mover(ImVec2(desde.x - 60.0f * static_cast<float>(i), desde.y));
      a.cuadro();
    }
    a.soltar();
    a.cuadro(2);
  }
  EXPECT_FALSE(p.cargada->modal_pagos);
  ASSERT_NE(ultimo(), nullptr);
  EXPECT_LE(ultimo()->max.x, bmax.x + 1);
  EXPECT_GE(ultimo()->min.x, bmin.x - 1);
  ASSERT_TRUE(a.clic("servicios extras"));
  EXPECT_TRUE(p.cargada->modal_servicios_extras);
}

TEST_F(Pantalla, LaVistaConEncabezadosFranjasMarcasYModos) {
  auto parte = abrir("a1", 0, 2);
  {
    auto g = parte->bloquear();
    // The lines differ in what the view shows: the first has a user, the second is unsent and in
    // another course, and the third is cancelled, for diner 2 and in another mode. The view still
    // draws the cancelled one.
    g->partidas = {linea("l1", "o1"), linea("l2", ""), linea("l3", "o1")};
    g->partidas[0].comensal = 1;
    g->partidas[0].tiempo = 1;
    g->partidas[0].mod_ord = 8;
    g->partidas[0].registro.usu = 5;
    g->partidas[1].comensal = 1;
    g->partidas[1].tiempo = 2;
    g->partidas[1].mod_ord = 8;
    g->partidas[2].comensal = 2;
    g->partidas[2].tiempo = 1;
    g->partidas[2].mod_ord = 9;
    g->partidas[2].activo = false;
    ASSERT_TRUE(basedatos::cuentas::calcular_montos(*g, ctx));
  }
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), std::nullopt, true);
  b.a.cuadro(3);
  ASSERT_TRUE(p.cargada);
  // Restricted to the view's own paths because other bars repeat some labels: "Comedor" is also an
  // order-mode button.
  const auto en_vista = [&](std::string_view etiqueta) {
    std::vector<std::string> rutas;
    for (const auto& e : b.a.entradas())
      if (e.etiqueta == etiqueta && e.ruta.find("vista/") != std::string::npos) rutas.push_back(e.ruta);
    return rutas.size();
  };
  // The colours the view's own window drew this frame.
  const auto colores_vista = [&] {
    // Stripes and marks carry no text to search for, so the colours are read from the vertices
    // ImGui drew. Each draw list is labelled with its window's name, which keeps the toolbar's
    // order-mode colours out of the set.
    std::set<ImU32> v;
    ImGui::SetCurrentContext(b.a.contexto());
    const ImDrawData* d = ImGui::GetDrawData();
    for (int i = 0; d != nullptr && i < d->CmdListsCount; ++i) {
      const ImDrawList* l = d->CmdLists[i];
      if (l->_OwnerName == nullptr || std::string_view(l->_OwnerName).find("lista cuenta") == std::string_view::npos)
        continue;
      for (const ImDrawVert& x : l->VtxBuffer) v.insert(x.col);
    }
    return v;
  };
  // Diner headers at each change of diner (two or more diners); course
  // headers at each change of course within a diner.
  const std::string comensal = fmt::format("👤 {} ", sistema::texto(ctx, 171));
  const std::string tiempo = fmt::format("🕐  {} ", sistema::texto(ctx, 172));
  EXPECT_EQ(en_vista(comensal + "1"), 1u);
  EXPECT_EQ(en_vista(comensal + "2"), 1u);
  EXPECT_EQ(en_vista(tiempo + "1"), 2u);  // diner 1's first course, and diner 2's
  EXPECT_EQ(en_vista(tiempo + "2"), 1u);
  // Mode stripes in each line's order-mode colour; the unsent mark beside
  // the unsent line only.
  const ImU32 verde = IM_COL32(0, 255, 0, 255), azul = IM_COL32(0, 0, 255, 255);
  const ImU32 sin_enviar = IM_COL32(0xD8, 0x8A, 0x04, 255);
  auto c = colores_vista();
  EXPECT_TRUE(c.count(verde) && c.count(azul));
  EXPECT_TRUE(c.count(sin_enviar));
  parte->bloquear()->partidas[1].id_ord = "o2";
  b.a.cuadro();
  // Only the order id was changed, so the colour's absence ties the mark to unsent lines and shows
  // that nothing else in the view uses it.
  EXPECT_FALSE(colores_vista().count(sin_enviar));
  // The view-mode button cycles the modes, its badge naming each, and the
  // right-hand texts with them: amount, user alias ("SIS" without a user),
  // order mode, time since the line was made. The tap's frame still drew
  // the lines in the mode before it: the next frame shows the new one.
  EXPECT_GE(en_vista("20"), 2u);
  const std::pair<const char*, std::uint8_t> letras[] = {{"U", 1}, {"O", 2}, {"T", 3}};
  for (const auto& [letra, modo] : letras) {
    ASSERT_TRUE(b.a.clic("edicion/vista"));
    b.a.cuadro();
    EXPECT_EQ(p.cargada->vista.modo_vista, modo);
    EXPECT_TRUE(b.a.existe(letra)) << letra;
    if (modo == 1) {
      // Only the first line was given user 5. The other two, the cancelled one included, fall back
      // to "SIS".
      EXPECT_EQ(en_vista("ANA"), 1u);
      EXPECT_EQ(en_vista("SIS"), 2u);
    } else if (modo == 2) {
      EXPECT_EQ(en_vista("Comedor"), 2u);
      EXPECT_EQ(en_vista("App"), 1u);
    } else {
      EXPECT_EQ(en_vista("20"), 0u);
    }
  }
  ASSERT_TRUE(b.a.clic("edicion/vista"));
  b.a.cuadro();
  EXPECT_EQ(p.cargada->vista.modo_vista, 0u);
  EXPECT_FALSE(b.a.existe("U"));
  EXPECT_GE(en_vista("20"), 2u);
}

TEST_F(Pantalla, DuplicarYSeleccionarTodo) {
  auto parte = abrir("a1", 0);
  // A sent and selected line, an unsent one, and one that is cancelled by the next statement.
  parte->bloquear()->partidas = {linea("l1", "o1", true), linea("l2", ""), linea("l3", "o1")};
  parte->bloquear()->partidas[2].activo = false;
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), std::nullopt, true);
  b.a.cuadro(3);
  ASSERT_TRUE(p.cargada);
  // Duplicate: an unsent, selected copy at the end; the original let go.
  ASSERT_TRUE(b.a.clic("duplicar"));
  {
    auto g = parte->bloquear();
    ASSERT_EQ(g->partidas.size(), 4u);
    EXPECT_FALSE(g->partidas[0].seleccionada);
    EXPECT_TRUE(g->partidas[3].seleccionada);
    EXPECT_TRUE(g->partidas[3].id_ord.empty());
    // The copy needs an id of its own, since two lines with one id could not be told apart. It
    // also drops the order id, so it can be sent as a new line.
    EXPECT_NE(g->partidas[3].id, "l1");
    EXPECT_EQ(g->partidas[3].id_art, g->partidas[0].id_art);
  }
  // Select all: every active line; then none. A cancelled line is never
  // touched.
  ASSERT_TRUE(b.a.clic("seleccionar todo"));
  {
    auto g = parte->bloquear();
    EXPECT_TRUE(g->partidas[0].seleccionada && g->partidas[1].seleccionada && g->partidas[3].seleccionada);
    EXPECT_FALSE(g->partidas[2].seleccionada);
  }
  ASSERT_TRUE(b.a.clic("seleccionar todo"));
  for (const auto& l : parte->bloquear()->partidas) EXPECT_FALSE(l.seleccionada) << l.id;
  // With nothing selected, duplicate does nothing.
  ASSERT_TRUE(b.a.clic("duplicar"));
  // Neither a line nor a notice: an empty selection is passed over in silence here, unlike the
  // refusals elsewhere in the toolbar.
  EXPECT_EQ(parte->bloquear()->partidas.size(), 4u);
  EXPECT_TRUE(textos_avisos(ctx).empty());
}

TEST_F(Pantalla, CuentaCerradaNoSeEdita) {
  auto parte = abrir("a1", 0);
  parte->bloquear()->partidas = {linea("l1", "", true)};
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), std::nullopt, true);
  b.a.cuadro(3);
  ASSERT_TRUE(p.cargada);
  // Closed after the screen has loaded it, so the editing buttons are still drawn and the refusal
  // has to come from each action itself.
  parte->bloquear()->cerrado = true;
  const Cuenta antes = parte->copia();
  for (const char* boton : {"enviar", "duplicar", "borrar", "anular", "nota", "cantidad"}) {
    // Emptied before each button, so the comparison sees one notice from one button and would
    // catch a second one.
    ctx.mensajes->bloquear()->mensajes.clear();
    ASSERT_TRUE(b.a.clic(boton)) << boton;
    EXPECT_EQ(textos_avisos(ctx), (std::vector<std::string>{"Cuenta cerrada"})) << boton;
  }
  // Select all / none is no edit: it works on a closed account, unrefused.
  ctx.mensajes->bloquear()->mensajes.clear();
  ASSERT_TRUE(b.a.clic("seleccionar todo"));
  EXPECT_TRUE(textos_avisos(ctx).empty());
  // The two taps on this button cancel out: the line ends selected, as it began, and the
  // comparison with the earlier snapshot further down can cover the whole account.
  EXPECT_FALSE(parte->bloquear()->partidas[0].seleccionada);  // it was selected: all become unselected
  ASSERT_TRUE(b.a.clic("seleccionar todo"));
  EXPECT_TRUE(parte->bloquear()->partidas[0].seleccionada);
  ctx.mensajes->bloquear()->mensajes.clear();
  ASSERT_TRUE(tocar_mosaico("Café con leche"));
  EXPECT_EQ(textos_avisos(ctx), (std::vector<std::string>{"Cuenta cerrada"}));
  EXPECT_FALSE(cuenta::aplicar_valor(ctx, cuenta::CampoValor::cantidad, "2", parte));
  EXPECT_FALSE(cuenta::aplicar_nota(ctx, "x", parte));
  cuenta::lanzar_renombrar_cuenta(ctx, "Nuevo", parte);
  // The whole account is compared, so a field changed before a refusal would show as well. The
  // empty list below adds that nothing was saved.
  EXPECT_EQ(parte->copia(), antes);
  EXPECT_EQ(guardados->size(), 0u);
}

TEST_F(Pantalla, RenombrarYSeleccionarLineas) {
  auto parte = abrir("a1", 0);
  parte->bloquear()->partidas = {linea("l1", "o1"), linea("l2", "o1")};
  parte->bloquear()->partidas[1].activo = false;
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), std::nullopt, true);
  b.a.cuadro(3);
  // An active line toggles; a cancelled one takes no tap.
  const auto* l = b.a.buscar("0/linea");
  ASSERT_TRUE(l);
  b.a.clic_en(ImVec2((l->min.x + l->max.x) / 2, (l->min.y + l->max.y) / 2));
  EXPECT_TRUE(parte->bloquear()->partidas[0].seleccionada);
  const auto* anulada = b.a.buscar("1/linea");
  ASSERT_TRUE(anulada);
  EXPECT_EQ(anulada->clase, "linea anulada");
  b.a.clic_en(ImVec2((anulada->min.x + anulada->max.x) / 2, (anulada->min.y + anulada->max.y) / 2));
  EXPECT_FALSE(parte->bloquear()->partidas[1].seleccionada);
  // The name dialog refuses one letter between spaces, takes two.
  ASSERT_TRUE(b.a.clic("nombre cuenta"));
  b.a.cuadro();
  ASSERT_TRUE(p.cargada->vista.entrada.abierto);
  // Five characters, but a single one once trimmed. The length is judged after trimming, and a
  // refusal leaves the dialog open so the text can be corrected.
  p.cargada->vista.entrada.texto = "  a  ";
  ASSERT_TRUE(b.a.clic("aceptar nombre"));
  EXPECT_EQ(textos_avisos(ctx).back(), "Ingrese un nombre de cuenta válido");
  EXPECT_TRUE(p.cargada->vista.entrada.abierto);
  p.cargada->vista.entrada.texto = " ab ";
  ASSERT_TRUE(b.a.clic("aceptar nombre"));
  EXPECT_FALSE(p.cargada->vista.entrada.abierto);
  // The name is stored trimmed, not as it was typed.
  EXPECT_EQ(parte->bloquear()->nom, "ab");
  EXPECT_EQ(guardados_de(modelo::TipoArchivoLocal::Cuentas), 1u);  // every line sent: saved
  // Without "v.nom_cnt" the band takes no tap.
  usuario({"v"});
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("nombre cuenta"));
}

// Frames and taps run on this thread while another adds, sends and recalculates lines of the same
// account. Both sides need the account and the shared tables, so they must take the locks in a
// compatible order.
TEST_F(Pantalla, ConcurrenciaCuadrosYToquesContraEnvioYRecalculo) {
  auto parte = abrir("a1", 0);
  p = cuenta::nueva_pantalla(ctx, std::string("a1"), std::nullopt, true);
  b.a.cuadro(3);
  std::atomic<bool> fin{false}, listo{false}, hecho{false};
  // A watchdog: a lock-order cycle hangs, and the test must say so.
  std::thread perro([&] {
    // Waits 600 times 100 ms, about a minute. It aborts the process because a thread stuck on a
    // lock could not be joined and the test would hang without a word.
    for (int i = 0; i < 600 && !listo; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!listo) {
      ADD_FAILURE() << "deadlock";
      std::abort();
    }
  });
  std::thread otro([&] {
    // The thread works with a context of its own, cloned before its first round.
    const sistema::Contexto c = sistema::clonar_contexto(ctx);
    // A bounded number of rounds: every round adds a line the frames draw.
    for (int i = 0; i < 120 && !fin; ++i) {
      // The account stays locked for the whole round, so a frame sees it before or after a round
      // and not halfway. The article table is locked inside it, after the account, and let go
      // before the lines are sent.
      auto g = parte->bloquear();
      {
        auto articulos = c.sistema.articulos->bloquear();
        (void)basedatos::cuentas::agregar_partida(*g, c, *articulos, 1, dec("10"), 8, 0, 0);
      }
      (void)basedatos::cuentas::comandar(*g, c);
      (void)basedatos::cuentas::calcular_montos(*g, c);
      basedatos::cuentas::reindexar_partidas(*g);
    }
    hecho = true;
  });
  // Ends when the other thread has done its rounds or after 400 frames, so neither side can keep
  // the test running without limit.
  for (int i = 0; i < 400 && !hecho; ++i) {
    (void)tocar_mosaico("Café con leche");
    b.a.cuadro();
  }
  // Tells the other thread to stop in case the frames ran out first. The watchdog is released only
  // after the join, so it also covers a hang while waiting here.
  fin = true;
  otro.join();
  listo = true;
  perro.join();
  EXPECT_FALSE(parte->bloquear()->partidas.empty());
}

}  // namespace cuenta_pantalla_test
