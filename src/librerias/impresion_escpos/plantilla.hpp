#pragma once
// Ticket templates: a JSON array of layout elements chosen by "tipo"
// ("parrafo", "cols", "linhor", "sl", "qr") that the cloud supplies for an
// account, read with the pull reader into a short list of elements and
// printed on the default printer.
//
// Reading rules: integer keys ("tam", "al", "est" and the elements of
// "al_ar", "est_ar", "w_ar") take a JSON integer without sign, fraction or
// exponent, of any length, keeping its value modulo 2^32; anything else
// gives the key's default (14 for "tam", 0 for the others). A "tam" above
// 100 counts as 100. "escala" takes any JSON number (default 1.0). A "qr"
// without a text "txt" is skipped, an element without a text "tipo" is
// skipped, and an unknown "tipo" writes "Sin tipo" on standard output.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "librerias/impresion_escpos/impresion.hpp"
#include "librerias/resultado.hpp"

namespace librerias::impresion_escpos {

/// The largest text size a template may ask for.
inline constexpr std::uint32_t TAM_MAXIMO_PLANTILLA = 100;
/// The most characters of one text of a template: the rest is not printed.
inline constexpr std::size_t MAX_TEXTO_PLANTILLA = 4096;
/// The most elements of a template: a longer one is refused.
inline constexpr std::size_t MAX_ELEMENTOS_PLANTILLA = 5000;

namespace plantilla {
struct Linea {};
struct Espacio {};
struct Qr {
  std::string txt;
  double escala = 1.0;
};
/// A skipped element: no "tipo" text, or a kind that is not known (with
/// `desconocido` set).
struct Omitido {
  bool desconocido = false;
};
using Elemento = std::variant<Parrafo, FilaColumnas, Linea, Espacio, Qr, Omitido>;
}  // namespace plantilla

/// The elements of a template in array order (each text cut at
/// `MAX_TEXTO_PLANTILLA` characters), or "Plantilla no válida: " with the
/// reader's error for bytes that are not a JSON array of values, or with
/// "más de 5000 elementos" past `MAX_ELEMENTOS_PLANTILLA`.
Resultado<std::vector<plantilla::Elemento>> leer_plantilla(std::string_view bytes);

/// Appends the elements to the document (the unknown kinds write "Sin tipo"
/// on standard output); a QR code that cannot be made ends it with the
/// builder's error.
Resultado<void> agregar_plantilla(ImpresionEscpos& doc, const std::vector<plantilla::Elemento>& elementos);

/// Prints a template on the default printer: the logo first when
/// `con_logo`, then the elements, the cut and the send. Success with
/// nothing printed when there is no default printer; the error text of the
/// reader, the logo, a QR code or the send otherwise.
Resultado<void> imprimir_plantilla(const sistema::Contexto& ctx, std::string_view plantilla, bool con_logo);

}  // namespace librerias::impresion_escpos
