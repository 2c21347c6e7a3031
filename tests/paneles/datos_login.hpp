#pragma once
// A branch for the login and menu tests: branch 7, terminals 1 and 2, and
// helpers that add permission levels and users.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "interface/pantalla.hpp"
#include "modelo/config.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/terminales.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/volatil.hpp"
#include "sistema/prueba.hpp"

namespace datos_login {

inline constexpr std::int32_t SUCURSAL = 7;

inline sistema::prueba::Opciones opciones(bool servidor_local) {
  sistema::prueba::Opciones o;
  o.servidor_local = servidor_local;
  return o;
}

inline void preparar(const sistema::Contexto& ctx) {
  {
    auto id = ctx.sistema.identidad->bloquear();
    id->id_suc = SUCURSAL;
    id->nom_trm = "Caja 1";
    id->nom_ex_suc = "Centro";
    id->nom_comer_cntrb = "Tacos Lupe";
  }
  auto t = ctx.sistema.terminales->bloquear();
  t->insertar(1, modelo::terminales::Terminal{1, true, "Caja 1"});
  t->insertar(2, modelo::terminales::Terminal{2, true, "Caja 2"});
}

inline void nivel(const sistema::Contexto& ctx, std::int32_t id, bool stat,
                  std::initializer_list<std::pair<std::string, std::string>> claves) {
  modelo::permisos::Permiso p;
  p.id = id;
  p.stat = stat;
  for (const auto& [k, v] : claves) p.mapas.insertar(k, v);
  ctx.sistema.permisos->bloquear()->insertar(id, std::move(p));
}

inline void usuario(const sistema::Contexto& ctx, std::int32_t id, std::string codigo,
                    std::int32_t nivel_id, std::uint8_t stat = 1, std::int32_t suc = SUCURSAL) {
  modelo::usuarios::Usuario u;
  u.id_usu = id;
  u.suc_usu = suc;
  u.nom_usu = "Usuario " + std::to_string(id);
  u.alias_usu = "U" + std::to_string(id);
  u.pass_pos_usu = std::move(codigo);
  u.prm_usu = nivel_id;
  u.stat_usu = stat;
  ctx.sistema.usuarios->bloquear()->insertar(id, std::move(u));
}

/// The screen handed to the switch, taken out of it; null when none or of
/// another type.
template <class T>
std::unique_ptr<T> tomar_pendiente(const sistema::Contexto& ctx) {
  auto g = ctx.pantalla_pendiente->bloquear();
  if (!*g) return nullptr;
  auto* t = dynamic_cast<T*>(g->get());
  if (t == nullptr) return nullptr;
  g->release();
  return std::unique_ptr<T>(t);
}

/// Empties the screen switch. A pending screen holds a handle on the shared
/// state that holds it, so a test that leaves one there leaks the state.
inline void vaciar_pendiente(const sistema::Contexto& ctx) { ctx.pantalla_pendiente->bloquear()->reset(); }

}  // namespace datos_login
