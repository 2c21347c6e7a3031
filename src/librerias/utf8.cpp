#include "librerias/utf8.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

namespace librerias::utf8 {

namespace {

/// The sequence that starts at a byte: its length by the lead byte, and how
/// many of its bytes are well formed (all of them when it is valid; 0 when
/// the lead byte itself is not).
struct Secuencia {
  std::size_t largo = 1;
  std::size_t bien = 1;
};

Secuencia secuencia_en(const unsigned char* p, std::size_t n, std::size_t i) {
  const unsigned char b = p[i];
  if (b < 0x80) return {1, 1};
  std::size_t largo = 0;
  unsigned char bajo = 0x80, alto = 0xBF;  // range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    largo = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    largo = 3;
    if (b == 0xE0) bajo = 0xA0;  // no overlong forms
    if (b == 0xED) alto = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    largo = 4;
    if (b == 0xF0) bajo = 0x90;
    if (b == 0xF4) alto = 0x8F;  // nothing above U+10FFFF
  } else {
    return {1, 0};
  }
  std::size_t bien = 1;
  while (bien < largo && i + bien < n) {
    const unsigned char c = p[i + bien];
    const unsigned char min = bien == 1 ? bajo : 0x80;
    const unsigned char max = bien == 1 ? alto : 0xBF;
    if (c < min || c > max) break;
    ++bien;
  }
  return {largo, bien};
}

}  // namespace

std::optional<std::string> primer_error(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const auto [largo, bien] = secuencia_en(p, n, i);
    if (bien == largo) {
      i += largo;
      continue;
    }
    if (bien > 0 && i + bien == n) return fmt::format("secuencia UTF-8 incompleta desde el índice {}", i);
    if (bien <= 1) return fmt::format("byte UTF-8 no válido en el índice {}", i);
    return fmt::format("secuencia UTF-8 no válida de {} bytes desde el índice {}", bien, i);
  }
  return std::nullopt;
}

std::string reparar(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string r;
  r.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    const auto [largo, bien] = secuencia_en(p, n, i);
    if (bien == largo) {
      r.append(bytes.substr(i, largo));
      i += largo;
    } else {
      r += "\xEF\xBF\xBD";
      i += std::max<std::size_t>(bien, 1);
    }
  }
  return r;
}

bool iguales_sin_caso(std::string_view a, std::string_view b) {
  const auto baja = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return baja(static_cast<unsigned char>(x)) == baja(static_cast<unsigned char>(y));
         });
}

namespace {
/// The byte offset after the first `maximo` characters, or npos when the
/// text holds no more than that. A character is a lead byte and its
/// continuation bytes; invalid bytes count one each.
std::size_t corte(std::string_view t, std::size_t maximo) {
  std::size_t caracteres = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if ((static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;
    if (caracteres == maximo) return i;
    ++caracteres;
  }
  return std::string_view::npos;
}
}  // namespace

std::string_view prefijo(std::string_view texto, std::size_t bytes) {
  if (texto.size() <= bytes) return texto;
  std::size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(texto[n]) & 0xC0) == 0x80) --n;
  return texto.substr(0, n);
}

bool excede(std::string_view texto, std::size_t maximo) { return corte(texto, maximo) != std::string_view::npos; }

std::string recortar(std::string_view texto, std::size_t maximo) {
  const std::size_t n = corte(texto, maximo);
  if (n == std::string_view::npos) return std::string(texto);
  std::string s(texto.substr(0, n));
  s += "…";
  return s;
}

}  // namespace librerias::utf8
