#pragma once
// Bodies of the fingerprint reader's dialogs: "validando huella colocada"
// (inner margin 40) and the columns of "registro huellas pedir id" and
// "registro huellas" (inner margin 25), which their owners fill.
#include <functional>

namespace sistema {
struct Contexto;
}

namespace perifericos::huella {

/// A spinner of 50, 20 points, and a column 280 to 450 wide: 15 points and
/// "Validando huella...".
void cuerpo_validando(const sistema::Contexto& ctx);

/// The column of a registration dialog's body: top down, at the left.
void columna_registro(const std::function<void()>& cuerpo);

}  // namespace perifericos::huella
