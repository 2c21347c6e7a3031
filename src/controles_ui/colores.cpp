/*
 * Converts 8-bit colours between straight and premultiplied alpha, packs them for Dear ImGui and
 * measures contrast. A result of `multiplicar` must be packed by `imgui_premultiplicado`, since
 * `imgui` would let its alpha darken it twice.
 */
#include "controles_ui/colores.hpp"

#include <algorithm>
#include <cmath>

namespace controles_ui {

namespace {
// Adding half of `alfa` rounds to nearest: 64 at alpha 128 gives 16384 / 128 = 128. `alfa` must
// not be 0; `a_recta` returns before that case.
std::uint8_t dividir(std::uint8_t canal, std::uint8_t alfa) {
  const unsigned v = (static_cast<unsigned>(canal) * 255u + alfa / 2u) / alfa;
  return static_cast<std::uint8_t>(std::min(v, 255u));
}
std::uint8_t escalar(std::uint8_t canal, float f) {
  return static_cast<std::uint8_t>(std::lround(static_cast<float>(canal) * f));
}
}  // namespace

Color a_recta(Color p) {
  if (p.a == 0) return Color{0, 0, 0, 0};
  if (p.a == 255) return p;
  return Color{dividir(p.r, p.a), dividir(p.g, p.a), dividir(p.b, p.a), p.a};
}

Color multiplicar(Color c, float factor) {
  // A NaN would pass through the clamp, so it is turned into 0 first.
  const float f = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
  return Color{escalar(c.r, f), escalar(c.g, f), escalar(c.b, f), escalar(c.a, f)};
}

ImU32 imgui(Color c) { return IM_COL32(c.r, c.g, c.b, c.a); }

ImU32 imgui_premultiplicado(Color p) { return imgui(a_recta(p)); }

float contraste(Color a, Color b) {
  auto luminancia = [](Color c) {
    auto lineal = [](std::uint8_t v) {
      const float x = static_cast<float>(v) / 255.0f;
      return x <= 0.03928f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lineal(c.r) + 0.7152f * lineal(c.g) + 0.0722f * lineal(c.b);
  };
  const float la = luminancia(a), lb = luminancia(b);
  // The 0.05 keeps the divisor above zero: white with black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

bool legibles(Color texto, Color fondo) { return contraste(texto, fondo) >= 3.0f; }

ImVec4 imgui_vec4(Color c) {
  return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

}  // namespace controles_ui
