#pragma once
// The SDL events of the current frame, in the order they arrived. Dear ImGui
// 1.86 keeps only the state at the start of a frame (a key down, a button
// down), so two presses or a press and a release between two frames are lost
// there; the rules that need the order read this list instead. The run loop
// fills it before each frame and empties it after; the headless tests feed
// it alongside the state they write into ImGui's io.
#include <string>
#include <vector>

#include <SDL.h>

namespace controles_ui::eventos {

/// The events of the frame being drawn.
const std::vector<SDL_Event>& del_cuadro();

void agregar(const SDL_Event& e);
void limpiar();

/// The text typed in this frame (SDL_TEXTINPUT), in order.
std::string texto_escrito();

/// Whether a key went down in this frame (SDL_KEYDOWN, repeats included).
bool tecla_presionada(SDL_Scancode tecla);

/// Number of touches that began in this frame (SDL_FINGERDOWN).
int toques_iniciados();

/// Whether the frame carries any input (keys, text, pointer, touch, wheel).
bool hay_entrada();

}  // namespace controles_ui::eventos
