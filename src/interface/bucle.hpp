#pragma once
// The run loop: one SDL window with an OpenGL 3 context, Dear ImGui's SDL2
// and OpenGL3 backends, and the application object. The loop sleeps in
// SDL_WaitEventTimeout until input or the earliest redraw deadline; a
// minimised window draws nothing. Returns the process exit code: 0 after the
// window is closed, 1 when the loop cannot start (the reason goes to standard
// error).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "interface/aplicacion.hpp"
#include "librerias/img.hpp"
#include "sistema/texturas.hpp"

namespace interface {

struct OpcionesVentana {
  std::string titulo;
  librerias::img::Imagen icono;  // RGBA; an empty icon sets none
  std::optional<bool> pantalla_completa;  // none: the shell's default (windowed)
  bool siempre_visible = false;
  int ancho_minimo = 1024;
  int alto_minimo = 700;
};

/// The texture factory the loop hands the picture store, for the OpenGL
/// context current on this thread: RGBA, linear filtering, clamped at the
/// edges (a repeating texture's filter would bleed one edge of an icon into
/// the other). Each texture made or freed adds one to `cambios`. Empty when
/// the context lacks an entry point.
sistema::texturas::FabricaTexturas fabrica_texturas_gl(std::shared_ptr<std::uint64_t> cambios);

/// Whether the OpenGL renderer named `renderer` rasterises in software.
bool renderer_software(std::string_view renderer);

int ejecutar(const OpcionesVentana& opciones,
             const std::function<std::unique_ptr<Aplicacion>()>& fabrica);

}  // namespace interface
