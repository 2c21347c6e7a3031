#pragma once
// Checking that bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), and comparing ASCII protocol words.
#include <optional>
#include <string>
#include <string_view>

namespace librerias::utf8 {

/// Empty for valid UTF-8; else a description of the first invalid sequence
/// with its byte index.
std::optional<std::string> primer_error(std::string_view bytes);

/// The bytes with every invalid sequence replaced by U+FFFD.
std::string reparar(std::string_view bytes);

/// Equality ignoring the case of ASCII letters only (header names, URL
/// schemes and hosts); other bytes compare as they are.
bool iguales_sin_caso(std::string_view a, std::string_view b);

}  // namespace librerias::utf8
