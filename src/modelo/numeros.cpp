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
      if (e < 100000) e = e * 10 + (*p - '0');
    }
    exp10 += neg ? -e : e;
  }
  if (!visto_digito || exp10 < 0) {
    d = negativo ? -0.0 : 0.0;
    return true;
  }
  return false;
}

std::string texto_flotante(double d) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  if (s.find('.') == std::string::npos && std::isfinite(d)) s += ".0";
  return s;
}

}  // namespace modelo
