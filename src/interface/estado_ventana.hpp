#pragma once
// The shared state the window and its dialogs need. These parts become parts
// of the system's shared state as it grows; until then the application object
// owns one EstadoVentana and every screen receives it for drawing. Copying it
// copies references: every copy sees the same parts.
#include <cstdint>
#include <memory>
#include <string>

#include "controles_ui/modal.hpp"
#include "librerias/reloj.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/compartido.hpp"

namespace interface {

class Pantalla;

/// What the frame draws: the current screen, or the update-required screen.
enum class ModoAplicacion : std::uint8_t {
  normal = 0,
  actualizacion = 1,
};

/// The fields of this terminal's interface configuration the window applies.
struct AjustesVentana {
  float factoraje_zoom = 1.0f;      // points to pixels
  float ancho_barra_scroll = 12.0f; // scroll-bar width on a resistive screen
  bool pantalla_resistiva = false;  // solid, wide scroll bars
  bool aplicada = false;            // applied to the toolkit (never stored)
};

struct EstadoVentana {
  sistema::Parte<ModoAplicacion> modo;
  sistema::Parte<mensajes::Confirmacion> confirmacion;
  std::shared_ptr<mensajes::ColaMensajes> mensajes;     // the process-wide queue
  std::shared_ptr<controles_ui::CapasModal> capas_modal; // the last dialog's layers
  sistema::Parte<std::unique_ptr<Pantalla>> pantalla_pendiente;  // chosen this frame
  sistema::Parte<AjustesVentana> config_interfaz;
  sistema::Parte<bool> pantalla_completa;  // the system configuration's switch
  std::shared_ptr<librerias::Reloj> reloj; // what toasts and screens read the time from

  /// Every part at its initial value; the queue is the process-wide one.
  static EstadoVentana nuevo(std::shared_ptr<librerias::Reloj> reloj = librerias::reloj_actual());
};

}  // namespace interface
