#pragma once
// Layout helpers of the functions panel, the cash-cut, closed-accounts,
// report, production, restaurant and update screens. Each places its
// owner's content in a layout with fixed spaces around it, or draws a few
// widgets bound to values the owner hands it; none keeps state.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/ui_selector_fecha.hpp"

namespace sistema {
struct Contexto;
}

namespace controles_ui::piezas {

using disposicion::Fila;

// --- layout wrappers ---------------------------------------------------

/// Items one under the other, each centred in the available width (by the
/// width it had last frame).
class ColumnaCentrada {
 public:
  explicit ColumnaCentrada(std::string_view id);
  ~ColumnaCentrada();
  ColumnaCentrada(const ColumnaCentrada&) = delete;
  ColumnaCentrada& operator=(const ColumnaCentrada&) = delete;

  void item(const std::function<void()>& cuerpo);

 private:
  unsigned id_;
  int indice_ = 0;
  float izquierda_, ancho_;
};

/// Top-down, at the left: the functions panel's category list, the cut
/// balances and the cut movements.
void lista_categorias(const std::function<void()>& contenido);
void saldos_corte(const std::function<void()>& contenido);
void movimientos_corte(const std::function<void()>& contenido);

/// The cash-cut top bar: 10 points, its one row of buttons, heading and
/// list of cuts, 8 points.
void barra_cortes(const std::function<void()>& fila);

/// The attendance report's top bar: its content from the right edge.
void barra_asistencias(const std::function<void(Fila&)>& contenido);

/// The update screen's bottom bar: its lines one under the other, centred.
void barra_actualizacion(const std::function<void(ColumnaCentrada&)>& contenido);

/// The update screen's centre: the content centred in the whole region,
/// its items one under the other, each centred.
void centro_actualizacion(const std::function<void(ColumnaCentrada&)>& contenido);

/// The restaurant's lost tables: a row that wraps onto new lines.
void fila_mesas_perdidas(const std::function<void(Fila&)>& botones);

// --- functions panel ---------------------------------------------------

/// The entry region of a functions-panel entry: its button across the full
/// width, captioned with text `id_texto` at size 16, on as many lines as
/// the caption needs to fit that width. `clic` is set to whether the button
/// was clicked in this frame.
void region_entrada(bool& clic, const sistema::Contexto& ctx, std::uint32_t id_texto);
void boton_entrada(bool& clic, const sistema::Contexto& ctx, std::uint32_t id_texto);

/// The default-printer block: the title at size 20, 15 points, and a row
/// of the controls.
void bloque_impresora_predet(std::string_view titulo, const std::function<void()>& controles);

/// The width of the Interfaz block's sliders: 0.4 of the available width,
/// from 80 to 300 points.
float ancho_deslizadores(float disponible);

/// A slider's reads and writes of one 32-bit setting: with a value, stores
/// it as a 32-bit float and answers the stored value; without, answers the
/// setting.
double adaptador_valor(float& ajuste, std::optional<double> valor);

/// `valor` moved to the nearest of `minimo` plus a whole number of `paso`,
/// within `minimo` to `maximo`: what a slider stores where a drag left it.
double en_pasos(double valor, double minimo, double maximo, double paso);

/// A horizontal slider `ancho` wide over `ajuste` through the adapter, from
/// `minimo` to `maximo` in steps of `paso`: it shows a stored value outside
/// the range at the nearer end and only ever stores `minimo` plus a whole
/// number of steps within the range. True when it stored a value.
bool deslizador(std::string_view id, float ancho, float& ajuste, double minimo, double maximo, double paso);

/// The scroll-bar width row: drawn only while `pantalla_resistiva` (of the
/// panel's working copy) is set; a slider over `ancho_barra_scroll` from 2
/// to 30 in steps of 1.
void fila_ancho_barra(bool pantalla_resistiva, float ancho_deslizador, float& ancho_barra_scroll);

/// The status table's header body: no spacing between items, then a top
/// row in which `titulos` draws the column titles.
void encabezado_estatus(const std::function<void()>& titulos);

// --- closed accounts, reports, production ------------------------------

/// Text 57 as a heading, 10 points, and the date selector over `fecha`
/// when the logged-in user holds "fn.gen.cntcr.reimp.otros_dias" (asked
/// every frame).
void encabezado_cuentas_cerradas(sistema::Contexto& ctx, SelectorFecha& fecha);

/// The products-sold filter: a vertical scroll area no larger than its rows
/// (dragging scrolls it unless `pantalla_resistiva`), holding one check box
/// per active category bound to its `seleccionada`.
void filtro_categorias(sistema::Contexto& ctx);
void filas_categorias(sistema::Contexto& ctx);

/// A block of the production order viewer's header: `titulo` in grey above
/// `valor`; the order id block is "Id" above the order's id.
void bloque_titulado(std::string_view titulo, std::string_view valor);
void bloque_id_orden(std::string_view id);

}  // namespace controles_ui::piezas
