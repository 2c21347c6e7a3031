#include "controles_ui/ui_etiquetas.hpp"

#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/widgets.hpp"
#include "paneles/ventas/texto_precio.hpp"

namespace controles_ui {

void etiqueta_texto(std::string_view texto) { etiqueta(texto); }

void etiqueta_coloreada(std::string_view texto, Color color) {
  etiqueta(texto, ImGui::GetFontSize(), a_recta(color));
}

void marco_precio(Color relleno, const librerias::Decimal& precio, const librerias::Decimal& precio_extra,
                  Color color_texto) {
  disposicion::marco(disposicion::Margen{6, 6, 0, 0}, a_recta(relleno),
                     [&] { paneles::ventas::texto_precio(precio, precio_extra, color_texto); }, 5);
}

}  // namespace controles_ui
