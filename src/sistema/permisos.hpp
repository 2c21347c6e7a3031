#pragma once
// Permission checks of the logged-in user.
//
// A key is granted when the current user exists, the user's permission
// level exists and is active, and the key's value in the level's `mapas` is
// present, not empty, not exactly "false" and not exactly "0" (exact,
// case-sensitive comparison: "False", "00", " 0" and "no" grant). Keys are
// looked up exactly: "fn" grants nothing of "fn.gen". Every missing link
// denies; nothing here fails or reports.
//
// Locks: the users map (held throughout), the current user (only while its
// id is read), then the permission levels map.
#include <cstdint>
#include <string_view>

#include "sistema/contexto.hpp"

namespace sistema {

/// Whether the current user's level grants `clave`.
bool tiene_permiso(const Contexto& ctx, std::string_view clave);

/// The value of `clave` in the current user's level read as a signed 32-bit
/// decimal (an optional "+" or "-", then digits only); 0 wherever
/// `tiene_permiso` would find no level or no key, and for any other text.
std::int32_t permiso_entero(const Contexto& ctx, std::string_view clave);

/// Whether a given level grants `clave` (the login checks the level of the
/// user logging in with it).
bool permite(const modelo::permisos::Permiso& nivel, std::string_view clave);

}  // namespace sistema
