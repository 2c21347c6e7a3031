// The account screen's dialogs on the local server, driven headless:
// modifiers (with a nested dialog), cancelling lines, the new-account
// dialog and moving lines to another table's account.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/ordenes.hpp"
#include "comun/recetas_prueba.hpp"
#include "controles_ui/disposicion.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/anulaciones.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/terminales.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "paneles/ventas/cuenta/anular.hpp"
#include "paneles/ventas/cuenta/barra_edicion.hpp"
#include "paneles/ventas/cuenta/modificadores.hpp"
#include "paneles/ventas/cuenta/nueva_cuenta.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "paneles/ventas/cuenta/trasladar.hpp"
#include "paneles/ventas/modo_restaurante/mapa.hpp"
#include "paneles/ventas/modo_restaurante/pisos.hpp"
#include "datos_demo/demo.hpp"
#include "sistema/contadores.hpp"
#include "sistema/texturas.hpp"
#include "widgets_comun.hpp"

namespace cuenta_dialogos_test {

namespace cuenta = paneles::ventas::cuenta;
using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Partida;
using recetas_prueba::d;

// Fixture that draws the whole account screen p on a large display. A test opens accounts with
// abrir, loads one with cargar, and then taps widgets by path, or by label through tocar. The
// screen, the account table and the sessions are shared between the test and the drawing code, so
// state changed by either is seen by the other on the next frame.
struct Dialogos : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(1400, 2600)};  // every group of the recipe in view
  sistema::Contexto& ctx = b.ctx;
  cuenta::PantallaCuenta p;

  ~Dialogos() override { ctx.pantalla_pendiente->bloquear()->reset(); }

  Dialogos() {
    ctx.pandora->bloquear()->id_disp = 1;
    recetas_prueba::preparar(ctx);
    permisos({"v", "v.abr", "v.can_prod", "v.mov_prod"});
    usuario(6, "LUIS");
    ctx.sistema.terminales->bloquear()->insertar(2, modelo::terminales::Terminal{2, true, "Barra"});
    modelo::menus::Menu menu;
    menu.nom = "M";
    modelo::menus::Categoria comida{"c", "Comida", "#FFFFFF", "#000000", {}};
    // The menu holds two articles: number 1 at 100, tapped in the tests as "Hamburguesa", and
    // number 60 at 0, tapped as "Agua", which has nothing to choose.
    for (std::int32_t id : {1, 60})
      comida.elementos.push_back(modelo::menus::ArticuloElemento{id, d(id == 1 ? "100" : "0"), "#FFFFFF", "#000000"});
    menu.elementos.push_back(comida);
    ctx.sistema.configuracion->bloquear()->menu_predet = "M";
    ctx.sistema.menus->bloquear()->insertar("M", menu);
    ctx.sistema.modos_orden->bloquear()->insertar(8, modelo::ambitos::ModoOrden{8, true, "Comedor", "#00FF00", "#000000", false});
    // Two floors; table 4 of the first is joined to table 2.
    modelo::pisos::Piso salon{1, "Salón", {}};
    salon.mesas.insertar(1, mesa(1, "M1", "10", "20", "30", "40"));
    salon.mesas.insertar(2, mesa(2, "M2", "50", "10", "10", "10"));
    salon.mesas.insertar(3, mesa(3, "M3", "70", "10", "10", "10"));
    salon.mesas.insertar(4, mesa(4, "M4", "70", "60", "10", "10"));
    modelo::pisos::Piso terraza{2, "Terraza", {}};
    terraza.mesas.insertar(5, mesa(5, "T5", "10", "10", "10", "10"));
    ctx.sistema.pisos->bloquear()->insertar(1, salon);
    ctx.sistema.pisos->bloquear()->insertar(2, terraza);
    ctx.sistema.vars->bloquear()->agrupacion_mesas.insertar(4, 2);
    // Table 5 is joined to table 2 as well, but lies on the other floor. The floor-plan test
    // relies on this pair to show that a join counts only within one floor.
    ctx.sistema.vars->bloquear()->agrupacion_mesas.insertar(5, 2);
    *ctx.sesiones->bloquear() = {{5, 1, {1}}, {6, 2, {3}}};
    // Captures the fixture and not a screen, so a test may assign a new p at any moment and the
    // next frame draws that one. Tests of a single dialog replace this function altogether.
    b.dibujar = [this] { cuenta::panel(p, ctx); };
  }

  static modelo::pisos::Mesa mesa(std::int32_t id, const char* nom, const char* x, const char* y, const char* w,
                                  const char* h) {
    // The positions and sizes are percentages of the floor area, given as text so that they stay
    // exact decimals. Table 1 has an empty shape name, for which the default texture is used.
    return modelo::pisos::Mesa{id, nom, id == 1 ? "" : "b-1", d(x), d(y), d(w), d(h), 0};
  }

  // Every user made here gets level 2, so the rights set by permisos hold for "LUIS" as much as
  // for "ANA". The refusals between them come from who holds a table or an account, not from
  // different levels.
  void usuario(std::int32_t id, const char* alias) {
    modelo::usuarios::Usuario u;
    u.id_usu = id;
    u.prm_usu = 2;
    u.alias_usu = alias;
    ctx.sistema.usuarios->bloquear()->insertar(id, u);
  }
  // Replaces the whole table of levels and not just one row, so each call states the complete
  // rights from then on. Tests use it to take a right away halfway through.
  void permisos(std::vector<std::string> claves) {
    usuario(5, "ANA");
    modelo::permisos::Permiso nivel;
    nivel.id = 2;
    nivel.stat = true;
    for (auto& k : claves) nivel.mapas.insertar(k, "true");
    *ctx.sistema.permisos->bloquear() = {};
    ctx.sistema.permisos->bloquear()->insertar(2, nivel);
    ctx.usuario->poner(5);
  }

  // Puts an open account in the context and returns the same part, so the test can watch what the
  // screen does to it. The name is "C" followed by the id: account "a2" appears, and is tapped, as
  // "Ca2".
  sistema::Parte<Cuenta> abrir(std::string id, std::int32_t ms, std::int32_t usu = 5) {
    Cuenta c;
    c.id = id;
    c.nom = "C" + id;
    c.ms = ms;
    c.num_comensales = 1;
    c.registro.trm = 1;
    c.registro.usu = usu;
    auto parte = sistema::nueva_parte<Cuenta>(std::move(c));
    ctx.sistema.cuentas->bloquear()->insertar(id, parte);
    return parte;
  }
  static Partida linea(std::string id, bool enviada, bool sel) {
    Partida l;
    l.id = std::move(id);
    l.activo = true;
    l.id_art = 1;
    l.mult = d("1");
    l.cant = d("1");
    l.pu = d("10");
    // An empty order id is what marks a line as not yet sent; any other text means it has gone
    // out.
    l.id_ord = enviada ? "o1" : "";
    l.seleccionada = sel;
    return l;
  }
  // The new screen knows only the id. The account is loaded while the screen is drawn, so
  // p.cargada is filled after these frames and must not be used before them.
  void cargar(const std::string& id, std::optional<modelo::pisos::Mesa> m) {
    p = cuenta::nueva_pantalla(ctx, id, std::move(m), true);
    b.a.cuadro(3);
    ASSERT_TRUE(p.cargada);
  }
  // The widget of the last frame whose path holds `parte` and whose label
  // is `etiqueta`.
  const controles_ui::registro::Entrada* en(std::string_view parte, std::string_view etiqueta) {
    for (const auto& e : b.a.entradas())
      if (e.ruta.find(parte) != std::string::npos && e.etiqueta == etiqueta) return &e;
    return nullptr;
  }
  // For widgets found by their label inside a part of the screen. It clicks the middle of the
  // rectangle drawn in the last frame, so a layout that has changed since needs a new frame first.
  // It returns false, without clicking, when nothing matches.
  bool tocar(std::string_view parte, std::string_view etiqueta) {
    const auto* e = en(parte, etiqueta);
    if (!e) return false;
    b.a.clic_en(ImVec2((e->min.x + e->max.x) / 2, (e->min.y + e->max.y) / 2));
    return true;
  }
  bool ventana_dibujada(std::string_view parte) {
    for (const auto& e : b.a.entradas())
      if (e.ruta.find(parte) != std::string::npos) return true;
    return false;
  }
  // Takes the messages away as it reads them, so each call returns only what was posted since the
  // one before. That lets a test compare the whole list and notice an extra notice.
  std::vector<std::string> avisos() {
    std::vector<std::string> v;
    for (const auto& m : ctx.mensajes->bloquear()->mensajes) v.push_back(m.texto);
    ctx.mensajes->bloquear()->mensajes.clear();
    return v;
  }
  // A user without a session and one whose session holds no table both give an empty list.
  std::vector<std::int32_t> mesas_de(std::int32_t usu) {
    for (const auto& s : *ctx.sesiones->bloquear())
      if (s.usu == usu) return s.mesas;
    return {};
  }
};

// --- modifiers -----------------------------------------------------------

TEST_F(Dialogos, ModificadoresAnidadoAceptarYEditar) {
  auto parte = abrir("a1", 0);
  cargar("a1", std::nullopt);
  ASSERT_TRUE(tocar("catalogo", "Hamburguesa"));
  ASSERT_TRUE(p.cargada->modal_modificadores);
  b.a.cuadro();
  EXPECT_TRUE(b.a.existe("Hamburguesa    $ 100"));
  EXPECT_TRUE(b.a.existe("Extras   (2 requeridos)"));
  EXPECT_TRUE(en("go g11", "Ensalada"));
  EXPECT_FALSE(en("go gcero", "Aros"));  // every option at quantity 0
  // A tap on a tile chooses the option in that group.
  ASSERT_TRUE(tocar("go g22", "Papas"));
  // The reference reaches into the open dialog and is good only while that dialog exists. After
  // the outer accept the dialog is gone, so the later checks go through p.cargada again.
  cuenta::Prepartida& pp = *p.cargada->modal_modificadores;
  EXPECT_EQ(std::count_if(pp.sub_partidas.begin(), pp.sub_partidas.end(), [](auto& s) { return s.id_go == "g22"; }), 1);
  {
    // The options are chosen by calling the function behind the tap. It needs the table of
    // articles locked by the caller, and the block ends that lock before the next frame reads the
    // table.
    auto articulos = ctx.sistema.articulos->bloquear();
    ASSERT_TRUE(cuenta::modificadores::tocar_opcion(ctx, pp, *articulos, "g22", 21));
    ASSERT_TRUE(cuenta::modificadores::tocar_opcion(ctx, pp, *articulos, "g13", 23));
  }
  b.a.cuadro(2);
  // A component's icon takes it out; an option's icon removes it in the
  // same frame.
  ASSERT_TRUE(b.a.clic("sub 0/icono"));
  // A component belongs to the recipe, so taking it out keeps its row and turns the quantity
  // negative. An option was added by the user, so its row is erased, as the count after the next
  // tap shows.
  EXPECT_TRUE(pp.sub_partidas[0].cant.es_negativo());
  const auto n = pp.sub_partidas.size();
  ASSERT_TRUE(b.a.clic("sub 7/icono"));  // the option of g13 (mode 8: four components)
  EXPECT_EQ(pp.sub_partidas.size(), n - 1);
  EXPECT_EQ(std::count_if(pp.sub_partidas.begin(), pp.sub_partidas.end(), [](auto& s) { return s.id_go == "g13"; }), 0);
  {
    auto articulos = ctx.sistema.articulos->bloquear();
    ASSERT_TRUE(cuenta::modificadores::tocar_opcion(ctx, pp, *articulos, "g13", 23));
  }
  b.a.cuadro(2);
  // The nested dialog: only it is drawn; "Cancelar" leaves the parent.
  const auto antes = pp.sub_partidas;
  ASSERT_TRUE(tocar("go gbeb", "Refresco"));
  ASSERT_TRUE(pp.hija);
  b.a.cuadro(2);
  EXPECT_TRUE(ventana_dibujada("modal modificadores 2"));
  EXPECT_FALSE(ventana_dibujada("modal modificadores 1"));
  // The number in the path is the depth of the dialog: 2 is the nested one and 1 its parent, so
  // the two cancel buttons cannot be confused.
  ASSERT_TRUE(b.a.clic("contenedor prepartida inferior 2/cancelar"));
  EXPECT_FALSE(pp.hija);
  EXPECT_EQ(pp.sub_partidas, antes);
  // "Aceptar" there: one sub-line carrying the nested choice.
  b.a.cuadro();
  ASSERT_TRUE(tocar("go gbeb", "Refresco"));
  b.a.cuadro(2);
  ASSERT_TRUE(tocar("go hielo", "Hielo"));
  ASSERT_TRUE(b.a.clic("contenedor prepartida inferior 2/aceptar"));
  EXPECT_FALSE(pp.hija);
  b.a.cuadro();
  // The nested choice does not join the parent's own list. The drink adds one row, and the ice
  // chosen inside it hangs from that row.
  ASSERT_EQ(pp.sub_partidas.size(), antes.size() + 1);
  EXPECT_EQ(pp.sub_partidas.back().id_art, 30);
  ASSERT_EQ(pp.sub_partidas.back().sub_partidas.size(), 1u);
  // Accepted: the line, with the options and the component taken out.
  ASSERT_TRUE(b.a.clic("contenedor prepartida inferior 1/aceptar"));
  b.a.cuadro();
  // The streamed values are worked out only when the assertion fails. That is why the dialog may
  // be read here, as it still exists in that case, and why avisos does not empty the messages on a
  // good run.
  ASSERT_FALSE(p.cargada->modal_modificadores) << ::testing::PrintToString(avisos())
                                               << ::testing::PrintToString(p.cargada->modal_modificadores->sub_partidas.size());
  Partida l;
  {
    // The line is copied and the lock let go at once, because the frames drawn later need the same
    // account.
    auto g = parte->bloquear();
    ASSERT_EQ(g->partidas.size(), 1u);
    l = g->partidas[0];
  }
  EXPECT_TRUE(l.seleccionada);
  EXPECT_EQ(l.pu, d("100"));
  EXPECT_EQ(l.sub_partidas.front().id_art, 10);
  EXPECT_TRUE(l.sub_partidas.front().cant.es_negativo());
  // Components left as they are in the recipe are not stored. Of the sub-lines, the single one
  // that is no option is the component taken out.
  EXPECT_EQ(std::count_if(l.sub_partidas.begin(), l.sub_partidas.end(), [](auto& s) { return !s.opcion; }), 1);
  EXPECT_EQ(l.notas.back().texto, "SIN Salsas");
  // Edited again: the same line id, the options' ids kept, replaced in
  // place with the screen's diner and course, no discounts.
  parte->bloquear()->partidas.push_back(linea("otra", true, false));
  parte->bloquear()->partidas[0].descuentos.push_back({true, "x", "d", d("1"), d("1"), d("1")});
  // The line was made for another diner. Changing the screen's value before editing shows that an
  // accepted edit takes the screen's present diner and does not keep the old one.
  p.cargada->comensal_actual = 2;
  ASSERT_TRUE(b.a.clic("modificar"));
  ASSERT_TRUE(p.cargada->modal_modificadores);
  EXPECT_EQ(p.cargada->modal_modificadores->id, l.id);
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("contenedor prepartida inferior 1/aceptar"));
  b.a.cuadro();
  auto g = parte->bloquear();
  // Still two lines, with the edited one in first place: accepting replaced it where it stood and
  // did not append a copy after "otra".
  ASSERT_EQ(g->partidas.size(), 2u);
  const Partida& e = g->partidas[0];
  EXPECT_EQ(e.id, l.id);
  EXPECT_EQ(e.comensal, 2u);
  EXPECT_TRUE(e.descuentos.empty());
  EXPECT_EQ(e.sub_partidas.back().id, l.sub_partidas.back().id);
  EXPECT_EQ(e.notas, l.notas);
  EXPECT_EQ(arnes::ids_repetidos(b.a.entradas()), "");
}

// An unsent line of an article without modifiers: the refusal leaves the
// view in the mode it was in.
// The pre-line list's white frame sits over a light shadow: faint black
// just outside its edge.
TEST_F(Dialogos, ListaDePrepartidaConSombraLigera) {
  abrir("a1", 0);
  cargar("a1", std::nullopt);
  ASSERT_TRUE(tocar("catalogo", "Hamburguesa"));
  b.a.cuadro(2);
  ImGui::SetCurrentContext(b.a.contexto());
  const ImGuiWindow* lista = nullptr;
  // ImGui keeps a window in this list after it stops being drawn, so WasActive is needed to pick
  // the list shown in the last frame.
  for (const ImGuiWindow* w : GImGui->Windows)
    if (w->WasActive && std::string_view(w->Name).find("lista prepartida") != std::string_view::npos) lista = w;
  ASSERT_NE(lista, nullptr);
  // The frame is the list's child window with 5 of margin.
  const float izquierda = lista->Pos.x - 5, medio = lista->Pos.y + lista->Size.y / 2;
  // The sample point lies two pixels outside the left edge of the frame, at half height. A fill
  // there counts as the shadow when it is pure black and its alpha is between 1 and 59 of 255.
  bool sombra = false;
  for (const auto& [r, g, bl, a] : widgets_prueba::rellenos_en(ImVec2(izquierda - 2, medio)))
    sombra = sombra || (r == 0 && g == 0 && bl == 0 && a > 0 && a < 60);
  EXPECT_TRUE(sombra);
}

// The pre-line list's icons show on its white: tinted as the toolbar's,
// never the white of the untinted shape.
TEST_F(Dialogos, IconosDeLaPrepartidaSeVen) {
  // The icons are registered before the first frame, so that the list has its shapes to draw when
  // the colours are sampled.
  sistema::texturas::registrar_iconos(*b.ctx.texturas);
  abrir("a1", 0);
  cargar("a1", std::nullopt);
  ASSERT_TRUE(tocar("catalogo", "Hamburguesa"));
  b.a.cuadro(2);
  const controles_ui::registro::Entrada* icono = nullptr;
  for (const auto& e : b.a.entradas())
    if (e.ruta.find("lista prepartida/sub 0/icono") != std::string::npos) icono = &e;
  ASSERT_NE(icono, nullptr);
  ImGui::SetCurrentContext(b.a.contexto());
  // Collects the colours used inside the icon's rectangle. Finding the tint is not enough by
  // itself: an untinted copy drawn as well would leave opaque white among them, so that is ruled
  // out separately.
  const auto colores = widgets_prueba::colores_en(icono->min, icono->max);
  EXPECT_TRUE(colores.count(widgets_prueba::rgba(paneles::ventas::cuenta::kTinteIconosCuenta)));
  EXPECT_FALSE(colores.count(widgets_prueba::Rgba{255, 255, 255, 255}));
}

TEST_F(Dialogos, ModificarSinModificadoresDejaElModoDeVista) {
  auto parte = abrir("a1", 0);
  parte->bloquear()->partidas = {linea("l1", false, true)};
  parte->bloquear()->partidas[0].id_art = 999;  // no recipe entry
  cargar("a1", std::nullopt);
  // Any mode but the starting one would do. If the refused edit touched the view, this value would
  // be lost.
  p.cargada->vista.modo_vista = 2;
  ASSERT_TRUE(b.a.clic("modificar"));
  EXPECT_EQ(avisos(), (std::vector<std::string>{"El artículo no tiene modificadores"}));
  EXPECT_FALSE(p.cargada->modal_modificadores);
  EXPECT_EQ(p.cargada->vista.modo_vista, 2);
}

TEST_F(Dialogos, ArticuloSinNadaQueElegirSeAgregaSinDialogo) {
  auto parte = abrir("a1", 0);
  cargar("a1", std::nullopt);
  ASSERT_TRUE(tocar("catalogo", "Agua"));
  // The frame of the tap prepares the line, already accepted, and adds
  // nothing; the next frame adds it.
  ASSERT_TRUE(p.cargada->modal_modificadores);
  // The dialog state is born closed and accepted, so the following frame handles it like a dialog
  // the user has just confirmed, without ever drawing one.
  EXPECT_TRUE(p.cargada->modal_modificadores->cerrado && p.cargada->modal_modificadores->aceptado);
  EXPECT_TRUE(parte->bloquear()->partidas.empty());
  b.a.cuadro();
  EXPECT_FALSE(p.cargada->modal_modificadores);
  EXPECT_FALSE(ventana_dibujada("modal modificadores"));
  ASSERT_EQ(parte->bloquear()->partidas.size(), 1u);
  EXPECT_EQ(parte->bloquear()->partidas[0].id_art, 60);
}

// --- cancelling lines -----------------------------------------------------

TEST(Anulacion, Validacion) {
  auto p = sistema::prueba::contexto_de_prueba();
  struct Caso {
    std::int32_t tipo;
    const char* motivo;
    const char* error;  // "" accepted
  } casos[] = {{0, "motivo largo", "Seleccione el tipo de anulación"},
               {1, "ab ", "Ingrese un motivo válido"},
               {1, "    ", "Ingrese un motivo válido"},
               {1, "  abc  ", "Ingrese un motivo válido"},
               {1, "áé", ""},
               {1, "abcd", ""}};
  for (const Caso& c : casos) {
    cuenta::ModalAnularPartidas m{c.motivo, c.tipo};
    auto r = cuenta::validar_anulacion(m, p.ctx);
    EXPECT_EQ(r ? std::string() : r.error(), c.error) << c.motivo;
    // The check also closes the dialog: both marks are set together with an accepted result, and a
    // refused one leaves it open.
    EXPECT_EQ(m.cerrado && m.aceptado, r.has_value());
  }
}

TEST_F(Dialogos, AnularEnLaPantalla) {
  {
    auto t = ctx.sistema.tipo_anulacion_art->bloquear();
    t->insertar(1, modelo::anulaciones::TipoAnulacionPart{1, 1, "Error", 0});
    t->insertar(2, modelo::anulaciones::TipoAnulacionPart{2, 0, "Viejo", 0});
  }
  auto parte = abrir("a1", 0);
  // Both lines have been sent but only the first is selected, so the final checks can tell that
  // the cancellation followed the selection.
  parte->bloquear()->partidas = {linea("l1", true, true), linea("l2", true, false)};
  cargar("a1", std::nullopt);
  ASSERT_TRUE(b.a.clic("anular"));
  ASSERT_TRUE(p.cargada->modal_anular);
  b.a.cuadro();
  EXPECT_TRUE(b.a.existe("--------"));
  p.cargada->modal_anular->tipo = 1;
  b.a.cuadro();
  EXPECT_TRUE(b.a.existe("Error"));
  // "Regresar" forgets what was typed.
  p.cargada->modal_anular->motivo = "algo";
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("regresar anular"));
  EXPECT_FALSE(p.cargada->modal_anular);
  ASSERT_TRUE(b.a.clic("anular"));
  ASSERT_TRUE(p.cargada->modal_anular);
  // Reopening starts from a new state, with no reason and with type 0, the one shown as dashes.
  EXPECT_TRUE(p.cargada->modal_anular->motivo.empty());
  EXPECT_EQ(p.cargada->modal_anular->tipo, 0);
  // The selection lost meanwhile: refused with 222, the dialog stays.
  p.cargada->modal_anular->tipo = 1;
  p.cargada->modal_anular->motivo = " se cayó ";
  // The selection is removed behind the open dialog, so the refusal must come from looking at the
  // account when the button is tapped and not from what was selected on opening.
  parte->bloquear()->partidas[0].seleccionada = false;
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("anular lineas"));
  EXPECT_EQ(avisos(), (std::vector<std::string>{"Seleccione por lo menos un artículo"}));
  ASSERT_TRUE(p.cargada->modal_anular);
  EXPECT_TRUE(parte->bloquear()->anulaciones.empty());
  parte->bloquear()->partidas[0].seleccionada = true;
  ASSERT_TRUE(b.a.clic("anular lineas"));
  EXPECT_FALSE(p.cargada->modal_anular);
  auto g = parte->bloquear();
  ASSERT_EQ(g->anulaciones.size(), 1u);
  const auto& an = g->anulaciones.en(0).second;
  EXPECT_EQ(an.tipo, 1);
  // Trimming serves only to measure the reason. The text stored keeps its spaces, and the printed
  // order depends on that too.
  EXPECT_EQ(an.motivo, " se cayó ");  // as typed
  EXPECT_FALSE(g->partidas[0].activo);
  // The line stays in the account, switched off and tied to the cancellation by its id, so the
  // cancellation can always be traced to its lines.
  EXPECT_EQ(g->partidas[0].anulacion, an.id);
  EXPECT_TRUE(g->partidas[1].activo);
  EXPECT_FALSE(g->partidas[0].seleccionada);
}

// The demo branch's local server, whose rules send terminal 1's hot
// dishes to printer 1 (and to the kitchen display): the cancellation
// reaches that printer as an order headed "Anulación", subtitled with the
// type and the reason as typed.
TEST(AnulacionServidor, AnularMandaLaOrdenDeAnulacionALaCocina) {
  prueba_cliente::Nodo s{datos_demo::Rol::servidor};
  sistema::Contexto& ctx = s.ctx;
  // The orders are looked for in this same context, so the test makes sense only when this node
  // acts as the server. It stops here otherwise.
  ASSERT_TRUE(sistema::es_servidor_local(ctx));
  ctx.usuario->poner(1);
  auto nueva = basedatos::cuentas::nueva_cuenta(ctx, 0, 1);
  ASSERT_TRUE(nueva);
  {
    auto g = nueva->cuenta->bloquear();
    Partida l;
    l.id = "l1";
    l.activo = true;
    l.id_art = 10;  // tacos: the hot kitchen
    l.mult = d("1");
    l.cant = d("1");
    l.pu = d("10");
    // The line has to look sent already. The order id given here is also what the cancellation
    // replaces, as the last check of the test compares the line with the printed order.
    l.id_ord = "o1";
    l.registro.trm = 1;
    l.seleccionada = true;
    g->partidas = {l};
  }
  arnes::Arnes a(ImVec2(1400, 900));
  cuenta::PantallaCuenta p = cuenta::nueva_pantalla(ctx, nueva->id, std::nullopt, true);
  // This test has its own context instead of the bench, so it draws the central panel and raises
  // the modal layers itself. Without the second step the dialog would not be lifted above the
  // panel.
  a.dibujar = [&] {
    controles_ui::disposicion::panel_central("pantalla", {}, [&] { cuenta::panel(p, ctx); });
    controles_ui::elevar_capas(*ctx.capas_modal);
  };
  a.cuadro(3);
  ASSERT_TRUE(p.cargada);
  // The dialog is opened by setting its state and not through the toolbar, since the subject here
  // is what happens after it is accepted.
  p.cargada->modal_anular = cuenta::ModalAnularPartidas{};
  a.cuadro();
  p.cargada->modal_anular->tipo = 1;
  p.cargada->modal_anular->motivo = " se quemó  ";
  a.cuadro();
  EXPECT_TRUE(a.existe("Error de captura"));
  ASSERT_TRUE(a.clic("anular lineas"));
  EXPECT_FALSE(p.cargada->modal_anular);
  std::string id_anulacion;
  {
    auto g = nueva->cuenta->bloquear();
    ASSERT_EQ(g->anulaciones.size(), 1u);
    id_anulacion = g->anulaciones.en(0).second.id;
    EXPECT_EQ(g->anulaciones.en(0).second.motivo, " se quemó  ");
    EXPECT_FALSE(g->partidas[0].activo);
    EXPECT_EQ(g->partidas[0].anulacion, id_anulacion);
  }
  // Food goes to the kitchen printer and to the kitchen display: one order each.
  std::vector<basedatos::ordenes::Orden> de_anulacion;
  std::size_t a_pantalla = 0;
  // Works on a copy of the orders, so no lock is held during the checks, and skips those of other
  // accounts that the demo data may bring.
  for (const auto& [k, o] : ctx.sistema.ordenes->copia()) {
    if (o.id_c != nueva->id) continue;
    // Every order of this account for printer 1 is collected, whatever its title. The later size
    // of one therefore also rules out an ordinary kitchen order beside the cancellation.
    if (o.dispositivo == modelo::Dispositivo::imp(1)) de_anulacion.push_back(o);
    else if (o.dispositivo.tipo == modelo::Dispositivo::Tipo::Vid && o.titulo == "Anulación") ++a_pantalla;
  }
  EXPECT_EQ(a_pantalla, 1u);
  ASSERT_EQ(de_anulacion.size(), 1u);
  const auto& o = de_anulacion[0];
  EXPECT_EQ(o.titulo, "Anulación");
  // The subtitle is the type's name, a colon and a space, and then the reason untouched. The
  // reason itself starts with a space, and so two of them follow the colon.
  EXPECT_EQ(o.subtitulo, "Error de captura:  se quemó  ");
  EXPECT_EQ(o.dispositivo, modelo::Dispositivo::imp(1));
  ASSERT_EQ(o.partidas.size(), 1u);
  EXPECT_EQ(o.id_ord, nueva->cuenta->copia().partidas[0].id_ord);
}

TEST_F(Dialogos, AnularSoloTiposActivos) {
  {
    auto t = ctx.sistema.tipo_anulacion_art->bloquear();
    t->insertar(1, modelo::anulaciones::TipoAnulacionPart{1, 1, "Error", 0});
    t->insertar(2, modelo::anulaciones::TipoAnulacionPart{2, 0, "Viejo", 0});
  }
  cuenta::ModalAnularPartidas m;
  b.dibujar = [&] { cuenta::dialogo_anular_partidas(ctx, m); };
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("tipo anulacion"));
  // The list of types opens with the click and its entries are drawn in the next frame, so this
  // one is needed before they can be looked for or tapped.
  b.a.cuadro();
  EXPECT_TRUE(b.a.existe("Error"));
  EXPECT_FALSE(b.a.existe("Viejo"));
  ASSERT_TRUE(b.a.clic("Error"));
  EXPECT_EQ(m.tipo, 1);
}

TEST_F(Dialogos, AnularSinComprobacionDeSeleccionParaElVisor) {
  ctx.sistema.tipo_anulacion_art->bloquear()->insertar(1, modelo::anulaciones::TipoAnulacionPart{1, 1, "Error", 0});
  cuenta::ModalAnularPartidas m{"motivo", 1};
  b.dibujar = [&] { cuenta::dialogo_anular_partidas(ctx, m); };
  b.a.cuadro(2);
  // The dialog function receives no account, so it can check only the type and the reason. Whether
  // any line is selected is left to whoever uses the dialog; on the account screen that gives the
  // refusal tested above.
  ASSERT_TRUE(b.a.clic("anular lineas"));
  EXPECT_TRUE(m.cerrado && m.aceptado);
}

// --- new account ----------------------------------------------------------

TEST(NuevaCuenta, LecturaDeComensales) {
  auto p = sistema::prueba::contexto_de_prueba();
  struct Caso {
    const char* texto;
    std::uint32_t n;    // when accepted
    const char* error;  // "" accepted
  } casos[] = {{"", 0, "Ingrese un número"},
               {"0", 0, "El número no puede ser menor a 1"},
               {"10000", 0, "El número no puede ser mayor a 9999"},
               {"9999", 9999, ""},
               {"+5", 5, ""},
               {"abc", 1, ""},
               {"-3", 1, ""},
               {"+", 1, ""},
               {"4294967296", 1, ""},
               {"4294967295", 0, "El número no puede ser mayor a 9999"}};
  for (const Caso& c : casos) {
    // This reader is more lenient than the one in the account's information dialog: text that is
    // no unsigned 32-bit number counts as one diner. So 4294967296, one too many for 32 bits,
    // gives 1, while 4294967295 can be read and is refused as above 9999. Only empty text is
    // refused outright.
    auto r = paneles::ventas::leer_comensales(p.ctx, c.texto);
    EXPECT_EQ(r ? std::string() : r.error(), c.error) << c.texto;
    if (r) {
      EXPECT_EQ(*r, c.n) << c.texto;
    }
  }
}

TEST_F(Dialogos, NuevaCuentaDesdeLaPantallaDeMesa) {
  // With a table and no account id, the screen has nothing to load and offers to create an account
  // for that table.
  p = cuenta::nueva_pantalla(ctx, std::nullopt, mesa(1, "M1", "0", "0", "1", "1"), true);
  b.a.cuadro(3);
  ASSERT_TRUE(b.a.clic("Crear cuenta"));
  b.a.cuadro();
  ASSERT_TRUE(p.modal_nueva_cuenta) << ::testing::PrintToString(avisos()) << ctx.sistema.cuentas->bloquear()->size();
  EXPECT_TRUE(b.a.existe("Mesa: M1"));
  // The field has the focus from the first frame.
  b.a.escribir("3");
  b.a.cuadro();
  EXPECT_EQ(p.modal_nueva_cuenta->texto_comensales, "3");
  ASSERT_TRUE(b.a.clic("crear nueva cuenta"));
  // Loaded in the frame the dialog closed.
  EXPECT_FALSE(p.modal_nueva_cuenta);
  // The created account is taken up in the same frame, so it can be read without drawing another
  // one.
  ASSERT_TRUE(p.cargada);
  auto c = p.cargada->cuenta->copia();
  EXPECT_EQ(c.ms, 1);
  EXPECT_EQ(c.num_comensales, 3u);
  // "Cancelar" creates nothing.
  const auto n = ctx.sistema.cuentas->bloquear()->size();
  p.modal_nueva_cuenta = paneles::ventas::modo_restaurante::nuevo_modal_comensales(mesa(1, "M1", "0", "0", "1", "1"));
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("cancelar nueva cuenta"));
  EXPECT_FALSE(p.modal_nueva_cuenta);
  EXPECT_EQ(ctx.sistema.cuentas->bloquear()->size(), n);
}

TEST_F(Dialogos, NuevaCuentaConTecladoYUnaSolaCreacionEnCurso) {
  b.sin_teclado(true);
  paneles::ventas::ModalNuevaCuenta m = paneles::ventas::modo_restaurante::nuevo_modal_comensales(mesa(1, "M1", "0", "0", "1", "1"));
  b.dibujar = [&] { paneles::ventas::mostrar_modal_nueva_cuenta(ctx, m); };
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("Borrar"));
  // The key of the on-screen pad writes into the same text the keyboard would, so both ways of
  // typing meet in texto_comensales.
  ASSERT_TRUE(b.a.clic("teclado_numerico/7"));
  EXPECT_EQ(m.texto_comensales, "7");
  // A creation in flight: another tap does nothing.
  m.creando = true;
  ASSERT_TRUE(b.a.clic("crear nueva cuenta"));
  // The result slot stays empty and no account appears: while creando is set, the tap starts no
  // second creation. This keeps a double tap from opening two accounts.
  EXPECT_FALSE(*m.creada->bloquear());
  EXPECT_EQ(ctx.sistema.cuentas->bloquear()->size(), 0u);
}

// --- moving lines ---------------------------------------------------------

TEST(Traslado, GeometriaDelPlano) {
  modelo::pisos::Mesa m{1, "M", "", d("10"), d("20"), d("30"), d("40"), 0};
  // On an area of 1000 by 500, x is 10 % of 1000 = 100 and y is 20 % of 500 = 100. The width of 30
  // % adds 300 and the height of 40 % adds 200, so the far corner is at 400, 300.
  const auto r = paneles::ventas::modo_restaurante::rect_mesa(m, ImVec2(0, 0), 1000, 500);
  EXPECT_FLOAT_EQ(r.min.x, 100);
  EXPECT_FLOAT_EQ(r.min.y, 100);
  EXPECT_FLOAT_EQ(r.max.x, 400);
  EXPECT_FLOAT_EQ(r.max.y, 300);
  EXPECT_EQ(modelo::pisos::textura_mesa(m), "mesas/a-1.svg");
}

TEST_F(Dialogos, PlanoUnidasCandadoYTintes) {
  abrir("a2", 2, 6);
  abrir("a1", 1, 5);
  // The entries follow the order of the floor's tables, so index 0 is table 1 and index 3 is table
  // 4.
  const auto v = cuenta::mesas_plano(ctx, 1);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].usuario_cuenta, 5);
  EXPECT_FALSE(v[0].candado);  // held by this user's own session
  // Having another user's account and being locked are separate facts. Table 2 carries the user of
  // its account, while table 3 has no account but is held by a session.
  EXPECT_EQ(v[1].usuario_cuenta, 6);
  EXPECT_FALSE(v[1].usuario_cuenta == std::optional<std::int32_t>(5));
  EXPECT_TRUE(v[2].candado);   // held by user 6
  EXPECT_FALSE(v[2].usuario_cuenta);
  // Table 4 stands for its main table 2 (same floor); table 5 of the other
  // floor stands for itself.
  EXPECT_EQ(v[3].elegida.id, 2);
  EXPECT_EQ(v[3].dibujada.id, 4);
  EXPECT_EQ(v[3].usuario_cuenta, 6);
  const auto t = cuenta::mesas_plano(ctx, 2);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].elegida.id, 5);
  // An unknown floor gives an empty plan and no error, so a floor removed meanwhile draws nothing.
  EXPECT_TRUE(cuenta::mesas_plano(ctx, 77).empty());
  // The dialog starts on the first floor; a floor button changes it.
  auto a = abrir("a9", 1);
  // The line is both sent and selected, so there is something to move when the toolbar button is
  // tapped.
  a->bloquear()->partidas = {linea("l1", true, true)};
  cargar("a9", mesa(1, "M1", "0", "0", "1", "1"));
  ASSERT_TRUE(b.a.clic("trasladar"));
  ASSERT_TRUE(p.cargada->modal_trasladar);
  EXPECT_EQ(p.cargada->modal_trasladar->piso, 1);
  b.a.cuadro();
  EXPECT_TRUE(b.a.existe("plano/3/candado"));
  EXPECT_FALSE(b.a.existe("plano/1/candado"));
  ASSERT_TRUE(b.a.clic("Terraza"));
  EXPECT_EQ(p.cargada->modal_trasladar->piso, 2);
  EXPECT_TRUE(b.a.existe("mesa 5"));
  ASSERT_TRUE(b.a.clic("regresar traslado"));
  EXPECT_FALSE(p.cargada->modal_trasladar);
}

TEST_F(Dialogos, EleccionDeMesa) {
  auto origen = abrir("a1", 1);
  abrir("a6", 2, 6);
  cuenta::ModalTrasladar m = cuenta::nuevo_modal_trasladar(ctx, origen);
  // The table is copied out of the catalogue, which ends the lock before the action runs. The
  // answer arrives in the shared selector: filled means the table was taken, empty means it was
  // refused.
  const auto elegir = [&](std::int32_t id) {
    modelo::pisos::Mesa t = *ctx.sistema.pisos->bloquear()->buscar(1)->mesas.buscar(id);
    cuenta::lanzar_elegir_mesa_destino(ctx, cuenta::ArgsElegirMesa{t, m.selector, origen});
  };
  // Held by another user's session.
  elegir(3);
  EXPECT_EQ(avisos(), (std::vector<std::string>{"Mesa en uso por \"LUIS\", \"Barra\""}));
  EXPECT_FALSE(*m.selector->bloquear());
  // A refusal must leave the session as it was. Holding on to the rejected table would lock it for
  // the other terminals.
  EXPECT_EQ(mesas_de(5), (std::vector<std::int32_t>{1}));
  // Another user's account with "v.mesa_excl": 301, given back.
  permisos({"v", "v.abr", "v.mov_prod", "v.mesa_excl"});
  elegir(2);
  EXPECT_EQ(avisos(), (std::vector<std::string>{"No tiene permitido acceder a esta mesa"}));
  EXPECT_FALSE(*m.selector->bloquear());
  EXPECT_EQ(mesas_de(5), (std::vector<std::int32_t>{1}));
  // A free table without "v.abr": given back silently.
  ctx.sesiones->bloquear()->at(1).mesas.clear();
  // Without the right to open accounts, a table that has none offers no possible destination.
  // Table 3 is empty and was just released by the other session, so this case is reached and not
  // the one of a table in use.
  permisos({"v", "v.mov_prod"});
  elegir(3);
  EXPECT_TRUE(avisos().empty());
  EXPECT_FALSE(*m.selector->bloquear());
  EXPECT_EQ(mesas_de(5), (std::vector<std::int32_t>{1}));
  // Otherwise the selector opens and the table is held.
  permisos({"v", "v.abr", "v.mov_prod"});
  elegir(2);
  ASSERT_TRUE(*m.selector->bloquear());
  EXPECT_EQ((*m.selector->bloquear())->mesa.id, 2);
  // Both tables are held while the user chooses: the source is still needed if the move is given
  // up, and the destination must not be taken by someone else.
  EXPECT_EQ(mesas_de(5), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(Dialogos, SelectorYTraslado) {
  auto origen = abrir("a1", 1);
  auto otra = abrir("a0", 2, 6);
  auto destino = abrir("a2", 2);
  abrir("a3", 9);  // another table's account: never listed
  {
    auto g = origen->bloquear();
    // The unselected line stands between the two selected ones. This shows that the moved lines
    // keep their order and that the rest stays behind.
    g->partidas = {linea("l1", true, true), linea("l2", true, false), linea("l3", true, true)};
    basedatos::cuentas::Pago pago;
    pago.id = "pg";
    g->pagos.insertar("pg", pago);
  }
  destino->bloquear()->partidas = {linea("d1", true, false)};
  cargar("a1", mesa(1, "M1", "0", "0", "1", "1"));
  ASSERT_TRUE(b.a.clic("trasladar"));
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("mesa 2"));
  ASSERT_TRUE(*p.cargada->modal_trasladar->selector->bloquear());
  b.a.cuadro();
  EXPECT_TRUE(b.a.existe("Mesa: M2"));
  // Every open account of the chosen table is listed, including the one of another user. The
  // account at table 9 is left out.
  EXPECT_TRUE(b.a.existe("Ca0"));
  EXPECT_TRUE(b.a.existe("Ca2"));
  EXPECT_FALSE(b.a.existe("Ca3"));
  // "Trasladar" without a destination: 304, the selector stays.
  ASSERT_TRUE(b.a.clic("trasladar selector"));
  EXPECT_EQ(avisos(), (std::vector<std::string>{"Seleccione la cuenta de destino"}));
  ASSERT_TRUE(*p.cargada->modal_trasladar->selector->bloquear());
  // "Regresar": the session keeps only the source's table.
  EXPECT_EQ(mesas_de(5), (std::vector<std::int32_t>{1, 2}));
  ASSERT_TRUE(b.a.clic("regresar selector"));
  EXPECT_FALSE(*p.cargada->modal_trasladar->selector->bloquear());
  EXPECT_EQ(mesas_de(5), (std::vector<std::int32_t>{1}));
  // Chosen again, then moved.
  ASSERT_TRUE(b.a.clic("mesa 2"));
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("Ca2"));
  ASSERT_TRUE(b.a.clic("trasladar selector"));
  {
    auto g = destino->bloquear();
    // The destination's own line stays first and the moved ones are added after it, so the three
    // are "d1", "l1" and "l3".
    ASSERT_EQ(g->partidas.size(), 3u);
    EXPECT_EQ(g->partidas[1].id, "l1");
    EXPECT_EQ(g->partidas[2].id, "l3");
    EXPECT_TRUE(g->partidas[1].seleccionada);
    // Each moved line carries a record of the account it came from, which keeps its origin known
    // after it has left the source.
    ASSERT_EQ(g->partidas[1].traslados.size(), 1u);
    EXPECT_EQ(g->partidas[1].traslados[0].id_c_org, "a1");
  }
  {
    auto g = origen->bloquear();
    ASSERT_EQ(g->partidas.size(), 1u);
    // One line and the payment remain, so the source stays open. Payments do not travel with the
    // lines.
    EXPECT_FALSE(g->cerrado);
    EXPECT_EQ(g->pagos.size(), 1u);
  }
  EXPECT_EQ(mesas_de(5), (std::vector<std::int32_t>{2}));
  // The cast gives null when no screen is waiting or when it is of another kind, and the next
  // assertion covers both. The waiting screen is asked to load the destination.
  auto* siguiente = dynamic_cast<cuenta::PantallaCuenta*>(ctx.pantalla_pendiente->bloquear()->get());
  ASSERT_TRUE(siguiente);
  EXPECT_EQ(siguiente->id_por_cargar, "a2");
  (void)otra;
}

// Moved lines take the line discounts their shares name: one shared only by
// a moved line leaves the source, one still shared there stays in both, a
// cancelled one is copied and stays, and an entry the destination already
// holds under the same key is the one the destination keeps.
TEST_F(Dialogos, TrasladoLlevaLosDescuentosDeLinea) {
  using basedatos::cuentas::Descuento;
  using basedatos::cuentas::DescuentoPartida;
  using basedatos::cuentas::Perspectiva;
  using basedatos::cuentas::TipoDescuento;
  auto origen = abrir("a1", 1);
  auto destino = abrir("a2", 2);
  // The key is also written into id_trans, so the entry and the shares of the lines that name it
  // agree.
  const auto descuento = [](const char* clave, Perspectiva persp, const char* valor, bool activo) {
    Descuento x;
    x.id_trans = clave;
    x.id_dsc = 7;
    x.activo = activo;
    x.tipo = TipoDescuento::I;
    x.persp = persp;
    x.valor_persp = d(valor);
    return x;
  };
  // Builds a line's share, which points at a discount of the account by key. The amounts are left
  // empty, since calcular_montos works them out.
  const auto parte = [](const char* clave) { return DescuentoPartida{true, std::string("p") + clave, clave, {}, {}, {}}; };
  const auto cien = [&](const char* id, bool sel, std::vector<DescuentoPartida> partes) {
    Partida l = linea(id, true, sel);
    l.pu = d("100");
    l.descuentos = std::move(partes);
    return l;
  };
  {
    auto g = origen->bloquear();
    g->descuentos.insertar("dI", descuento("dI", Perspectiva::Porc, "50", true));
    g->descuentos.insertar("dK", descuento("dK", Perspectiva::Monto, "5", true));
    g->descuentos.insertar("dX", descuento("dX", Perspectiva::Porc, "10", false));
    g->partidas = {cien("l1", true, {parte("dI")}), cien("l2", true, {parte("dK"), parte("dX")}),
                   cien("l3", false, {parte("dK")})};
    ASSERT_TRUE(basedatos::cuentas::calcular_montos(*g, ctx));
    // "l1" pays 100 less 50 % = 50. "l2" and "l3" pay 100 less 5 = 95 each, as "dX" is cancelled
    // and takes nothing off. That makes 50 + 95 + 95 = 240, the starting point for the sums after
    // the move.
    ASSERT_EQ(g->total, d("240"));
  }
  {
    auto g = destino->bloquear();
    // Same key as in the source but worth 2 and not 5, so the amounts after the move reveal which
    // of the two entries was kept.
    g->descuentos.insertar("dK", descuento("dK", Perspectiva::Monto, "2", true));
    Partida l = linea("d1", true, false);
    l.descuentos = {parte("dK")};
    g->partidas = {l};
  }
  cargar("a1", mesa(1, "M1", "0", "0", "1", "1"));
  ASSERT_TRUE(b.a.clic("trasladar"));
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("mesa 2"));
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("Ca2"));
  ASSERT_TRUE(b.a.clic("trasladar selector"));
  const auto claves = [](const Cuenta& c) {
    std::vector<std::string> v;
    for (const auto& [k, x] : c.descuentos) v.push_back(k);
    return v;
  };
  // What the line charges; -1 when it is not there.
  const auto neto = [](const Cuenta& c, const char* id) {
    for (const auto& l : c.partidas)
      if (l.id == id) return l.montos.total;
    return d("-1");
  };
  {
    auto g = destino->bloquear();
    ASSERT_EQ(g->partidas.size(), 3u);
    // The key the destination already had comes first, and the two that arrived follow in the
    // order of the moved lines.
    EXPECT_EQ(claves(*g), (std::vector<std::string>{"dK", "dI", "dX"}));
    EXPECT_EQ(g->descuentos.buscar("dK")->valor_persp, d("2"));
    EXPECT_FALSE(g->descuentos.buscar("dX")->activo);
    EXPECT_EQ(neto(*g, "l1"), d("50")) << neto(*g, "l1").a_texto();
    EXPECT_EQ(neto(*g, "l2"), d("98")) << neto(*g, "l2").a_texto();
    EXPECT_EQ(g->descuentos.buscar("dI")->monto, d("50"));
    // "d1" costs 10 less 2 = 8, "l1" still 50, and "l2" now 100 less 2 = 98 because it follows the
    // destination's "dK". The sum is 156, so moving a line can change its price.
    EXPECT_EQ(g->total, d("156")) << g->total.a_texto();
  }
  {
    auto g = origen->bloquear();
    ASSERT_EQ(g->partidas.size(), 1u);
    // "dI" was used by "l1" alone and leaves with it. "dK" remains because "l3" still names it,
    // and "dX" remains because it is cancelled.
    EXPECT_EQ(claves(*g), (std::vector<std::string>{"dK", "dX"}));
    EXPECT_EQ(g->descuentos.buscar("dK")->monto, d("5"));
    // Only "l3" is left, at 100 less the source's own 5. The destination's value of 2 did not flow
    // back.
    EXPECT_EQ(g->total, d("95")) << g->total.a_texto();
  }
}

TEST_F(Dialogos, TrasladoALaMismaCuentaYCrearCuentaEnElSelector) {
  auto origen = abrir("a1", 1);
  origen->bloquear()->partidas = {linea("l1", true, true)};
  cuenta::ModalTrasladar m = cuenta::nuevo_modal_trasladar(ctx, origen);
  b.dibujar = [&] { cuenta::modal_trasladar_partidas(ctx, m); };
  *m.selector->bloquear() = cuenta::SelectorCuentaMesa{mesa(1, "M1", "0", "0", "1", "1"), std::string("a1"), std::nullopt, true};
  // The selector was set up as already accepted, with the source as its own destination. One frame
  // handles that by closing it: no line moves and no change of screen is requested.
  b.a.cuadro();
  EXPECT_FALSE(*m.selector->bloquear());
  EXPECT_EQ(origen->bloquear()->partidas.size(), 1u);
  EXPECT_FALSE(*ctx.pantalla_pendiente->bloquear());
  // "Crear cuenta" in the selector: the new account becomes the destination.
  *m.selector->bloquear() = cuenta::SelectorCuentaMesa{mesa(3, "M3", "0", "0", "1", "1"), std::nullopt, std::nullopt, false};
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("crear cuenta selector"));
  b.a.escribir("2");
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("crear nueva cuenta"));
  auto s = m.selector->bloquear();
  ASSERT_TRUE(*s);
  // The creation dialog has closed and left the id of the new account as the chosen destination,
  // so the user need not pick it from the list.
  EXPECT_FALSE((*s)->nueva_cuenta);
  ASSERT_TRUE((*s)->cuenta_destino);
  auto nueva = ctx.sistema.cuentas->bloquear()->buscar(*(*s)->cuenta_destino);
  ASSERT_TRUE(nueva);
  EXPECT_EQ((*nueva)->bloquear()->ms, 3);
  EXPECT_EQ((*nueva)->bloquear()->num_comensales, 2u);
}

// The move dialog's floor beside the floor map, the demo's floors in two
// areas of the same size: each table covers the same share of its area and
// shows its name at the same place on it.
class PlanoComoElMapa : public ::testing::TestWithParam<ImVec2> {};

TEST_P(PlanoComoElMapa, CadaMesaEnElMismoLugarConSuNombre) {
  namespace mr = paneles::ventas::modo_restaurante;
  widgets_prueba::Banco b{GetParam()};
  sistema::Contexto& ctx = b.ctx;
  *ctx.sistema.pisos->bloquear() = datos_demo::catalogo().pisos;
  Cuenta c;
  c.id = "a1";
  c.ms = 1;
  auto parte = sistema::nueva_parte<Cuenta>(std::move(c));
  cuenta::ModalTrasladar m = cuenta::nuevo_modal_trasladar(ctx, parte);
  mr::ModoRestaurante estado = mr::nuevo_modo_restaurante(ctx);
  // Both views must start on the same floor, or the rectangles compared below would belong to
  // different tables.
  ASSERT_EQ(m.piso, estado.piso);
  // At 45 % of the width each, the two areas fit side by side, and giving both the same size makes
  // their shares comparable.
  const ImVec2 tam(GetParam().x * 0.45f, GetParam().y * 0.6f);
  ImVec2 origen_mapa, origen_plano;
  b.dibujar = [&] {
    ImGui::BeginChild("area mapa", tam);
    // The origin is read inside the child window, where drawing starts after any padding. The same
    // is done for the plan, so both are measured from the matching point.
    origen_mapa = ImGui::GetCursorScreenPos();
    mr::mapa_mesas(ctx, estado.piso, estado);
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("area plano", tam);
    origen_plano = ImGui::GetCursorScreenPos();
    cuenta::plano_destino(ctx, m);
    ImGui::EndChild();
  };
  b.a.cuadro(2);
  // Turns a widget's rectangle into fractions of its area, so the position of the area on the
  // display drops out. It returns false when the widget was not drawn and leaves the outputs
  // unset, so the result must be checked first.
  const auto parte_de = [&](const std::string& ruta, ImVec2 origen, ImVec2& min, ImVec2& max) {
    const auto* e = b.a.buscar(ruta);
    if (!e) return false;
    min = ImVec2((e->min.x - origen.x) / tam.x, (e->min.y - origen.y) / tam.y);
    max = ImVec2((e->max.x - origen.x) / tam.x, (e->max.y - origen.y) / tam.y);
    return true;
  };
  std::size_t mesas = 0;
  const auto pisos = ctx.sistema.pisos->copia();
  const auto* piso = pisos.buscar(estado.piso);
  ASSERT_NE(piso, nullptr);
  for (const auto& [id, mesa] : piso->mesas) {
    ++mesas;
    for (const char* pieza : {"icono", "nombre"}) {
      ImVec2 a0, a1, b0, b1;
      const std::string n = std::to_string(id) + "/" + pieza;
      ASSERT_TRUE(parte_de("mapa/" + n, origen_mapa, a0, a1)) << n;
      ASSERT_TRUE(parte_de("plano/" + n, origen_plano, b0, b1)) << "the dialog draws no " << n;
      // The tolerance is a fraction too: at the smaller size, 0.002 of a width of 460.8 is about
      // 0.9 pixels, so rounding passes but a visible shift does not.
      EXPECT_NEAR(a0.x, b0.x, 0.002f) << n;
      EXPECT_NEAR(a0.y, b0.y, 0.002f) << n;
      EXPECT_NEAR(a1.x, b1.x, 0.002f) << n;
      EXPECT_NEAR(a1.y, b1.y, 0.002f) << n;
    }
    EXPECT_EQ(b.a.buscar("plano/" + std::to_string(id) + "/nombre")->etiqueta, mesa.nom);
  }
  // Without this, a floor with no tables would skip the loop and the test would pass with nothing
  // compared.
  EXPECT_GE(mesas, 2u);
}

INSTANTIATE_TEST_SUITE_P(Tamanos, PlanoComoElMapa, ::testing::Values(ImVec2(1024, 700), ImVec2(1280, 800)),
                         [](const auto& i) {
                           return std::to_string(static_cast<int>(i.param.x)) + "x" +
                                  std::to_string(static_cast<int>(i.param.y));
                         });

}  // namespace cuenta_dialogos_test
