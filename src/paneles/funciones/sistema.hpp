#pragma once
// The Sistema section of the functions panel: four framed subsections
// (interface settings, default printer, kitchen printers, network) and the
// dialogs they open (the default-printer selector, the kitchen printers'
// list, the print log, the LAN scanner, the sync server's status).
// (The server's status line and connection table: vireon/vista_servidor.hpp.)
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/subhilo.hpp"
#include "paneles/funciones/estado_ventana.hpp"
#include "sistema/contexto.hpp"

namespace paneles::funciones {
struct Funciones;
}

namespace paneles::funciones::sistema {

/// Draws the section and, after its frames, the open dialogs.
void mostrar(Funciones& f, const ::sistema::Contexto& ctx);

/// The default printer button's text: the method's label, ": " and the
/// address, or "[Sin establecer]".
std::string texto_impresora_predet(const ::sistema::Contexto& ctx);

/// The "Impresora Predeterminada" subsection.
void impresora_predeterminada(std::string_view titulo, const ::sistema::Contexto& ctx, Funciones& f);

/// Starts the test page in the worker slot (status "Imprimiendo"); false
/// when a worker runs. The one launcher of the test page: the section's
/// button and the printer selector's both call it.
bool iniciar_prueba_impresion(const ::sistema::Contexto& ctx);

/// One active kitchen printer's row: symbol, name, status word, queue,
/// method, address, error.
using FilaImpresora = std::array<std::string, 7>;
std::vector<FilaImpresora> filas_impresoras_comandas(const ::sistema::Contexto& ctx);

/// The seven column widths from the available width w: w − 50 shared as
/// 5, 25, 12, 12, 10, 16 and 20 %; the status column (the third) at least
/// `estado` wide, what it takes more taken from the last.
std::array<float, 7> anchos_impresoras(float disponible, float estado = 0);
/// The width of the status column: its widest word (texts 267, 315 and 316
/// in the five languages at the rows' size) within the cell's margins.
float ancho_estado_impresoras();

/// The kitchen printers dialog's body and its list.
void cuerpo_impresoras_comandas(EstadoVentana& ventana, const ::sistema::Contexto& ctx);
void lista_impresoras_comandas(const ::sistema::Contexto& ctx, const std::array<float, 7>& anchos);

/// The print log dialog's body.
void cuerpo_logs(EstadoVentana& ventana, const ::sistema::Contexto& ctx);

/// A dialog's title row `ancho` wide, right to left: "Regresar" at its
/// right end (true when clicked), 8 points, the heading.
bool fila_titulo(const ::sistema::Contexto& ctx, std::string_view titulo, float ancho);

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
