#include "librerias/vireon/cuerpo.hpp"

#include "librerias/sgr.hpp"
#include "modelo/config.hpp"
#include "modelo/pandora.hpp"
#include "sistema/contexto.hpp"

namespace librerias::vireon {

std::string texto_cuerpo_invalido(std::string_view falla_lector, std::string_view cuerpo) {
  return fmt::format("Error al deserializar CuerpoVn: {}: |{}|", falla_lector, librerias::utf8::reparar(cuerpo));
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
  auto c = ctx.sistema.configuracion->bloquear();
  return sha256_tres(p->host, c->servidor_local, c->servidor_local_hll);
}

}  // namespace librerias::vireon
