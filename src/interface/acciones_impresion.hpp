#pragma once
// The printing calls of the sales logic, set to the real documents: the
// cash drawer, the account ticket and the cash-movement ticket.
#include "basedatos/acciones_ventas.hpp"

namespace interface {

/// Sets `abrir_cajon`, `imprimir_cuenta` and `imprimir_movimiento`.
void poner_acciones_impresion(basedatos::AccionesVentas& acciones);

/// The sales logic's calls as the program makes them.
basedatos::AccionesVentas acciones_ventas();

}  // namespace interface
