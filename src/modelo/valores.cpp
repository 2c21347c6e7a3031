// Readers of the plain value kinds that do not live in headers, the integer
// texts of integers carried as text, and the unlisted-variant text.
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "modelo/numeros.hpp"
#include "modelo/registro.hpp"

namespace modelo {

// The text is converted twice: to double, to judge the range, and straight to float, so that an
// ordinary value is rounded only once.
bool Json<float>::leer(Lector& l, float& v) {
  Numero n;
  if (!l.leer_numero(n, "f32")) return false;
  double d = 0;
  if (!numero_a_double(n.texto, d)) return l.error_en_ultimo("number out of range");
  const char* ini = n.texto.data();
  const bool negativo = n.negativo;
  float f = 0;
  // The minus sign is skipped here and put back on the result, which also keeps the sign of a
  // negative zero.
  auto r = std::from_chars(negativo ? ini + 1 : ini, ini + n.texto.size(), f);
  if (r.ec == std::errc() && std::isfinite(f)) {
    v = negativo ? -f : f;
    return true;
  }
  // `from_chars` reports too large and too small with the same error, so the double tells them
  // apart: 1e-60 is stored as 0, while 1e39 is refused.
  const auto limite = static_cast<double>(std::numeric_limits<float>::max());
  if (std::fabs(d) <= limite) {  // underflow: as close to zero as f32 gets
    v = static_cast<float>(d);
    return true;
  }
  return l.error_valor(Lector::describir_numero(n), "f32");
}

bool Json<ValorJson>::leer(Lector& l, ValorJson& v) {
  std::string_view t;
  if (!l.capturar_valor(t)) return false;
  // The view is copied so that the value owns its text.
  v.texto.assign(t);
  return true;
}

std::string texto_variante_desconocida(std::string_view nombre, std::span<const std::string_view> nombres) {
  std::string r = fmt::format("unknown variant `{}`, expected ", nombre);
  if (nombres.empty()) {
    // With no names the opening built above does not fit, so the whole text is replaced.
    r = fmt::format("unknown variant `{}`, there are no variants", nombre);
  } else if (nombres.size() == 1) {
    r += fmt::format("`{}`", nombres[0]);
  } else if (nombres.size() == 2) {
    r += fmt::format("`{}` or `{}`", nombres[0], nombres[1]);
  } else {
    r += "one of ";
    for (std::size_t i = 0; i < nombres.size(); ++i) {
      if (i) r += ", ";
      r += fmt::format("`{}`", nombres[i]);
    }
  }
  return r;
}

// Integers carried as text: an optional sign and ASCII digits, read digit by
// digit; the first fault found gives the text.
namespace {
constexpr const char* VACIO = "cannot parse integer from empty string";
constexpr const char* DIGITO = "invalid digit found in string";
constexpr const char* GRANDE = "number too large to fit in target type";
constexpr const char* CHICO = "number too small to fit in target type";
}  // namespace

// `max` must be at least 9, or the unsigned `max - d` below could wrap around.
Resultado<std::uint64_t> entero_de_texto_sin_signo(std::string_view t, std::uint64_t max) {
  if (t.empty()) return falla(VACIO);
  std::size_t i = 0;
  if (t[0] == '+') {
    if (t.size() == 1) return falla(DIGITO);
    i = 1;
  }
  std::uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c < '0' || c > '9') return falla(DIGITO);
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so `v` cannot overflow. With max 255 and v 25, digit 5 gives 250
    // / 10 = 25 and passes; digit 6 gives 24 and is refused.
    if (v > (max - d) / 10) return falla(GRANDE);
    v = v * 10 + d;
  }
  return v;
}

Resultado<std::int64_t> entero_de_texto_con_signo(std::string_view t, std::int64_t min, std::int64_t max) {
  if (t.empty()) return falla(VACIO);
  std::size_t i = 0;
  bool negativo = false;
  if (t[0] == '+' || t[0] == '-') {
    // A lone sign counts as an invalid digit, not as an empty text.
    if (t.size() == 1) return falla(DIGITO);
    negativo = t[0] == '-';
    i = 1;
  }
  std::int64_t v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c < '0' || c > '9') return falla(DIGITO);
    const int d = c - '0';
    if (!negativo) {
      if (v > (max - d) / 10) return falla(GRANDE);
      v = v * 10 + d;
    } else {
      // Negatives are built downwards because `min` may have no positive counterpart. With min
      // -128 and v -12, digit 8 gives -120 / 10 = -12 and passes; digit 9 gives -11, as division
      // truncates towards zero, and is refused.
      if (v < (min + d) / 10) return falla(CHICO);
      v = v * 10 - d;
    }
  }
  return v;
}

}  // namespace modelo
