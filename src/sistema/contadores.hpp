#pragma once
// The local-server test, the current user and the business-day counters
// through the shared state.
//
// Each folio operation locks the day-counter record (`vars`), raises one
// counter, saves the whole record through the context's data store while
// still holding the lock (so two threads never get the same number and the
// saved record never lags behind a number handed out) and returns the new
// value. A failed save is not an error for the caller: the counter keeps
// its new value in memory and the value is used all the same; the next
// successful save writes it. The failure is told as the other failed saves
// are: a red toast of 6 s and a line on standard error.
#include <cstdint>

#include "sistema/contexto.hpp"

namespace sistema {

/// This installation is a sales terminal whose device number is the
/// configured local-server terminal. Locks `pandora`, then (for a terminal
/// only) `configuracion`.
bool es_servidor_local(const Contexto& ctx);

/// The id of the user logged in on this terminal; 0 when nobody is.
std::uint32_t usuario_actual(const Contexto& ctx);

/// The next daily account number (1 for the first account of the day).
std::uint64_t siguiente_folio_cuenta(const Contexto& ctx);

/// The next closed-account number of this terminal (`id_disp` of the
/// installation, read under `vars`); never reset by the end of day.
std::uint64_t siguiente_folio_terminal(const Contexto& ctx);

/// The next kitchen-ticket number of the key "a-b" (1 for a key not seen
/// yet today).
std::uint64_t siguiente_folio_clave(const Contexto& ctx, std::int32_t a, std::int32_t b);

}  // namespace sistema
