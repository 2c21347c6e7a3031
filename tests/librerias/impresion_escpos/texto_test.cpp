// Wrapping and the layout of rows of columns, measured with a face of fixed
// metrics (1000 units a character, 500 a blank; at s = 27.01 a unit is 0.01
// dot, so a character is 10 dots and a blank 5).
#include "librerias/impresion_escpos/texto.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "cara_falsa.hpp"
#include "librerias/impresion_escpos/impresion.hpp"

namespace texto_test {

using librerias::impresion_escpos::Celda;
using librerias::impresion_escpos::dividir_lineas;
using librerias::impresion_escpos::disponer_fila;
using librerias::impresion_escpos::FilaColumnas;
using librerias::impresion_escpos::LineaDividida;
using prueba_impresion::CaraFalsa;

constexpr float kS = 27.01f;

struct CasoDivision {
  const char* texto;
  std::uint32_t maximo;
  bool derecha;
  std::vector<LineaDividida> esperado;
};

TEST(DividirLineas, TablaDeCortes) {
  const CaraFalsa cara;
  const std::vector<CasoDivision> casos = {
      {"", 100, false, {{"", 0}}},
      {"uno", 100, false, {{"uno", 30}}},
      // The line keeps the blank after its word; the next is measured from
      // the right edge of the line before it, so it counts the blank.
      {"uno dos", 40, false, {{"uno ", 30}, {"dos", 35}}},
      {"uno dos", 40, true, {{"uno", 30}, {" dos", 35}}},
      {"uno dos", 100, false, {{"uno dos", 65}}},
      {"uno dos ", 100, false, {{"uno dos ", 65}}},
      // A word too long for a line breaks between two characters.
      {"abcdefgh", 35, false, {{"abc", 30}, {"def", 30}, {"gh", 20}}},
      // A width of 0: an empty first line, then one character a line.
      {"ab", 0, false, {{"", 0}, {"a", 10}, {"b", 10}}},
      {"ñá", 100, false, {{"ñá", 20}}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(dividir_lineas(cara, kS, c.texto, c.maximo, c.derecha), c.esperado)
        << '"' << c.texto << "\" max " << c.maximo << (c.derecha ? " derecha" : "");
  }
}

TEST(DividirLineas, TruncarSatura) {
  using librerias::impresion_escpos::truncar_u32;
  EXPECT_EQ(truncar_u32(std::numeric_limits<double>::quiet_NaN()), 0u);
  EXPECT_EQ(truncar_u32(-3.5), 0u);
  EXPECT_EQ(truncar_u32(15.9), 15u);
  EXPECT_EQ(truncar_u32(1e30), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(truncar_u32(std::numeric_limits<double>::infinity()), std::numeric_limits<std::uint32_t>::max());
}

class Fila : public ::testing::Test {
 protected:
  CaraFalsa cara;
  std::array<const librerias::impresion_escpos::Cara*, 3> caras{&cara, &cara, &cara};
  FilaColumnas fila(std::initializer_list<Celda> celdas) {
    FilaColumnas f;
    for (const auto& c : celdas) f.agregar(c);
    return f;
  }
};

TEST_F(Fila, AnchosYComienzosDeLasCeldas) {
  const auto d = disponer_fila(fila({{35, "a", 14, 0, 0}, {65, "b", 14, 0, 0}}), caras, 2.2f, 576);
  ASSERT_EQ(d.celdas.size(), 2u);
  EXPECT_EQ(d.celdas[0].x, 0u);
  EXPECT_EQ(d.celdas[0].ancho_texto, 191u);
  EXPECT_EQ(d.celdas[1].x, 206u);
  EXPECT_EQ(d.celdas[1].ancho_texto, 369u);
  EXPECT_EQ(d.celdas[0].t, 30u);

  const auto t = disponer_fila(fila({{1, "a", 14, 0, 0}, {1, "b", 14, 0, 0}, {1, "c", 14, 0, 0}}), caras, 2.2f, 576);
  ASSERT_EQ(t.celdas.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.celdas[i].x, 197u * i);
    EXPECT_EQ(t.celdas[i].ancho_texto, 182u);
  }
}

TEST_F(Fila, LaAlturaEsLaDeLaCeldaMasAlta) {
  // At t = 30 a character is 11.1 dots: ten of them fill 111 of the 182.
  const std::string p = "aaaaaaaaaa";
  const auto d = disponer_fila(
      fila({{1, p, 14, 0, 0}, {1, p + " " + p + " " + p, 14, 0, 0}, {1, p + " " + p, 14, 0, 0}}), caras, 2.2f, 576);
  EXPECT_EQ(d.celdas[0].lineas.size(), 1u);
  EXPECT_EQ(d.celdas[1].lineas.size(), 3u);
  EXPECT_EQ(d.celdas[2].lineas.size(), 2u);
  EXPECT_EQ(d.alto, 90u);
}

TEST_F(Fila, CasosLimite) {
  // A raw width below 15 leaves no room: one character a line after an empty one.
  const auto angosta = disponer_fila(fila({{1, "xy", 14, 0, 0}, {100, "z", 14, 0, 0}}), caras, 2.2f, 576);
  EXPECT_EQ(angosta.celdas[0].ancho_texto, 0u);
  ASSERT_EQ(angosta.celdas[0].lineas.size(), 3u);
  EXPECT_EQ(angosta.celdas[0].lineas[0].txt, "");
  EXPECT_EQ(angosta.celdas[0].lineas[1].txt, "x");
  EXPECT_EQ(angosta.alto, 90u);

  // Empty cells: one empty line each, t rows.
  const auto vacias = disponer_fila(fila({{1, "", 14, 0, 0}, {1, "", 14, 0, 0}}), caras, 2.2f, 576);
  EXPECT_EQ(vacias.alto, 30u);

  // A sum of weights of 0: a weight over it saturates, a zero weight gives 0;
  // positions add up without overflow.
  FilaColumnas cero;
  cero.celdas = {{1, "a", 14, 0, 0}, {0, "b", 14, 0, 0}, {1, "c", 14, 0, 0}};
  cero.suma_w = 0;
  const auto d = disponer_fila(cero, caras, 2.2f, 576);
  EXPECT_EQ(d.celdas[0].ancho_texto, std::numeric_limits<std::uint32_t>::max() - 15);
  EXPECT_EQ(d.celdas[1].ancho_texto, 0u);
  EXPECT_EQ(d.celdas[1].x, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(d.celdas[2].x, std::numeric_limits<std::uint32_t>::max());
}

}  // namespace
