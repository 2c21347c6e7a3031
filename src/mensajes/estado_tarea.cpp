/*
 * Draws the modal status dialog of a running worker and keeps a process-wide table of cancel
 * offers. An offer is found by the address of the status object, so it must be made with the same
 * object that is later drawn. The button only raises the offer's flag; ending the work is left to
 * whoever reads it.
 */
#include "mensajes/estado_tarea.hpp"

#include <map>
#include <mutex>

#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/widgets.hpp"

namespace mensajes {

namespace {

// The key is compared and never dereferenced. An offer must be withdrawn before its status object
// goes away, or a later object at the same address would match it.
struct Cancelables {
  std::mutex m;
  std::map<const void*, CancelacionTarea> por_estado;
};
Cancelables& cancelables() {
  static Cancelables c;
  return c;
}

}  // namespace

void ofrecer_cancelacion(const sistema::Compartido<std::string>& estado, std::optional<CancelacionTarea> c) {
  std::lock_guard g(cancelables().m);
  if (c)
    cancelables().por_estado[&estado] = std::move(*c);
  else
    cancelables().por_estado.erase(&estado);
}

void mostrar_estado_tarea(controles_ui::CapasModal& capas, std::string_view id,
                          sistema::Compartido<std::string>& estado) {
  const std::string texto = estado.copia();
  std::optional<CancelacionTarea> cancelar;
  {
    std::lock_guard g(cancelables().m);
    auto i = cancelables().por_estado.find(&estado);
    // Copied out so the lock is free while drawing; an offer withdrawn meanwhile takes effect on
    // the next call.
    if (i != cancelables().por_estado.end()) cancelar = i->second;
  }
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
      if (cancelar) {
        controles_ui::espacio(20);
        controles_ui::disposicion::Fila fila("cancelar", controles_ui::disposicion::Direccion::centrada);
        fila.item([&] {
          if (controles_ui::boton(cancelar->texto + "###cancelar tarea")) cancelar->bandera->poner(true);
        });
      }
    });
  });
}

}  // namespace mensajes
