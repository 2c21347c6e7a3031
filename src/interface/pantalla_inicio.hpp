#pragma once
// A placeholder screen for destinations whose screens are built elsewhere
// (the login and kitchen-display screens until they plug themselves in): the
// product name, the destination's name and the version, centred.
#include <string>
#include <utility>

#include "interface/pantalla.hpp"

namespace interface {

class PantallaInicio final : public Pantalla {
 public:
  explicit PantallaInicio(std::string destino = "") : destino(std::move(destino)) {}
  void mostrar(sistema::Contexto& ctx) override;

  std::string destino;  // what the screen stands in for
};

}  // namespace interface
