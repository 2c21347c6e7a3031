#pragma once
// Colours. The screens give their colours as 8-bit RGBA; where a colour is
// the result of fading (a colour multiplied by an opacity, alpha included) it
// is premultiplied, while Dear ImGui blends straight alpha. `a_recta` is the
// one conversion between the two.
#include <cstdint>

#include <imgui.h>

#include "modelo/colores.hpp"

namespace controles_ui {

/// An 8-bit RGBA colour: the records' colour type.
using Color = modelo::colores::Color;

/// An opaque colour.
constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color{r, g, b, 255}; }

/// A premultiplied colour in straight alpha: each channel divided by alpha
/// (rounded to nearest, clamped to 255). A transparent colour stays (0,0,0,0).
Color a_recta(Color premultiplicado);

/// A straight colour multiplied by a factor in linear RGBA, all four channels
/// (the premultiplied form of the colour faded to that opacity). The factor
/// is clamped to [0, 1].
Color multiplicar(Color c, float factor);

/// A premultiplied colour as Dear ImGui's packed straight-alpha colour.
ImU32 imgui_premultiplicado(Color premultiplicado);

/// A straight colour as Dear ImGui's packed colour and as a float vector.
ImU32 imgui(Color c);
ImVec4 imgui_vec4(Color c);

/// WCAG's contrast ratio of two opaque colours (1 to 21; alpha ignored).
float contraste(Color a, Color b);
/// Text in `texto` on `fondo` reaches 3:1, WCAG's floor for large text and
/// controls.
bool legibles(Color texto, Color fondo);

}  // namespace controles_ui
