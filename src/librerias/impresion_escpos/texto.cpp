/*
 * Turns floats into saturated unsigned integers and wraps text to a width in dots. The wrapper
 * walks the characters once; its pen position runs on across breaks, so limits and widths are
 * measured from where the current line starts.
 */
#include "librerias/impresion_escpos/texto.hpp"

#include <cmath>
#include <limits>

namespace librerias::impresion_escpos {

std::uint32_t truncar_u32(double v) {
  // The negated comparison also catches NaN, for which a cast would be undefined.
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

std::uint64_t truncar_u64(double v) {
  if (!(v > 0)) return 0;
  // The literal rounds to 2^64 as a double, so the cast below sees only values that fit.
  if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

std::vector<LineaDividida> dividir_lineas(const Cara& cara, float s, std::string_view texto,
                                          std::uint32_t maximo, bool derecha) {
  std::vector<LineaDividida> lineas;
  std::string linea;
  std::string palabra;
  std::uint32_t palabras = 0;
  std::int64_t inicio_linea = 0;
  std::int64_t inicio_palabra = 0;
  std::int64_t ultimo_borde = 0;
  // Widths are reported as 32-bit values; positions are kept in 64 bits.
  const auto ancho = [](std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); };
  const float base = linea_base(s);
  float x = 0;
  for (const char32_t c : caracteres(texto)) {
    const auto caja = caja_glifo(cara, c, s, x, base);
    if (caja) {
      const std::int64_t r = caja->der;
      if (static_cast<std::uint32_t>(r - inicio_linea) > maximo) {
        // No blank since the line began: the word itself is cut before c, and its rest starts at
        // the last visible edge.
        if (palabras == 0) {
          linea += palabra;
          palabra.clear();
          inicio_palabra = ultimo_borde;
        }
        // With maximo 100, a word begun at 60 and this edge at 110, the line closes 60 wide and
        // the next one measures this glyph at 50.
        lineas.push_back({std::move(linea), ancho(inicio_palabra - inicio_linea)});
        linea.clear();
        palabras = 0;
        inicio_linea = inicio_palabra;
      }
      ultimo_borde = r;
      agregar_utf8(palabra, c);
    } else {
      if (!derecha) agregar_utf8(palabra, c);
      linea += palabra;
      palabra.clear();
      ++palabras;
      inicio_palabra = ultimo_borde;
      if (derecha) agregar_utf8(palabra, c);
    }
    x += avance_px(cara, c, s);
  }
  linea += palabra;
  lineas.push_back({std::move(linea), ancho(ultimo_borde - inicio_linea)});
  return lineas;
}

}  // namespace librerias::impresion_escpos
