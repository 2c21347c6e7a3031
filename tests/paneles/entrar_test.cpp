// The access check, the session opening and closing, and the login screen's
// input and idle rules, without drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "datos_login.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/vars.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/archivos.hpp"
#include "modelo/enums.hpp"
#include "paneles/entrar.hpp"
#include "paneles/menu_principal.hpp"

namespace {

using namespace std::chrono_literals;
using paneles::entrar::Entrar;
using paneles::menu_principal::PantallaMenu;

// Fixture for a terminal that is its own server by default: branch 7, its two terminals, and level
// 1, whose "pos" is "true". A user put on level 1 in branch 7 is therefore admitted, and each test
// adds just what differs from that.
struct Login : ::testing::Test {
  explicit Login(bool servidor = true)
      : p(sistema::prueba::contexto_de_prueba(sistema::prueba::inicio_predeterminado(),
                                              datos_login::opciones(servidor))) {
    datos_login::preparar(p.ctx);
    datos_login::nivel(p.ctx, 1, true, {{"pos", "true"}});
  }
  // The destructor body runs before the members are destroyed, so the pending screen is dropped
  // while `p` and its context still exist.
  ~Login() override { datos_login::vaciar_pendiente(p.ctx); }
  sistema::prueba::Prueba p;
  const sistema::Contexto& ctx() { return p.ctx; }
  // Texts of the queued toasts in queue order, so a comparison with a list also proves that no
  // other toast was raised.
  std::vector<std::string> avisos() {
    std::vector<std::string> v;
    for (const auto& m : p.ctx.mensajes->bloquear()->mensajes) v.push_back(m.texto);
    return v;
  }
  // Keeps the kind of each stored audit entry and drops its second half, so tests compare what was
  // recorded and in which order.
  std::vector<modelo::EventoLog> logs() {
    std::vector<modelo::EventoLog> v;
    for (const auto& [e, d] : p.almacen->registro->copia().logs) v.push_back(e);
    return v;
  }
  // Takes the code by value because the check empties the string it is given: a test can pass a
  // literal, and the emptying is verified on accepted and refused attempts alike.
  Resultado<void> intentar(std::string codigo) {
    auto r = paneles::entrar::verificar_acceso(codigo, p.ctx);
    EXPECT_TRUE(codigo.empty()) << "the attempt must empty the field";
    return r;
  }
};

// Calls the check directly, since an empty field has its own message and is not reported as a
// wrong code. User 0 stands for nobody logged in.
TEST_F(Login, CodigoVacioNoCambiaNada) {
  std::string codigo;
  auto r = paneles::entrar::verificar_acceso(codigo, ctx());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Ingrese el código de acceso");
  EXPECT_EQ(ctx().usuario->copia(), 0u);
  EXPECT_TRUE(ctx().sesiones->copia().empty());
  EXPECT_FALSE(datos_login::tomar_pendiente<PantallaMenu>(ctx()));
}

struct CasoRechazo {
  const char* nombre;
  std::string codigo;
  std::string esperado;
};

// Each user reaches a different refusal. The level's existence, its state, "pos" and the branch
// are separate conditions with separate texts, while an inactive user or an inexact code looks the
// same as an unknown code.
TEST_F(Login, RechazosConSuTexto) {
  datos_login::nivel(ctx(), 2, false, {{"pos", "true"}});
  datos_login::nivel(ctx(), 3, true, {{"pos", "false"}});
  datos_login::nivel(ctx(), 4, true, {{"pos", "0"}});
  datos_login::nivel(ctx(), 5, true, {{"pos", ""}});
  // Level 6 grants "pos" but has no "suc" key, so user 16 of branch 8 passes the "pos" condition
  // and is stopped by the branch alone.
  datos_login::nivel(ctx(), 6, true, {{"pos", "1"}});
  datos_login::usuario(ctx(), 10, "1111", 1, 0);   // inactive: skipped
  datos_login::usuario(ctx(), 11, "2222", 99);     // level missing
  datos_login::usuario(ctx(), 12, "3333", 2);      // level inactive
  datos_login::usuario(ctx(), 13, "4444", 3);      // "pos" false
  datos_login::usuario(ctx(), 14, "5555", 4);      // "pos" 0
  datos_login::usuario(ctx(), 15, "6666", 5);      // "pos" empty
  datos_login::usuario(ctx(), 16, "7777", 6, 1, 8);  // other branch, no "suc"
  datos_login::usuario(ctx(), 17, "8888", 6);      // first of two with this code: no "pos"…
  datos_login::usuario(ctx(), 18, "8888", 1);      // …the second is never examined
  // User 17 was added on level 6, which would admit it. Moving it to level 3, where "pos" is
  // "false", makes the first match for 8888 a refusal, although user 18 with the same code would
  // get in through level 1.
  ctx().sistema.usuarios->bloquear()->buscar(17)->prm_usu = 3;
  const CasoRechazo casos[] = {
      {"solo inactivo", "1111", "Código incorrecto"},
      {"nadie", "0000", "Código incorrecto"},
      {"espacio final", "2222 ", "Código incorrecto"},
      {"prefijo", "222", "Código incorrecto"},
      {"sin nivel", "2222", "Nivel de permiso no asignado o inexistente"},
      {"nivel inactivo", "3333", "Nivel de permiso inactivo"},
      {"pos false", "4444", "No autorizado para acceso a punto de venta"},
      {"pos 0", "5555", "No autorizado para acceso a punto de venta"},
      {"pos vacío", "6666", "No autorizado para acceso a punto de venta"},
      {"otra sucursal", "7777", "No autorizado para esta sucursal"},
      {"primero decide", "8888", "No autorizado para acceso a punto de venta"},
  };
  // All cases share one context. That works because a refusal leaves nothing behind, which the
  // checks after the loop confirm for the user, the sessions and the audit log.
  for (const auto& c : casos) {
    auto r = intentar(c.codigo);
    ASSERT_FALSE(r) << c.nombre;
    EXPECT_EQ(r.error(), c.esperado) << c.nombre;
  }
  EXPECT_EQ(ctx().usuario->copia(), 0u);
  EXPECT_TRUE(ctx().sesiones->copia().empty());
  EXPECT_TRUE(logs().empty());
}

// The refusing values are compared exactly: "false", "0" and "" deny, while "False" with a capital
// grants, as "1" does. "suc" set to "si" lets user 21 of branch 9 into branch 7.
TEST_F(Login, ValoresQueConcedenPos) {
  datos_login::nivel(ctx(), 2, true, {{"pos", "False"}});
  datos_login::nivel(ctx(), 3, true, {{"pos", "1"}, {"suc", "si"}});
  datos_login::usuario(ctx(), 20, "1", 2);
  datos_login::usuario(ctx(), 21, "2", 3, 1, 9);  // other branch, "suc" granted
  EXPECT_TRUE(intentar("1"));
  EXPECT_EQ(ctx().usuario->copia(), 20u);
  (void)Entrar::nuevo(ctx());
  // Building the login screen just before this logged user 20 out, so the second attempt starts
  // from user 0 as a real change of user would.
  EXPECT_TRUE(intentar("2"));
  EXPECT_EQ(ctx().usuario->copia(), 21u);
}

// On the server the session is opened within the call, so user, session, log and pending menu can
// be checked at once, without the waiting that the client tests need.
TEST_F(Login, EnElServidorAbreLaSesionYPasaAlMenu) {
  datos_login::usuario(ctx(), 5, "1111", 1);
  ASSERT_TRUE(intentar("1111"));
  EXPECT_EQ(ctx().usuario->copia(), 5u);
  const auto s = ctx().sesiones->copia();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].usu, 5);
  EXPECT_EQ(s[0].trm, 1);
  EXPECT_EQ(logs(), std::vector{modelo::EventoLog::AccesoEntrar});
  // The menu leaves the switch and belongs to this local, which is destroyed at the end of the
  // test body, before the fixture and its context.
  auto menu = datos_login::tomar_pendiente<PantallaMenu>(ctx());
  ASSERT_TRUE(menu);
  // The menu starts with no option shown and the request to choose the first one still standing;
  // the choice itself has not been made yet.
  EXPECT_TRUE(menu->elegir_primera);
  EXPECT_TRUE(menu->opcion_mostrada.empty());
  EXPECT_FALSE(menu->primera_opcion);
}

TEST_F(Login, ActivoEnOtraTerminalSeRechazaConAvisoYSeQuedaEnElLogin) {
  datos_login::usuario(ctx(), 5, "1111", 1);
  // User 5 already holds a session on terminal 2. The toast gets "Caja 2" from the terminal table
  // filled by `preparar`, not from the session.
  ctx().sesiones->bloquear()->push_back({5, 2, {}});
  auto r = intentar("1111");
  EXPECT_TRUE(r) << "a refused registration is reported by a toast";
  EXPECT_EQ(avisos(), std::vector<std::string>{"Usuario activo en \"Caja 2\""});
  // The call reports success here, so the result alone does not tell whether someone got in. The
  // user still being 0 and the missing menu do.
  EXPECT_EQ(ctx().usuario->copia(), 0u);
  EXPECT_EQ(ctx().sesiones->copia().size(), 1u);
  EXPECT_TRUE(logs().empty());
  EXPECT_FALSE(datos_login::tomar_pendiente<PantallaMenu>(ctx()));
}

TEST_F(Login, SalirRegistraAlUsuarioQueSaleYQuitaLasSesionesDeLaTerminal) {
  datos_login::usuario(ctx(), 5, "1111", 1);
  ASSERT_TRUE(intentar("1111"));
  ctx().sesiones->bloquear()->push_back({9, 1, {}});  // another of this terminal
  ctx().sesiones->bloquear()->push_back({8, 2, {}});  // one elsewhere stays
  std::uint32_t usuario_en_log = 99;
  (void)usuario_en_log;
  // Building the login screen is what logs out. Sessions {5, 1} and {9, 1} go because they belong
  // to terminal 1, whoever their user is, and {8, 2} stays. The exit entry depends on the current
  // user, so it has to be made before that is set to 0.
  Entrar e = Entrar::nuevo(ctx());
  EXPECT_EQ(logs(), (std::vector{modelo::EventoLog::AccesoEntrar, modelo::EventoLog::AccesoSalir}));
  EXPECT_EQ(ctx().usuario->copia(), 0u);
  const auto s = ctx().sesiones->copia();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].usu, 8);
  EXPECT_TRUE(e.codigo.empty());
  EXPECT_TRUE(e.imagen.empty());
  // -1 means no picture chosen yet, so the first rotation lands on index 0.
  EXPECT_EQ(e.indice_imagen, -1);
  EXPECT_EQ(e.ultima_actividad, p.reloj->ahora());
  EXPECT_EQ(e.ultima_rotacion, p.reloj->ahora());

  // Nobody logged in: no audit entry, the terminal's sessions still go.
  ctx().sesiones->bloquear()->push_back({9, 1, {}});
  (void)Entrar::nuevo(ctx());
  // The count stays at the two entries from before, as user 0 has no exit to record, while the
  // stray {9, 1} is removed and {8, 2} is again the one left.
  EXPECT_EQ(logs().size(), 2u);
  EXPECT_EQ(ctx().sesiones->copia().size(), 1u);
}

TEST_F(Login, ConHuellasElLoginPoneElLectorEnVerificacion) {
  std::vector<std::string> llamadas;
  // The service is set without a context, so it outlasts this fixture. The second callback fails
  // on purpose, to show that a reader error ends as a toast and does not stop the login screen.
  paneles::entrar::poner_servicio_huella(
      {[&](const sistema::Contexto&) { llamadas.push_back("iniciar"); },
       [&](const sistema::Contexto&, bool registro) -> Resultado<void> {
         llamadas.push_back(registro ? "registrar" : "verificar");
         return falla("No se pudo enviar al lector");
       }});
  // Starts as true so that both outcomes can be seen: untouched without fingerprints, cleared once
  // they are enabled.
  ctx().huella.asistencia_forzada->poner(true);
  (void)Entrar::nuevo(ctx());
  EXPECT_TRUE(llamadas.empty()) << "without fingerprints the reader is left alone";
  EXPECT_TRUE(ctx().huella.asistencia_forzada->copia());

  ctx().sistema.configuracion->bloquear()->usa_biometrico = true;
  Entrar e = Entrar::nuevo(ctx());
  // The callbacks refer to the local `llamadas`, so they must be removed before this test returns;
  // otherwise a later login could call into a destroyed vector.
  paneles::entrar::poner_servicio_huella({});
  // The reader is started before it is given a mode, and `registro` arrives as false, which the
  // callback notes as "verificar".
  EXPECT_EQ(llamadas, (std::vector<std::string>{"iniciar", "verificar"}));
  EXPECT_FALSE(ctx().huella.asistencia_forzada->copia());
  EXPECT_EQ(avisos(), std::vector<std::string>{"No se pudo enviar al lector"});
  EXPECT_EQ(ctx().mensajes->copia().mensajes.at(0).duracion_ms, 6000);
  EXPECT_EQ(e.indice_imagen, -1) << "the login state is built anyway";
}

TEST_F(Login, UnFalloAlGuardarElLogNoDetieneLaEntrada) {
  datos_login::usuario(ctx(), 5, "1111", 1);
  // Makes the store fail when saving the audit entry. Entry must not depend on that write: the
  // user is set and the menu is pending all the same.
  p.almacen->registro->bloquear()->fallar_log = true;
  ASSERT_TRUE(intentar("1111"));
  EXPECT_EQ(ctx().usuario->copia(), 5u);
  EXPECT_TRUE(datos_login::tomar_pendiente<PantallaMenu>(ctx()));
}

/// Waits (bounded) until `cond` holds.
template <class F>
bool hasta(F cond) {
  // 4000 rounds of 5 ms give about 20 seconds at most. A passing test leaves as soon as the
  // condition holds, so the bound costs time just on failure.
  for (int i = 0; i < 4000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One more look after the last sleep, in case the condition came true during it.
  return cond();
}

/// A client terminal whose sync layer is stopping: the job's pull and push
/// leave at once, so what is left to see is the change, the busy count and
/// the turn.
struct LoginCliente : Login {
  // `detener` is set before a test can start a job, so no job sees the sync layer running.
  LoginCliente() : Login(false) { ctx().vireon->bloquear()->detener = true; }
  // The count lies behind a second lock inside `vireon`, so both are held for the read. The result
  // is copied out, and neither lock is kept while a test waits.
  std::uint32_t ocupado() {
    auto v = ctx().vireon->bloquear();
    return v->conexion.estado->bloquear()->ocupado;
  }
};

TEST_F(LoginCliente, ElTrabajoRegistraBajoElTurnoYBajaLaMarca) {
  datos_login::usuario(ctx(), 5, "1111", 1);
  // Hold the exchange turn so the job waits: the call returns at once.
  auto turno = ctx().vireon->bloquear()->conexion.turno;
  // `turno` is a copy of the handle, so the lock on `vireon` is already released here and just the
  // exchange turn is held. Keeping `vireon` locked would block `ocupado`, which locks it too.
  std::unique_lock g(*turno);
  ASSERT_TRUE(intentar("1111"));
  EXPECT_TRUE(hasta([&] { return ocupado() == 1; })) << "busy before it takes the turn";
  // The job needs the turn to register, so with the turn held neither the user nor the menu can
  // have changed yet.
  EXPECT_EQ(ctx().usuario->copia(), 0u);
  EXPECT_FALSE(datos_login::tomar_pendiente<PantallaMenu>(ctx()));
  g.unlock();
  // The job runs on another thread, so the user and the busy count are awaited together. Waiting
  // for the user alone could let the checks run before the job has finished.
  ASSERT_TRUE(hasta([&] { return ctx().usuario->copia() == 5u && ocupado() == 0; }));
  EXPECT_TRUE(datos_login::tomar_pendiente<PantallaMenu>(ctx()));
  // After `g.unlock()` this thread no longer owns the turn, so it may try it again, and the
  // destructor of `g` leaves it alone.
  EXPECT_TRUE(turno->try_lock()) << "the job released the turn";
  turno->unlock();
}

TEST_F(LoginCliente, RechazadoTambienTermina) {
  datos_login::usuario(ctx(), 5, "1111", 1);
  ctx().sesiones->bloquear()->push_back({5, 2, {}});
  ASSERT_TRUE(intentar("1111"));
  // The absence of a menu proves something just once the job is over, hence the wait for the toast
  // and for the count to return to 0.
  ASSERT_TRUE(hasta([&] { return !avisos().empty() && ocupado() == 0; }));
  EXPECT_EQ(avisos(), std::vector<std::string>{"Usuario activo en \"Caja 2\""});
  EXPECT_FALSE(datos_login::tomar_pendiente<PantallaMenu>(ctx()));
}

// The user is set directly, with no login job before it, so the one job to wait for is the one
// that logs out. It removes {5, 1} and leaves {6, 2} of the other terminal.
TEST_F(LoginCliente, SalirLiberaLasSesionesPorElTrabajo) {
  ctx().sesiones->bloquear()->push_back({5, 1, {}});
  ctx().sesiones->bloquear()->push_back({6, 2, {}});
  ctx().usuario->poner(5);
  (void)Entrar::nuevo(ctx());
  ASSERT_TRUE(hasta([&] { return ctx().sesiones->copia().size() == 1 && ocupado() == 0; }));
  const auto s = ctx().sesiones->copia();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].trm, 2);
}

// ---------------------------------------------------------------------------
// Input and the idle view
// ---------------------------------------------------------------------------

SDL_Event texto(const char* t) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The text is cut to fit SDL's fixed buffer and always terminated.
  std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
  return e;
}
// Just the scancode is filled and the key symbol stays 0, so the tests that press Return show that
// the screen goes by scancode.
SDL_Event tecla(SDL_Scancode s) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = s;
  return e;
}
SDL_Event de_tipo(Uint32 tipo) {
  SDL_Event e{};
  e.type = tipo;
  return e;
}

TEST_F(Login, TecladoFisico) {
  datos_login::usuario(ctx(), 5, "ab12", 1);
  Entrar e = Entrar::nuevo(ctx());
  // Ten seconds pass before typing, so the activity time checked below can only come from the
  // events and not from the construction of the screen.
  p.reloj->avanzar(10s);
  // Were Backspace to delete, the result would be "ab2" and not "ab12".
  const SDL_Event ev[] = {texto("ab"), texto("1"), tecla(SDL_SCANCODE_BACKSPACE), texto("2")};
  paneles::entrar::atender_teclado(e, ev, ctx());
  EXPECT_EQ(e.codigo, "ab12") << "Backspace does nothing";
  EXPECT_EQ(e.ultima_actividad, p.reloj->ahora());
  EXPECT_EQ(paneles::entrar::puntos_codigo(e.codigo.size()), "🔵🔵🔵🔵");
  const SDL_Event enter[] = {tecla(SDL_SCANCODE_RETURN)};
  paneles::entrar::atender_teclado(e, enter, ctx());
  EXPECT_TRUE(e.codigo.empty());
  EXPECT_EQ(ctx().usuario->copia(), 5u);
}

TEST_F(Login, EnterConCodigoErroneoDaAvisoRojo) {
  Entrar e = Entrar::nuevo(ctx());
  // Text and Return arrive in the same batch, so the digit must be added before Return is handled;
  // otherwise the message would be the one for an empty code.
  const SDL_Event ev[] = {texto("9"), tecla(SDL_SCANCODE_RETURN)};
  paneles::entrar::atender_teclado(e, ev, ctx());
  const auto cola = ctx().mensajes->copia();
  ASSERT_EQ(cola.mensajes.size(), 1u);
  EXPECT_EQ(cola.mensajes[0].texto, "Código incorrecto");
  EXPECT_EQ(cola.mensajes[0].color, mensajes::kRojo);
  EXPECT_TRUE(cola.mensajes[0].temporal);
  EXPECT_EQ(cola.mensajes[0].duracion_ms, 6000);
}

TEST_F(Login, SoloTeclasBotonesYToquesReinicianElReloj) {
  Entrar e = Entrar::nuevo(ctx());
  const auto inicio = e.ultima_actividad;
  // 31 seconds is past the 30-second limit, so the screen is already idle and movement or the
  // wheel must leave it so.
  p.reloj->avanzar(31s);
  const SDL_Event pasivos[] = {de_tipo(SDL_MOUSEMOTION), de_tipo(SDL_MOUSEWHEEL)};
  paneles::entrar::atender_teclado(e, pasivos, ctx());
  EXPECT_EQ(e.ultima_actividad, inicio);
  EXPECT_TRUE(paneles::entrar::inactivo(e, p.reloj->ahora()));
  // Each round first lets the limit pass again, so each kind of event has to end the idle state by
  // itself. The key event has scancode 0: a key with no function counts as activity too.
  for (Uint32 t : {SDL_MOUSEBUTTONDOWN, SDL_FINGERDOWN, SDL_KEYDOWN}) {
    p.reloj->avanzar(31s);
    const SDL_Event ev[] = {de_tipo(t)};
    paneles::entrar::atender_teclado(e, ev, ctx());
    EXPECT_FALSE(paneles::entrar::inactivo(e, p.reloj->ahora())) << t;
  }
  // Counted from the last event, 29,999 ms is still active and 30,000 ms is idle, so the limit
  // itself belongs to the idle side.
  p.reloj->avanzar(29999ms);
  EXPECT_FALSE(paneles::entrar::inactivo(e, p.reloj->ahora()));
  p.reloj->avanzar(1ms);
  EXPECT_TRUE(paneles::entrar::inactivo(e, p.reloj->ahora()));
}

TEST_F(Login, RotacionDeFondos) {
  using modelo::archivos::InfoPic;
  // The folder must be exactly "fnd/": "ico/" and "fnd" without the slash are skipped. The index
  // counts within the three that remain, so "c.png" is 2 although it stands fifth in the list.
  const std::vector<InfoPic> lista = {
      {"fnd/", "a.png", "", ""}, {"ico/", "x.png", "", ""}, {"fnd/", "b.png", "", ""},
      {"fnd", "no.png", "", ""}, {"fnd/", "c.png", "", ""}};
  Entrar e = Entrar::nuevo(ctx());
  std::vector<std::int32_t> indices;
  std::vector<std::string> imagenes;
  // The later time is passed in without moving the clock, so the rounds below still start at 0 and
  // complete their first 30 seconds exactly.
  paneles::entrar::rotar_imagen(e, lista, p.reloj->ahora() + 29s);
  EXPECT_EQ(e.indice_imagen, -1) << "not yet";
  for (int i = 0; i < 4; ++i) {
    p.reloj->avanzar(30s);
    paneles::entrar::rotar_imagen(e, lista, p.reloj->ahora());
    indices.push_back(e.indice_imagen);
    imagenes.push_back(e.imagen);
  }
  EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 1, 2, 0}));
  EXPECT_EQ(imagenes, (std::vector<std::string>{"fnd/a.png", "fnd/b.png", "fnd/c.png", "fnd/a.png"}));

  // Without backgrounds the time moves on and the picture stays.
  Entrar vacio = Entrar::nuevo(ctx());
  p.reloj->avanzar(30s);
  paneles::entrar::rotar_imagen(vacio, {}, p.reloj->ahora());
  EXPECT_EQ(vacio.indice_imagen, -1);
  EXPECT_TRUE(vacio.imagen.empty());
  EXPECT_EQ(vacio.ultima_rotacion, p.reloj->ahora());
}

TEST(MedidasLogin, ColumnaEIdioma) {
  // The column takes 40% of the width, 409.6 of 1024, but at least 300: 700 would give 280. At 500
  // it takes the whole width instead.
  EXPECT_FLOAT_EQ(paneles::entrar::ancho_columna_codigo(1024), 409.6f);
  EXPECT_FLOAT_EQ(paneles::entrar::ancho_columna_codigo(700), 300);
  EXPECT_FLOAT_EQ(paneles::entrar::ancho_columna_codigo(500), 500);
  const auto sin = paneles::entrar::medidas_codigo(300, 600, false);
  EXPECT_FLOAT_EQ(sin.alto_teclado, 10);
  // With the flag off the keyboard height shrinks to 10 and the space above is (520 - 110) / 2 =
  // 205.
  EXPECT_FLOAT_EQ(sin.espacio_superior, (520 - 110) * 0.5f);
  EXPECT_FLOAT_EQ(paneles::entrar::medidas_codigo(300, 900, true).alto_teclado, 312.5f);
  EXPECT_FLOAT_EQ(paneles::entrar::medidas_codigo(300, 900, true).ancho, 250);
  EXPECT_EQ(paneles::entrar::codigo_idioma(4), "It");
  // 4 is the last index with a language; one past it gives a placeholder text.
  EXPECT_EQ(paneles::entrar::codigo_idioma(5), "???");
}

}  // namespace

namespace {

TEST(MedidasLogin, ElFondoCubreLaVentanaSinDeformarseYElLogoCabe) {
  using controles_ui::disposicion::Rect;
  const Rect area{ImVec2(0, 0), ImVec2(1280, 800)};  // ratio 1.6
  struct Caso {
    const char* nombre;
    ImVec2 imagen;
    Rect esperado;
  };
  // A 200x100 picture has ratio 2, wider than 1.6: at height 800 it is 1600 wide, and the extra
  // 320 is split into 160 on each side. A square one becomes 1280x1280, with 240 hidden above and
  // below. A picture without size has no ratio and takes the area itself.
  const Caso casos[] = {
      {"wider picture: as high as the window", ImVec2(200, 100), {ImVec2(-160, 0), ImVec2(1440, 800)}},
      {"taller picture: as wide as the window", ImVec2(100, 100), {ImVec2(0, -240), ImVec2(1280, 1040)}},
      {"same ratio", ImVec2(16, 10), area},
      {"no size", ImVec2(0, 0), area},
  };
  for (const auto& c : casos) {
    const Rect r = paneles::entrar::rect_cubrir(area, c.imagen);
    EXPECT_FLOAT_EQ(r.min.x, c.esperado.min.x) << c.nombre;
    EXPECT_FLOAT_EQ(r.min.y, c.esperado.min.y) << c.nombre;
    EXPECT_FLOAT_EQ(r.max.x, c.esperado.max.x) << c.nombre;
    EXPECT_FLOAT_EQ(r.max.y, c.esperado.max.y) << c.nombre;
  }
  // The smaller of the two scales wins, and it may enlarge: 600/400 = 1.5 against 300/100 = 3
  // gives 600x150. For the tall logo, 0.75 against 6 gives 75x300.
  const ImVec2 logo = paneles::entrar::tam_ajustado(ImVec2(600, 300), ImVec2(400, 100));
  EXPECT_FLOAT_EQ(logo.x, 600);
  EXPECT_FLOAT_EQ(logo.y, 150);
  const ImVec2 alto = paneles::entrar::tam_ajustado(ImVec2(600, 300), ImVec2(100, 400));
  EXPECT_FLOAT_EQ(alto.x, 75);
  EXPECT_FLOAT_EQ(alto.y, 300);
}

}  // namespace
