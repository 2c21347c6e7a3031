#pragma once
// The end of day: closes every open cash cut, resets the daily counters,
// moves the business date to today's local date, records an audit entry and
// stores an end-of-day record for the day just closed, printing its progress
// on standard output.
//
// It acts only when today is after the business date: on the same day, or
// after the clock was set back, it changes nothing ("    FIN DE DÍA EN
// TIEMPO ACTUAL"). When the day counters cannot be saved, the business date
// and the counters are put back as they were in memory and the error is
// returned, so that running it again repeats the whole end of day (the cuts
// it closed stay closed).
//
// Locks: the day counters (`vars`) are held from the date check to the save,
// so no folio is taken while the cuts are closed and the counters reset;
// closing the cuts takes the cut table under them. The audit entry and the
// end-of-day record run with nothing of this module locked.
#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace sistema {

/// Runs the end of day; nothing, or the error of one of the two saves (the
/// day counters, the end-of-day record). The audit entry is best effort.
Resultado<void> fin_de_dia(const Contexto& ctx);

}  // namespace sistema
