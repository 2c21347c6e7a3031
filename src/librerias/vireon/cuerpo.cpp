/*
 * Makes the error text for a refused body and the two network identities, which both go through
 * `sha256_tres` and so match when host, number and last text are equal.
 */
#include "librerias/vireon/cuerpo.hpp"

#include <algorithm>

#include "librerias/sgr.hpp"
#include "librerias/vireon/mensaje.hpp"
#include "modelo/config.hpp"
#include "modelo/pandora.hpp"
#include "sistema/contexto.hpp"

namespace librerias::vireon {

// Only the first 400 bytes of the body are repaired, as the quote keeps 200 at most.
std::string texto_cuerpo_invalido(std::string_view falla_lector, std::string_view cuerpo) {
  // Both may quote the peer's bytes at length: each is cut.
  return fmt::format("Error al deserializar CuerpoVn: {}: |{}|", cortar_cita(falla_lector),
                     cortar_cita(librerias::utf8::reparar(cuerpo.substr(0, std::min(cuerpo.size(), MAX_CITA * 2)))));
}

std::string sha256_tres(std::string_view a, std::int32_t n, std::string_view b) {
  return librerias::sgr::sha256_bytes(fmt::format("{} {} {}", a, n, b));
}

std::string id_red_propio(const sistema::Contexto& ctx) {
  auto p = ctx.pandora->bloquear();
  return sha256_tres(p->host, p->id_disp, p->hll);
}

std::string id_red_esperado(const sistema::Contexto& ctx) {
  auto p = ctx.pandora->bloquear();
  // Both locks last until the hash is made.
  auto c = ctx.sistema.configuracion->bloquear();
  return sha256_tres(p->host, c->servidor_local, c->servidor_local_hll);
}

}  // namespace librerias::vireon
