#pragma once
// The saves under fixed keys, the audit log and the record stamps.
//
//   guardar_vars            the day counters, key "00vl" (its caller holds
//                           the lock of `vars_local`; it is not taken here)
//   guardar_config_interf   every terminal's interface configuration, "01vl";
//                           with `reaplicar` this device applies its own again
//   guardar_fin_de_dia      an end-of-day record, kept in `fines_de_dia` and
//                           saved under its id
//   registrar_log           one audit entry under a new id
//   nuevo_registro          the who-and-when stamp of a sales record
//   texto_registro          the stamp as shown: "5 Ene 2025  14:03"
//
// All of them run the save of `guardar<T>` without an expiry and return its
// version or its error text unchanged. The stamp and the log read the clock
// once, so their date and time always belong together.
#include <cstdint>
#include <string>
#include <string_view>

#include "basedatos/fines_de_dia.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/responsable.hpp"
#include "librerias/resultado.hpp"
#include "modelo/enums.hpp"
#include "modelo/vars.hpp"

namespace basedatos {

Resultado<std::uint64_t> guardar_vars(const modelo::vars::VarsLocal& vars, const PartesAlmacen& partes);

/// Saves a copy of `configs_interfaz` (its lock is not held while the files
/// are written); with `reaplicar`, clears `aplicada` of `config_interfaz`
/// so the next frame applies this device's entry again, also when the save
/// failed (the change stays in memory and is used).
Resultado<std::uint64_t> guardar_config_interf(const PartesAlmacen& partes, bool reaplicar);

/// Puts a copy of the record into `fines_de_dia` (it stays there also when
/// the save fails) and saves it under its id.
Resultado<std::uint64_t> guardar_fin_de_dia(const fines_de_dia::FinDeDia& fin, const PartesAlmacen& partes);

/// Logs an event: a new id, the local date and time, this terminal and the
/// logged-in user (0 for nobody). Off the local server the entry also goes
/// into `logs_pendientes` for the push.
Resultado<std::uint64_t> registrar_log(const PartesAlmacen& partes, modelo::EventoLog evento,
                                       std::string_view detalle);

/// The stamp for now: local date and time (with its fraction), the
/// logged-in user, this terminal.
Responsable nuevo_registro(const PartesAlmacen& partes);

/// "5 Ene 2025  14:03": the day without leading zero, the month's
/// abbreviation and the year, two blanks, hours and minutes.
std::string texto_registro(const Responsable& registro);

}  // namespace basedatos
