// The finish job of a kitchen-display order.
#include <exception>
#include <thread>
#include <utility>

#include "basedatos/videos.hpp"
#include "kds/principal.hpp"
#include "sistema/hilos.hpp"

namespace kds {

void terminar_orden(const sistema::Contexto& ctx, const sistema::Parte<EstadoKds>& estado, const std::string& clave) {
  auto k = estado->bloquear();
  if (auto* ov = k->ordenes.buscar(clave); ov && !ov->o.cierre) basedatos::videos::terminar(*ov, k->reloj);
  basedatos::videos::recalc_contadores_vid(ctx, k->ordenes);
}

void lanzar_terminar_orden(const sistema::Contexto& ctx, const sistema::Parte<EstadoKds>& estado, std::string clave) {
  // A failure leaves the order pending (the card can be touched again) and
  // is the job's panic toast.
  sistema::lanzar_trabajo(ctx, [e = estado, k = std::move(clave)](const sistema::Contexto& c) { terminar_orden(c, e, k); });
}

}  // namespace kds
