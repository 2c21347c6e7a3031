#pragma once
// The program's value of the calls the sales logic makes into the printer,
// the cloud and the sync layer (`basedatos::AccionesVentas`).
namespace basedatos {
struct AccionesVentas;
}

namespace interface {

/// Sets the printing calls to the real documents: `abrir_cajon` (the cash
/// drawer), `imprimir_cuenta` (the account ticket's print job) and
/// `imprimir_movimiento` (the cash-movement ticket).
void poner_acciones_impresion(basedatos::AccionesVentas& acciones);

/// The calls as the program plugs them in: the printing calls above and, on
/// a terminal that is not the local server, the sync client's job routine
/// around each change.
basedatos::AccionesVentas acciones_ventas();

}  // namespace interface
