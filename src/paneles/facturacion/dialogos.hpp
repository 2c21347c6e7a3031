#pragma once
// The fields of the two invoice forms, drawn inside the invoice window's
// scroll area. Each frame the form is locked for the whole drawing; the
// operator's input goes straight into it. A change of the tax id that
// leaves it at least 12 bytes long (RFC) or 6 (NIT) starts the fiscal-data
// lookup when the worker slot is free; a change that was not looked up is
// not looked up later unless the tax id changes again.
#include <cstddef>
#include <string>
#include <string_view>

#include "paneles/facturacion/solicitud.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::facturacion {

/// Lengths in bytes of the UTF-8 text from which a tax id is looked up.
inline constexpr std::size_t kMinimoRfc = 12;
inline constexpr std::size_t kMinimoNit = 6;

/// Whether an edit of the tax id from `antes` to `ahora` asks for a lookup.
bool pide_consulta(std::string_view antes, std::string_view ahora, std::size_t minimo);

/// The closed face of a catalogue drop-down: the description of `codigo`,
/// or "---" when the catalogue has no such code.
std::string cara_catalogo(const CatalogoFiscal& catalogo, std::string_view codigo);

/// The open list of a drop-down: every entry in the catalogue's order,
/// labelled with its description, selected when its code equals `campo`
/// byte for byte; a tap stores a copy of the code in `campo`.
void opciones_catalogo(const CatalogoFiscal& catalogo, std::string& campo);
/// The lists of "select forma pago" and "select uso cfdi".
void opciones_forma_pago(const CatalogoFiscal& catalogo, modelo::facturacion::DatosFacturaMex& formulario);
void opciones_uso_cfdi(const CatalogoFiscal& catalogo, modelo::facturacion::DatosFacturaMex& formulario);

/// The Mexican form: RFC, business name, postal code, the three
/// drop-downs (fiscal regime, payment form, CFDI use) and e-mail.
void dialogo(DialogoFacturaMex& d, sistema::Contexto& ctx);
/// The Guatemalan form: NIT/CUI, name, street, outside and inside number,
/// postal code.
void dialogo_gtm(DialogoFacturaGtm& d, sistema::Contexto& ctx);

}  // namespace paneles::facturacion
