#pragma once
// The login screen and the opening and closing of an operator's session.
//
// `verificar_acceso` turns a typed access code into a session: the first
// active user whose code matches decides (compared in constant time over the
// whole code), his level must grant "pos", and "suc" when he belongs to
// another branch. On the local server the session is registered at once; any
// other terminal starts `trabajo_entrar`, which pulls from the local server,
// registers and pushes. `Entrar::nuevo` closes the session of this terminal
// (audit entry, session user 0, this terminal's sessions removed) and gives
// the state of a fresh login screen.
//
// The access code is a secret: it is never logged, never drawn (one dot per
// byte) and wiped from memory as soon as an attempt has used it.
//
// A client job runs its change through the sync client's routine: busy
// mark, the exchange turn, pull, change, push.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "controles_ui/colores.hpp"
#include "controles_ui/disposicion.hpp"
#include "interface/pantalla.hpp"
#include "librerias/reloj.hpp"
#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace modelo::archivos {
struct InfoPic;
}

namespace paneles::entrar {

/// Seconds without activity after which the login screen shows its pictures,
/// and between two pictures.
inline constexpr std::int64_t SEGUNDOS_INACTIVO = 30;
/// The picture-list folder of the idle view's background pictures.
inline constexpr std::string_view CARPETA_FONDOS = "fnd/";
/// The idle view's fill when the branch has no background picture: dark, so
/// that its white texts stay readable.
inline constexpr controles_ui::Color RESPALDO_INACTIVO = controles_ui::rgb(0x24, 0x1B, 0x45);
/// How long the login's refusals stay on screen.
inline constexpr float VIDA_AVISO_MS = 6000;

/// The fingerprint service as the login screen drives it. Each may be empty
/// (no fingerprint subsystem yet: nothing is started).
struct ServicioHuella {
  std::function<void(const sistema::Contexto&)> iniciar;  // starts it; nothing when it runs
  /// Puts it into register (true) or verify (false) mode; an error text when
  /// the service could not be told.
  std::function<Resultado<void>(const sistema::Contexto&, bool registro)> cambiar_modo;
};

/// Replaces the fingerprint service the login screen uses from now on.
void poner_servicio_huella(ServicioHuella servicio);

/// What a client job needs: its own handle on the shared state.
struct TrabajoSesion {
  sistema::Contexto ctx;
  std::int32_t usuario = 0;  // the user to log in (login job only)
};

/// A job record for `ctx`: a clone of it.
TrabajoSesion preparar_trabajo(const sistema::Contexto& ctx, std::int32_t usuario = 0);

/// Runs `cambio` as a client job's change through
/// `librerias::vireon::cliente::cambio_sincronizado` (busy count, turn,
/// pull, change, push). A failure inside becomes a red "Pánico: " toast.
void secuencia_cliente(TrabajoSesion& t, const std::function<void()>& cambio);

/// Checks `codigo` and opens the session (see the file comment). `codigo` is
/// left empty by every non-empty attempt. An error is the refusal text; a
/// refused session registration is reported as a toast and gives Ok.
Resultado<void> verificar_acceso(std::string& codigo, const sistema::Contexto& ctx);

/// Registers the session of `usuario` at this terminal; on acceptance sets
/// the session user, writes the audit entry and hands over to the main menu.
/// A refusal is a red toast. Both logins open their sessions through it.
void abrir_sesion(const sistema::Contexto& ctx, std::int32_t usuario);

/// The session opening of a client terminal, run in its own thread: busy
/// mark, pull, registration (toast on refusal; session user, audit entry and
/// the main menu when accepted), push, busy mark cleared.
void trabajo_entrar(TrabajoSesion trabajo);

/// The session release of a client terminal: busy mark, pull, removal of
/// this terminal's sessions, push, busy mark cleared.
void liberar_sesion_terminal(TrabajoSesion trabajo);

/// Starts a job in a detached thread. False when no thread could be started
/// (reported as a toast).
bool lanzar(const sistema::Contexto& ctx, void (*trabajo)(TrabajoSesion), TrabajoSesion datos);

/// The login screen.
///
/// `nuevo`, with fingerprints in use, starts the fingerprint service, puts
/// it into verify mode (an error is a red toast; the state is built anyway)
/// and clears the attendance prompt, before it closes the session.
class Entrar final : public interface::Pantalla {
 public:
  /// Closes this terminal's session and builds a fresh login state.
  static Entrar nuevo(const sistema::Contexto& ctx);

  Entrar(Entrar&&) = default;
  Entrar& operator=(Entrar&&) = default;
  ~Entrar() override;

  /// The clock's minute, the idle view's start and turn, and the label's
  /// countdown are its deadlines; the fingerprint link, the sync pulls and
  /// the jobs ask for the rest.
  void mostrar(sistema::Contexto& ctx) override;
  /// One frame of the screen.
  void mostrar(const sistema::Contexto& ctx);

  std::string codigo;             // the access code typed so far (secret)
  std::string imagen;             // texture shown by the idle view; empty before the first
  librerias::Instante ultima_actividad;  // last key, pointer-button or touch event
  librerias::Instante ultima_rotacion;   // last picture change of the idle view
  std::int32_t indice_imagen = -1;       // position of the picture among the backgrounds

 private:
  explicit Entrar(sistema::Contexto ctx) : ctx_(std::move(ctx)) {}
  sistema::Contexto ctx_;  // the screen's handle on the shared state
};

/// Empties a secret text so that its bytes do not stay in memory.
void borrar_secreto(std::string& s);

/// Whether the idle view is due: `SEGUNDOS_INACTIVO` whole seconds or more
/// since the last activity.
bool inactivo(const Entrar& e, librerias::Instante ahora);

/// The idle view's picture step: when `SEGUNDOS_INACTIVO` whole seconds have
/// passed since the last change, the next background picture (after the
/// last, the first again); the rotation time moves on also when there is
/// none.
void rotar_imagen(Entrar& e, std::span<const modelo::archivos::InfoPic> imagenes,
                  librerias::Instante ahora);

/// The input of one frame: typed text goes into the code whatever it holds,
/// key presses, pointer buttons and touches count as activity, Enter
/// submits (a refusal becomes a red toast). Other events do nothing.
void atender_teclado(Entrar& e, std::span<const SDL_Event> eventos, const sistema::Contexto& ctx);

/// One dot per byte of the code.
std::string puntos_codigo(std::size_t bytes);

/// "Es", "En", "Pt", "Fr", "It" for languages 0 to 4; "???" otherwise.
std::string_view codigo_idioma(std::uint32_t idioma);

/// The width of the code column in a window `w` wide.
float ancho_columna_codigo(float w);

/// The code panel's measures for an available area: column width, keypad
/// height, and the space above that centres the content.
struct MedidasCodigo {
  float ancho = 0;
  float alto_teclado = 0;
  float espacio_superior = 0;
};
MedidasCodigo medidas_codigo(float ancho_disponible, float alto_disponible, bool sin_teclado);

/// The clock column of the login screen's top row: the time ("3:07 PM") in
/// 26 × `escala` points over the date ("5 Ene 2026") in 12 × `escala`, both
/// in `color`, right-aligned.
void columna_reloj(const sistema::Contexto& ctx, controles_ui::Color color, float escala);

/// The rectangle that covers `area` with a picture of size `imagen`, keeping
/// its aspect ratio and centred (the overflow falls outside the area). The
/// area itself when the picture has no size.
controles_ui::disposicion::Rect rect_cubrir(const controles_ui::disposicion::Rect& area, ImVec2 imagen);

/// The size of a picture of size `imagen` fitted, with its aspect ratio,
/// within `limite`; `limite` itself when the picture has no size.
ImVec2 tam_ajustado(ImVec2 limite, ImVec2 imagen);

}  // namespace paneles::entrar
