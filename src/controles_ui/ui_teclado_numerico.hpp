#pragma once
// The numeric keypad: digit keys, a clear key and, in the decimal mode, a
// point key, editing a text the caller owns. Every key press, typed text
// and paste is checked against the keypad's mode, so the text stays a valid
// number of the kind the caller asked for; a refused press leaves it as it
// was, without a message.
//
// Also here: the record of the numeric input dialog (`ModalEntradaNumerica`),
// which the shared state holds once for the numeric fields and screens hold
// for their own dialogs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "librerias/reloj.hpp"

namespace sistema {
struct Contexto;
}

namespace controles_ui {

/// The keypad's input mode: a kind and, for the decimal kind only, the most
/// decimal places the text may hold.
struct ModoTeclado {
  enum class Tipo : std::uint32_t {
    Libre = 0,    // digits and points, unchecked
    Entero = 1,   // a signed 32-bit integer
    Decimal = 2,  // a decimal number with at most `decimales` places
  };
  Tipo tipo = Tipo::Libre;
  std::uint32_t decimales = 0;  // meaningful for Decimal only

  static constexpr ModoTeclado libre() { return {Tipo::Libre, 0}; }
  static constexpr ModoTeclado entero() { return {Tipo::Entero, 0}; }
  static constexpr ModoTeclado decimal(std::uint32_t n) { return {Tipo::Decimal, n}; }
  friend bool operator==(const ModoTeclado&, const ModoTeclado&) = default;
};

/// The record of a numeric input dialog.
struct ModalEntradaNumerica {
  ModoTeclado modo;
  std::uint64_t id_dueno = 0;  // GUI id of the field or owner that opened it; 0: none
  std::string id;              // dialog id: "input_text_modal_" and the opening time
  std::string titulo;
  std::string valor_actual;    // the field's value at opening, shown for reference
  std::string texto;           // the number being typed; empty at opening
  bool abierto = false;

  /// Opens the record for the owner `id_dueno` (or the owner named by a
  /// text), overwriting whatever it held: a new `id` from the local time
  /// of `reloj`, the title, the current value, the mode, `texto` emptied.
  void abrir(std::uint64_t dueno, std::string titulo, std::string valor_actual, ModoTeclado modo,
             const librerias::Reloj& reloj = *librerias::reloj_actual());
  void abrir(std::string_view dueno, std::string titulo, std::string valor_actual,
             ModoTeclado modo, const librerias::Reloj& reloj = *librerias::reloj_actual());
};

/// "input_text_modal_" followed by the local date and time of `reloj`
/// ("%F %T"): the dialog id of an input record opened now.
std::string id_dialogo_entrada(const librerias::Reloj& reloj);

/// Removes the last character of `texto` (one whole UTF-8 sequence);
/// nothing when it is empty.
void quitar_ultimo_caracter(std::string& texto);

}  // namespace controles_ui

namespace controles_ui::ui_teclado_numerico {

/// The size of every key: a third of `ancho` (else of 200) wide, a quarter
/// of `alto` (else 0.9 of the width) high.
struct TamanoTecla {
  float ancho = 0, alto = 0;
};
TamanoTecla tamano_tecla(std::optional<float> ancho, std::optional<float> alto);

/// Applies one key text to `texto`: a key label, typed characters or a
/// pasted text (`reemplazar`: the key text replaces the whole text). Only
/// digits and points are taken, and only when the result suits `modo`.
void pulsar_tecla(std::string& texto, std::string_view tecla, ModoTeclado modo, bool reemplazar);

/// This frame's physical keyboard input, in order of arrival: typed text,
/// pastes (Ctrl+V, Shift+Insert) and Backspace/Delete presses.
void teclas_fisicas(std::string& texto, ModoTeclado modo);

/// Draws the keypad over `texto` (physical keys applied first). `ancho` and
/// `alto` are the size the whole keypad should take.
void teclado_numerico(const sistema::Contexto& ctx, std::string& texto, ModoTeclado modo,
                      std::optional<float> ancho = std::nullopt,
                      std::optional<float> alto = std::nullopt);

}  // namespace controles_ui::ui_teclado_numerico
