/*
 * Converts between number texts and doubles with the standard character conversions, which ignore
 * the locale. Reading adds its own scan of the literal, because an out-of-range result alone does
 * not say whether the value was too large or too small. Writing takes the shortest scientific
 * digits and moves the point by hand.
 */
#include "modelo/numeros.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace modelo {

bool numero_a_double(std::string_view t, double& d) {
  const char* ini = t.data();
  const char* fin = t.data() + t.size();
  const bool negativo = !t.empty() && t[0] == '-';
  const char* cuerpo = negativo ? ini + 1 : ini;
  auto r = std::from_chars(cuerpo, fin, d, std::chars_format::general);
  if (r.ec == std::errc() && r.ptr == fin) {
    if (negativo) d = -d;
    return std::isfinite(d);
  }
  // Only a range error goes on to the scan; malformed text, or text left over after the number, is
  // refused here.
  if (r.ec != std::errc::result_out_of_range) return false;
  // Overflow or underflow: the decimal exponent of the first significant
  // digit tells which.
  long exp10 = 0;
  bool visto_digito = false;
  bool tras_punto = false;
  const char* p = cuerpo;
  for (; p != fin && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      tras_punto = true;
      continue;
    }
    if (!visto_digito) {
      if (*p == '0') {
        // Zeros after the point push the first significant digit down: 0.00123 ends with exp10 =
        // -3.
        if (tras_punto) --exp10;
        continue;
      }
      visto_digito = true;
      if (tras_punto) --exp10;
      continue;
    }
    if (!tras_punto) ++exp10;
  }
  if (p != fin) {
    ++p;
    long e = 0;
    bool neg = false;
    if (p != fin && (*p == '+' || *p == '-')) neg = *p++ == '-';
    for (; p != fin; ++p) {
      // Stops growing at six digits, so a very long exponent cannot overflow yet keeps its
      // direction.
      if (e < 100000) e = e * 10 + (*p - '0');
    }
    exp10 += neg ? -e : e;
  }
  // A negative exponent means underflow, which is accepted as zero with the literal's sign; 1e400
  // leaves exp10 = 400 and fails.
  if (!visto_digito || exp10 < 0) {
    d = negativo ? -0.0 : 0.0;
    return true;
  }
  return false;
}

std::string texto_flotante(double d) {
  if (!std::isfinite(d)) return std::isnan(d) ? "NaN" : (d < 0 ? "-inf" : "inf");
  // The shortest digits that read back, then laid out positionally.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string s;
  if (!t.empty() && t[0] == '-') {
    s.push_back('-');
    t.remove_prefix(1);
  }
  const std::size_t e = t.find('e');
  std::string digitos;
  for (char c : t.substr(0, e))
    if (c != '.') digitos.push_back(c);
  int exp = 0;
  // from_chars takes a minus sign but no plus, so a plus is skipped along with the 'e'.
  std::from_chars(t.data() + e + (t[e + 1] == '+' ? 2 : 1), t.data() + t.size(), exp);
  // digitos = d1 d2 d3 …, value = d1.d2d3… × 10^exp
  const int n = static_cast<int>(digitos.size());
  // By case: digits 15 with exp 3 give 1500.0, 125 with exp 1 give 12.5, and 1 with exp -3 gives
  // 0.001.
  if (exp >= n - 1) {
    s += digitos;
    s.append(static_cast<std::size_t>(exp - (n - 1)), '0');
    s += ".0";
  } else if (exp >= 0) {
    s += digitos.substr(0, static_cast<std::size_t>(exp + 1));
    s.push_back('.');
    s += digitos.substr(static_cast<std::size_t>(exp + 1));
  } else {
    s += "0.";
    s.append(static_cast<std::size_t>(-exp - 1), '0');
    s += digitos;
  }
  return s;
}

}  // namespace modelo
