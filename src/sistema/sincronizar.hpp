#pragma once
// The refresh a screen runs when it opens on a terminal that is not the
// local server: a pull and a push with no change between them, on a thread
// of its own, under the sync layer's turn (so it never overlaps the sync
// client's pass or another screen's refresh). While it runs the link's busy
// count keeps the connection window on screen.
#include "sistema/contexto.hpp"

namespace sistema {

/// Nothing on the local server; elsewhere starts `sincronizar_con_servidor`
/// on a detached thread with a clone of `ctx` and returns at once. False
/// only when the thread could not be started (reported as a red toast).
bool lanzar_sincronizar(const Contexto& ctx);

/// The job: busy mark, turn, pull with retry, push with retry, turn and busy
/// mark released. Nothing escapes it: a failure becomes a red "Pánico: "
/// toast without lifetime.
void sincronizar_con_servidor(const Contexto& ctx);

}  // namespace sistema
