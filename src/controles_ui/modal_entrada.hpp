#pragma once
// The records of the shared text-entry and number-entry dialogs (the full
// on-screen keyboard and the numeric keypad). The shared state holds one of
// each, created closed with empty texts and no owner; the input fields
// complete their behaviour.
#include <cstdint>
#include <string>

namespace controles_ui {

struct ModalEntrada {
  std::uint64_t id_dueno = 0;  // GUI id of the field that opened it; 0: no owner
  std::string id;              // the dialog id passed to the modal routine
  std::string titulo;
  std::string texto;           // the text being typed
  bool abierto = false;
  bool mostrado = false;       // drawn at least once since opening
  bool foco_pedido = false;    // keyboard focus given to its text box since opening
};

struct ModalEntradaNumerica {
  std::uint8_t modo = 0;       // the keypad's input mode
  std::uint64_t id_dueno = 0;  // as in ModalEntrada
  std::string id;
  std::string titulo;
  std::string valor_actual;    // the field's value at opening, shown for reference
  std::string texto;           // the number being typed; empty at opening
  bool abierto = false;
};

}  // namespace controles_ui
