#pragma once
// A face of fixed metrics for layout tests: every character but the blank
// advances 1000 font units and its outline fills its advance from the
// baseline up to 1500 units; a blank advances 500 and has no outline.
// Drawn, a glyph fills its box black.
#include <array>
#include <cmath>
#include <memory>

#include "librerias/impresion_escpos/cara.hpp"

namespace prueba_impresion {

class CaraFalsa final : public librerias::impresion_escpos::Cara {
 public:
  float avance(char32_t c) const override { return c == U' ' ? 500.0f : 1000.0f; }
  std::optional<librerias::impresion_escpos::Limites> limites(char32_t c) const override {
    if (c == U' ') return std::nullopt;
    return librerias::impresion_escpos::Limites{0, 0, 1000, 1500};
  }
  void dibujar(char32_t c, float s, float x, float y_base, librerias::impresion_escpos::Lienzo& l) const override {
    const auto caja = librerias::impresion_escpos::caja_glifo(*this, c, s, x, y_base);
    if (!caja) return;
    for (std::int64_t y = caja->arriba; y < caja->abajo; ++y) {
      const std::int64_t fila = y - static_cast<std::int64_t>(l.fila0);
      if (fila < 0 || fila >= l.alto) continue;
      for (std::int64_t xx = std::max<std::int64_t>(caja->izq, 0); xx < std::min<std::int64_t>(caja->der, l.ancho); ++xx) {
        std::uint8_t& v = l.gris[static_cast<std::size_t>(fila) * l.ancho + static_cast<std::size_t>(xx)];
        v = librerias::impresion_escpos::Lienzo::mezcla(255, v);
      }
    }
  }
};

inline std::array<std::unique_ptr<librerias::impresion_escpos::Cara>, 3> caras_falsas() {
  return {std::make_unique<CaraFalsa>(), std::make_unique<CaraFalsa>(), std::make_unique<CaraFalsa>()};
}

}  // namespace prueba_impresion
