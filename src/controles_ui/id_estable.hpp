#pragma once
// Owner ids built from texts ("editar cantidad", a field's title …). They
// must be the same for the same text in every frame and every run, whatever
// Dear ImGui's id stack holds where the owner draws, so they are a plain
// 64-bit FNV-1a hash of the text's bytes.
#include <cstdint>
#include <string_view>

namespace controles_ui {

constexpr std::uint64_t id_de_texto(std::string_view texto) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : texto) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

}  // namespace controles_ui
