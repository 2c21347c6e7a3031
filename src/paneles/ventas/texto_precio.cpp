/*
 * Builds the price label from two amounts and draws it in the current font size, leaving out an
 * amount of zero when the other one is not.
 */
#include "paneles/ventas/texto_precio.hpp"

#include <imgui.h>

#include "controles_ui/fuentes.hpp"
#include "controles_ui/ui_tablas.hpp"

namespace paneles::ventas {

std::string texto_de_precio(const librerias::Decimal& a, const librerias::Decimal& b) {
  if (!a.es_cero() && b.es_cero()) return a.a_texto();
  if (a.es_cero() && !b.es_cero()) return "+" + b.a_texto();
  // Reached when both are zero or neither is: 5 and 2 give "5  +2".
  return a.a_texto() + "  +" + b.a_texto();
}

void texto_precio(const librerias::Decimal& a, const librerias::Decimal& b, controles_ui::Color color) {
  controles_ui::etiqueta_rica(controles_ui::TextoRico(texto_de_precio(a, b), ImGui::GetFontSize(),
                                                      controles_ui::a_recta(color),
                                                      controles_ui::fuentes::Familia::ubuntu_bold));
}

}  // namespace paneles::ventas
