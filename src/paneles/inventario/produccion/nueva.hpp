#pragma once
// The new production-order dialog ("modal visor nueva orden"): a group,
// then one of its batches, the number of batches, a preview of the scaled
// results and ingredients, and "Crear orden". Nothing is validated here:
// the cloud judges the values.
#include <optional>
#include <string>
#include <string_view>

#include "controles_ui/colores.hpp"
#include "paneles/inventario/produccion/estado.hpp"

namespace paneles::inventario::produccion {

/// A colour text "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA", drawn opaque;
/// anything else is white.
controles_ui::Color color_produccion(std::string_view texto);

/// The number of batches as a multiplier: 0 when the text is no number.
librerias::Decimal multiplicador_lotes(std::string_view cantidad);
/// One preview quantity: `cant` × the multiplier, 6 decimals at most,
/// grouped; "---" when the product leaves the decimal range.
std::string cantidad_vista_previa(const librerias::Decimal& cant, const librerias::Decimal& multiplicador);

/// Draws the dialog in `nueva` when there is one; hands it back (taken out
/// of the slot) once its `cerrar` is true. The caller holds the slot's lock.
std::optional<NuevaOrden> mostrar_modal_nueva_orden(std::optional<NuevaOrden>& nueva, const sistema::Contexto& ctx);

void selector_grupos(NuevaOrden& n);
void selector_lotes(NuevaOrden& n);
void vista_previa_lote(const NuevaOrden& n, const sistema::Contexto& ctx);

}  // namespace paneles::inventario::produccion
