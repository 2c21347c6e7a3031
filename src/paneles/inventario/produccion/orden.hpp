#pragma once
// The production-order viewer ("modal visor orden"): the actions of an open
// order, its header, and the "Ingredientes" and "Resultados" tables whose
// used quantities are edited in the stored detail itself; and the frame of
// one order card of the production panel.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paneles/inventario/produccion/estado.hpp"

namespace paneles::inventario::produccion {

/// What the viewer offers for an order, from its state and the two keys.
struct OfertaOrden {
  bool confirmar_ingredientes = false;  // "Confirmar Ingredientes"
  bool confirmar_resultados = false;    // "Confirmar Resultados y Cerrar"
  bool cancelar = false;                // "Cancelar"
  bool editar_ingredientes = false;
  bool editar_resultados = false;
};
OfertaOrden oferta_orden(const bp::DetalleOrden& d, bool perm_edit, bool perm_cancelar);

/// `num_lotes` as the header writes it: 6 decimals at most, grouped.
std::string texto_lotes(const librerias::Decimal& num_lotes);

/// Draws the viewer in `visor` when there is one; hands it back (taken out
/// of the slot) once its `cerrar` is true. The caller holds the slot's lock.
std::optional<VisorOrden> mostrar_modal_visor_orden(std::optional<VisorOrden>& visor, const sistema::Contexto& ctx);
/// One frame of the viewer.
void modal_visor_orden(VisorOrden& visor, const sistema::Contexto& ctx);
/// One lines table of the viewer.
void tabla_orden(const sistema::Contexto& ctx, std::string_view id, std::string_view titulo,
                 std::vector<bp::Partida>& partidas, bool editable);

/// An order card's frame around `contenido`, `ancho` wide; true when it was
/// clicked (primary button) in this frame.
bool tarjeta_orden(std::string_view id, float ancho, const std::function<void()>& contenido);

}  // namespace paneles::inventario::produccion
