#pragma once
// Symbols in texts. Dear ImGui is built here with 16-bit characters, so a
// symbol beyond U+FFFF (🖼, 🌐, the moon phases, the clock faces …) cannot
// reach it as it stands. Texts in the code keep the real characters; every
// widget passes its text through `texto`, which maps each such symbol of the
// table to a private-use code point. The font builder adds a glyph for each
// private-use point, rasterised from Symbola with FreeType at each font size.
// Symbols inside the BMP are merged from Symbola by explicit ranges.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>

namespace controles_ui::simbolos {

/// One symbol beyond U+FFFF and the private-use point that stands for it.
struct Simbolo {
  char32_t real;     // the character as texts write it
  ImWchar privado;   // its stand-in in the 16-bit font (U+E000 …)
};

/// Every symbol beyond U+FFFF the screens draw, in code-point order.
std::span<const Simbolo> tabla();

/// The stand-in of a character: its private-use point, the character itself
/// when it fits 16 bits, or U+25A1 (white square) for an unknown one.
char32_t a_bmp(char32_t c);

/// `s` with every character beyond U+FFFF replaced by its stand-in. Invalid
/// UTF-8 is passed on unchanged (Dear ImGui shows it as U+FFFD).
std::string texto(std::string_view s);

/// Zero-terminated pairs of the BMP symbols merged from Symbola.
const ImWchar* rangos_bmp();

}  // namespace controles_ui::simbolos
