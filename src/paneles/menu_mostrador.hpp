#pragma once
// The main menu's counter-sales view: the account screen's frame drawn in
// the menu's body for this terminal's accounts without a table, then the
// print-ticket question left by a closing.
#include <string_view>

#include "paneles/menu_principal.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"

namespace paneles::menu_principal {

class PanelMostrador final : public PanelMenu {
 public:
  explicit PanelMostrador(const sistema::Contexto& ctx);
  void mostrar(controles_ui::disposicion::Rect region, const sistema::Contexto& ctx) override;
  std::string_view titulo() const override { return OPCION_MOSTRADOR; }
  /// The account screen it draws.
  ventas::cuenta::PantallaCuenta pantalla;

 private:
  sistema::Contexto ctx_;  // the menu's own clone, for the screen's calls
};

}  // namespace paneles::menu_principal
