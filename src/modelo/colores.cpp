/*
 * Parses colour texts into 8-bit channels. leer_color checks the prefix and length, decodes each
 * digit through valor_hex and then fills the channels; color_o wraps it with a fallback.
 */
#include "modelo/colores.hpp"

namespace modelo::colores {

namespace {

int valor_hex(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Negative, so that a bad character differs from the digit 0.
  return -1;
}

}  // namespace

std::optional<Color> leer_color(std::string_view texto) noexcept {
  if (texto.empty() || texto.front() != '#') return std::nullopt;
  const std::string_view digitos = texto.substr(1);
  const std::size_t n = digitos.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  int v[8] = {};
  for (std::size_t i = 0; i < n; ++i) {
    v[i] = valor_hex(digitos[i]);
    if (v[i] < 0) return std::nullopt;
  }
  // Alpha keeps 255 when the text has only three channels.
  std::uint8_t canal[4] = {0, 0, 0, 255};
  if (n <= 4) {
    // Times 17 repeats the digit: 8 gives 136, which is 0x88.
    for (std::size_t i = 0; i < n; ++i) canal[i] = static_cast<std::uint8_t>(v[i] * 17);
  } else {
    for (std::size_t i = 0; i < n / 2; ++i) {
      canal[i] = static_cast<std::uint8_t>(v[2 * i] * 16 + v[2 * i + 1]);
    }
  }
  return Color{canal[0], canal[1], canal[2], canal[3]};
}

Color color_o(std::string_view texto, Color sustituto) noexcept {
  return leer_color(texto).value_or(sustituto);
}

}  // namespace modelo::colores
