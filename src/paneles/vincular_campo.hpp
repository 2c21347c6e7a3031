#pragma once
// The binding-code field of the device-link screen: a numeric field that,
// on a terminal without a keyboard, shows its value in a white box and opens
// the numeric keypad dialog (the shared number-entry record) when touched;
// with a keyboard it is a plain one-line text box.
#include <string>

#include "sistema/contexto.hpp"

namespace paneles::vincular {

/// The field bound to `valor`, with `titulo` as the keypad dialog's title.
void campo_codigo(const sistema::Contexto& ctx, const std::string& titulo, std::string& valor);

/// The keypad's keys, as the keypad dialog draws them: "1"…"9", "0", "⌫".
inline constexpr const char* kTeclas[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "⌫", "0"};

}  // namespace paneles::vincular
