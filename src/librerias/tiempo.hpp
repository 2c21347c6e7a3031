#pragma once
// Plain calendar values: a date, a time of day, a date-time without zone, a
// zoned local date-time, and signed durations. The formatters and parsers of
// the system's fixed texts live beside them in this module.
#include <chrono>
#include <compare>
#include <array>
#include <cstdint>
#include <optional>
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

// ---------------------------------------------------------------------------
// Calendar
// ---------------------------------------------------------------------------

/// Years the text readers accept (the range of the stored files' dates).
inline constexpr std::int32_t ANIO_MIN = -262143;
inline constexpr std::int32_t ANIO_MAX = 262143;

/// Month abbreviations, "Ene" to "Dic", whatever the interface language.
inline constexpr std::array<std::string_view, 12> MESES = {
    "Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

bool es_bisiesto(std::int32_t anio);
/// Days in the month (0 for a month outside 1..12).
std::uint8_t dias_del_mes(std::int32_t anio, std::uint8_t mes);
bool fecha_valida(const Fecha& fecha);
/// Hours 0..23, minutes 0..59, seconds 0..60, nanoseconds below one second.
bool hora_valida(const Hora& hora);

/// Days from 1970-01-01 to the date (negative before it). For a valid date.
std::int64_t dias_desde_epoca(const Fecha& fecha);
/// The date so many days after 1970-01-01; saturates at the dates whose
/// year still fits the year field.
Fecha fecha_de_dias(std::int64_t dias);
/// Day of the week: 0 Sunday, 1 Monday ... 6 Saturday.
std::uint8_t dia_semana(const Fecha& fecha);
Fecha sumar_dias(const Fecha& fecha, std::int64_t dias);
/// Days from `desde` to `hasta` (negative when `hasta` comes first); the
/// demo-data tool's.
std::int64_t dias_entre(const Fecha& desde, const Fecha& hasta);

/// Seconds of a wall-clock date-time counted from 1970-01-01 00:00:00 of the
/// same wall clock (a leap second 60 counts as the next minute's 0).
std::int64_t segundos_desde_epoca(const FechaHora& fecha_hora);
/// Time from `desde` to `hasta`, both on the same wall clock; saturates at
/// the limits of `Duracion` (about 292 years).
Duracion duracion_entre(const FechaHora& desde, const FechaHora& hasta);

/// The local wall-clock date and time of an instant at the given offset.
FechaHora a_local(Instante instante, std::int32_t desfase_seg);
/// The local wall-clock date and time of a zoned value.
FechaHora a_local(const FechaHoraLocal& zonada);
/// The zoned value of an instant, with the clock's offset at that instant.
FechaHoraLocal zonada(Instante instante, const Reloj& reloj);

/// The current local wall-clock date and time on the clock.
FechaHora ahora_local(const Reloj& reloj);
FechaHora ahora_local();
/// The current instant with the clock's local offset.
FechaHoraLocal ahora_zonada(const Reloj& reloj);
FechaHoraLocal ahora_zonada();

// ---------------------------------------------------------------------------
// Screen, ticket and report texts
// ---------------------------------------------------------------------------

/// "%H:%M": 07:05.
std::string hora_hm(const Hora& hora);
/// "%H:%M:%S": 07:05:09.
std::string hora_hms(const Hora& hora);
/// "%-I:%M %p": 7:05 AM, 12:30 PM, 12:10 AM.
std::string hora_12h(const Hora& hora);
/// Day, month abbreviation and year without leading zeros: 5 Ene 2025.
std::string fecha_corta(const Fecha& fecha);
/// fecha_corta, two spaces, hora_hm: "5 Ene 2025  14:03".
std::string fecha_hora(const FechaHora& fecha_hora);
/// fecha_corta, two spaces, hora_hms: "5 Ene 2025  14:03:09".
std::string fecha_hora_seg(const FechaHora& fecha_hora);
/// The local wall-clock time of a zoned value written as fecha_hora.
std::string ahora_fecha_hora(const FechaHoraLocal& zonada);

/// Writes a date-time with a strftime-style pattern: %Y %m %d %H %M %S %-I
/// %p %F %T and %%; any other text, an unknown directive included, is copied.
std::string con_formato(const FechaHora& fecha_hora, std::string_view patron);
/// The current local date and time on the clock, written with the pattern.
std::string ahora_con_formato(std::string_view patron, const Reloj& reloj);
std::string ahora_con_formato(std::string_view patron);

/// One number and a unit: "2 d", "5 h", "45 m"; negative always in minutes.
std::string duracion_corta(Duracion duracion);
/// The unit `duracion_corta` shows `duracion` in (a day, an hour, a minute):
/// its text changes at the next whole multiple of it.
Duracion paso_duracion_corta(Duracion duracion);
/// Hours and minutes: "1h 5m", "45m", "-3m".
std::string duracion_hm(Duracion duracion);
/// Clock-like: "1:05:07", "5:07", "-0:30".
std::string duracion_hms(Duracion duracion);

// ---------------------------------------------------------------------------
// Text forms of the records
// ---------------------------------------------------------------------------
// The writers append the plain text (no quotation marks) unless they say
// they write JSON. The readers take the text and give the value or the date
// parser's reason ("input contains invalid characters", ...).

/// "%Y-%m-%d": 2025-01-05. Years outside 0..9999 carry a sign: -0001, +10000.
void escribir_fecha(const Fecha& fecha, std::string& salida);
std::string texto_fecha(const Fecha& fecha);
/// Year "-" month "-" day forming a valid date; one- or two-digit month and
/// day; blanks may stand before each number, each "-" and at the end.
Resultado<Fecha> leer_fecha(std::string_view texto);

/// "%H:%M:%S" and, when there is a fraction, "." and 3, 6 or 9 digits.
void escribir_hora(const Hora& hora, std::string& salida);
/// Hours ":" minutes, optionally ":" seconds with an optional fraction (only
/// its first nine digits count); blanks may stand before each number, each
/// ":" and at the end. Seconds may be 60 (a leap second).
Resultado<Hora> leer_hora(std::string_view texto);
/// `leer_hora` for a time of day someone sets (a configured clock time):
/// seconds 0..59 only.
Resultado<Hora> leer_hora_del_dia(std::string_view texto);

/// "%Y-%m-%d %H:%M:%S"; a fraction of a second is dropped.
void escribir_fecha_hora(const FechaHora& fecha_hora, std::string& salida);
/// The same as a text (the sync-node tool's).
std::string texto_fecha_hora(const FechaHora& fecha_hora);
/// The whole text must be "%Y-%m-%d %H:%M:%S"; blanks may stand before each
/// number. The error is the parser's reason alone.
Resultado<FechaHora> leer_fecha_hora(std::string_view texto);

/// Start of the error of a date-time field that does not parse.
inline constexpr std::string_view PREFIJO_FECHA_HORA = "Formato DateTime incorrecto: ";

/// Date-time field writer: the JSON string "2025-01-05 14:03:09".
void fecha_hora_a_texto(const FechaHora& fecha_hora, std::string& salida);
/// Date-time field reader on the content of the JSON string: as
/// leer_fecha_hora, the error being "Formato DateTime incorrecto: " + reason.
Resultado<FechaHora> fecha_hora_de_texto(std::string_view contenido);

}  // namespace librerias::tiempo
