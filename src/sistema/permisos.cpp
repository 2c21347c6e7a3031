#include "sistema/permisos.hpp"

#include <limits>

#include "modelo/permisos.hpp"
#include "modelo/usuarios.hpp"

namespace sistema {

namespace {

/// Runs `leer` on the current user's active level, under the locks of the
/// users map and the levels map; `defecto` when any link is missing.
template <class R, class F>
R con_nivel(const Contexto& ctx, R defecto, F&& leer) {
  auto usuarios = ctx.sistema.usuarios->bloquear();
  const std::uint32_t id = ctx.usuario->copia();
  if (id > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return defecto;
  const modelo::usuarios::Usuario* usuario = usuarios->buscar(static_cast<std::int32_t>(id));
  if (usuario == nullptr) return defecto;
  auto permisos = ctx.sistema.permisos->bloquear();
  const modelo::permisos::Permiso* nivel = permisos->buscar(usuario->prm_usu);
  if (nivel == nullptr || !nivel->stat) return defecto;
  return leer(*nivel);
}

}  // namespace

bool tiene_permiso(const Contexto& ctx, std::string_view clave) {
  return con_nivel(ctx, false, [&](const modelo::permisos::Permiso& nivel) {
    return modelo::permisos::permite(nivel, clave);
  });
}

std::int32_t permiso_entero(const Contexto& ctx, std::string_view clave) {
  return con_nivel(ctx, std::int32_t{0}, [&](const modelo::permisos::Permiso& nivel) {
    return modelo::permisos::permiso_entero(nivel, clave);
  });
}

bool permite(const modelo::permisos::Permiso& nivel, std::string_view clave) {
  return modelo::permisos::permite(nivel, clave);
}

}  // namespace sistema
