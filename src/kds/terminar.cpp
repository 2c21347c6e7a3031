// The finish job of a kitchen-display order.
#include <exception>
#include <thread>
#include <utility>

#include "basedatos/videos.hpp"
#include "kds/principal.hpp"

namespace kds {

void terminar_orden(const sistema::Contexto& ctx, const sistema::Parte<EstadoKds>& estado, const std::string& clave) {
  auto k = estado->bloquear();
  if (auto* ov = k->ordenes.buscar(clave); ov && !ov->o.cierre) basedatos::videos::terminar(*ov, k->reloj);
  basedatos::videos::recalc_contadores_vid(ctx, k->ordenes);
}

void lanzar_terminar_orden(const sistema::Contexto& ctx, const sistema::Parte<EstadoKds>& estado, std::string clave) {
  try {
    std::thread([c = sistema::clonar_contexto(ctx), e = estado, k = std::move(clave)] {
      try {
        terminar_orden(c, e, k);
      } catch (...) {
        // A broken lock or a failed allocation: the order stays pending.
      }
    }).detach();
  } catch (...) {
    // No thread could be started: the card stays pending and can be touched again.
  }
}

}  // namespace kds
