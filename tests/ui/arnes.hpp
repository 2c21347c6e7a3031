#pragma once
// The headless GUI harness: a Dear ImGui context with the program's font
// atlas and no renderer, frames stepped on a fixed clock, the mouse, touches
// and keys written into io before each frame (and the matching SDL events fed
// to the per-frame event list), and widgets found by the path, label or id
// the wrappers recorded in the last frame. Every frame stepped is checked for
// duplicated ids and, unless a test turns it off, by the layout check
// (`revisar_disposicion`): what a person would see cut, hidden, unreadable
// or out of reach fails the test with the paths and rectangles found.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <SDL.h>
#include <imgui.h>

#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "librerias/reloj.hpp"

namespace arnes {

/// How long a wait for a job's thread may take before the test gives up:
/// what a loaded two-core machine needs. A wait ends as soon as its
/// condition holds, so the limit costs only a failing run.
inline constexpr std::chrono::seconds kEspera{60};

class Arnes {
 public:
  explicit Arnes(ImVec2 pantalla = ImVec2(1280, 800));
  ~Arnes();
  Arnes(const Arnes&) = delete;
  Arnes& operator=(const Arnes&) = delete;

  /// The frame body, run between NewFrame and Render.
  std::function<void()> dibujar;

  /// Steps `n` frames, each `paso` later on the clock.
  void cuadro(int n = 1);
  /// Frames, each with a short real pause for the jobs' threads, until
  /// `cond` holds (at most `limite` of real time).
  template <class F>
  bool cuadros_hasta(F cond, std::chrono::milliseconds limite = kEspera) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!cond()) {
      if (std::chrono::steady_clock::now() > fin) return false;
      cuadro();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  /// The clock the frames advance; toasts and screens read it.
  std::shared_ptr<librerias::RelojFijo> reloj;
  std::chrono::milliseconds paso{16};

  // Input, applied to the next frame.
  void mover(ImVec2 p);
  void presionar(int boton = 0);
  void soltar(int boton = 0);
  void rueda(float pasos);
  void tecla(SDL_Scancode t, bool abajo);
  void escribir(std::string_view texto);
  void evento(const SDL_Event& e);

  /// A click on a widget found by `que`: moves there (one frame), presses
  /// (one frame) and releases (one frame). Fails the test when not found.
  bool clic(std::string_view que);
  /// Taps (hovers) the four points 10 % in from the corners of `e`'s box,
  /// a frame each, and says which of them do not reach it ("" when all do).
  std::string revisar_esquinas(const controles_ui::registro::Entrada& e);
  /// `revisar_esquinas` for every entry of the last frame of these classes.
  std::string revisar_esquinas_de(std::initializer_list<std::string_view> clases);

  /// Keeps the last frame as a picture `nombre`.png drawn by the program's
  /// OpenGL renderer, when QUOVI_GALERIA names a folder (and a display is
  /// there); nothing otherwise.
  void foto(const std::string& nombre);

  /// Whether every frame stepped is put through the layout check, and
  /// whether that check looks for text over text and cut cells too.
  bool revisar = true;
  bool revisar_textos = true;

  /// A click at a point of the screen, in three frames.
  void clic_en(ImVec2 p);
  /// A touch on a widget: SDL finger events with the pointer moved along.
  bool tocar(std::string_view que);
  /// Presses and releases a key over two frames.
  void pulsar(SDL_Scancode t);

  /// The widget of the last frame found by exact path, by path suffix
  /// ("/<que>") or by visible label, in that order; null if none. The
  /// pointer stays valid for the harness's life: it is that frame's entry,
  /// not updated by later frames.
  const controles_ui::registro::Entrada* buscar(std::string_view que) const;
  bool existe(std::string_view que) const { return buscar(que) != nullptr; }
  /// Every entry of the last frame.
  const std::vector<controles_ui::registro::Entrada>& entradas() const;

  /// The name of the window on top under point `p`, as of the last frame.
  std::string ventana_en(ImVec2 p) const;

  ImGuiContext* contexto() const { return ctx_; }
  int cuadros() const { return cuadros_; }

 private:
  ImGuiContext* ctx_ = nullptr;
  ImVec2 raton_{-1, -1};
  bool botones_[5] = {};
  float rueda_ = 0;
  std::vector<SDL_Event> pendientes_;
  int cuadros_ = 0;
  mutable std::deque<controles_ui::registro::Entrada> halladas_;  // what buscar handed out
};

/// Names of the ids drawn twice in the last frame ("" when none).
std::string ids_repetidos(const std::vector<controles_ui::registro::Entrada>& entradas);

/// The layout check over a frame just drawn in `ctx`: one line per finding
/// ("" when none).
///  - two interactive items of one window overlapping by more than 1 px,
///    unless one is declared drawn inside the other;
///  - two labels of one window overlapping in the same way (text over text);
///  - a table cell's text wider than its cell (it pushes its column past
///    the heading's);
///  - an item partly outside the area its window shows, where no window
///    around it can scroll to it;
///  - a button's label wider than the button (cut text);
///  - a character with no glyph in the font it was drawn with;
///  - text against its own fill below a contrast ratio of 3:1;
///  - a window larger than the display or partly off it.
/// An entry that declares an exception (its reason) is not checked; without
/// `textos` the two text findings are left out.
std::string revisar_disposicion(const std::vector<controles_ui::registro::Entrada>& entradas,
                                const std::vector<controles_ui::registro::Revision>& revisiones, ImGuiContext& ctx,
                                bool textos = true);

/// WCAG's contrast ratio of two opaque colours (1 to 21).
float contraste(ImVec4 a, ImVec4 b);

/// Visible labels that are empty (or blank) in `otras` where the entry at
/// the same path in `espanol` has text.
std::string etiquetas_vacias(const std::vector<controles_ui::registro::Entrada>& espanol,
                             const std::vector<controles_ui::registro::Entrada>& otras);

}  // namespace arnes
