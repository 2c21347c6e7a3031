// Decimal numbers: written as a string at their own scale; read from a
// string (decimal text, else scientific notation), an integer (exact, scale
// 0) or another number (through the shortest text of its nearest double).
#include <cstdint>
#include <string_view>

#include "modelo/numeros.hpp"
#include "modelo/valores.hpp"

namespace modelo {

namespace {
constexpr std::string_view ESPERADO = "a Decimal type representing a fixed-point number";

/// The form nearly every stored amount has, "[-]digits[.digits]" with at
/// most 18 digits, read straight into its parts. It gives what the general
/// reader gives for that form (which rounds nothing there); false leaves
/// any other text to it.
bool decimal_comun(std::string_view t, librerias::Decimal& v) {
  std::size_t i = 0;
  const bool negativo = !t.empty() && t[0] == '-';
  if (negativo) ++i;
  const std::size_t inicio = i;
  std::uint64_t q = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') q = q * 10 + static_cast<std::uint64_t>(t[i++] - '0');
  const std::size_t enteros = i - inicio;
  if (enteros == 0) return false;
  std::size_t escala = 0;
  if (i < t.size() && t[i] == '.') {
    const std::size_t fraccion = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') q = q * 10 + static_cast<std::uint64_t>(t[i++] - '0');
    escala = i - fraccion;
    if (escala == 0) return false;
  }
  if (i != t.size() || enteros + escala > 18) return false;  // 18 digits never wrap q
  auto r = librerias::Decimal::desde_partes(q, static_cast<std::uint32_t>(escala), negativo);
  if (!r) return false;
  v = *r;
  return true;
}
}  // namespace

bool Json<librerias::Decimal>::leer(Lector& l, librerias::Decimal& v) {
  const Siguiente s = l.mirar();
  if (s == Siguiente::texto) {
    std::string_view t;
    if (!l.leer_texto_vista(t, ESPERADO)) return false;
    if (decimal_comun(t, v)) return true;
    auto r = librerias::Decimal::desde_texto(t);
    if (!r) return l.error_valor(Lector::describir_texto(t), ESPERADO);
    v = *r;
    return true;
  }
  if (s == Siguiente::numero) {
    Numero n;
    if (!l.leer_numero(n, ESPERADO)) return false;
    if (n.entero) {
      // An integer within 64 bits is its own mantissa at scale 0.
      if (!n.desborda) {
        auto r = librerias::Decimal::desde_partes(n.magnitud, 0, n.negativo);
        if (r) {
          v = *r;
          return true;
        }
      }
      auto r = librerias::Decimal::desde_texto_plano(n.texto);
      if (!r) return l.error_valor(Lector::describir_numero(n), ESPERADO);
      v = *r;
      return true;
    }
    double d = 0;
    if (!numero_a_double(n.texto, d)) return l.error_en_ultimo("number out of range");
    auto r = librerias::Decimal::desde_double(d);
    if (!r) return l.error_valor(Lector::describir_numero(n), ESPERADO);
    v = *r;
    return true;
  }
  return l.error_tipo(ESPERADO);
}

void Json<librerias::Decimal>::escribir(Escritor& e, const librerias::Decimal& v) {
  e.caracter('"');
  v.escribir(e.salida());
  e.caracter('"');
}

}  // namespace modelo
