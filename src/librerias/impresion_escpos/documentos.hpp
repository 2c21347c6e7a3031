#pragma once
// What every printed document shares beyond the builder: the amount and
// quantity texts of tickets, the ticket logo, the print thread launcher, the
// report header and footer, the cash-movement ticket, the cash drawer, the
// printer test page and the search for candidate printers.
//
// Amounts that cannot be computed (a division by a rate of 0, an overflow)
// print "???" in their place; the document goes on.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/impresion_escpos/impresion.hpp"
#include "librerias/resultado.hpp"
#include "modelo/enums.hpp"
#include "sistema/compartido.hpp"

namespace basedatos::cortes {
struct Corte;
struct MovimientoFisico;
}  // namespace basedatos::cortes

namespace librerias::impresion_escpos {

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

/// The text of an amount that could not be computed.
inline constexpr std::string_view INCALCULABLE = "???";

/// Rounded half to even to `decimales`, trailing fraction zeros removed,
/// "," before every third integer digit: 12.50 → "12.5", 1234 → "1,234".
std::string numero_corto(const Decimal& d, std::uint32_t decimales);
/// `numero_corto` with 2 decimals: the amounts of the account ticket.
std::string monto_corto(const Decimal& d);
std::string monto_corto(const Resultado<Decimal>& d);
/// Rounded half to even and written with exactly `decimales` decimals and
/// thousands separators: 16 → "16.00", -250 → "-250.00".
std::string monto_fijo(const Decimal& d, std::uint32_t decimales = 2);
std::string monto_fijo(const Resultado<Decimal>& d, std::uint32_t decimales = 2);

/// A text of the text table followed by ":".
std::string etiqueta(const sistema::Contexto& ctx, std::uint32_t fila);

/// A cell; the row helpers below add it with its weight.
Celda celda(std::uint32_t w, std::string txt, std::uint32_t tam = 14, std::uint8_t al = 0,
            std::uint8_t est = 0);
FilaColumnas fila(std::vector<Celda> celdas);

// ---------------------------------------------------------------------------
// The ticket logo
// ---------------------------------------------------------------------------

/// The logo name is a plain file name (no "/", "\", ":" or NUL, not "." or
/// ".."). A name that is not is treated as a missing file: nothing printed
/// and one line on standard error.
bool nombre_logo_valido(std::string_view logo);
/// Prints the picture `logo` of "data\p\tick\" (the folder is created when
/// missing) at `factor` of the paper width. A missing file or an unusable
/// name prints nothing and succeeds; the folder's and the picture's
/// failures are returned.
Resultado<void> imprimir_logo(const sistema::Contexto& ctx, ImpresionEscpos& doc, std::string_view logo,
                              double factor);

// ---------------------------------------------------------------------------
// Print threads
// ---------------------------------------------------------------------------

/// Runs `cuerpo` as a job (`sistema::lanzar_trabajo`): what it throws is
/// the job's red panic toast. False when the thread could not be started.
bool lanzar_hilo(const sistema::Contexto& ctx, std::function<void(const sistema::Contexto&)> cuerpo);

/// A store failure that a document does not stop for: a red toast of 6 s
/// and a line on standard error.
void avisar_falla_almacen(const sistema::Contexto& ctx, const std::string& texto);

// ---------------------------------------------------------------------------
// Reports, cash movements and the drawer
// ---------------------------------------------------------------------------

/// A document for the default printer with the report header printed (the
/// business, its fiscal identity and the branch), or none after the amber
/// toast of `nueva_impresion_predet`.
std::optional<ImpresionEscpos> encabezado_reporte(const sistema::Contexto& ctx);

/// The footer (print stamp, user, "Final"), then the cut and the send. With
/// `mostrar` the transport shows a failed send.
Resultado<void> pie_reporte(const sistema::Contexto& ctx, ImpresionEscpos doc, bool mostrar);

/// The ticket of one manual cash movement of the cut, on the default printer
/// (the body of the thread `imprimir_movimiento_fisico` starts).
void ticket_movimiento(const sistema::Contexto& ctx, const basedatos::cortes::Corte& corte,
                       const basedatos::cortes::MovimientoFisico& movimiento);
/// Starts `ticket_movimiento` on a thread of its own and returns.
void imprimir_movimiento_fisico(const sistema::Contexto& ctx, basedatos::cortes::Corte corte,
                                basedatos::cortes::MovimientoFisico movimiento);

/// Opens the drawer of the default printer: its pulse on a document of its
/// own, sent at once. Shows nothing, whatever happens.
void abrir_cajon_predet(const sistema::Contexto& ctx);
/// Starts `abrir_cajon_predet` on a thread of its own and returns.
void lanzar_abrir_cajon(const sistema::Contexto& ctx);

// ---------------------------------------------------------------------------
// Test page and printer search
// ---------------------------------------------------------------------------

/// The test page on the default printer: the report header, the printer's
/// address and width, sample rows in the three styles, the logo, a QR code
/// and a CODE93 barcode. A picture or QR failure is a red toast and nothing
/// is sent.
/// The screens start it through `paneles::funciones::sistema::iniciar_prueba_impresion`.
void imprimir_prueba(const sistema::Contexto& ctx);

/// One printer offered by the selector: the text shown and its address.
struct ImpresoraEncontrada {
  std::string nombre;
  std::string direccion;
  friend bool operator==(const ImpresoraEncontrada&, const ImpresoraEncontrada&) = default;
};
using ListaImpresoras = sistema::Parte<std::vector<ImpresoraEncontrada>>;

/// The candidates of a method: "MAC", the scanned hosts whose hardware
/// address is known; "TCP/IPv4", every scanned host; "Windows", the queues
/// of the spooler; others, none. In the order the scan or the spooler
/// gives them. The scan waits the network settings' `espera_eco` for echoes.
std::vector<ImpresoraEncontrada> candidatos(const sistema::Contexto& ctx, modelo::MetodoCom metodo);
/// Empties the list, finds the candidates without holding its lock, then
/// puts them in.
void buscar_impresoras_red(const sistema::Contexto& ctx, const ListaImpresoras& lista, modelo::MetodoCom metodo);

}  // namespace librerias::impresion_escpos
