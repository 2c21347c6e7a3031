/*
 * Builds the table of calls through which the sales logic reaches the printer and the sync client.
 * The printing slots are set by a function of their own, which the full table runs first before
 * adding the sync slot.
 */
#include "interface/acciones_ventas.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <utility>

#include "basedatos/acciones_ventas.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "librerias/vireon/cliente.hpp"
#include "paneles/ventas/cuenta/impresion/ticket.hpp"

namespace interface {

void poner_acciones_impresion(basedatos::AccionesVentas& acciones) {
  acciones.abrir_cajon = &librerias::impresion_escpos::lanzar_abrir_cajon;
  // Capped before the signed cast, so that a huge count cannot turn negative.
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
  // Set here and not with the printing calls, so a caller that only plugs in printing keeps its
  // own `cambio_sincronizado`.
  a.cambio_sincronizado = [](const sistema::Contexto& ctx, const std::function<void()>& cambio) {
    librerias::vireon::cliente::cambio_sincronizado(ctx, cambio);
  };
  return a;
}

}  // namespace interface
