#pragma once
// The full on-screen keyboard: five rows of capital letters, digits and a
// few signs, a backspace key "⬅" and a "Borrar Todo" key. Each key appends
// its label to a text the caller owns; there is no cursor, no shift and no
// length limit.
//
// Also here: the record of the text input dialog (`ModalEntrada`), which the
// shared state holds once for the text fields and screens hold for their
// own dialogs.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "librerias/reloj.hpp"

namespace controles_ui {

/// The record of a text input dialog.
struct ModalEntrada {
  std::uint64_t id_dueno = 0;  // GUI id of the field or owner that opened it; 0: none
  std::string id;              // dialog id: "input_text_modal_" and the opening time
  std::string titulo;
  std::string texto;           // the text being typed; starts as the value at opening
  bool abierto = false;
  bool mostrado = false;       // drawn at least once since opening
  bool foco_pedido = false;    // keyboard focus given to its text box since opening

  /// Opens the record for the owner `dueno` (or the owner named by a
  /// text), overwriting whatever it held: a new `id` from the local time of
  /// `reloj`, the title, `texto` = the starting text; `mostrado` and
  /// `foco_pedido` cleared.
  void abrir(std::uint64_t dueno, std::string titulo, std::string texto,
             const librerias::Reloj& reloj = *librerias::reloj_actual());
  void abrir(std::string_view dueno, std::string titulo, std::string texto,
             const librerias::Reloj& reloj = *librerias::reloj_actual());
};

}  // namespace controles_ui

namespace controles_ui::ui_teclado_completo {

/// The size of every plain key for a keyboard `ancho` wide on a screen
/// `alto_pantalla` high: max(32, (W − 80) / 13) × max(50, (0.6 H − 100) / 7).
/// A size that is not a number is its minimum.
struct TamanoTecla {
  float ancho = 0, alto = 0;
};
TamanoTecla tamano_tecla(float ancho, float alto_pantalla);

/// One row of plain keys: `espacio` points of leading space when above 0,
/// then a key of `ancho` × `alto` per label, appending the label to `texto`.
void fila_teclas(std::span<const std::string_view> etiquetas, float espacio, float ancho, float alto,
                 std::string& texto);

/// The keyboard over `texto`, `ancho` points wide; the key height follows
/// the height of the screen.
void teclado_completo(float ancho, std::string& texto);

}  // namespace controles_ui::ui_teclado_completo
