#pragma once
// The records of the shared text-entry and number-entry dialogs (the full
// on-screen keyboard and the numeric keypad). The shared state holds one of
// each, created closed with empty texts and no owner; each record is
// declared with its keyboard, and the input fields (ui_campos.hpp) draw
// their dialogs.
#include "controles_ui/ui_teclado_completo.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"
