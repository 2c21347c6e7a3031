// The login screen and the main menu as the operator uses them: typing a
// code on the keypad or the keyboard, logging in, choosing tiles, returning
// from a report and logging out.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "controles_ui/redibujo.hpp"
#include "../paneles/datos_login.hpp"
#include "arnes.hpp"
#include "basedatos/precuentas.hpp"
#include "comun/hora_local.hpp"
#include "interface/aplicacion.hpp"
#include "interface/etiqueta_version.hpp"
#include "librerias/tiempo.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/archivos.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/vars.hpp"
#include "paneles/entrar.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/menu_principal_reportes.hpp"
#include "paneles/reportes/ventas_generales.hpp"
#include "sistema/texturas.hpp"

namespace entrar_menu_test {

namespace mp = paneles::menu_principal;
using paneles::entrar::Entrar;

/// A terminal with the login screen up, stepping frames like the
/// application does: the chosen screen is installed at the start of a frame.
struct Terminal {
  // The harness comes first because p is built from a.reloj. Members are destroyed in reverse
  // order, so the clock's owner goes last.
  arnes::Arnes a;
  sistema::prueba::Prueba p;
  // The screen on show, owned here. Installing another one destroys it, so a pointer taken with
  // actual() lasts only until that frame.
  std::unique_ptr<interface::Pantalla> pantalla;

  // Code 1111 belongs to user 5 on level 1 and code 2222 to user 6 on level 2. With sin_teclado
  // true the login screen draws its keypad; the tests that leave it false type on the physical
  // keyboard.
  explicit Terminal(bool sin_teclado = false, ImVec2 tam = ImVec2(1280, 800))
      : a(tam), p(sistema::prueba::contexto_de_prueba(a.reloj, datos_login::opciones(true))) {
    // The program's own style, as the window draws the screens.
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});
    datos_login::preparar(p.ctx);
    p.ctx.sistema.config_interfaz->bloquear()->sin_teclado = sin_teclado;
    {
      // The guard c lives only inside this block, so the configuration is released before the
      // levels and users are written through the same context.
      auto c = p.ctx.sistema.configuracion->bloquear();
      c->modo_ts = true;
      c->modo_qs = true;
    }
    // Level 1 gets the restaurant, counter, reports and functions tiles, plus the general sales
    // report. It has no v.apps, so the external apps tile stays hidden.
    datos_login::nivel(p.ctx, 1, true, {{"pos", "1"}, {"v", "1"}, {"rep", "1"}, {"rep.resum", "1"},
                                         {"rep.resum.vnt", "1"}, {"fn", "1"}});
    datos_login::nivel(p.ctx, 2, true, {{"pos", "1"}, {"rep", "1"}});
    datos_login::usuario(p.ctx, 5, "1111", 1);
    datos_login::usuario(p.ctx, 6, "2222", 2);
    pantalla = std::make_unique<Entrar>(Entrar::nuevo(p.ctx));
    // The lambda keeps this, which stays valid because the unique_ptr member and the declared
    // destructor leave a Terminal neither copyable nor movable.
    a.dibujar = [this] {
      // Moving the pending screen out leaves its slot empty, so it is installed once. The lock
      // ends with this initialiser, before mostrar runs. A screen chosen during mostrar therefore
      // appears on the next frame, which is why the tests step extra frames after a login or a
      // click.
      if (auto nueva = std::move(*p.ctx.pantalla_pendiente->bloquear())) pantalla = std::move(nueva);
      pantalla->mostrar(p.ctx);
      mensajes::mostrar(*p.ctx.mensajes, *a.reloj);
    };
    // One frame is drawn here so that a test can search and click widgets straight after
    // construction.
    a.cuadro();
  }
  // The body runs before any member is destroyed, while p.ctx is still whole.
  ~Terminal() { datos_login::vaciar_pendiente(p.ctx); }
  template <class T>
  T* actual() {
    // Null when another kind of screen is up, so it serves both as a check and as access to the
    // screen's fields.
    return dynamic_cast<T*>(pantalla.get());
  }
  // Text of the newest message, or an empty string when there is none. The copy is made while the
  // guard is held.
  std::string ultimo_aviso() {
    auto c = p.ctx.mensajes->bloquear();
    return c->mensajes.empty() ? "" : c->mensajes.back().texto;
  }
};

TEST(LoginUi, TecladoEnPantallaYBotonEntrar) {
  Terminal t(true);
  {
    // The code's heading and dots take a row 60 high above the keypad.
    const auto* titulo = t.a.buscar("Código de acceso");
    const auto* uno = t.a.buscar("teclado_numerico/1");
    ASSERT_NE(titulo, nullptr);
    ASSERT_NE(uno, nullptr);
    EXPECT_NEAR(uno->min.y - titulo->min.y, 60.0f + ImGui::GetStyle().ItemSpacing.y, 1.0f);
  }
  for (const char* k : {"1", "1", "9"}) ASSERT_TRUE(t.a.clic(std::string("teclado_numerico/") + k));
  ASSERT_TRUE(t.actual<Entrar>());
  EXPECT_EQ(t.actual<Entrar>()->codigo, "119");
  // This key clears the whole code, not its last digit: "119" becomes empty. The next click on
  // entrar then finds no code and only raises a notice.
  ASSERT_TRUE(t.a.clic("teclado_numerico/borrar"));
  EXPECT_TRUE(t.actual<Entrar>()->codigo.empty());
  ASSERT_TRUE(t.a.clic("panel_codigo/entrar"));
  EXPECT_EQ(t.ultimo_aviso(), "Ingrese el código de acceso");
  // Four presses of the same key make "1111", so each click must count once.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(t.a.clic("teclado_numerico/1"));
  ASSERT_TRUE(t.a.clic("panel_codigo/entrar"));
  t.a.cuadro(2);
  ASSERT_TRUE(t.actual<mp::PantallaMenu>());
  EXPECT_EQ(t.p.ctx.usuario->copia(), 5u);
}

// With the keypad up, typed text must enter the code once: "12" gives "12", not "1122". Backspace
// leaves both digits, as clearing belongs to the keypad's own key.
TEST(LoginUi, ConTecladoEnPantallaLoEscritoEntraUnaVezYBorrarNoQuitaNada) {
  Terminal t(true);
  t.a.escribir("12");
  t.a.cuadro();
  t.a.pulsar(SDL_SCANCODE_BACKSPACE);
  t.a.cuadro();
  ASSERT_TRUE(t.actual<Entrar>());
  EXPECT_EQ(t.actual<Entrar>()->codigo, "12");
}

TEST(LoginUi, EnterEnLaVistaInactivaEntraYVuelveLaVistaNormal) {
  Terminal t;
  // A single 31 s frame passes the 30 s idle limit without drawing hundreds of short ones.
  t.a.paso = std::chrono::seconds(31);
  t.a.cuadro();
  // Back to short frames, so that the typing and Enter below are not themselves spread over idle
  // periods.
  t.a.paso = std::chrono::milliseconds(16);
  t.a.cuadro();
  EXPECT_FALSE(t.a.existe("panel_codigo/entrar")) << "idle view";
  t.a.escribir("2222");
  t.a.cuadro();
  t.a.pulsar(SDL_SCANCODE_RETURN);
  t.a.cuadro(2);
  EXPECT_TRUE(t.actual<mp::PantallaMenu>());
}

// A wrong code must be cleared after the notice. Otherwise the second attempt would be read as
// "122222" and the valid code would fail too.
TEST(LoginUi, TecladoFisicoYEnter) {
  Terminal t;
  EXPECT_FALSE(t.a.existe("teclado_numerico/1")) << "no keypad with a physical keyboard";
  t.a.escribir("12");
  t.a.cuadro();
  t.a.pulsar(SDL_SCANCODE_RETURN);
  t.a.cuadro();
  EXPECT_EQ(t.ultimo_aviso(), "Código incorrecto");
  ASSERT_TRUE(t.actual<Entrar>());
  EXPECT_TRUE(t.actual<Entrar>()->codigo.empty());
  t.a.escribir("2222");
  t.a.cuadro();
  t.a.pulsar(SDL_SCANCODE_RETURN);
  t.a.cuadro(3);
  ASSERT_TRUE(t.actual<mp::PantallaMenu>());
  // Only reports for this operator: the reports menu opens.
  EXPECT_EQ(t.actual<mp::PantallaMenu>()->opcion_mostrada, mp::OPCION_REPORTES);
  // Level 2 has pos and rep but lacks the v permission of level 1, so reports is the option the
  // menu can open on.
  EXPECT_FALSE(t.a.existe(std::string(mp::OPCION_RESTAURANTE)));
}

TEST(LoginUi, ElRelojDeLaFilaSuperiorEnHoraLocal) {
  Terminal t;
  t.a.reloj->poner_desfase(-6 * 3600);
  t.p.ctx.idioma->poner(1);  // English: the month abbreviations stay Spanish
  struct Caso {
    librerias::tiempo::FechaHora local;
    const char* hora;
    const char* fecha;
  };
  // The first case covers the midnight hour, 00:05 shown as 12:05 AM, and a one-digit day; the
  // second covers 13:00 shown as 1:00 PM.
  const Caso casos[] = {{{{2026, 8, 3}, {0, 5, 0, 0}}, "12:05 AM", "3 Ago 2026"},
                        {{{2026, 1, 15}, {13, 0, 0, 0}}, "1:00 PM", "15 Ene 2026"}};
  for (const auto& c : casos) {
    // The local time is turned into an instant with the same offset the clock was given: 00:05 at
    // -6 h is 06:05 UTC. The screen has to apply the offset again to show 12:05 AM.
    t.a.reloj->poner(*prueba::de_local(c.local, -6 * 3600));
    t.a.cuadro();
    EXPECT_TRUE(t.a.existe(c.hora)) << c.hora;
    EXPECT_TRUE(t.a.existe(c.fecha)) << c.fecha;
  }
}

TEST(LoginUi, LaBarraInferiorMuestraLaFechaDeNegocioYElLector) {
  Terminal t;
  t.p.ctx.sistema.vars->bloquear()->dob = {2026, 1, 5};
  t.p.ctx.sistema.configuracion->bloquear()->usa_biometrico = true;
  t.a.cuadro(3);
  // The search needs the exact text, including the two spaces before the one-digit day.
  const auto* dob = t.a.buscar("DOB:  5 Ene 2026");
  ASSERT_NE(dob, nullptr);
  const auto* idioma = t.a.buscar("idioma");
  ASSERT_NE(idioma, nullptr);
  EXPECT_LT(dob->max.x, idioma->min.x) << "right to left: the date stands left of the language button";
  // The raised fist stands for a reader that is switched on in the configuration but not
  // connected; a connected one shows the open hand.
  const auto* lector = t.a.buscar("✊");
  ASSERT_NE(lector, nullptr) << "no reader connected";
  EXPECT_LT(lector->max.x, dob->min.x);
  EXPECT_GE(lector->min.x, 0);
  // The side panel's content is centred vertically in the bar, its first
  // item at the bar's right edge.
  ImGuiWindow* barra = ImGui::FindWindowByName("barra_inferior");
  ASSERT_NE(barra, nullptr);
  EXPECT_NEAR((idioma->min.y + idioma->max.y) * 0.5f, barra->Pos.y + barra->Size.y * 0.5f, 1.5f);
  EXPECT_NEAR(idioma->max.x, barra->Pos.x + barra->Size.x, 0.5f);
}

// With the reader on and nothing happening, the screen asks only for its
// own deadlines (the clock's next minute, the idle view at 30 s): no frame
// every frame, none every 100 ms.
TEST(LoginUi, QuietaConElLectorSoloPideSusPlazos) {
  namespace rd = controles_ui::redibujo;
  Terminal t;
  t.p.ctx.sistema.configuracion->bloquear()->usa_biometrico = true;
  t.p.ctx.huella.estado_lector->bloquear()->conectado = true;
  // Deadlines are asked through free functions, not through the terminal, so earlier requests are
  // dropped before the quiet screen is measured.
  rd::olvidar();
  t.a.cuadro(30);  // the bars have measured themselves and settled
  ASSERT_NE(t.a.buscar("✋"), nullptr);
  const auto espera = rd::espera(rd::Reloj::now());
  ASSERT_TRUE(espera.has_value());
  // More than a second rules out both a request for every frame and a 100 ms poll.
  EXPECT_GT(*espera, std::chrono::seconds(1));
  EXPECT_LE(*espera, std::chrono::seconds(30));
  // Idle: the next deadline is the next picture's, 30 s on.
  t.a.reloj->avanzar(std::chrono::seconds(31));
  t.a.cuadro(3);
  const auto inactiva = rd::espera(rd::Reloj::now());
  ASSERT_TRUE(inactiva.has_value());
  EXPECT_GT(*inactiva, std::chrono::seconds(1));
  EXPECT_LE(*inactiva, std::chrono::seconds(30));
}

TEST(LoginUi, LaVistaInactivaRotaLosFondosYCubreLaVentana) {
  Terminal t;
  namespace tx = sistema::texturas;
  {
    // Each texture is 2 by 1 pixels with four bytes per pixel, hence the 8 bytes. The 2:1 shape is
    // what the size checks below rely on.
    auto g = t.p.ctx.texturas->bloquear();
    for (const char* n : {"fnd/a.png", "fnd/b.png", "fnd/c.png", "sistema/ico_sistema.svg"})
      g->texturas.insertar(n, tx::Textura{tx::nueva_textura({2, 1, std::vector<std::uint8_t>(8, 255)}), "", true, true});
  }
  // Name of the picture the last frame drew, or an empty string when the idle view is not up.
  auto fondo = [&]() -> std::string {
    const auto* e = t.a.buscar("rotacion_imagenes/fondo");
    return e ? e->etiqueta : "";
  };
  // No background picture yet: a dark fill over the window, under the white
  // texts, and the fallback icon faint in its middle, not stretched.
  t.a.reloj->avanzar(std::chrono::seconds(31));
  t.a.cuadro();
  EXPECT_EQ(fondo(), "sistema/ico_sistema.svg");
  const auto* relleno = t.a.buscar("rotacion_imagenes/respaldo");
  ASSERT_NE(relleno, nullptr);
  EXPECT_EQ(relleno->etiqueta, "#241B45");
  EXPECT_FLOAT_EQ(relleno->max.x - relleno->min.x, 1280);
  EXPECT_FLOAT_EQ(relleno->max.y - relleno->min.y, 800);
  const auto* e = t.a.buscar("rotacion_imagenes/fondo");
  ASSERT_NE(e, nullptr);
  // Half of 1280 is 640, and at 2:1 the height is 320. Centring gives x = (1280 - 640) / 2 = 320
  // and y = (800 - 320) / 2 = 240.
  EXPECT_FLOAT_EQ(e->max.x - e->min.x, 640) << "a 2:1 icon at half the window's width";
  EXPECT_FLOAT_EQ(e->min.x, 320);
  EXPECT_FLOAT_EQ(e->min.y, 240);

  // Only the entries in "fnd/" take part in the rotation; the "ico/" one sits between them to show
  // that it is skipped.
  t.p.ctx.sistema.arbol_imagenes->poner({{"fnd/", "a.png", "", ""}, {"ico/", "x.png", "", ""},
                                         {"fnd/", "b.png", "", ""}, {"fnd/", "c.png", "", ""}});
  std::vector<std::string> vistas;
  // Each 30 s step moves on one picture, and the fourth wraps from c back to a.
  for (int i = 0; i < 4; ++i) {
    t.a.reloj->avanzar(std::chrono::seconds(30));
    t.a.cuadro();
    vistas.push_back(fondo());
    EXPECT_FALSE(t.a.existe("rotacion_imagenes/respaldo")) << "a picture of the branch covers the window";
  }
  EXPECT_EQ(vistas, (std::vector<std::string>{"fnd/a.png", "fnd/b.png", "fnd/c.png", "fnd/a.png"}));

  // A click brings the normal view back; the next idle period goes on with
  // the following picture.
  t.a.clic_en(ImVec2(10, 10));
  EXPECT_TRUE(t.a.existe("panel_codigo/entrar"));
  t.a.reloj->avanzar(std::chrono::seconds(31));
  t.a.cuadro();
  // The last picture seen was a, so b shows that the rotation goes on across the click instead of
  // starting over.
  EXPECT_EQ(fondo(), "fnd/b.png");
}

TEST(MenuUi, MosaicosRetornoYSalida) {
  Terminal t;
  t.a.escribir("1111");
  t.a.cuadro();
  t.a.pulsar(SDL_SCANCODE_RETURN);
  t.a.cuadro(3);
  // This pointer holds while the menu stays up, through the tile clicks below, since those change
  // the option and not the screen.
  auto* menu = t.actual<mp::PantallaMenu>();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->opcion_mostrada, mp::OPCION_RESTAURANTE) << "the first visible tile";
  for (auto o : {mp::OPCION_RESTAURANTE, mp::OPCION_MOSTRADOR, mp::OPCION_REPORTES, mp::OPCION_FUNCIONES})
    EXPECT_TRUE(t.a.existe(std::string(o))) << o;
  EXPECT_FALSE(t.a.existe(std::string(mp::OPCION_APPS)));

  // A sub-panel still to come draws its title only.
  ASSERT_TRUE(t.a.clic(std::string(mp::OPCION_FUNCIONES)));
  t.a.cuadro();
  EXPECT_EQ(menu->opcion_mostrada, mp::OPCION_FUNCIONES);
  EXPECT_TRUE(t.a.existe("Funciones"));

  ASSERT_TRUE(t.a.clic(std::string(mp::OPCION_REPORTES)));
  EXPECT_EQ(menu->opcion_mostrada, mp::OPCION_REPORTES);
  {
    // The heading in the heading style (30), the section headings at 22.
    const auto* titulo = t.a.buscar("Reportes");
    const auto* seccion = t.a.buscar("Resúmenes de Ventas");
    ASSERT_NE(titulo, nullptr);
    ASSERT_NE(seccion, nullptr);
    EXPECT_NEAR(titulo->max.y - titulo->min.y, 30.0f, 1.0f);
    EXPECT_NEAR(seccion->max.y - seccion->min.y, 22.0f, 1.0f);
    EXPECT_GT(seccion->min.y, titulo->max.y + 10);
  }
  ASSERT_TRUE(t.a.clic("Ventas Generales"));
  t.a.cuadro();
  ASSERT_TRUE(t.actual<paneles::reportes::ventas_generales::VentasGenerales>());
  ASSERT_TRUE(t.a.clic("regresar"));
  t.a.cuadro(2);
  // The report replaced and destroyed the first menu, so the pointer is taken again. The option
  // checked next has survived outside that destroyed screen.
  menu = t.actual<mp::PantallaMenu>();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->opcion_mostrada, mp::OPCION_REPORTES) << "the option survives the return";

  ASSERT_TRUE(t.a.clic("salir"));
  t.a.cuadro();
  ASSERT_TRUE(t.actual<Entrar>());
  // User 0 means nobody is logged in.
  EXPECT_EQ(t.p.ctx.usuario->copia(), 0u);
  EXPECT_TRUE(t.p.ctx.sesiones->copia().empty());
}

}  // namespace

namespace entrar_menu_test {

TEST(MenuUi, LaEtiquetaIzquierdaDeLaBarraSeCortaAntesDeLasDeLaDerecha) {
  // A long failure of the synchronizer at the smallest window: the label
  // takes the room the right-hand labels leave, cut with "…".
  interface::poner_reloj([](const sistema::Contexto&, bool) {
    return std::string("🕐 ⚠ Respuesta HTTP 501 Not Implemented del servidor de la nube en \"aY0jQ7xKp2LmNv9RtUw\" "
                       "al subir los registros de la sucursal");
  });
  Terminal t(false, ImVec2(1024, 700));
  t.a.escribir("1111");
  t.a.cuadro();
  t.a.pulsar(SDL_SCANCODE_RETURN);
  t.a.cuadro(4);
  ASSERT_TRUE(t.actual<mp::PantallaMenu>());
  // Points into the entries of the last frame, so no frame may be drawn between the loop and the
  // checks on it.
  const controles_ui::registro::Entrada* izquierda = nullptr;
  // Starts far to the right and shrinks to the left end of the nearest right-hand label. If no
  // such label were found, the last check would fail instead of passing by accident.
  float borde = 1e9f;
  for (const auto& e : t.a.entradas()) {
    if (e.clase != "etiqueta" || e.ventana.find("barra_estado") == std::string::npos) continue;
    if (e.etiqueta.starts_with("Quovi"))
      izquierda = &e;
    else
      borde = std::min(borde, e.min.x);
  }
  // The replacement clock is set through a free function and outlives the terminal. It is put back
  // before the checks below, because a failing ASSERT leaves the test at once.
  interface::poner_reloj({});
  ASSERT_NE(izquierda, nullptr);
  EXPECT_TRUE(izquierda->etiqueta.ends_with("…")) << izquierda->etiqueta;
  EXPECT_LE(izquierda->max.x, borde) << "drawn under the branch's name";
  // The check above sets the upper limit and this one the lower: a label cut much too short would
  // also stay clear of the branch's name.
  EXPECT_GT(izquierda->max.x, borde - 60) << "the room left is used";
}

TEST(MenuUi, AppsExternasMuestraSuInsigniaYAlElegirlaPideLasListas) {
  Terminal t;
  datos_login::nivel(t.p.ctx, 3, true, {{"pos", "1"}, {"v", "1"}, {"v.apps", "1"}});
  datos_login::usuario(t.p.ctx, 7, "3333", 3);
  // The badge adds both counts, 3 + 2 = 5.
  t.p.ctx.sistema.precuentas->bloquear()->num_pendientes = 3;
  t.p.ctx.sistema.prepagos->bloquear()->num_pendientes = 2;
  t.a.escribir("3333");
  t.a.cuadro();
  t.a.pulsar(SDL_SCANCODE_RETURN);
  t.a.cuadro(3);
  ASSERT_TRUE(t.actual<mp::PantallaMenu>());
  const std::string insignia = std::string(mp::OPCION_APPS) + "/insignia";
  const auto* e = t.a.buscar(insignia);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->etiqueta, "5");
  EXPECT_FALSE(t.a.existe(std::string(mp::OPCION_RESTAURANTE) + "/insignia"));
  EXPECT_FALSE(t.p.ctx.subhilo.hilo->bloquear()->has_value()) << "nothing asked before the option is chosen";

  ASSERT_TRUE(t.a.clic(std::string(mp::OPCION_APPS)));
  t.a.cuadro();
  EXPECT_EQ(t.actual<mp::PantallaMenu>()->opcion_mostrada, mp::OPCION_APPS);
  EXPECT_TRUE(t.p.ctx.subhilo.hilo->bloquear()->has_value()) << "the refresh runs in the worker slot";
  EXPECT_EQ(t.p.ctx.subhilo.estado->copia(), "Consultando...");

  t.p.ctx.sistema.precuentas->bloquear()->num_pendientes = 0;
  t.p.ctx.sistema.prepagos->bloquear()->num_pendientes = 0;
  t.a.cuadro();
  EXPECT_FALSE(t.a.existe(insignia)) << "no badge for a count of 0";
  // The refresh is let go when the slot is destroyed; it must not outlive
  // the terminal it reads.
  auto revision = librerias::subhilo::Revision::EnCurso;
  // Polls about once a millisecond, up to 10000 times, so a stuck worker fails the check below
  // after some ten seconds instead of hanging the run. The callback ignores the result, as only
  // the end of the work matters here.
  for (int i = 0; i < 10000 && revision == librerias::subhilo::Revision::EnCurso; ++i) {
    revision = t.p.ctx.subhilo.revisar([](const std::string&, sistema::Compartido<std::string>&) {});
    if (revision == librerias::subhilo::Revision::EnCurso) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_NE(revision, librerias::subhilo::Revision::EnCurso);
}

}  // namespace

namespace entrar_menu_test {

TEST(LoginUi, ElBotonDeIdiomaVuelveDelItalianoAlEspanol) {
  Terminal t;
  // Italian is index 4 and the button wraps from it to 0, Spanish. The label and the screen's
  // texts must both follow.
  t.p.ctx.idioma->poner(4);
  t.a.cuadro();
  ASSERT_NE(t.a.buscar("idioma"), nullptr);
  EXPECT_EQ(t.a.buscar("idioma")->etiqueta, "🌐 It");
  ASSERT_TRUE(t.a.clic("idioma"));
  t.a.cuadro();
  EXPECT_EQ(t.p.ctx.idioma->copia(), 0u);
  EXPECT_EQ(t.a.buscar("idioma")->etiqueta, "🌐 Es");
  EXPECT_TRUE(t.a.existe("Código de acceso"));
}

}  // namespace
