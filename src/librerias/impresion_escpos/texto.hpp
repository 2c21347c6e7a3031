#pragma once
// Wrapping text into lines that fit a width in dots.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/impresion_escpos/cara.hpp"

namespace librerias::impresion_escpos {

/// One wrapped line: its text and its width in dots, from where the line
/// starts to the right edge of its last visible glyph.
struct LineaDividida {
  std::string txt;
  std::int32_t ancho = 0;
  friend bool operator==(const LineaDividida&, const LineaDividida&) = default;
};

/// Breaks one line of text (no line feeds) at its blanks into lines whose
/// visible glyphs end within `maximo` dots at pixel size s; a word too long
/// for a line of its own is broken between two characters. With `derecha`
/// (right alignment) a blank opens the word after it instead of closing the
/// word before it. Always at least one line; an empty text gives one empty
/// line of width 0.
std::vector<LineaDividida> dividir_lineas(const Cara& cara, float s, std::string_view texto,
                                          std::uint32_t maximo, bool derecha);

/// A float truncated to an unsigned integer, saturating: NaN and negatives
/// give 0, values beyond the type's range its maximum.
std::uint32_t truncar_u32(double v);
std::uint64_t truncar_u64(double v);

}  // namespace librerias::impresion_escpos
