/*
 * Builds and draws small labels, turning premultiplied colours into straight ones just before they
 * reach the drawing calls. The price frame draws its text through `texto_precio`, which gets its
 * wording from `texto_de_precio`.
 */
#include "controles_ui/ui_etiquetas.hpp"

#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/widgets.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/ui_tablas.hpp"

namespace controles_ui {

std::string texto_de_precio(const librerias::Decimal& a, const librerias::Decimal& b) {
  // With decimals written "2" and "3", the results are "2", "+3" or "2  +3". Two zeros match
  // neither test and take the last form.
  if (!a.es_cero() && b.es_cero()) return a.a_texto();
  if (a.es_cero() && !b.es_cero()) return "+" + b.a_texto();
  return a.a_texto() + "  +" + b.a_texto();
}

void texto_precio(const librerias::Decimal& a, const librerias::Decimal& b, Color color) {
  // The size is the current font's, so the caller's font scope sets it.
  etiqueta_rica(TextoRico(texto_de_precio(a, b), ImGui::GetFontSize(), a_recta(color), fuentes::Familia::ubuntu_bold));
}

void etiqueta_texto(std::string_view texto) { etiqueta(texto); }

void etiqueta_coloreada(std::string_view texto, Color color) {
  etiqueta(texto, ImGui::GetFontSize(), a_recta(color));
}

void marco_precio(Color relleno, const librerias::Decimal& precio, const librerias::Decimal& precio_extra,
                  Color color_texto) {
  disposicion::marco(disposicion::Margen{6, 6, 0, 0}, a_recta(relleno),
                     [&] { texto_precio(precio, precio_extra, color_texto); }, 5);
}

}  // namespace controles_ui
