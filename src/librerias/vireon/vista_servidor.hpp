#pragma once
// The sync server's status as the terminal settings panel shows it: the
// status line and the connection table (id "tabla estatus vireon clientes").
// The cell texts come from pure functions; the drawers only lay them out.
//
//   linea_estado(ctx)          "Activo", or "Inactivo: " and the last failure
//   encabezado_clientes()      "", "Cli", "Tiempo", "Ult Act", "Rec", "Env", "Err"
//   celdas_cliente(r, ahora)   one connection's seven cells
//   tabla_clientes(ctx, w)     the header band and one row per connection
#include <array>
#include <string>

#include "controles_ui/ui_tablas.hpp"
#include "librerias/tiempo.hpp"
#include "sistema/contexto.hpp"

namespace librerias::vireon {
struct ClienteServidor;
}

namespace librerias::vireon::servidor {

using CeldasCliente = std::array<std::string, 7>;

/// The server's status line in the current language: text 254 while the
/// last run did not fail (also before the first run), else text 255, ": "
/// and the failure.
std::string linea_estado(const sistema::Contexto& ctx);

CeldasCliente encabezado_clientes();

/// "🔃" while connected, "⚪" after; the address; the time since it connected
/// and since its last request (measured against its disconnection once it
/// has one, else against `ahora`); the byte counters in plain decimal;
/// "Error: " and its last transport failure, or nothing.
CeldasCliente celdas_cliente(const ClienteServidor& registro, const tiempo::FechaHora& ahora);

/// The seven column widths from the available width w: w − 50 shared as
/// 5, 27, 12, 12, 14, 14 and 16 %.
std::array<float, 7> anchos_clientes(float disponible);

/// The id of the table's header band.
inline constexpr const char* kIdTablaClientes = "tabla estatus vireon clientes";

/// How column `columna` (0 to 6) places its texts: the mark centred, the
/// two times and the two byte counts right-aligned, the rest at the left.
controles_ui::Alineacion alineacion_cliente(std::size_t columna);

/// Draws one row.
void fila_cliente(const ClienteServidor& registro, const tiempo::FechaHora& ahora, const std::array<float, 7>& anchos);

/// The header band: a top panel `kIdTablaClientes` filled RGB (240, 240,
/// 240) holding the column titles.
void encabezado_tabla_clientes(const std::array<float, 7>& anchos);

/// The rows: under the sync state's lock and the table's, one row per
/// connection in order of acceptance, each record locked while its row is
/// drawn, each row followed by a separator in RGB (220, 220, 220). The
/// current time is read once.
void filas_clientes(const sistema::Contexto& ctx, const std::array<float, 7>& anchos);

/// The header band, then the rows.
void tabla_clientes(const sistema::Contexto& ctx, float disponible);

}  // namespace librerias::vireon::servidor
