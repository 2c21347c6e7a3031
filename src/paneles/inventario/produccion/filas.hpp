#pragma once
// The rows of the production-order viewer's two tables ("Ingredientes" and
// "Resultados"): the recipe quantity, the used quantity (an editable
// numeric field while the viewer allows editing), the measure and the
// name. The viewer draws the heading strip and the scrollable body.
#include <string>
#include <vector>

#include "basedatos/produccion.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::inventario::produccion {

/// The width a "Usado" cell needs for its keypad field: the field's 120
/// points of text and 18 on each side, and the cell's 5 on each side.
inline constexpr float kAnchoCeldaUsado = 120 + 2 * 18 + 2 * 5;

/// The column widths of a production table of width `ancho`: of
/// w = ancho − 50, "Usado" 0.2 × w but at least `kAnchoCeldaUsado`; the
/// rest shared as 0.18, 0.15 and 0.47 (the recipe quantity at least 70
/// points while that leaves 60 % of the rest), so that they are 0.18, 0.2,
/// 0.15 and 0.47 of w wherever the field fits in 0.2 × w.
struct AnchosPartidas {
  float receta, usado, medida, titulo;
  static AnchosPartidas de(float ancho);
};

/// The recipe quantity as the "Receta" column shows it: rounded half to
/// even to 6 decimals, trailing zeros removed, "," before every third
/// integer digit (2.500000 → "2.5", 1500 → "1,500").
std::string texto_receta(const librerias::Decimal& cant_r);

/// The title of a row's keypad: the name, a blank and the measure in
/// parentheses ("Harina (kg)").
std::string titulo_usado(const basedatos::produccion::Partida& p);

/// The "Usado" cell of an editable row: a numeric field over `cant_u` with
/// the decimal keypad (at most 6 decimals), titled `titulo_usado`.
void celda_usado(const sistema::Contexto& ctx, float ancho, basedatos::produccion::Partida& p);

/// One row per line of `partidas`, in list order.
void filas_partidas(const sistema::Contexto& ctx, const AnchosPartidas& w, std::vector<basedatos::produccion::Partida>& partidas,
                    bool editable);
/// The rows in a top-down, left-aligned column.
void columna_partidas(const sistema::Contexto& ctx, const AnchosPartidas& w,
                      std::vector<basedatos::produccion::Partida>& partidas, bool editable);

}  // namespace paneles::inventario::produccion
