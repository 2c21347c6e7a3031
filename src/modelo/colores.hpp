#pragma once
// Colour texts of the records: "#" followed by 3, 4, 6 or 8 hexadecimal
// digits (RGB, RGBA, RRGGBB, RRGGBBAA). A short digit stands for itself
// twice ("#F00" is "#FF0000"); without an alpha part the colour is opaque.
// A text that does not parse is no error: each field that holds one says
// which colour stands in for it (most screens draw white).
#include <cstdint>
#include <optional>
#include <string_view>

namespace modelo::colores {

/// A straight-alpha colour, 8 bits per channel.
struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color BLANCO{255, 255, 255, 255};
inline constexpr Color NEGRO{0, 0, 0, 255};

/// The colour of a text, or none when it is not a colour text. Letters of
/// either case are accepted; nothing may stand before "#" or after the
/// digits.
std::optional<Color> leer_color(std::string_view texto) noexcept;

/// The colour of a text, or `sustituto` when it does not parse.
Color color_o(std::string_view texto, Color sustituto) noexcept;

}  // namespace modelo::colores
