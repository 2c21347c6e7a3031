#pragma once
// Rows of the terminal settings panel's system section that come from the
// sync state: the print log's rows and the kitchen-printer table's header.
// (The server's status line and connection table: vireon/vista_servidor.hpp.)
#include <array>
#include <string>
#include <vector>

#include "librerias/subhilo.hpp"
#include "sistema/contexto.hpp"

namespace paneles::funciones::sistema {

/// A print-log line's two cells: the date-time "%F %T" and the text.
std::array<std::string, 2> celdas_log(const librerias::subhilo::Anotacion& linea);

/// Draws one row of the log view.
void fila_log(const librerias::subhilo::Anotacion& linea, float ancho_fecha, float ancho_texto);

/// The kitchen-printer table's header in the current language: an empty
/// cell, texts 158, 318, 317, 319 and 320, an empty cell.
std::vector<std::string> textos_encabezado_impresoras(const ::sistema::Contexto& ctx);

/// Draws that header with one width per cell.
void encabezado_impresoras(const ::sistema::Contexto& ctx, const std::vector<float>& anchos);

}  // namespace paneles::funciones::sistema
