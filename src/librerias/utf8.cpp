#include "librerias/utf8.hpp"

#include <cstdint>

#include <fmt/format.h>

namespace librerias::utf8 {

std::optional<std::string> primer_error(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // Length of the sequence and the range of its second byte.
    std::size_t largo = 0;
    unsigned char bajo = 0x80, alto = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      largo = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      largo = 3;
      if (b == 0xE0) bajo = 0xA0;
      if (b == 0xED) alto = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      largo = 4;
      if (b == 0xF0) bajo = 0x90;
      if (b == 0xF4) alto = 0x8F;
    } else {
      return fmt::format("byte UTF-8 no válido en el índice {}", i);
    }
    // How many bytes of the sequence are well formed.
    std::size_t bien = 1;
    while (bien < largo && i + bien < n) {
      const unsigned char c = p[i + bien];
      const unsigned char min = bien == 1 ? bajo : 0x80;
      const unsigned char max = bien == 1 ? alto : 0xBF;
      if (c < min || c > max) break;
      ++bien;
    }
    if (bien == largo) {
      i += largo;
      continue;
    }
    if (i + bien == n) return fmt::format("secuencia UTF-8 incompleta desde el índice {}", i);
    if (bien == 1) return fmt::format("byte UTF-8 no válido en el índice {}", i);
    return fmt::format("secuencia UTF-8 no válida de {} bytes desde el índice {}", bien, i);
  }
  return std::nullopt;
}

}  // namespace librerias::utf8
