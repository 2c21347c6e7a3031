/*
 * Edits the shared list of sessions in place and then reports the change through the save call.
 * Table changes go to the first session found for the user, while the conflict check looks at
 * every session. A user must be registered before taking a table, because without a session the
 * call succeeds and records nothing.
 */
#include "sistema/volatil.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "modelo/volatil.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/nombres.hpp"
#include "sistema/textos.hpp"

namespace sistema::volatil {

namespace {

inline constexpr std::uint32_t TEXTO_USUARIO_ACTIVO = 299;  // "Usuario activo en"
inline constexpr std::uint32_t TEXTO_MESA_EN_USO = 300;     // "Mesa en uso por"

using Sesiones = std::vector<modelo::volatil::SesionUsuario>;

// Null when the user has no session. The pointer leads into the vector itself, so it holds only
// under the caller's lock and until the next insertion or removal.
modelo::volatil::SesionUsuario* primera_de(Sesiones& sesiones, std::int32_t usuario) {
  return modelo::volatil::sesion_de(std::span<modelo::volatil::SesionUsuario>(sesiones), usuario);
}

void guardar(const Contexto& ctx) {
  // A failed save is ignored: the list in memory is what the sync layer
  // pushes next.
  (void)guardar_volatil(ctx);
}

}  // namespace

Resultado<void> registrar_sesion(const Contexto& ctx, std::int32_t usuario, std::int32_t terminal) {
  auto sesiones = ctx.sesiones->bloquear();
  if (const auto* activa = primera_de(*sesiones, usuario))
    return falla(fmt::format("{} \"{}\"", texto(ctx, TEXTO_USUARIO_ACTIVO),
                             nombre_terminal(ctx, activa->trm)));
  sesiones->push_back({usuario, terminal, {}});
  guardar(ctx);
  return {};
}

Resultado<void> tomar_mesa(const Contexto& ctx, std::int32_t usuario, std::int32_t mesa) {
  auto sesiones = ctx.sesiones->bloquear();
  // The whole list is checked before anything is added, so a table held by someone else is refused
  // even to a user without a session.
  for (const auto& s : *sesiones) {
    if (std::find(s.mesas.begin(), s.mesas.end(), mesa) == s.mesas.end()) continue;
    // Returning here keeps the table from being listed twice and skips a needless save.
    if (s.usu == usuario) return {};
    return falla(fmt::format("{} \"{}\", \"{}\"", texto(ctx, TEXTO_MESA_EN_USO),
                             nombre_usuario_corto(ctx, static_cast<std::uint32_t>(s.usu)),
                             nombre_terminal(ctx, s.trm)));
  }
  auto* propia = primera_de(*sesiones, usuario);
  if (propia == nullptr) return {};
  propia->mesas.push_back(mesa);
  guardar(ctx);
  return {};
}

void liberar_mesa(const Contexto& ctx, std::int32_t usuario, bool solo_una, std::int32_t mesa) {
  auto sesiones = ctx.sesiones->bloquear();
  auto* propia = primera_de(*sesiones, usuario);
  if (propia == nullptr) return;
  if (solo_una)
    std::erase(propia->mesas, mesa);
  else
    propia->mesas.clear();
  guardar(ctx);
}

void quitar_sesion(const Contexto& ctx, std::int32_t terminal) {
  auto sesiones = ctx.sesiones->bloquear();
  // Table holds live inside the session, so they go with it.
  std::erase_if(*sesiones, [&](const auto& s) { return s.trm == terminal; });
  guardar(ctx);
}

}  // namespace sistema::volatil
