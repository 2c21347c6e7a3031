// Decimal numbers: written as a string at their own scale; read from a
// string (decimal text, else scientific notation), an integer (exact, scale
// 0) or another number (through the shortest text of its nearest double).
#include "modelo/numeros.hpp"
#include "modelo/valores.hpp"

namespace modelo {

namespace {
constexpr std::string_view ESPERADO = "a Decimal type representing a fixed-point number";
}

bool Json<librerias::Decimal>::leer(Lector& l, librerias::Decimal& v) {
  const Siguiente s = l.mirar();
  if (s == Siguiente::texto) {
    std::string_view t;
    if (!l.leer_texto_vista(t, ESPERADO)) return false;
    auto r = librerias::Decimal::desde_texto(t);
    if (!r) return l.error_valor(Lector::describir_texto(t), ESPERADO);
    v = *r;
    return true;
  }
  if (s == Siguiente::numero) {
    Numero n;
    if (!l.leer_numero(n, ESPERADO)) return false;
    if (n.entero) {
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
