#pragma once
// The invoice window `modal<facturacion>`, drawn by the application after
// the current screen while the pending-invoice part holds a modal (the
// application holds that part's lock meanwhile). It follows the modal's
// `facturado` flag, read once per frame:
//   false  "modal facturacion por hacer": "Regresar", "Facturar" and the
//          heading, over a scroll area with the country's form;
//   true   "modal facturacion realizada": the ok icon, "Cuenta Facturada",
//          "Imprimir" (the invoice ticket) and "Regresar".
// Both windows use an inner margin of 30. "Regresar" sets `cerrar`; the
// application then drops the modal after the frame.
#include "paneles/facturacion.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::facturacion {

/// The to-do window's body width for a screen `pantalla` wide: 70 % of
/// it, kept between 400 and 600.
float ancho_por_hacer(float pantalla);
/// The most the to-do body may take in height: the screen less 200.
float alto_maximo_por_hacer(float pantalla);

/// One frame of the window.
void modal_facturacion(sistema::Contexto& ctx, ModalFacturacion& m);

/// The pieces of the two states.
void cuerpo_por_hacer(sistema::Contexto& ctx, ModalFacturacion& m);
void titulo_facturar(sistema::Contexto& ctx);
void columna_realizada(sistema::Contexto& ctx, ModalFacturacion& m);
void vista_realizada(sistema::Contexto& ctx, ModalFacturacion& m);

/// "Imprimir": the account's id copied under its lock, then the ticket
/// print started in the worker slot; false while another worker runs.
bool iniciar_impresion_plantilla(const ModalFacturacion& m, const sistema::Contexto& ctx);

}  // namespace paneles::facturacion
