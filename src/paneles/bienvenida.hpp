#pragma once
// The welcome screen: the first screen of every run, and the one shown again
// after a device link. It shows the logo (and the start-up progress) and,
// 2 s after its first frame, routes the installation: not linked → the
// device-link screen; a linked sales terminal → the login screen; a linked
// kitchen display → the kitchen-display screen, each once the start-up load
// has completed. A linked installation of no device kind stays here.
#include <functional>
#include <optional>

#include "interface/pantalla.hpp"
#include "librerias/reloj.hpp"
#include "sistema/contexto.hpp"

namespace paneles::bienvenida {

/// Where the screen routes this frame.
enum class Destino {
  esperar,   // not yet: the start-up load has not completed
  vincular,  // the installation is not linked
  entrar,    // a sales terminal: the login screen
  kds,       // a kitchen display
  quedarse,  // linked without a device kind: the welcome screen stays
};

/// The routing decision once the wait is over. Locks `pandora`, and
/// `arranque_completo` while holding it.
Destino destino(const sistema::Contexto& ctx);

/// Replaces the switch to the login or the kitchen-display screen (tests).
/// Without one, a sales terminal opens the login screen and a kitchen
/// display its screen (`kds::principal::cargar_estado`).
using CambiarA = std::function<void(const sistema::Contexto&)>;
// Test seam: poner_destinos.
void poner_destinos(CambiarA entrar, CambiarA kds);

class Bienvenida final : public interface::Pantalla {
 public:
  void mostrar(sistema::Contexto& ctx) override;

  /// When the screen routes: 2 s after its first frame (absent before it).
  std::optional<librerias::Instante> instante_ruta;
};

/// The fill of the screen.
inline constexpr std::uint8_t kFondo[3] = {20, 0, 55};

}  // namespace paneles::bienvenida
