#include "mensajes/estado_tarea.hpp"

#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/widgets.hpp"

namespace mensajes {

void mostrar_estado_tarea(controles_ui::CapasModal& capas, std::string_view id,
                          sistema::Compartido<std::string>& estado) {
  const std::string texto = estado.copia();
  controles_ui::modal(capas, id, [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo40, [&] {
      controles_ui::disposicion::ancho_minimo(280);
      {
        controles_ui::disposicion::Fila spin("spinner", controles_ui::disposicion::Direccion::centrada);
        spin.item([] { controles_ui::spinner(50); });
      }
      controles_ui::espacio(20);
      {
        controles_ui::disposicion::Fila fila("estado", controles_ui::disposicion::Direccion::centrada);
        fila.item([&] { controles_ui::etiqueta(texto); });
      }
    });
  });
}

}  // namespace mensajes
