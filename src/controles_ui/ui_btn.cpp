#include "controles_ui/ui_btn.hpp"

#include <algorithm>

#include "controles_ui/fuentes.hpp"
#include "controles_ui/widgets.hpp"

namespace controles_ui::ui_btn {

namespace {
// The interface thread draws every frame; the style is per thread so that a
// test thread's frames never see another's.
thread_local float tam_boton = fuentes::kBoton;
}  // namespace

float tamano_texto_boton() { return tam_boton; }

AmbitoTextoBoton::AmbitoTextoBoton(float delta, ImVec2 relleno) : anterior_(tam_boton) {
  tam_boton = std::max(1.0f, tam_boton + delta);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, relleno);
}

AmbitoTextoBoton::~AmbitoTextoBoton() {
  ImGui::PopStyleVar();
  tam_boton = anterior_;
}

bool boton(std::string_view etiqueta, std::optional<float> reduccion, ImVec2 tam) {
  const float t = std::max(1.0f, tam_boton - reduccion.value_or(0.0f));
  fuentes::AmbitoFuente f(t);
  return controles_ui::boton(etiqueta, tam);
}

bool celda_tecla(std::string_view etiqueta, float ancho, float alto, std::optional<float> reduccion) {
  // The button is the cell: its size is the cell's, its label centred.
  return boton(etiqueta, reduccion, ImVec2(std::max(1.0f, ancho), std::max(1.0f, alto)));
}

}  // namespace controles_ui::ui_btn
