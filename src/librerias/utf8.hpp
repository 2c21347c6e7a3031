#pragma once
// Checking that bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
#include <optional>
#include <string>
#include <string_view>

namespace librerias::utf8 {

/// Empty for valid UTF-8; else a description of the first invalid sequence
/// with its byte index.
std::optional<std::string> primer_error(std::string_view bytes);

/// The bytes with every invalid sequence replaced by U+FFFD.
std::string reparar(std::string_view bytes);

}  // namespace librerias::utf8
