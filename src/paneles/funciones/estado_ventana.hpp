#pragma once
// The open state of a dialog of the functions panel.
#include <cstdint>

namespace paneles::funciones {

enum class EstadoVentana : std::uint8_t {
  Abierta = 0,  // drawn
  Cerrar = 1,   // its own "Regresar" asked to close it
  Cerrada = 2,  // not drawn
};

/// After the frame that drew the dialog: any state but open becomes closed.
inline void cerrar_tras_cuadro(EstadoVentana& e) {
  if (e != EstadoVentana::Abierta) e = EstadoVentana::Cerrada;
}

}  // namespace paneles::funciones
