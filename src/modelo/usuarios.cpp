/*
 * Decides whether an operator may log in and what that operator may do, from the user and
 * permission-level tables the caller passes. A code login walks the users, matches the code with
 * `codigos_iguales` and hands the user found to `verificar_nivel`, whose refusal it returns
 * unchanged. Later questions about a permission or rank go through `nivel_de`, which joins a user
 * to its level by `prm_usu`; a missing user or level then reads as no permission or 0, not as an
 * error.
 */
#include "modelo/usuarios.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace modelo::usuarios {

bool activo(const Usuario& usuario) { return usuario.stat_usu == 1; }

std::string descripcion(const Usuario& u) {
  return fmt::format("usuario {} ({}, \"{}\") sucursal {} nivel {} estado {} codigos ***",
                     u.id_usu, u.nom_usu, u.alias_usu, u.suc_usu, u.prm_usu, u.stat_usu);
}

bool codigos_iguales(std::string_view a, std::string_view b) {
  // Every position up to the longer length is visited, so neither where the
  // codes differ nor which one is shorter changes the work done.
  const std::size_t largo = std::max(a.size(), b.size());
  // Unequal lengths must count on their own: a code against the same code plus a zero byte would
  // give only zero XORs below.
  unsigned char diferencia = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < largo; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    // OR keeps every bit once set, so a later equal pair cannot clear an earlier difference: '5'
    // against '7' leaves 2 to the end.
    diferencia |= static_cast<unsigned char>(x ^ y);
  }
  // Read through a volatile so the loop is not cut short when a difference
  // is already known.
  volatile unsigned char resultado = diferencia;
  return resultado == 0;
}

// The enumerators' values are the row numbers themselves, so renumbering one changes the text
// shown.
std::uint32_t fila_texto(RechazoAcceso rechazo) { return static_cast<std::uint32_t>(rechazo); }

std::expected<void, RechazoAcceso> verificar_nivel(const Usuario& usuario, const permisos::Permisos& permisos,
                                                   std::int32_t id_suc) {
  const permisos::Permiso* nivel = permisos.buscar(usuario.prm_usu);
  if (nivel == nullptr) return std::unexpected(RechazoAcceso::SinNivel);
  if (!nivel->stat) return std::unexpected(RechazoAcceso::NivelInactivo);
  if (!permisos::permite(*nivel, "pos")) return std::unexpected(RechazoAcceso::SinPuntoDeVenta);
  // "suc" matters only away from home: a user of branch 3 passes at branch 3 without it, but needs
  // it at branch 4.
  if (usuario.suc_usu != id_suc && !permisos::permite(*nivel, "suc"))
    return std::unexpected(RechazoAcceso::OtraSucursal);
  return {};
}

std::expected<std::int32_t, RechazoAcceso> verificar_codigo(const Usuarios& usuarios,
                                                            const permisos::Permisos& permisos,
                                                            std::string_view codigo,
                                                            std::int32_t id_suc) {
  // Without this check an empty entry would match an active user whose stored code is empty.
  if (codigo.empty()) return std::unexpected(RechazoAcceso::CodigoVacio);
  for (const auto& [clave, usuario] : usuarios) {
    if (!activo(usuario) || !codigos_iguales(usuario.pass_pos_usu, codigo)) continue;
    // The first match is final: if its level is refused, a later user with the same code is not
    // tried.
    if (auto nivel = verificar_nivel(usuario, permisos, id_suc); !nivel) return std::unexpected(nivel.error());
    // The table key is returned, not `id_usu`, because `nivel_de` and the name lookups search by
    // key.
    return clave;
  }
  return std::unexpected(RechazoAcceso::CodigoIncorrecto);
}

const permisos::Permiso* nivel_de(const Usuarios& usuarios, const permisos::Permisos& permisos,
                                  std::int32_t id_usuario) {
  const Usuario* usuario = usuarios.buscar(id_usuario);
  return usuario == nullptr ? nullptr : permisos.buscar(usuario->prm_usu);
}

bool tiene_permiso(const Usuarios& usuarios, const permisos::Permisos& permisos,
                   std::int32_t id_usuario, std::string_view clave) {
  const permisos::Permiso* nivel = nivel_de(usuarios, permisos, id_usuario);
  return nivel != nullptr && permisos::permite(*nivel, clave);
}

std::int32_t permiso_entero(const Usuarios& usuarios, const permisos::Permisos& permisos,
                            std::int32_t id_usuario, std::string_view clave) {
  const permisos::Permiso* nivel = nivel_de(usuarios, permisos, id_usuario);
  return nivel == nullptr ? 0 : permisos::permiso_entero(*nivel, clave);
}

std::int32_t rango_de(const Usuarios& usuarios, const permisos::Permisos& permisos,
                      std::int32_t id_usuario) {
  const permisos::Permiso* nivel = nivel_de(usuarios, permisos, id_usuario);
  return nivel == nullptr ? 0 : nivel->rango;
}

std::string nombre_usuario(const Usuarios& usuarios, std::int32_t id) {
  // Id 0 is answered before the lookup, so a table entry under key 0 would never be named.
  if (id == 0) return "SISTEMA";
  const Usuario* u = usuarios.buscar(id);
  return u == nullptr ? "???" : u->nom_usu;
}

std::string nombre_usuario_corto(const Usuarios& usuarios, std::int32_t id) {
  if (id == 0) return "SIS";
  const Usuario* u = usuarios.buscar(id);
  return u == nullptr ? "???" : u->alias_usu;
}

}  // namespace modelo::usuarios

// The JSON reader and writer of the records of usuarios.hpp.
QUOVI_JSON_INSTANCIA(modelo::usuarios::Usuario)
QUOVI_JSON_INSTANCIA(modelo::usuarios::InfoHll)
