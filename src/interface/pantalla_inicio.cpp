/*
 * Draws a fixed title in the central panel, with the text of `destino` under it, and the version
 * in a bottom panel. It keeps no state between frames beyond `destino`, which is read anew on each
 * draw.
 */
#include "interface/pantalla_inicio.hpp"

#include <fmt/format.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/aplicacion.hpp"

namespace interface {

void PantallaInicio::mostrar(sistema::Contexto&) {
  using namespace controles_ui;
  const Color fondo = rgb(242, 242, 242);
  disposicion::panel_inferior("pie", {fondo, disposicion::Margen::igual(10), 20}, [] {
    disposicion::Fila f("version", disposicion::Direccion::centrada);
    f.item([] { etiqueta(fmt::format("v{}", kVersion), 12, rgb(150, 150, 150)); });
  });
  disposicion::panel_central("inicio", {fondo, disposicion::Margen::igual(40), 20}, [this] {
    // The title starts 35% down the free height: 210 pixels down when 600 are free.
    espacio(disposicion::disponible().alto() * 0.35f);
    {
      disposicion::Fila f("titulo", disposicion::Direccion::centrada);
      f.item([] { etiqueta("Quovi POS", 30, rgb(20, 0, 55)); });
    }
    // An empty `destino` adds no row, so the title stands alone.
    if (!destino.empty()) {
      disposicion::Fila f("destino", disposicion::Direccion::centrada);
      f.item([this] { etiqueta(destino, 23, rgb(20, 0, 55)); });
    }
  });
}

}  // namespace interface
