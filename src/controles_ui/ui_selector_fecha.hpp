#pragma once
// The date selector: day, month and year drop-down lists over a record the
// owning screen keeps. A choice takes effect in the record at once and is
// checked at the start of the next call: a real date becomes `fecha` (and
// `cambiado` is set), an impossible one (31 April, 29 February of a common
// year) snaps the lists back with the red message "Fecha inválida".
#include <cstdint>
#include <string>
#include <vector>

#include "librerias/tiempo.hpp"

namespace sistema {
struct Contexto;
}

namespace controles_ui::ui_selector_fecha {

/// One date of a screen. At the end of every call (`ano`, `mes`, `dia`)
/// are the parts of `fecha`.
struct SelectorFecha {
  std::string id;                  // tells apart the lists of several selectors on a screen
  librerias::tiempo::Fecha fecha;  // the selected, always valid date
  std::int32_t ano_max = 0;        // the last year offered
  std::int32_t ano = 1970;         // the year shown
  std::uint32_t mes = 1;           // the month shown, 1 to 12
  std::uint32_t dia = 1;           // the day shown, 1 to 31
  bool cambiado = false;           // `fecha` took a new value; cleared by the owner

  /// A record on `fecha` with the lists showing it.
  static SelectorFecha nuevo(std::string id, librerias::tiempo::Fecha fecha, std::int32_t ano_max,
                             bool cambiado = false);
};

/// The first years the year list offers.
inline constexpr std::int32_t kPrimerAnio = 2015;

/// What the check at the start of a call found.
enum class Revision {
  igual,     // the lists show `fecha`
  cambiada,  // they showed another real date: `fecha` took it
  invalida,  // they showed an impossible date: they were put back
};

/// The check at the start of every call (no message; `selector_fecha`
/// posts it).
Revision revisar(SelectorFecha& s);

/// The entries of the three lists: days 1 to 31, "Ene" to "Dic", and the
/// years 2015 to `ano_max` (none when `ano_max` is below 2015).
std::vector<std::string> lista_dias();
std::vector<std::string> lista_meses();
std::vector<std::string> lista_anios(std::int32_t ano_max);

/// Checks the record, posts the message of an impossible date, and draws
/// the three lists in a row.
void selector_fecha(SelectorFecha& s, sistema::Contexto& ctx);

}  // namespace controles_ui::ui_selector_fecha

namespace controles_ui {
using ui_selector_fecha::SelectorFecha;
}
