#pragma once
// The user sessions of the branch: who is logged in on which terminal and
// which tables each user holds. The list lives only in memory (`sesiones`)
// and travels between terminals through the sync layer; "saving" it marks
// the volatile state changed (`guardar_volatil`), which writes no file.
//
// Every operation holds the session list's lock for its whole run, the save
// included; a failed save is ignored. Refusal texts are built under that
// lock and take the lock of the terminal or user table for the names
// (session list first).
#include <cstdint>

#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace sistema::volatil {

/// Opens a session of `usuario` on `terminal`, appended at the end. Refused
/// when the user already has one anywhere, this terminal included, with
/// text 299 ("Usuario activo en"), a blank and that session's terminal name
/// in double quotes.
Resultado<void> registrar_sesion(const Contexto& ctx, std::int32_t usuario, std::int32_t terminal);

/// Gives the table to the first session of `usuario`. A table the same user
/// already holds (on any terminal) changes nothing; a table another user
/// holds is refused with text 300 ("Mesa en uso por"), a blank, the
/// holder's short name in double quotes, ", " and the holder's terminal
/// name in double quotes. A user without a session changes nothing and is
/// not refused.
Resultado<void> tomar_mesa(const Contexto& ctx, std::int32_t usuario, std::int32_t mesa);

/// Releases tables of the first session of `usuario`: with `solo_una`, every
/// occurrence of `mesa`; otherwise all of them. Nothing for a user without
/// a session.
void liberar_mesa(const Contexto& ctx, std::int32_t usuario, bool solo_una, std::int32_t mesa);

/// Removes every session opened on `terminal`, of any user, keeping the
/// order of the others; saves also when there was none.
void quitar_sesion(const Contexto& ctx, std::int32_t terminal);

}  // namespace sistema::volatil
