#pragma once
// What the frame draws: the current screen, or the update-required screen.
// (The window's other shared state lives in `sistema::Contexto`.)
#include <cstdint>

namespace interface {

enum class ModoAplicacion : std::uint8_t {
  normal = 0,
  actualizacion = 1,
};

}  // namespace interface
