#pragma once
// The discounts dialog "modal descuentos" (the account's discounts with
// their total, cancelling a manual one, the catalogue's account discounts)
// and the discount-entry dialog "modal descuentos nuevo" (modality, value,
// reason), which the toolbar's individual discount opens too. Both run on
// the interface thread and change the account under its lock; a closed
// account is refused with "Cuenta cerrada".
//
// Also here, shared with the service-extras dialog: the value checks, the
// modality buttons and the struck-through cell of a cancelled row.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "controles_ui/colores.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "librerias/decimal.hpp"
#include "modelo/descuentos.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {

using CuentaCompartida = sistema::Parte<basedatos::cuentas::Cuenta>;

/// The confirmation that asks whether to cancel a discount.
inline constexpr std::string_view ID_CONFIRMAR_ANULAR_DESCUENTO = "e21796ce-a6a3-427b-96f8-1801bfe9a191";

/// The entry dialog.
struct ModalDescuentoNuevo {
  modelo::descuentos::Descuento descuento;  // copy of the chosen definition
  CuentaCompartida cuenta;
  std::string valor;        // typed value
  std::string motivo;       // typed reason
  bool cerrar = false;      // "Regresar" or a good "Aceptar": the owner drops it
  bool porcentaje = true;   // the modality: percent, else amount
};

/// The discounts dialog.
struct ModalDescuentos {
  std::optional<ModalDescuentoNuevo> nuevo;
  CuentaCompartida cuenta;
  std::string seleccionado;  // key of the discount whose cancellation is asked
  bool regresar = false;     // "Regresar": the screen drops the state
};

ModalDescuentos nuevo_modal_descuentos(CuentaCompartida cuenta);
ModalDescuentoNuevo nuevo_modal_descuento(modelo::descuentos::Descuento definicion, CuentaCompartida cuenta);

/// The value of a discount or service extra: text 217 when it is not a
/// decimal, 223 / 112 below 0.01 (percent / amount), 224 above 100 for a
/// percent when `tope`.
std::expected<librerias::Decimal, std::uint32_t> validar_valor(std::string_view valor, bool porcentaje, bool tope);
/// A reason of at least 4 bytes once trimmed; the trimmed text.
std::optional<std::string> motivo_valido(std::string_view motivo);

/// An amount as the dialogs show it: 2 places half to even, no trailing
/// zeros, thousands commas.
std::string monto_dialogo(const librerias::Decimal& d);

/// A table cell, red and struck through when `activo` is false.
void celda_registrada(float ancho, controles_ui::Alineacion al, std::string texto, bool activo);

/// The modality buttons "Porcentaje" / "Monto".
void selector_modalidad(sistema::Contexto& ctx, bool& porcentaje);

/// The frame of the discounts dialog: the dialog, the entry dialog, the
/// answer of the cancellation question.
void mostrar_modal_descuentos(ModalDescuentos& m, sistema::Contexto& ctx);
void cuerpo_descuentos(ModalDescuentos& m, sistema::Contexto& ctx);
void tabla_descuentos(ModalDescuentos& m, sistema::Contexto& ctx);
/// The catalogue's account discounts the operator may apply ("v.desc.libre"
/// for the free ones, 1 and 2), in the catalogue's order.
std::vector<std::pair<std::int32_t, modelo::descuentos::Descuento>> descuentos_ofrecidos(const sistema::Contexto& ctx);
void descuentos_catalogo(ModalDescuentos& m, sistema::Contexto& ctx,
                         const std::vector<std::pair<std::int32_t, modelo::descuentos::Descuento>>& ofrecidos);

/// The height of `n` offered buttons, one under the other.
float alto_lista_catalogo(std::size_t n);
/// The height of a dialog's table of applied discounts or service extras
/// (header, `filas` rows, footer), drawn at the cursor: what its rows need,
/// less where the list of `ofrecidos` below it would not show whole; never
/// less than one row.
float alto_tabla_aplicados(std::size_t filas, std::size_t ofrecidos);

/// The list of those buttons: `n` of them, top to bottom, scrolling (by
/// dragging unless the screen is resistive) within the height the dialog
/// has left above its "Regresar"; `botones(ancho)` draws them `ancho` wide.
void lista_catalogo_dialogo(const sistema::Contexto& ctx, std::string_view id, std::size_t n,
                            const std::function<void(float ancho)>& botones);

/// The entry dialog for this frame (also the toolbar's slot).
void mostrar_modal_descuento_nuevo(ModalDescuentoNuevo& n, sistema::Contexto& ctx);
void cuerpo_descuento_nuevo(ModalDescuentoNuevo& n, sistema::Contexto& ctx);
void botones_descuento_nuevo(ModalDescuentoNuevo& n, sistema::Contexto& ctx);
/// "Aceptar": the checks, then the discount on the account.
void aceptar_descuento_nuevo(ModalDescuentoNuevo& n, const sistema::Contexto& ctx);

}  // namespace paneles::ventas::cuenta
