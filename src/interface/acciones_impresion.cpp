/*
 * Fills the printing slots of a sales-action table with the routines that reach the printer. Slots
 * outside these three are left as found, so a partly filled table can be passed in.
 */
#include "interface/acciones_impresion.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "librerias/impresion_escpos/documentos.hpp"
#include "paneles/ventas/cuenta/impresion/ticket.hpp"

namespace interface {

void poner_acciones_impresion(basedatos::AccionesVentas& acciones) {
  acciones.abrir_cajon = &librerias::impresion_escpos::lanzar_abrir_cajon;
  // The count arrives unsigned and the ticket job takes a signed one, so it is capped first:
  // 4294967295 becomes 2147483647 instead of -1.
  acciones.imprimir_cuenta = [](const sistema::Contexto& ctx, sistema::Parte<basedatos::cuentas::Cuenta> cuenta,
                                std::uint32_t copias) {
    paneles::ventas::cuenta::impresion::lanzar_impresion_cuenta(
        ctx, std::move(cuenta), static_cast<std::int32_t>(std::min<std::uint32_t>(copias, INT32_MAX)));
  };
  acciones.imprimir_movimiento = &librerias::impresion_escpos::imprimir_movimiento_fisico;
}

basedatos::AccionesVentas acciones_ventas() {
  basedatos::AccionesVentas a;
  poner_acciones_impresion(a);
  return a;
}

}  // namespace interface
