#pragma once
// The cash-cut screen: this terminal's cuts of the business date, the chosen
// cut's balances, its totals by payment type and its manual cash movements,
// with the controls that create a cut, close the open one (blind: with the
// counted cash), print a cut's report and record or cancel a movement.
//
// A user works blind when his level lacks "fn.caj.crt.sin_corteciego": he
// always sees the terminal's open cut, never its balances, and must count
// the cash to close it. The figures shown are the stored ones: the cut
// arithmetic (basedatos/cortes_logica.hpp) recomputes and saves a cut on
// every change.
//
// Locks: the business date and the device number are read before the cut
// table is taken; the operations that recompute a cut take the table
// themselves, so the screen finds the cut's id under the table's lock,
// releases it, then calls them.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basedatos/acciones_ventas.hpp"
#include "basedatos/cortes.hpp"
#include "interface/pantalla.hpp"
#include "librerias/decimal.hpp"
#include "librerias/resultado.hpp"
#include "modelo/enums.hpp"
#include "sistema/contexto.hpp"

namespace paneles::funciones::cortes {

inline constexpr std::string_view ID_CONFIRMAR_CREAR = "c385597e-e8d4-42fe-a3aa-6e2862990dfd";
inline constexpr std::string_view ID_CONFIRMAR_CERRAR = "4c5c8a0c-233a-4cb8-aec5-409d83419a00";
inline constexpr std::string_view ID_CONFIRMAR_ANULAR = "546a4665-ba49-400f-8197-b7c22a30bd74";
inline constexpr std::string_view ID_MODAL_MOVIMIENTO = "modal nuevo movimiento fisico manual";

/// The open new-movement dialog.
struct MovimientoManual {
  std::string id_corte;  // the cut shown when it was opened
  std::string concepto;  // as typed
  std::string monto;     // as typed
  bool cerrar = false;   // the screen drops the dialog
  std::optional<modelo::TipoMovimiento> tipo;  // none until chosen
};

/// What the screen shows of a cut for the operator's keys.
struct Visibilidad {
  bool lista = false;          // the list of cuts in the top bar
  bool panel = false;          // the side panel
  bool saldos = false;         // balances and payment types (else the closing form)
  bool cerrar = false;         // "Cerrar Corte"
  bool imprimir = false;       // the two print buttons
  friend bool operator==(const Visibilidad&, const Visibilidad&) = default;
};

/// The matrix: `ciego` (no "fn.caj.crt.sin_corteciego"), `mostrar_saldos`
/// ("fn.caj.crt.mostrar_sald_vent"), `camb` ("fn.caj.crt.camb"), whether
/// the shown cut is open and whether the terminal has an open cut.
Visibilidad visibilidad(bool ciego, bool mostrar_saldos, bool camb, bool abierto, bool hay_abierto);

/// The screen's state.
class Cortes final : public interface::Pantalla {
 public:
  /// The screen opened from the functions panel, with the last cut of this
  /// terminal on the business date selected (none without one).
  static Cortes nuevo(const ::sistema::Contexto& ctx);

  void mostrar(::sistema::Contexto& ctx) override;

  std::optional<std::string> corte_sel;        // the cut shown
  std::string saldo_final_texto;               // the counted cash as typed
  std::optional<librerias::Decimal> monto_capturado;  // parsed at "Cerrar Corte"
  std::optional<MovimientoManual> movimiento_manual;  // the open dialog
  std::uint32_t idx_movimiento = 0;            // position of the movement to cancel
  bool dibujado = false;                       // a frame has been drawn
  bool desplazar_lista = true;                 // scroll the list of cuts to its end once

 private:
  explicit Cortes(::sistema::Contexto ctx) : ctx_(std::move(ctx)) {}
  ::sistema::Contexto ctx_;
};

// ---------------------------------------------------------------------------
// Figures
// ---------------------------------------------------------------------------

/// The last cut in table order of this terminal on the business date.
std::optional<std::string> corte_del_dia(const ::sistema::Contexto& ctx);

/// The ids of this terminal's cuts on the business date, in table order.
std::vector<std::string> cortes_del_dia(const ::sistema::Contexto& ctx);

/// One line of the balances box: caption and amount; a separator has both empty.
struct LineaSaldo {
  std::string texto;
  std::string monto;
  bool separador = false;
};
std::vector<LineaSaldo> lineas_saldos(const ::sistema::Contexto& ctx, const basedatos::cortes::Corte& corte);

/// A payment type's cells: name, sales, tips, total, count.
std::array<std::string, 5> celdas_tipo_pago(const ::sistema::Contexto& ctx, const basedatos::cortes::TipoPago& tp);

/// One line of the balances box, a row across the width: the amount text
/// at the right end, 8 points, and the caption at the left of what is left.
void linea_saldo(std::string_view monto, std::string_view texto);

/// The rows of the cut's payment-types table, in the cut's order, in a
/// left-aligned column: no space between items, each row followed by a
/// separator in RGB (220, 220, 220). A cut without totals draws no row.
void filas_tipos_pago(const basedatos::cortes::Corte& corte, const std::array<float, 5>& anchos,
                      const ::sistema::Contexto& ctx);

/// A movement's cells: concept, amount (negative for an exit), time, user.
std::array<std::string, 4> celdas_movimiento(const ::sistema::Contexto& ctx,
                                             const basedatos::cortes::MovimientoFisico& m);

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

/// Creates this terminal's next cut: the previous one closed when still
/// open and saved again with an expiry of one day, the new one opened with
/// its final balance, saved, logged and put at the end of the table. The
/// new id; a failed save is shown (red toast) and the cut still opens.
std::string crear_corte(const ::sistema::Contexto& ctx);

/// Closes this terminal's open cut with the counted cash, if any; nothing
/// without an open cut. A failure is shown.
void cerrar_corte_abierto(const ::sistema::Contexto& ctx, const std::optional<librerias::Decimal>& contado);

/// The close confirmation's text: text 85 and, with open accounts, the
/// warning with their count.
std::string texto_confirmar_cierre(const ::sistema::Contexto& ctx);

/// An amount as an operator types it in the cut's fields: digits with at
/// most one "." and at most 2 decimals after it, no sign, no exponent, no
/// blanks ("50", "50.5", ".25", "12."). Anything else is nothing.
std::optional<librerias::Decimal> monto_tecleado_corte(std::string_view texto);

/// "Cerrar Corte" pressed: the count check for a blind user (toasts 212,
/// 148; the count read by `monto_tecleado_corte`), then the confirmation.
/// False when refused.
bool pedir_cierre(Cortes& c, const ::sistema::Contexto& ctx, bool ciego);

/// Whether the operator may record or cancel movements of a cut opened by
/// `usu_corte`; toast 387 when not.
bool dueno_o_permiso(const ::sistema::Contexto& ctx, std::uint32_t usu_corte);

/// The new-movement dialog's checks of what was typed, in order: the
/// amount read (by `monto_tecleado_corte`, 0.01 to 99999), or the id of the first refusal's text (93, 94, 95).
std::expected<librerias::Decimal, std::uint32_t> revisar_campos(const MovimientoManual& m);

/// "Aceptar": the checks, the cut's state and cash limit, then the
/// recording; each refusal a red toast with the dialog kept open. A cut no
/// longer in the table or no longer open closes the dialog unrecorded (the
/// latter with toast 387).
void validar(MovimientoManual& m, const ::sistema::Contexto& ctx);
/// The same with the drawer and ticket calls given (tests).
void validar(MovimientoManual& m, const ::sistema::Contexto& ctx, const basedatos::AccionesVentas& acciones);

/// Cancels the movement at `idx` of this terminal's open cut (positions
/// count cancelled movements), then recomputes and saves the cut.
void anular_movimiento(const ::sistema::Contexto& ctx, std::uint32_t idx);

/// The three confirmations' answers, in order.
void confirmaciones(Cortes& c, const ::sistema::Contexto& ctx);

}  // namespace paneles::funciones::cortes
