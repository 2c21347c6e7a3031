#pragma once
// The program's version: the build's project version (the `project` line of
// CMakeLists.txt, passed in as QUOVI_VERSION) and nothing else. The window
// title, the version label, the update check, the synchronizer and the
// catalogue entries all read it from here.
#include <array>
#include <cstddef>
#include <string_view>

#ifndef QUOVI_VERSION
#error "QUOVI_VERSION comes from the build (CMakeLists.txt)"
#endif

namespace modelo {

inline constexpr std::string_view VERSION = QUOVI_VERSION;

namespace detalle_version {
/// `prefijo` followed by the version, with its closing zero, made at compile time.
template <std::size_t N>
constexpr std::array<char, N + VERSION.size()> con_version(const char (&prefijo)[N]) {
  std::array<char, N + VERSION.size()> t{};
  std::size_t i = 0;
  for (; i + 1 < N; ++i) t[i] = prefijo[i];
  for (char c : VERSION) t[i++] = c;
  t[i] = '\0';
  return t;
}
}  // namespace detalle_version

}  // namespace modelo
