/*
 * Keeps one process-wide list of SDL events and answers each question by scanning it from the
 * front, so the answers reflect what has been added since the last `limpiar`.
 */
#include "controles_ui/eventos.hpp"

namespace controles_ui::eventos {

namespace {
std::vector<SDL_Event>& lista() {
  static std::vector<SDL_Event> l;
  return l;
}
}  // namespace

// This is the live list, not a copy: `agregar` and `limpiar` invalidate iterators into it.
const std::vector<SDL_Event>& del_cuadro() { return lista(); }

void agregar(const SDL_Event& e) { lista().push_back(e); }

void limpiar() { lista().clear(); }

std::string texto_escrito() {
  std::string t;
  for (const SDL_Event& e : lista())
    if (e.type == SDL_TEXTINPUT) t += e.text.text;
  return t;
}

bool tecla_presionada(SDL_Scancode tecla) {
  for (const SDL_Event& e : lista())
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == tecla) return true;
  return false;
}

int toques_iniciados() {
  int n = 0;
  for (const SDL_Event& e : lista())
    if (e.type == SDL_FINGERDOWN) ++n;
  return n;
}

// Other types, such as window events, do not count as input.
bool hay_entrada() {
  for (const SDL_Event& e : lista()) {
    switch (e.type) {
      case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_TEXTEDITING:
      case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL: case SDL_FINGERDOWN: case SDL_FINGERUP: case SDL_FINGERMOTION:
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace controles_ui::eventos
