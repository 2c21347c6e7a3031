#pragma once
// The menu's sub-panels whose screens are not built yet (restaurant floor,
// counter sales, functions, external-app orders, production): each draws
// its title in the body and nothing else, so the menu already selects,
// builds and drops them as it will the real ones.
#include <string>
#include <string_view>

#include "paneles/menu_principal.hpp"

namespace paneles::menu_principal {

class PanelPendiente final : public PanelMenu {
 public:
  PanelPendiente(std::string_view opcion, std::string titulo) : opcion_(opcion), texto_(std::move(titulo)) {}
  void mostrar(controles_ui::disposicion::Rect region, const sistema::Contexto& ctx) override;
  std::string_view titulo() const override { return opcion_; }
  /// The title drawn in the body.
  const std::string& texto() const { return texto_; }

 private:
  std::string_view opcion_;  // the option the panel stands for
  std::string texto_;        // its title
};

/// The refresh of the external-app lists that choosing their option starts
/// in the worker slot: prepayments, then, only when they came, pre-accounts;
/// the first error is a red toast without lifetime.
void tarea_prepagos(const sistema::Contexto& ctx);

}  // namespace paneles::menu_principal
