#pragma once
// Checking that bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), and comparing ASCII protocol words.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace librerias::utf8 {

/// Empty for valid UTF-8; else a description of the first invalid sequence
/// with its byte index.
std::optional<std::string> primer_error(std::string_view bytes);

/// The bytes with every invalid sequence replaced by U+FFFD.
std::string reparar(std::string_view bytes);

/// The most characters a text from outside shows on screen.
inline constexpr std::size_t kMaximoVisible = 1000;

/// The text cut to at most `maximo` characters (code points) on a character
/// boundary, then "…"; shorter texts come back unchanged.
std::string recortar(std::string_view texto, std::size_t maximo = kMaximoVisible);

/// At most `bytes` bytes of the text, ending on a character boundary (for
/// diagnostic lines: standard error gets at most 64 KiB of one text).
std::string_view prefijo(std::string_view texto, std::size_t bytes = 64 * 1024);

/// True when `recortar` would cut the text.
bool excede(std::string_view texto, std::size_t maximo = kMaximoVisible);

/// Equality ignoring the case of ASCII letters only (header names, URL
/// schemes and hosts); other bytes compare as they are.
bool iguales_sin_caso(std::string_view a, std::string_view b);

}  // namespace librerias::utf8
