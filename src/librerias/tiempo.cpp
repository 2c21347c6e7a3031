/*
 * Converts between calendar dates and day counts from 1970-01-01, and writes and reads dates,
 * times and durations as text. Date arithmetic goes through dias_civiles and civil_de_dias: a date
 * becomes a day number, the sum or difference is done on integers, and the result is turned back
 * into a date. Current-time calls take an instant and its offset from a Reloj, then a_local splits
 * the shifted seconds into date and time. Readers share Escaner, which holds a position in the
 * text and the reason for a failure; they must stop at the first false and then ask for that
 * reason.
 */
#include "librerias/tiempo.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>

namespace librerias::tiempo {

namespace {

constexpr std::int64_t SEG_DIA = 86400;
constexpr std::int64_t NANO_SEG = 1'000'000'000;

/// Division rounding toward minus infinity.
constexpr std::int64_t div_piso(std::int64_t a, std::int64_t b) {
  // C++ division truncates toward zero, so a negative, inexact quotient needs one less: -1 / 86400
  // gives 0, while the floor is -1. Without this, moments before 1970 would land on the wrong day.
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days from 1970-01-01 of a proleptic Gregorian date, counted in 400-year
// eras so that it holds for every year.
constexpr std::int64_t dias_civiles(std::int64_t anio, std::int64_t mes, std::int64_t dia) {
  // The year is counted from March, so January and February belong to the previous one. The leap
  // day then falls at the end of the year and shifts no other month.
  anio -= mes <= 2 ? 1 : 0;
  const std::int64_t era = div_piso(anio, 400);
  const std::int64_t anio_era = anio - era * 400;                                  // 0..399
  // (153 * m + 2) / 5 gives the days before month m, with March as 0: April (m = 1) gives 31, May
  // (m = 2) gives 61, January (m = 10) gives 306.
  const std::int64_t dia_anio = (153 * (mes > 2 ? mes - 3 : mes + 9) + 2) / 5 + dia - 1;  // 0..365
  const std::int64_t dia_era = anio_era * 365 + anio_era / 4 - anio_era / 100 + dia_anio;
  // An era of 400 years has 146097 days; 719468 is the count from 0000-03-01 to 1970-01-01. For
  // 1970-01-01 the March year is 1969: era 4, year 369 of the era, day 306, so 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + dia_era - 719468;
}

struct Civil {
  std::int64_t anio;
  std::int64_t mes;
  std::int64_t dia;
};

// Inverse of dias_civiles: peels off the era, the year of the era and the day of the March-based
// year, in that order, since each step needs the remainder of the one before.
constexpr Civil civil_de_dias(std::int64_t dias) {
  dias += 719468;
  const std::int64_t era = div_piso(dias, 146097);
  const std::int64_t dia_era = dias - era * 146097;  // 0..146096
  // The corrections remove the leap days before dividing by 365. Day 1460 is the 29 February that
  // ends the fourth year: (1460 - 1) / 365 gives year 3, where a plain division would give 4.
  const std::int64_t anio_era = (dia_era - dia_era / 1460 + dia_era / 36524 - dia_era / 146096) / 365;
  const std::int64_t dia_anio = dia_era - (365 * anio_era + anio_era / 4 - anio_era / 100);
  const std::int64_t mp = (5 * dia_anio + 2) / 153;  // 0..11, March first
  const std::int64_t dia = dia_anio - (153 * mp + 2) / 5 + 1;
  const std::int64_t mes = mp < 10 ? mp + 3 : mp - 9;
  // Undoes the March shift: January and February go back to the following calendar year.
  return Civil{anio_era + era * 400 + (mes <= 2 ? 1 : 0), mes, dia};
}

// First and last day numbers whose year fits the 32-bit year field. fecha_de_dias and sumar_dias
// clamp to them, which keeps the narrowing of the year lossless.
constexpr std::int64_t DIAS_MIN = dias_civiles(std::numeric_limits<std::int32_t>::min(), 1, 1);
constexpr std::int64_t DIAS_MAX = dias_civiles(std::numeric_limits<std::int32_t>::max(), 12, 31);

// Leaves out the nanoseconds, so callers that need them must add them separately, as
// duracion_entre does.
std::int64_t segundos_del_dia(const Hora& h) {
  return std::int64_t{h.hora} * 3600 + std::int64_t{h.minuto} * 60 + std::int64_t{h.segundo};
}

template <class... Args>
void agregar(std::string& salida, fmt::format_string<Args...> patron, Args&&... args) {
  fmt::format_to(std::back_inserter(salida), patron, std::forward<Args>(args)...);
}

// Widens the byte fields so that they reach the formatter as ordinary numbers.
unsigned u(std::uint8_t v) { return v; }

// %Y: four digits, zero-padded; years outside 0..9999 carry their sign.
void escribir_anio(std::int32_t anio, std::string& salida) {
  if (anio >= 0 && anio <= 9999) {
    agregar(salida, "{:04}", anio);
  } else {
    // The width of 5 includes the sign. The sign is also what lets Escaner::anio read the year
    // back when it has more than four digits.
    agregar(salida, "{:+05}", anio);
  }
}

void escribir_hms(const Hora& h, std::string& salida) {
  agregar(salida, "{:02}:{:02}:{:02}", u(h.hora), u(h.minuto), u(h.segundo));
}

std::string_view abreviatura_mes(std::uint8_t mes) {
  if (mes >= 1 && mes <= 12) return MESES[mes - 1];
  // The empty text tells fecha_corta to print the month number instead, and keeps the index into
  // MESES within bounds.
  return "";
}

// ---------------------------------------------------------------------------
// Text scanning for the readers
// ---------------------------------------------------------------------------

enum class Fallo { invalido, fuera_de_rango, corto, sobrante };

std::string texto_fallo(Fallo f) {
  switch (f) {
    case Fallo::invalido: return "input contains invalid characters";
    case Fallo::fuera_de_rango: return "input is out of range";
    case Fallo::corto: return "premature end of input";
    case Fallo::sobrante: return "trailing input";
  }
  return "input contains invalid characters";
}

bool es_blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool es_digito(char c) { return c >= '0' && c <= '9'; }

/// Walks a text left to right; the first failure is kept and ends the read.
class Escaner {
 public:
  // Only a view is kept, so the text must outlive the scanner.
  explicit Escaner(std::string_view texto) : texto_(texto) {}

  // Meaningful only after a method has returned false; before that it holds the initial value.
  Fallo fallo() const { return fallo_; }
  bool fin() const { return pos_ >= texto_.size(); }
  // Looks without advancing; literal is the one that consumes the character.
  bool ve(char c) const { return !fin() && texto_[pos_] == c; }

  void blancos() {
    while (!fin() && es_blanco(texto_[pos_])) ++pos_;
  }

  /// One to `max` digits.
  bool numero(std::size_t max, std::int64_t& valor) {
    if (fin()) return falla_con(Fallo::corto);
    valor = 0;
    std::size_t n = 0;
    while (n < max && !fin() && es_digito(texto_[pos_])) {
      const std::int64_t d = texto_[pos_] - '0';
      // Tests before multiplying, because signed overflow is undefined. It matters for signed
      // years, whose digit count has no limit.
      if (valor > (std::numeric_limits<std::int64_t>::max() - d) / 10) return falla_con(Fallo::fuera_de_rango);
      valor = valor * 10 + d;
      ++pos_;
      ++n;
    }
    // Text remains but does not start with a digit, which is a different failure from the text
    // having ended.
    if (n == 0) return falla_con(Fallo::invalido);
    return true;
  }

  /// Blanks, then a number of one to `max` digits within [min, tope].
  bool campo(std::size_t max, std::int64_t min, std::int64_t tope, std::int64_t& valor) {
    blancos();
    if (!numero(max, valor)) return false;
    if (valor < min || valor > tope) return falla_con(Fallo::fuera_de_rango);
    return true;
  }

  /// Blanks, then a year: up to four digits, or any count after a sign.
  bool anio(std::int32_t& anio) {
    blancos();
    std::int64_t v = 0;
    if (ve('-') || ve('+')) {
      // The sign has to be noted before the position moves past it.
      const bool negativo = ve('-');
      ++pos_;
      if (!numero(std::numeric_limits<std::size_t>::max(), v)) return false;
      if (negativo) v = -v;
    } else if (!numero(4, v)) {
      // Without a sign, at most four digits are taken. In "12025-01-05" the year reads as 1202 and
      // the reader then fails on the "5" where it expects "-".
      return false;
    }
    if (v < ANIO_MIN || v > ANIO_MAX) return falla_con(Fallo::fuera_de_rango);
    anio = static_cast<std::int32_t>(v);
    return true;
  }

  bool literal(char c) {
    if (fin()) return falla_con(Fallo::corto);
    if (texto_[pos_] != c) return falla_con(Fallo::invalido);
    ++pos_;
    return true;
  }

  /// A fraction after its ".": digits, of which the first nine count.
  bool fraccion(std::uint32_t& nano) {
    std::int64_t v = 0;
    const std::size_t inicio = pos_;
    if (!numero(9, v)) return false;
    // Scales the digits read up to nanoseconds: ".5" gives v = 5 with one digit, and eight
    // multiplications make 500000000. Digits past the ninth are skipped without rounding.
    for (std::size_t n = pos_ - inicio; n < 9; ++n) v *= 10;
    while (!fin() && es_digito(texto_[pos_])) ++pos_;
    nano = static_cast<std::uint32_t>(v);
    return true;
  }

  bool terminado() {
    if (!fin()) return falla_con(Fallo::sobrante);
    return true;
  }

  // Returns false so that a caller can set the reason and leave in one statement. It overwrites
  // any earlier reason, so the first failure survives only because the readers stop there.
  bool falla_con(Fallo f) {
    fallo_ = f;
    return false;
  }

 private:
  std::string_view texto_;
  std::size_t pos_ = 0;
  Fallo fallo_ = Fallo::invalido;
};

/// The date part; `blanco_antes_de_guion` lets blanks stand before each "-".
bool leer_parte_fecha(Escaner& e, bool blanco_antes_de_guion, Fecha& f) {
  std::int64_t mes = 0;
  std::int64_t dia = 0;
  if (!e.anio(f.anio)) return false;
  if (blanco_antes_de_guion) e.blancos();
  if (!e.literal('-') || !e.campo(2, 1, 12, mes)) return false;
  if (blanco_antes_de_guion) e.blancos();
  if (!e.literal('-') || !e.campo(2, 1, 31, dia)) return false;
  f.mes = static_cast<std::uint8_t>(mes);
  f.dia = static_cast<std::uint8_t>(dia);
  // The day has only been checked against 31 so far; this rejects dates such as 30 February, which
  // needs year and month together.
  if (!fecha_valida(f)) return e.falla_con(Fallo::fuera_de_rango);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Calendar
// ---------------------------------------------------------------------------

bool es_bisiesto(std::int32_t anio) { return (anio % 4 == 0 && anio % 100 != 0) || anio % 400 == 0; }

std::uint8_t dias_del_mes(std::int32_t anio, std::uint8_t mes) {
  static constexpr std::array<std::uint8_t, 12> dias = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returning 0 makes fecha_valida reject every day of a month that does not exist, with no
  // separate month check.
  if (mes < 1 || mes > 12) return 0;
  if (mes == 2 && es_bisiesto(anio)) return 29;
  return dias[mes - 1];
}

bool fecha_valida(const Fecha& f) { return f.dia >= 1 && f.dia <= dias_del_mes(f.anio, f.mes); }

bool hora_valida(const Hora& h) {
  // The fields are unsigned, so upper bounds are enough.
  return h.hora <= 23 && h.minuto <= 59 && h.segundo <= 60 && h.nano < NANO_SEG;
}

std::int64_t dias_desde_epoca(const Fecha& f) { return dias_civiles(f.anio, f.mes, f.dia); }

Fecha fecha_de_dias(std::int64_t dias) {
  // Clamping comes before the conversion, so adding the epoch offset in civil_de_dias cannot
  // overflow and the year fits its field.
  if (dias < DIAS_MIN) dias = DIAS_MIN;
  if (dias > DIAS_MAX) dias = DIAS_MAX;
  const Civil c = civil_de_dias(dias);
  return Fecha{static_cast<std::int32_t>(c.anio), static_cast<std::uint8_t>(c.mes), static_cast<std::uint8_t>(c.dia)};
}

std::uint8_t dia_semana(const Fecha& f) {
  // 1970-01-01 was a Thursday.
  const std::int64_t d = dias_desde_epoca(f) + 4;
  // The floor keeps the remainder in 0..6 before 1970 too: 1969-12-27 is day -5, so d = -1, and -1
  // + 7 = 6, a Saturday.
  return static_cast<std::uint8_t>(d - div_piso(d, 7) * 7);
}

Fecha sumar_dias(const Fecha& f, std::int64_t dias) {
  const std::int64_t base = dias_desde_epoca(f);
  // Both stay far from the limits of the type; saturate before adding.
  if (dias > DIAS_MAX - base) return fecha_de_dias(DIAS_MAX);
  // Compares against the room left instead of the sum, since base + dias could overflow with an
  // extreme argument.
  if (dias < DIAS_MIN - base) return fecha_de_dias(DIAS_MIN);
  return fecha_de_dias(base + dias);
}

std::int64_t dias_entre(const Fecha& desde, const Fecha& hasta) {
  return dias_desde_epoca(hasta) - dias_desde_epoca(desde);
}

std::int64_t segundos_desde_epoca(const FechaHora& fh) {
  // With second 60, 23:59:60 gives the same number as 00:00:00 of the next day.
  return dias_desde_epoca(fh.fecha) * SEG_DIA + segundos_del_dia(fh.hora);
}

Duracion duracion_entre(const FechaHora& desde, const FechaHora& hasta) {
  const std::int64_t seg = segundos_desde_epoca(hasta) - segundos_desde_epoca(desde);
  const std::int64_t nano = std::int64_t{hasta.hora.nano} - std::int64_t{desde.hora.nano};
  // The margin of 2 seconds leaves room for the nanosecond difference, so the product and sum
  // below cannot overflow.
  constexpr std::int64_t tope = std::numeric_limits<std::int64_t>::max() / NANO_SEG - 2;
  if (seg > tope) return Duracion::max();
  if (seg < -tope) return Duracion::min();
  // The nanosecond difference may be negative and corrects the seconds: from 10:00:00.9 to
  // 10:00:01.1 is 1 s minus 800000000 ns, which is 0.2 s.
  return Duracion{seg * NANO_SEG + nano};
}

FechaHora a_local(Instante instante, std::int32_t desfase_seg) {
  const std::int64_t ns = instante.time_since_epoch().count();
  // The floor keeps the nanoseconds non-negative: -1 ns becomes second -1 plus 999999999 ns.
  std::int64_t seg = div_piso(ns, NANO_SEG);
  const std::int64_t nano = ns - seg * NANO_SEG;
  // The offset is added before splitting into days, so the date can change with it: instant 0 at
  // -21600 s gives day -1 and 64800 s, or 1969-12-31 18:00.
  seg += desfase_seg;
  const std::int64_t dias = div_piso(seg, SEG_DIA);
  const std::int64_t del_dia = seg - dias * SEG_DIA;
  FechaHora fh;
  fh.fecha = fecha_de_dias(dias);
  fh.hora.hora = static_cast<std::uint8_t>(del_dia / 3600);
  fh.hora.minuto = static_cast<std::uint8_t>(del_dia / 60 % 60);
  fh.hora.segundo = static_cast<std::uint8_t>(del_dia % 60);
  fh.hora.nano = static_cast<std::uint32_t>(nano);
  return fh;
}

FechaHora a_local(const FechaHoraLocal& z) { return a_local(z.instante, z.desfase_seg); }

FechaHoraLocal zonada(Instante instante, const Reloj& reloj) {
  // Stores the offset beside the instant, so a_local can later give the same wall-clock time
  // without asking the clock again.
  return FechaHoraLocal{instante, reloj.desfase_local(instante)};
}

FechaHora ahora_local(const Reloj& reloj) { return a_local(ahora_zonada(reloj)); }
FechaHora ahora_local() { return ahora_local(*reloj_actual()); }
// Reads the clock once and asks for the offset of that same instant, so the two parts agree even
// around an offset change.
FechaHoraLocal ahora_zonada(const Reloj& reloj) { return zonada(reloj.ahora(), reloj); }
FechaHoraLocal ahora_zonada() { return ahora_zonada(*reloj_actual()); }

// ---------------------------------------------------------------------------
// Screen, ticket and report texts
// ---------------------------------------------------------------------------

std::string hora_hm(const Hora& h) { return fmt::format("{:02}:{:02}", u(h.hora), u(h.minuto)); }

std::string hora_hms(const Hora& h) {
  std::string s;
  escribir_hms(h, s);
  return s;
}

std::string hora_12h(const Hora& h) {
  // Hours 0 and 12 both show as 12; 13 shows as 1.
  const unsigned h12 = h.hora % 12 == 0 ? 12 : h.hora % 12;
  return fmt::format("{}:{:02} {}", h12, u(h.minuto), h.hora >= 12 ? "PM" : "AM");
}

std::string fecha_corta(const Fecha& f) {
  const std::string_view mes = abreviatura_mes(f.mes);
  if (mes.empty()) return fmt::format("{} {} {}", u(f.dia), u(f.mes), f.anio);
  return fmt::format("{} {} {}", u(f.dia), mes, f.anio);
}

std::string fecha_hora(const FechaHora& fh) { return fecha_corta(fh.fecha) + "  " + hora_hm(fh.hora); }

std::string fecha_hora_seg(const FechaHora& fh) { return fecha_corta(fh.fecha) + "  " + hora_hms(fh.hora); }

std::string ahora_fecha_hora(const FechaHoraLocal& z) { return fecha_hora(a_local(z)); }

std::string con_formato(const FechaHora& fh, std::string_view patron) {
  std::string s;
  s.reserve(patron.size() + 16);
  const Fecha& f = fh.fecha;
  const Hora& h = fh.hora;
  for (std::size_t i = 0; i < patron.size(); ++i) {
    const char c = patron[i];
    // A "%" at the very end has no directive after it and is copied as text.
    if (c != '%' || i + 1 >= patron.size()) {
      s.push_back(c);
      continue;
    }
    const char d = patron[i + 1];
    bool conocida = true;
    switch (d) {
      case 'Y': escribir_anio(f.anio, s); break;
      case 'm': agregar(s, "{:02}", u(f.mes)); break;
      case 'd': agregar(s, "{:02}", u(f.dia)); break;
      case 'H': agregar(s, "{:02}", u(h.hora)); break;
      case 'M': agregar(s, "{:02}", u(h.minuto)); break;
      case 'S': agregar(s, "{:02}", u(h.segundo)); break;
      case 'p': s += h.hora >= 12 ? "PM" : "AM"; break;
      case 'F':
        escribir_anio(f.anio, s);
        agregar(s, "-{:02}-{:02}", u(f.mes), u(f.dia));
        break;
      case 'T': escribir_hms(h, s); break;
      case '%': s.push_back('%'); break;
      case '-':
        // The only three-character directive. With anything but "I" after the "-", it counts as
        // unknown.
        if (i + 2 < patron.size() && patron[i + 2] == 'I') {
          agregar(s, "{}", h.hora % 12 == 0 ? 12u : h.hora % 12u);
          ++i;  // the "-"; the "I" below
        } else {
          conocida = false;
        }
        break;
      default: conocida = false; break;
    }
    if (conocida) {
      ++i;
    } else {
      // Only the "%" is copied here; the next character goes through the loop as ordinary text, so
      // "%-H" comes out unchanged.
      s.push_back(c);  // an unknown directive is copied as it stands
    }
  }
  return s;
}

std::string ahora_con_formato(std::string_view patron, const Reloj& reloj) {
  return con_formato(ahora_local(reloj), patron);
}

std::string ahora_con_formato(std::string_view patron) { return ahora_con_formato(patron, *reloj_actual()); }

namespace {
std::int64_t segundos_enteros(Duracion d) {
  // Truncated toward zero: minus 1.5 s counts as minus 1 s.
  return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}
// Negation cannot overflow here: the values come from nanosecond counts already divided down to
// seconds or more.
std::int64_t absoluto(std::int64_t v) { return v < 0 ? -v : v; }
}  // namespace

std::string duracion_corta(Duracion d) {
  const std::int64_t seg = segundos_enteros(d);
  // The remainder is dropped, not rounded: 47 hours show as "1 d".
  if (seg >= SEG_DIA) return fmt::format("{} d", seg / SEG_DIA);
  if (seg >= 3600) return fmt::format("{} h", seg / 3600);
  return fmt::format("{} m", seg / 60);
}

// The thresholds must match those of duracion_corta, or the step would not fit the unit on screen.
Duracion paso_duracion_corta(Duracion d) {
  const std::int64_t seg = segundos_enteros(d);
  if (seg >= SEG_DIA) return std::chrono::seconds(SEG_DIA);
  if (seg >= 3600) return std::chrono::hours(1);
  return std::chrono::minutes(1);
}

std::string duracion_hm(Duracion d) {
  const std::int64_t seg = segundos_enteros(d);
  const std::int64_t minutos = seg / 60;
  const std::int64_t horas = absoluto(seg / 3600);
  // The sign follows the whole minutes, so -30 s is "0m" with no sign. For -3900 s, minutos is -65
  // and horas is 1, giving "-1h 5m".
  const std::string_view signo = minutos < 0 ? "-" : "";
  const std::int64_t min_abs = absoluto(minutos);
  if (horas != 0) return fmt::format("{}{}h {}m", signo, horas, min_abs - 60 * horas);
  return fmt::format("{}{}m", signo, min_abs);
}

std::string duracion_hms(Duracion d) {
  const std::int64_t seg = segundos_enteros(d);
  // Here the sign comes from the seconds, since minutes alone would lose it for -30 s. For 3907 s
  // the parts are 1 hour, 65 - 60 = 5 minutes and 3907 - 3900 = 7 seconds.
  const std::string_view signo = seg < 0 ? "-" : "";
  const std::int64_t horas = absoluto(seg / 3600);
  const std::int64_t minutos = absoluto(seg / 60);
  const std::int64_t resto = absoluto(seg) - 60 * minutos;
  if (horas != 0) return fmt::format("{}{}:{:02}:{:02}", signo, horas, minutos - 60 * horas, resto);
  return fmt::format("{}{}:{:02}", signo, minutos, resto);
}

// ---------------------------------------------------------------------------
// Text forms of the records
// ---------------------------------------------------------------------------

void escribir_fecha(const Fecha& f, std::string& salida) {
  escribir_anio(f.anio, salida);
  agregar(salida, "-{:02}-{:02}", u(f.mes), u(f.dia));
}

std::string texto_fecha(const Fecha& f) {
  std::string s;
  escribir_fecha(f, s);
  return s;
}

Resultado<Fecha> leer_fecha(std::string_view texto) {
  Escaner e(texto);
  Fecha f;
  if (!leer_parte_fecha(e, true, f)) return falla(texto_fallo(e.fallo()));
  e.blancos();
  if (!e.terminado()) return falla(texto_fallo(e.fallo()));
  return f;
}

void escribir_hora(const Hora& h, std::string& salida) {
  escribir_hms(h, salida);
  if (h.nano == 0) return;
  // Picks the shortest of the three widths that loses nothing: 1500000 ns is not a whole number of
  // milliseconds, so it is written ".001500".
  if (h.nano % 1'000'000 == 0) {
    agregar(salida, ".{:03}", h.nano / 1'000'000);
  } else if (h.nano % 1'000 == 0) {
    agregar(salida, ".{:06}", h.nano / 1'000);
  } else {
    agregar(salida, ".{:09}", h.nano);
  }
}

Resultado<Hora> leer_hora(std::string_view texto) {
  Escaner e(texto);
  std::int64_t hora = 0;
  std::int64_t minuto = 0;
  std::int64_t segundo = 0;
  Hora h;
  if (!e.campo(2, 0, 23, hora)) return falla(texto_fallo(e.fallo()));
  e.blancos();
  if (!e.literal(':') || !e.campo(2, 0, 59, minuto)) return falla(texto_fallo(e.fallo()));
  e.blancos();
  // The seconds are optional and stay 0 when absent. The fraction is looked for right after their
  // digits, before any blanks are skipped, so "10:30:05 .5" fails as trailing input.
  if (e.ve(':')) {
    e.literal(':');
    if (!e.campo(2, 0, 60, segundo)) return falla(texto_fallo(e.fallo()));
    if (e.ve('.')) {
      e.literal('.');
      if (!e.fraccion(h.nano)) return falla(texto_fallo(e.fallo()));
    }
    e.blancos();
  }
  if (!e.terminado()) return falla(texto_fallo(e.fallo()));
  h.hora = static_cast<std::uint8_t>(hora);
  h.minuto = static_cast<std::uint8_t>(minuto);
  h.segundo = static_cast<std::uint8_t>(segundo);
  return h;
}

Resultado<Hora> leer_hora_del_dia(std::string_view texto) {
  auto h = leer_hora(texto);
  // leer_hora accepts second 60, so it is refused here with the same out-of-range reason.
  if (h && h->segundo > 59) return falla(texto_fallo(Fallo::fuera_de_rango));
  return h;
}

void escribir_fecha_hora(const FechaHora& fh, std::string& salida) {
  escribir_fecha(fh.fecha, salida);
  salida.push_back(' ');
  escribir_hms(fh.hora, salida);
}

std::string texto_fecha_hora(const FechaHora& fh) {
  std::string s;
  escribir_fecha_hora(fh, s);
  return s;
}

Resultado<FechaHora> leer_fecha_hora(std::string_view texto) {
  Escaner e(texto);
  FechaHora fh;
  std::int64_t hora = 0;
  std::int64_t minuto = 0;
  std::int64_t segundo = 0;
  // The || chain reads left to right and stops at the first failure, which leaves its reason in
  // the scanner. Unlike leer_fecha and leer_hora, this rejects blanks before "-" or ":" and at the
  // end, and a fraction counts as trailing input.
  if (!leer_parte_fecha(e, false, fh.fecha) || !e.literal(' ') || !e.campo(2, 0, 23, hora) ||
      !e.literal(':') || !e.campo(2, 0, 59, minuto) || !e.literal(':') || !e.campo(2, 0, 60, segundo) ||
      !e.terminado()) {
    return falla(texto_fallo(e.fallo()));
  }
  fh.hora.hora = static_cast<std::uint8_t>(hora);
  fh.hora.minuto = static_cast<std::uint8_t>(minuto);
  fh.hora.segundo = static_cast<std::uint8_t>(segundo);
  return fh;
}

void fecha_hora_a_texto(const FechaHora& fh, std::string& salida) {
  // The quotes go on without escaping because the text holds only digits, signs, spaces and
  // colons.
  salida.push_back('"');
  escribir_fecha_hora(fh, salida);
  salida.push_back('"');
}

Resultado<FechaHora> fecha_hora_de_texto(std::string_view contenido) {
  auto r = leer_fecha_hora(contenido);
  if (!r) return falla(std::string(PREFIJO_FECHA_HORA) + r.error());
  return r;
}

}  // namespace librerias::tiempo
