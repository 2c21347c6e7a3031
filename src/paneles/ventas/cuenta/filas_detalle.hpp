#pragma once
// The rows under each line of an open account (and under the line being
// composed in the modifiers dialog): one per note, per line discount and per
// sub-line, sub-lines nested to any depth; and the entries of the
// cancellation-type list of the cancel-lines dialog.
//
// Row colours are premultiplied by alpha. The labels of notes and
// sub-lines use the row colour faded to 80 % (each channel, alpha included,
// times 0.8, rounded) and are struck through on a cancelled line; amounts
// and discounts keep their own colours.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "basedatos/cuentas.hpp"
#include "controles_ui/colores.hpp"
#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "modelo/anulaciones.hpp"
#include "modelo/menus.hpp"

namespace paneles::ventas::cuenta {

using controles_ui::Color;

/// The catalogue's article table, as the caller holds it locked.
using TablaArticulos = librerias::MapaOrdenado<std::int32_t, modelo::menus::Articulo>;

/// Row colours of the account screen and the modifiers dialog.
inline constexpr Color kNegro = controles_ui::rgb(0, 0, 0);            // an active line
inline constexpr Color kRojoAnulado = controles_ui::rgb(180, 20, 20);  // a cancelled line
inline constexpr Color kAzulModificadores = controles_ui::rgb(0, 0, 150);  // the line being composed
/// The colour of line discounts.
inline constexpr Color kRojoDescuento = controles_ui::rgb(165, 37, 37);

/// A colour at 80 %: each channel, alpha included, to floor(c × 0.8 + 0.5).
Color desvanecido(Color c);

/// An amount as the rows show it: rounded half to even to 7 places,
/// trailing zeros removed, thousands grouped ("1,500.5", "25").
std::string texto_monto(const librerias::Decimal& monto);

/// The label texts (the text colour and the strike are the row's).
std::string texto_nota(const basedatos::cuentas::Nota& nota);
std::string texto_descuento(const basedatos::cuentas::Descuento& descuento);
std::string texto_subpartida(const TablaArticulos& articulos, const basedatos::cuentas::SubPartida& sub);

/// One detail row: a right-to-left row whose items are aligned to the top,
/// across the available width. Its items are placed from the right edge
/// leftwards; the cursor is left below the row.
class FilaDetalle {
 public:
  FilaDetalle();
  ~FilaDetalle();
  FilaDetalle(const FilaDetalle&) = delete;
  FilaDetalle& operator=(const FilaDetalle&) = delete;

  /// The width left between the row's left edge and its last item.
  float restante() const;
  /// A label at the right end of what is left; `color` premultiplied.
  void etiqueta(std::string_view texto, Color color, bool tachado);
  /// A top-down block aligned to the left, `ancho` wide, at the right end
  /// of what is left; its labels wrap at its width.
  void bloque(float ancho, const std::function<void()>& cuerpo);

 private:
  float izquierda_, derecha_, arriba_, alto_ = 0;
  bool primero_ = true;
};

/// The labels.
void etiqueta_nota(const basedatos::cuentas::Nota& nota, Color color, bool activo);
void etiqueta_descuento_partida(const basedatos::cuentas::Descuento& descuento);
void etiqueta_subpartida(const TablaArticulos& articulos, const basedatos::cuentas::SubPartida& sub,
                         Color color, bool activo);

/// The rows, in 80 % of the body text size. `profundidad` is 1 right under
/// a line and one more per level of sub-line nesting.
void fila_nota(FilaDetalle& fila, int profundidad, const basedatos::cuentas::Nota& nota, Color color,
               bool activo);
void fila_descuento_partida(FilaDetalle& fila, const basedatos::cuentas::DescuentoPartida& dp,
                            int profundidad, const basedatos::cuentas::Descuento& descuento);
/// A sub-line: its subtotal (when not zero) in the row colour at the right
/// edge, then its name label indented like a note.
void fila_subpartida(FilaDetalle& fila, int profundidad, const TablaArticulos& articulos,
                     const basedatos::cuentas::SubPartida& sub, Color color, bool activo);

/// Every detail row of one line, in order: its notes, its own discounts
/// (only shares whose `id_trans` names a discount of `descuentos` and
/// whose `afectado` is above 0; none when `con_descuentos` is off), then
/// each sub-line followed by its notes and its sub-lines one level deeper.
/// Each row pushes an id of its own.
void filas_partida(const TablaArticulos& articulos, const basedatos::cuentas::Partida& partida,
                   const librerias::MapaOrdenado<std::string, basedatos::cuentas::Descuento>& descuentos,
                   Color color, bool activo, bool con_descuentos);

/// The entries of the cancellation-type list: each reason of status 1, in
/// table order, selected when its id is `elegido`; a click on another
/// entry makes its id the choice.
void opciones_tipo_anulacion(const modelo::anulaciones::TiposAnulacion& tipos, std::int32_t& elegido);

}  // namespace paneles::ventas::cuenta
