#pragma once
// Plain calendar values: a date, a time of day, a date-time without zone, a
// zoned local date-time, and signed durations. The formatters and parsers of
// the system's fixed texts live beside them in this module.
#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "librerias/reloj.hpp"
#include "librerias/resultado.hpp"

namespace librerias::tiempo {

/// A calendar date (proleptic Gregorian).
struct Fecha {
  std::int32_t anio = 1970;
  std::uint8_t mes = 1;  // 1..12
  std::uint8_t dia = 1;  // 1..31
  friend auto operator<=>(const Fecha&, const Fecha&) = default;
};

/// A time of day. Seconds run 0 to 60 (60 marks a leap second that stored
/// texts may carry); the sub-second part is in nanoseconds.
struct Hora {
  std::uint8_t hora = 0;       // 0..23
  std::uint8_t minuto = 0;     // 0..59
  std::uint8_t segundo = 0;    // 0..60
  std::uint32_t nano = 0;      // 0..999'999'999
  friend auto operator<=>(const Hora&, const Hora&) = default;
};

/// A local wall-clock date and time without zone.
struct FechaHora {
  Fecha fecha;
  Hora hora;
  friend auto operator<=>(const FechaHora&, const FechaHora&) = default;
};

/// An instant together with the machine's local offset at that instant.
struct FechaHoraLocal {
  Instante instante;
  std::int32_t desfase_seg = 0;  // east of UTC positive
};

/// A signed duration: whole seconds plus a nanosecond part.
using Duracion = std::chrono::nanoseconds;

}  // namespace librerias::tiempo
