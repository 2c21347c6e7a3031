#pragma once
// Escritor: the compact JSON writer. It appends to one growing buffer: no
// blank or line break between tokens and none at the end. Strings escape the
// quotation mark and the backslash, write U+0008, U+0009, U+000A, U+000C and
// U+000D as \b \t \n \f \r and the other control characters as \u00xx (lower
// case hex); every other character, "/" and non-ASCII included, as itself.
// Writing never fails.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace modelo {

class Escritor {
 public:
  explicit Escritor(std::string& destino) : s_(destino) {}

  void nulo() { s_.append("null", 4); }
  void booleano(bool v) { v ? s_.append("true", 4) : s_.append("false", 5); }
  template <class I>
    requires std::is_integral_v<I>
  void entero(I v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s_.append(buf, static_cast<std::size_t>(r.ptr - buf));
  }
  /// The shortest text that reads back as the same f32; a value that is not
  /// finite is written as 0 so that the output always reads back.
  void flotante(float v);
  /// A JSON string holding `texto`, escaped.
  void texto(std::string_view texto);
  /// Raw JSON text, as is (punctuation, pre-built values).
  void crudo(std::string_view t) { s_.append(t); }
  void caracter(char c) { s_.push_back(c); }
  /// `"nombre":` — for names that need no escape (field names).
  void clave(std::string_view nombre) {
    s_.push_back('"');
    s_.append(nombre);
    s_.append("\":", 2);
  }

  std::string& salida() noexcept { return s_; }

 private:
  std::string& s_;
};

}  // namespace modelo
