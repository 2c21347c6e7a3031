#include "mensajes/confirmacion.hpp"

#include <algorithm>

#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/widgets.hpp"

namespace mensajes {

namespace {
void abrir(Confirmacion& c, std::string_view id, std::string texto, std::uint8_t tipo) {
  c.id = std::string(id);
  c.texto = std::move(texto);
  c.tipo = tipo;
  c.respuesta = 1;
}
}  // namespace

void pedir_confirmacion(sistema::Compartido<Confirmacion>& slot, std::string_view id,
                        std::string_view texto, std::uint8_t tipo) {
  auto g = slot.bloquear();
  if (g->id) return;
  abrir(*g, id, std::string(texto), tipo);
}

void pedir_confirmacion_texto(sistema::Compartido<Confirmacion>& slot, std::string_view id,
                              std::string texto, std::uint8_t tipo) {
  auto g = slot.bloquear();
  if (g->id) return;
  abrir(*g, id, std::move(texto), tipo);
}

std::uint8_t respuesta_confirmacion(sistema::Compartido<Confirmacion>& slot, std::string_view id) {
  auto g = slot.bloquear();
  if (!g->id || *g->id != id) return 0;
  return g->respuesta;
}

void cerrar_confirmacion(sistema::Compartido<Confirmacion>& slot) {
  auto g = slot.bloquear();
  *g = Confirmacion{};
}

void mostrar_confirmacion(sistema::Compartido<Confirmacion>& slot, controles_ui::CapasModal& capas,
                          const TextosConfirmacion& textos) {
  auto g = slot.bloquear();
  if (!g->id) return;
  bool cerrar = false;
  controles_ui::modal(capas, kIdDialogo, [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo40, [&] {
      const float ancho_pantalla = controles_ui::disposicion::pantalla().ancho();
      controles_ui::disposicion::ancho_minimo(std::min(ancho_pantalla * 0.5f, 400.0f));
      controles_ui::espacio(5);
      controles_ui::etiqueta(g->texto, 25);
      controles_ui::espacio(35);
      const float fila = std::max(1.0f, ImGui::GetContentRegionAvail().x - 10);
      if (g->tipo == 0) {
        if (controles_ui::boton(textos.aceptar + "###aceptar", ImVec2(fila, 0))) cerrar = true;
      } else {
        const float sep = ImGui::GetStyle().ItemSpacing.x;
        const float medio = std::max(1.0f, (fila - sep) * 0.5f);
        if (controles_ui::boton(textos.no + "###no", ImVec2(medio, 0))) cerrar = true;
        ImGui::SameLine();
        if (controles_ui::boton(textos.si + "###si", ImVec2(medio, 0))) g->respuesta = 2;
      }
    });
  });
  if (cerrar) *g = Confirmacion{};
}

}  // namespace mensajes
