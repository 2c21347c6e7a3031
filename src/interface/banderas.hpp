#pragma once
// The program's command line, in the double-hyphen form: "--name" gives the
// option "true", "--no-name" gives "false", "--name value" gives that value,
// anything else is a free argument (ignored). The last of repeated options
// wins. A flag counts only with the value "true" or "false"; "--" or "--no-"
// without a name makes the whole line unreadable, and every flag absent.
#include <optional>
#include <span>
#include <string_view>

namespace interface {

struct Banderas {
  std::optional<bool> ventana;          // true: not full screen; false: full screen
  std::optional<bool> siempre_visible;  // present with either value: always on top
};

/// Reads the flags; `args[0]` is the program path.
Banderas leer_banderas(std::span<const std::string_view> args);

}  // namespace interface
