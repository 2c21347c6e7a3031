#pragma once
// The order-routing screen: edits the rules that send the kitchen orders of
// each origin (a terminal or a table) and kitchen category to a printer or
// a kitchen display. Four variants (terminals or tables, to printers or to
// displays); the operator picks a category, selects origins and gives them
// one destination device, or none. Within a variant at most one rule per
// origin, category and destination kind is kept: a choice edits the first
// matching rule and "Ninguno" removes every matching one.
//
// The pure steps (selection, "Seleccionar Todo", applying a choice) are
// functions of their own so the screen only draws and calls them.
#include <cstdint>
#include <optional>
#include <vector>

#include "basedatos/ordenes.hpp"
#include "interface/pantalla.hpp"
#include "modelo/enums.hpp"

namespace paneles::funciones::direccion_ord {

using modelo::Dispositivo;
using modelo::Origen;

/// What the destination dialog chose.
struct Eleccion {
  std::optional<Dispositivo> destino;  // none: "Ninguno"
};

struct DireccionOrd final : public interface::Pantalla {
  void mostrar(::sistema::Contexto& ctx) override;

  std::vector<Origen> seleccion;  // the selected origins, in selection order
  std::uint32_t categoria = 0;    // the chosen category; 0: none
  std::int32_t piso = 0;          // the floor whose tables are shown
  std::uint8_t tipo_origen = 0;   // 0 terminals, 1 tables
  std::uint8_t tipo_destino = 0;  // 0 printers (Imp), 1 kitchen displays (Vid)
  bool modal_abierto = false;     // the destination dialog is open
};

/// A screen of one variant: empty selection, no category, floor 0.
DireccionOrd nueva(std::uint8_t tipo_origen, std::uint8_t tipo_destino);

/// The destination kind of a variant.
Dispositivo::Tipo tipo_de_destino(const DireccionOrd& d);

/// A click on an origin: every occurrence removed when selected, else appended.
void alternar(std::vector<Origen>& seleccion, const Origen& origen);
bool seleccionado(const std::vector<Origen>& seleccion, const Origen& origen);

/// "Seleccionar Todo" with a category chosen: the selection is emptied;
/// then, unless every origin of the shown set was selected, the active
/// terminals (in table order), or the tables of floor `piso` (in map order,
/// when the floor exists), are selected.
void seleccionar_todo(const ::sistema::Contexto& ctx, DireccionOrd& d);

/// The first rule of the origin for the category and destination kind.
const basedatos::ordenes::DireccionOrden* regla_de(const std::vector<basedatos::ordenes::DireccionOrden>& reglas,
                                                   const Origen& origen, std::int32_t categoria,
                                                   Dispositivo::Tipo tipo);

/// Applies a choice to the rules for the selected origins (nothing with an
/// empty selection): none removes every matching rule; a device sets the
/// first matching rule's destination or appends a new rule. True when the
/// selection was not empty (the rules must be saved).
bool aplicar(std::vector<basedatos::ordenes::DireccionOrden>& reglas, const std::vector<Origen>& seleccion,
             std::int32_t categoria, Dispositivo::Tipo tipo, const Eleccion& eleccion);

/// Applies a choice on the shared rules and saves them as "dirord": a
/// failed save is posted as a red toast of 6000 ms (the rules stay changed
/// in memory and the next change saves them). Empties the selection and
/// closes the dialog.
void aplicar_eleccion(const ::sistema::Contexto& ctx, DireccionOrd& d, const Eleccion& eleccion);

/// The current destination of one origin for the chosen category.
void mostrar_destino(const ::sistema::Contexto& ctx, const DireccionOrd& d, const Origen& origen);

/// The body of "modal selector destino": "Ninguno", the active devices of
/// the destination kind and "Regresar". The choice, when one was made.
std::optional<Eleccion> lista_destinos(const ::sistema::Contexto& ctx, DireccionOrd& d);

}  // namespace paneles::funciones::direccion_ord
