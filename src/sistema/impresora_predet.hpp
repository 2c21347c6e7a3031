#pragma once
// This terminal's default printer: every document but the kitchen tickets
// is printed on it. It lives in the terminal's entry of the interface
// configurations (record "01vl"), which travels to the local server like any
// of them.
#include <optional>

#include "librerias/resultado.hpp"

namespace modelo::interfaz {
struct InfoImpresora;
}

namespace sistema {

struct Contexto;

/// A copy of the default printer of the applied interface configuration.
std::optional<modelo::interfaz::InfoImpresora> obt_impresora_predet(const Contexto& ctx);

/// Stores the printer as this terminal's default, or clears it with none,
/// then saves the interface configurations and has the interface apply its
/// own again. A terminal without an entry gets one holding its current
/// settings. A failed save is returned, and shown as a red toast.
Resultado<void> fijar_impresora_predet(const Contexto& ctx,
                                       const std::optional<modelo::interfaz::InfoImpresora>& impresora);

}  // namespace sistema
