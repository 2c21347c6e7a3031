#pragma once
// The first screen until the welcome screen is wired in: the product name and
// version, centred.
#include "interface/pantalla.hpp"

namespace interface {

class PantallaInicio final : public Pantalla {
 public:
  void mostrar(EstadoVentana& ctx) override;
};

}  // namespace interface
