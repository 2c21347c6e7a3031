/*
 * Exercises the date and time library: calendar arithmetic, conversion between instants and local
 * time, the clocks and their bell, the texts shown on screen, and the text forms that are read
 * back from records. Most tests are tables of inputs with the exact expected text, value or error.
 * Readers are also run on what the writers produce, so a change to one side shows up against the
 * other. Clock tests use a fixed clock that moves only when told, and the one that replaces the
 * process clock puts a system clock back afterwards.
 */
#include "librerias/tiempo.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "comun/hora_local.hpp"

namespace librerias::tiempo {
// The writer the program calls, as a text.
std::string texto_hora(const Hora& h) {
  // The writer appends to its argument, so the text has to start empty.
  std::string s;
  escribir_hora(h, s);
  return s;
}
// Readable values in failure messages.
void PrintTo(const Fecha& f, std::ostream* os) { *os << texto_fecha(f); }
// These overloads sit in the library's own namespace because gtest finds PrintTo through the
// namespace of the argument's type.
void PrintTo(const Hora& h, std::ostream* os) { *os << texto_hora(h); }
// Nanoseconds are printed separately so that two values that differ only in the fraction do not
// look alike in a failure message.
void PrintTo(const FechaHora& fh, std::ostream* os) { *os << texto_fecha_hora(fh) << " +" << fh.hora.nano << "ns"; }
}  // namespace librerias::tiempo

namespace tiempo_test {

using namespace librerias::tiempo;
using namespace std::chrono_literals;
using librerias::Instante;
using librerias::RelojFijo;
using prueba::de_local;

// The readers return one of these four texts, and the tables compare them literally, so rewording
// a message in the library breaks these tests.
constexpr std::string_view INVALIDO = "input contains invalid characters";
constexpr std::string_view RANGO = "input is out of range";
constexpr std::string_view CORTO = "premature end of input";
constexpr std::string_view SOBRA = "trailing input";

// Builds the date without any check, which lets the tests make broken ones such as month 13. Month
// and day are narrowed to eight bits, so larger arguments would wrap.
Fecha F(int a, int m, int d) { return Fecha{a, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)}; }
Hora H(int h, int m, int s = 0, std::uint32_t n = 0) {
  return Hora{static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s), n};
}
FechaHora FH(Fecha f, Hora h) { return FechaHora{f, h}; }

// Builds an instant from calendar parts through std::chrono alone, so expected values do not come
// from the code under test.
Instante utc(int a, int m, int d, int h, int mi, int s) {
  return Instante{std::chrono::sys_days{std::chrono::year{a} / m / d}} + std::chrono::hours{h} +
         std::chrono::minutes{mi} + std::chrono::seconds{s};
}

// ---------------------------------------------------------------------------
// Calendar
// ---------------------------------------------------------------------------

TEST(Calendario, ValidezYAniosBisiestos) {
  // 2024 is divisible by 4, and 2000 by 400, so both have a February 29. 1900 is divisible by 100
  // but not by 400 and has none.
  EXPECT_TRUE(fecha_valida(F(2024, 2, 29)));
  EXPECT_FALSE(fecha_valida(F(2023, 2, 29)));
  EXPECT_TRUE(fecha_valida(F(2000, 2, 29)));
  EXPECT_FALSE(fecha_valida(F(1900, 2, 29)));
  EXPECT_FALSE(fecha_valida(F(2025, 4, 31)));
  EXPECT_FALSE(fecha_valida(F(2025, 0, 1)));
  EXPECT_FALSE(fecha_valida(F(2025, 13, 1)));
  EXPECT_FALSE(fecha_valida(F(2025, 1, 0)));
  // Second 60 is accepted, for leap seconds, together with a full fraction; hour 24 and a fraction
  // of a whole second are not.
  EXPECT_TRUE(hora_valida(H(23, 59, 60, 999'999'999)));
  EXPECT_FALSE(hora_valida(H(24, 0)));
  EXPECT_FALSE(hora_valida(H(0, 0, 0, 1'000'000'000)));
}

TEST(Calendario, DiasDesdeEpocaIdaYVuelta) {
  EXPECT_EQ(dias_desde_epoca(F(1970, 1, 1)), 0);
  EXPECT_EQ(dias_desde_epoca(F(1969, 12, 31)), -1);
  // By hand: 30 years of 365 days plus 7 leap days make 10957 for 2000-01-01, and 31 + 29 more
  // reach March 1 at 11017.
  EXPECT_EQ(dias_desde_epoca(F(2000, 3, 1)), 11017);
  EXPECT_EQ(dias_desde_epoca(F(2025, 1, 5)), 20093);
  EXPECT_EQ(dias_desde_epoca(F(0, 1, 1)), -719528);
  // Every day across leap years and the century rules, both directions.
  for (std::int64_t d = dias_desde_epoca(F(1899, 1, 1)); d <= dias_desde_epoca(F(2101, 12, 31)); ++d) {
    // The range holds 1900 and 2100, which are not leap years, and 2000, which is. Converting each
    // day back proves that no two day counts share a date.
    const Fecha f = fecha_de_dias(d);
    ASSERT_TRUE(fecha_valida(f)) << d;
    ASSERT_EQ(dias_desde_epoca(f), d);
  }
  // Dates far outside the loop: negative years, where a rounding mistake would appear, and the
  // first and last day of the supported years.
  for (const Fecha f : {F(-4713, 11, 24), F(-1, 12, 31), F(ANIO_MAX, 12, 31), F(ANIO_MIN, 1, 1)}) {
    EXPECT_EQ(fecha_de_dias(dias_desde_epoca(f)), f);
  }
  // Day counts beyond the year field saturate instead of wrapping.
  EXPECT_EQ(fecha_de_dias(std::numeric_limits<std::int64_t>::max()), F(std::numeric_limits<std::int32_t>::max(), 12, 31));
  EXPECT_EQ(fecha_de_dias(std::numeric_limits<std::int64_t>::min()), F(std::numeric_limits<std::int32_t>::min(), 1, 1));
}

TEST(Calendario, DiaDeLaSemanaSumasYComparacion) {
  // Sunday is 0. Day 0 of the epoch is a Thursday, so the weekday is the day count plus 4, modulo
  // 7: for 2025-01-05, 20093 + 4 = 20097 divides evenly and gives 0.
  EXPECT_EQ(dia_semana(F(1970, 1, 1)), 4);  // Thursday
  EXPECT_EQ(dia_semana(F(2025, 1, 5)), 0);  // Sunday
  EXPECT_EQ(dia_semana(F(2024, 2, 29)), 4);
  // This is day -4. Counts before the epoch must still land in 0 to 6, which a plain C++ remainder
  // does not guarantee for negative numbers.
  EXPECT_EQ(dia_semana(F(1969, 12, 28)), 0);
  EXPECT_EQ(sumar_dias(F(2024, 2, 28), 1), F(2024, 2, 29));
  EXPECT_EQ(sumar_dias(F(2023, 2, 28), 1), F(2023, 3, 1));
  EXPECT_EQ(sumar_dias(F(2025, 1, 1), -1), F(2024, 12, 31));
  // Adding the largest count to a positive day number would overflow 64 bits, so the sum has to
  // saturate and end at the last date of the year field.
  EXPECT_EQ(sumar_dias(F(2025, 1, 1), std::numeric_limits<std::int64_t>::max()),
            F(std::numeric_limits<std::int32_t>::max(), 12, 31));
  // The result is the second date minus the first: positive when the second is later, and 366
  // because 2024 has a leap day.
  EXPECT_EQ(dias_entre(F(2024, 1, 1), F(2025, 1, 1)), 366);
  EXPECT_EQ(dias_entre(F(2025, 1, 1), F(2024, 1, 1)), -366);
  EXPECT_LT(F(2024, 12, 31), F(2025, 1, 1));
  // The month decides before the day, so January 31 comes before February 1 although 31 is the
  // larger number.
  EXPECT_LT(F(2025, 1, 31), F(2025, 2, 1));
  EXPECT_LT(FH(F(2025, 1, 1), H(9, 0)), FH(F(2025, 1, 1), H(9, 0, 0, 1)));
}

TEST(Calendario, DuracionEntreMarcas) {
  // 30 minutes remain until midnight and 35 follow it, which gives 65. The date has to take part,
  // since the times alone would give a negative result.
  EXPECT_EQ(duracion_entre(FH(F(2025, 1, 5), H(23, 30)), FH(F(2025, 1, 6), H(0, 35))), 65min);
  EXPECT_EQ(duracion_entre(FH(F(2025, 1, 6), H(0, 0, 1)), FH(F(2025, 1, 6), H(0, 0, 0, 500'000'000))), -500ms);
  // A 64-bit count of nanoseconds holds about 292 years. A longer span is clamped to the end of
  // the type on the matching side instead of wrapping to the wrong sign.
  EXPECT_EQ(duracion_entre(FH(F(ANIO_MIN, 1, 1), H(0, 0)), FH(F(ANIO_MAX, 1, 1), H(0, 0))), Duracion::max());
  EXPECT_EQ(duracion_entre(FH(F(ANIO_MAX, 1, 1), H(0, 0)), FH(F(ANIO_MIN, 1, 1), H(0, 0))), Duracion::min());
}

// ---------------------------------------------------------------------------
// Local time and the clock
// ---------------------------------------------------------------------------

TEST(HoraLocal, InstanteYDesfase) {
  const Instante t = utc(2025, 1, 5, 20, 3, 9) + 250ms;
  EXPECT_EQ(a_local(t, 0), FH(F(2025, 1, 5), H(20, 3, 9, 250'000'000)));
  EXPECT_EQ(a_local(t, -6 * 3600), FH(F(2025, 1, 5), H(14, 3, 9, 250'000'000)));
  // 20:03:09 plus five hours passes midnight, so the date moves on to the 6th together with the
  // hour.
  EXPECT_EQ(a_local(t, 5 * 3600), FH(F(2025, 1, 6), H(1, 3, 9, 250'000'000)));
  EXPECT_EQ(de_local(FH(F(2025, 1, 5), H(14, 3, 9, 250'000'000)), -6 * 3600), t);
  // Before 1970 the split into days and seconds rounds down.
  const Instante antes = Instante{} - 1ns;
  // Rounding toward zero would give day 0 with a negative time. Rounding down gives day -1 and the
  // last nanosecond of December 31, and the next check converts it back to the same instant.
  EXPECT_EQ(a_local(antes, 0), FH(F(1969, 12, 31), H(23, 59, 59, 999'999'999)));
  EXPECT_EQ(de_local(a_local(antes, 0), 0), antes);
  // Wall times that the instant type cannot hold give no instant.
  EXPECT_EQ(de_local(FH(F(2300, 1, 1), H(0, 0)), 0), std::nullopt);
  // Nanoseconds in 64 bits reach from 1677 to 2262, so both 1600 and 2300 fall outside and yield
  // nullopt.
  EXPECT_EQ(de_local(FH(F(1600, 1, 1), H(0, 0)), 0), std::nullopt);
  // The offset must not be added to the instant itself, which is already at its maximum and would
  // overflow. The local result still falls in 2262.
  EXPECT_EQ(a_local(Instante::max(), 12 * 3600).fecha.anio, 2262);
}

TEST(HoraLocal, AhoraConRelojFijo) {
  auto reloj = std::make_shared<RelojFijo>(utc(2025, 1, 5, 20, 3, 9), -6 * 3600);
  EXPECT_EQ(ahora_local(*reloj), FH(F(2025, 1, 5), H(14, 3, 9)));
  const FechaHoraLocal z = ahora_zonada(*reloj);
  EXPECT_EQ(z.instante, utc(2025, 1, 5, 20, 3, 9));
  EXPECT_EQ(z.desfase_seg, -6 * 3600);
  EXPECT_EQ(ahora_fecha_hora(z), "5 Ene 2025  14:03");
  EXPECT_EQ(ahora_con_formato("%F %T", *reloj), "2025-01-05 14:03:09");
  // Local time was 14:03:09, so ten hours more cross into the next day at 00:03:09.
  reloj->avanzar(10h);
  EXPECT_EQ(ahora_con_formato("%F %T", *reloj), "2025-01-06 00:03:09");

  // Without a clock argument the process clock is used.
  librerias::poner_reloj(reloj);
  EXPECT_EQ(ahora_con_formato("%d/%m/%Y"), "06/01/2025");
  EXPECT_EQ(ahora_local(), FH(F(2025, 1, 6), H(0, 3, 9)));
  // The clock is shared by the whole process, so a system clock is set again here; later tests
  // would otherwise see January 2025.
  librerias::poner_reloj(std::make_shared<librerias::RelojSistema>());
}

// A bell ends a wait on either clock at once; a ring with nobody waiting ends
// the next wait; a wait that no ring ends lasts its time on its clock.
TEST(Timbre, TerminaLaEsperaEnAmbosRelojes) {
  {
    auto reloj = std::make_shared<RelojFijo>(utc(2025, 1, 5, 20, 3, 9), 0, false);
    librerias::Timbre timbre;
    std::future<bool> espera = std::async(std::launch::async, [&] { return reloj->esperar(60s, timbre); });
    // Waits until the other thread is counted as asleep. Without this the ring could arrive first,
    // and the test would cover the stored ring instead of waking a sleeper.
    ASSERT_TRUE(reloj->esperar_durmientes(1));
    timbre.tocar();
    EXPECT_EQ(reloj->durmientes(), 0);  // at once, before its thread wakes
    EXPECT_TRUE(espera.get());
    EXPECT_EQ(reloj->ahora(), utc(2025, 1, 5, 20, 3, 9));  // the clock did not move

    timbre.tocar();
    EXPECT_TRUE(reloj->esperar(60s, timbre));  // kept for this wait
    espera = std::async(std::launch::async, [&] { return reloj->esperar(2s, timbre); });
    // The sleeper must be in place before the clock moves. If avanzar ran first, the two seconds
    // would count from the new time and nothing would end the wait.
    ASSERT_TRUE(reloj->esperar_durmientes(1));
    reloj->avanzar(2s);
    EXPECT_FALSE(espera.get());  // its time came: the ring was taken before
  }
  {
    librerias::RelojSistema reloj;
    librerias::Timbre timbre;
    const auto inicio = std::chrono::steady_clock::now();
    // Here the ring may come before or during the wait, and both must return true. The 600 seconds
    // are far above the 60 allowed below, so a missed ring fails the time check.
    std::future<bool> espera = std::async(std::launch::async, [&] { return reloj.esperar(600s, timbre); });
    timbre.tocar();
    EXPECT_TRUE(espera.get());
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 60s);
    // The earlier wait used up the ring, so this one runs out its millisecond and returns false.
    EXPECT_FALSE(reloj.esperar(1ms, timbre));
  }
}

// ---------------------------------------------------------------------------
// Screen texts
// ---------------------------------------------------------------------------

TEST(Textos, HorasDelDia) {
  EXPECT_EQ(hora_hm(H(7, 5, 9)), "07:05");
  EXPECT_EQ(hora_hms(H(7, 5, 9, 999'000'000)), "07:05:09");
  struct Caso {
    Hora hora;
    const char* texto;
  };
  // The rows cover the edges of the 12-hour form: hours 0 and 12 are both written as 12, the first
  // as AM and the second as PM, and the hour has no leading zero.
  for (const Caso& c : std::vector<Caso>{{H(7, 5), "7:05 AM"},
                                         {H(12, 30), "12:30 PM"},
                                         {H(0, 10), "12:10 AM"},
                                         {H(12, 0), "12:00 PM"},
                                         {H(0, 0), "12:00 AM"},
                                         {H(11, 59), "11:59 AM"},
                                         {H(13, 0), "1:00 PM"},
                                         {H(23, 59), "11:59 PM"}}) {
    EXPECT_EQ(hora_12h(c.hora), c.texto);
  }
}

TEST(Textos, FechasSinCerosYConDosEspacios) {
  EXPECT_EQ(fecha_corta(F(2025, 1, 5)), "5 Ene 2025");
  EXPECT_EQ(fecha_corta(F(2025, 12, 28)), "28 Dic 2025");
  EXPECT_EQ(fecha_corta(F(2025, 3, 1)), "1 Mar 2025");
  EXPECT_EQ(fecha_corta(F(987, 8, 9)), "9 Ago 987");
  std::vector<std::string> meses;
  // The day is a single digit, so in "1 Ene 2025" the month starts at offset 2 and takes three
  // letters.
  for (int m = 1; m <= 12; ++m) meses.push_back(fecha_corta(F(2025, m, 1)).substr(2, 3));
  EXPECT_EQ(meses, (std::vector<std::string>{"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep",
                                             "Oct", "Nov", "Dic"}));
  EXPECT_EQ(fecha_corta(F(2025, 13, 1)), "1 13 2025");  // a broken value still writes, never reads past the table
  EXPECT_EQ(fecha_hora(FH(F(2025, 1, 5), H(14, 3, 9))), "5 Ene 2025  14:03");
  EXPECT_EQ(fecha_hora_seg(FH(F(2025, 1, 5), H(14, 3, 9))), "5 Ene 2025  14:03:09");
}

TEST(Textos, PatronesDeFormato) {
  const FechaHora fh = FH(F(2025, 1, 5), H(0, 3, 9));
  EXPECT_EQ(con_formato(fh, "%F %T"), "2025-01-05 00:03:09");
  EXPECT_EQ(con_formato(fh, "%Y%m%d-%H%M%S"), "20250105-000309");
  // The dash drops the leading zero and hour 0 is written as 12. In the next case 19 becomes 7
  // with PM.
  EXPECT_EQ(con_formato(fh, "%-I:%M %p"), "12:03 AM");
  EXPECT_EQ(con_formato(FH(F(2025, 1, 5), H(19, 3, 9)), "%-I %p"), "7 PM");
  EXPECT_EQ(con_formato(fh, "100%% a las %H"), "100% a las 00");
  // Unknown directives and a lone "%" are copied as they stand.
  EXPECT_EQ(con_formato(fh, "%Q %-x %"), "%Q %-x %");
  // %Y pads the year to four digits, unlike the screen date above, which writes 987 as it is.
  EXPECT_EQ(con_formato(FH(F(99, 1, 5), H(0, 0)), "%Y|%F"), "0099|0099-01-05");
}

TEST(Textos, Duraciones) {
  // The three texts expected for one duration. 3907 s is 1 h, 5 min and 7 s: the first keeps only
  // the largest unit, "1 h", the second gives "1h 5m" and the third "1:05:07".
  struct Caso {
    Duracion d;
    const char* corta;
    const char* hm;
    const char* hms;
  };
  const std::vector<Caso> casos = {
      {0s, "0 m", "0m", "0:00"},
      {9s, "0 m", "0m", "0:09"},
      {59s, "0 m", "0m", "0:59"},
      {307s, "5 m", "5m", "5:07"},
      {3599s, "59 m", "59m", "59:59"},
      {3600s, "1 h", "1h 0m", "1:00:00"},
      {3660s, "1 h", "1h 1m", "1:01:00"},
      {3907s, "1 h", "1h 5m", "1:05:07"},
      {86399s, "23 h", "23h 59m", "23:59:59"},
      {86400s, "1 d", "24h 0m", "24:00:00"},
      {2 * 86400s + 5h, "2 d", "53h 0m", "53:00:00"},
      {1500ms, "0 m", "0m", "0:01"},
      {-1500ms, "0 m", "0m", "-0:01"},
      {-5s, "0 m", "0m", "-0:05"},
      {-30s, "0 m", "0m", "-0:30"},
      {-59s, "0 m", "0m", "-0:59"},
      {-60s, "-1 m", "-1m", "-1:00"},
      {-90s, "-1 m", "-1m", "-1:30"},
      {-180s, "-3 m", "-3m", "-3:00"},
      {-7200s, "-120 m", "-2h 0m", "-2:00:00"},
      {-93600s, "-1560 m", "-26h 0m", "-26:00:00"},
      {-999ms, "0 m", "0m", "0:00"},
  };
  for (const Caso& c : casos) {
    // Parts of a unit are cut toward zero: -1500 ms reads "-0:01" and -999 ms reads "0:00" with no
    // sign. The short form stays in minutes below zero, so -7200 s is "-120 m".
    SCOPED_TRACE(c.d.count());
    EXPECT_EQ(duracion_corta(c.d), c.corta);
    EXPECT_EQ(duracion_hm(c.d), c.hm);
    EXPECT_EQ(duracion_hms(c.d), c.hms);
  }
  // The short text keeps its words up to the next multiple of its unit and
  // changes there (a screen asks for its frame then).
  for (const Caso& c : casos) {
    // The rounding below assumes a remainder that is not negative, so negative durations are left
    // out.
    if (c.d < 0s) continue;
    SCOPED_TRACE(c.d.count());
    const Duracion paso = paso_duracion_corta(c.d);
    // Drops the part of a unit already passed and adds one whole unit. For 307 s with a step of 60
    // s this is 307 - 7 + 60 = 360 s: one nanosecond earlier the text is still "5 m", and at 360 s
    // it changes.
    const Duracion siguiente = c.d - c.d % paso + paso;
    EXPECT_EQ(duracion_corta(siguiente - 1ns), c.corta);
    EXPECT_NE(duracion_corta(siguiente), c.corta);
  }
  // The extremes of the type write without overflow.
  EXPECT_EQ(duracion_hms(Duracion::min()), "-2562047:47:16");
  EXPECT_EQ(duracion_hm(Duracion::max()), "2562047h 47m");
}

// ---------------------------------------------------------------------------
// Record text forms
// ---------------------------------------------------------------------------

struct CasoFecha {
  const char* texto;
  std::optional<Fecha> fecha;  // empty: must fail
  // Rows that must parse leave this out; it is compared only when the date is empty.
  std::string_view error = {};
};

// An unsigned year takes at most four digits, so "20250-01-05" meets a digit where the dash
// belongs and is invalid, while a sign allows more, as in "+10000". The day takes at most two, so
// in "2025-01-050" the last 0 is trailing input. Text that stops early gives its own error.
TEST(FormaFecha, Lectura) {
  const std::vector<CasoFecha> casos = {
      {"2025-01-05", F(2025, 1, 5)},
      {"2025-1-5", F(2025, 1, 5)},
      {" 2025 - 01 -\t5 \n", F(2025, 1, 5)},
      {"2024-02-29", F(2024, 2, 29)},
      {"0000-01-01", F(0, 1, 1)},
      {"99-12-31", F(99, 12, 31)},
      {"-0001-12-31", F(-1, 12, 31)},
      {"+10000-01-01", F(10000, 1, 1)},
      {"2023-02-29", std::nullopt, RANGO},
      {"2025-04-31", std::nullopt, RANGO},
      {"2025-13-01", std::nullopt, RANGO},
      {"2025-00-01", std::nullopt, RANGO},
      {"2025-01-00", std::nullopt, RANGO},
      {"+262144-01-01", std::nullopt, RANGO},
      {"-99999999999999999999-01-01", std::nullopt, RANGO},
      {"", std::nullopt, CORTO},
      {"   ", std::nullopt, CORTO},
      {"2025-01", std::nullopt, CORTO},
      {"2025-01-", std::nullopt, CORTO},
      {"-", std::nullopt, CORTO},
      {"2025/01/05", std::nullopt, INVALIDO},
      {"20250-01-05", std::nullopt, INVALIDO},
      {"2025-011-05", std::nullopt, INVALIDO},
      {"2025-01-x5", std::nullopt, INVALIDO},
      {"2025-01-05x", std::nullopt, SOBRA},
      {"2025-01-05 1", std::nullopt, SOBRA},
      {"2025-01-050", std::nullopt, SOBRA},
      {"2025-01-05T00:00:00", std::nullopt, SOBRA},
  };
  for (const CasoFecha& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto r = leer_fecha(c.texto);
    if (c.fecha) {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(*r, *c.fecha);
    } else {
      // The streamed text is evaluated only when the assertion fails, that is, when `r` does hold
      // a value, so dereferencing it there is valid.
      ASSERT_FALSE(r.has_value()) << texto_fecha(*r);
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(FormaFecha, EscrituraYVuelta) {
  EXPECT_EQ(texto_fecha(F(2025, 1, 5)), "2025-01-05");
  EXPECT_EQ(texto_fecha(F(7, 1, 5)), "0007-01-05");
  EXPECT_EQ(texto_fecha(F(-1, 12, 31)), "-0001-12-31");
  // Years above 9999 are written with a plus sign, because the reader takes more than four digits
  // only after a sign.
  EXPECT_EQ(texto_fecha(F(12345, 6, 7)), "+12345-06-07");
  std::string s = "x";
  escribir_fecha(F(2024, 2, 29), s);
  EXPECT_EQ(s, "x2024-02-29");
  // Includes both ends of the accepted years, -262143 and 262143; the reading table above refuses
  // 262144.
  for (const Fecha f : {F(2024, 2, 29), F(0, 1, 1), F(-1, 12, 31), F(-262143, 1, 1), F(262143, 12, 31), F(9999, 12, 31),
                        F(10000, 1, 1)}) {
    EXPECT_EQ(leer_fecha(texto_fecha(f)), f) << texto_fecha(f);
  }
}

struct CasoHora {
  const char* texto;
  std::optional<Hora> hora;  // empty: must fail
  std::string_view error = {};
};

// Seconds may be missing and blanks may surround the fields. Fraction digits count from the left,
// so ".5" is 500,000,000 ns and ".000001" is 1,000 ns. A blank before the point ends the time,
// which makes " .5" trailing input, while a point with nothing after it is a premature end.
TEST(FormaHora, Lectura) {
  const std::vector<CasoHora> casos = {
      {"08:05", H(8, 5)},
      {"08:05:07", H(8, 5, 7)},
      {"8:5:7", H(8, 5, 7)},
      {" 08 : 05 : 07 ", H(8, 5, 7)},
      {"08:05 ", H(8, 5)},
      {"23:59:59", H(23, 59, 59)},
      {"23:59:60", H(23, 59, 60)},
      {"00:00:00", H(0, 0)},
      {"08:05:07.250", H(8, 5, 7, 250'000'000)},
      {"08:05:07.5", H(8, 5, 7, 500'000'000)},
      {"08:05:07.000001", H(8, 5, 7, 1'000)},
      {"08:05:07.123456789", H(8, 5, 7, 123'456'789)},
      {"08:05:07.1234567899", H(8, 5, 7, 123'456'789)},  // digits past the ninth do not count
      {"08:05:07.000000000999999999999999", H(8, 5, 7, 0)},
      {"08:05:07.25 ", H(8, 5, 7, 250'000'000)},
      {"24:00:00", std::nullopt, RANGO},
      {"24:00", std::nullopt, RANGO},
      {"08:60", std::nullopt, RANGO},
      {"08:05:61", std::nullopt, RANGO},
      {"", std::nullopt, CORTO},
      {"08", std::nullopt, CORTO},
      {"08:", std::nullopt, CORTO},
      {"08:05:", std::nullopt, CORTO},
      {"08:05:07.", std::nullopt, CORTO},
      {"08.05", std::nullopt, INVALIDO},
      {"123:00", std::nullopt, INVALIDO},
      {"08:05:07.x", std::nullopt, INVALIDO},
      {"-1:00", std::nullopt, INVALIDO},
      {"08:05:07 .5", std::nullopt, SOBRA},
      {"08:05:07Z", std::nullopt, SOBRA},
      {"08:05:07:00", std::nullopt, SOBRA},
      {"08:05:070", std::nullopt, SOBRA},
  };
  for (const CasoHora& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto r = leer_hora(c.texto);
    if (c.hora) {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(*r, *c.hora);
    } else {
      ASSERT_FALSE(r.has_value()) << texto_hora(*r);
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

// The fraction is written with three, six or nine digits, whichever is the fewest that loses
// nothing: 250 ms gives ".250", 120,000 ns gives ".000120", and a single nanosecond needs all
// nine. A zero fraction is left out.
TEST(FormaHora, EscrituraConLaFraccionMasCorta) {
  struct Caso {
    Hora hora;
    const char* texto;
  };
  for (const Caso& c : std::vector<Caso>{{H(8, 5), "08:05:00"},
                                         {H(8, 5, 7, 250'000'000), "08:05:07.250"},
                                         {H(8, 5, 7, 1'000'000), "08:05:07.001"},
                                         {H(8, 5, 7, 1'000), "08:05:07.000001"},
                                         {H(8, 5, 7, 120'000), "08:05:07.000120"},
                                         {H(8, 5, 7, 1), "08:05:07.000000001"},
                                         {H(8, 5, 7, 999'999'999), "08:05:07.999999999"},
                                         {H(23, 59, 60), "23:59:60"},
                                         {H(23, 59, 60, 500'000'000), "23:59:60.500"}}) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(texto_hora(c.hora), c.texto);
    EXPECT_EQ(leer_hora(c.texto), c.hora);
  }
  std::string s = "[";
  // Text already in the buffer must survive, since the writer appends.
  escribir_hora(H(8, 5), s);
  EXPECT_EQ(s, "[08:05:00");
}

struct CasoFechaHora {
  const char* texto;
  std::optional<FechaHora> valor;  // empty: must fail
  std::string_view error = {};
};

// This form is stricter than the separate date and time readers: seconds are required, blanks
// inside the date or time are refused, and a fraction or a trailing blank is left over as trailing
// input. Blanks before the date and extra ones between the two parts are still accepted, as are
// single-digit fields.
TEST(FormaFechaHora, Lectura) {
  const std::vector<CasoFechaHora> casos = {
      {"2025-01-05 14:03:09", FH(F(2025, 1, 5), H(14, 3, 9))},
      {"2024-02-29 00:00:00", FH(F(2024, 2, 29), H(0, 0))},
      {"2025-08-12 21:04:60", FH(F(2025, 8, 12), H(21, 4, 60))},
      {"2025-1-5 4:3:9", FH(F(2025, 1, 5), H(4, 3, 9))},
      {" 2025-01-05  14:03:09", FH(F(2025, 1, 5), H(14, 3, 9))},
      {"", std::nullopt, CORTO},
      {"2025-01-05", std::nullopt, CORTO},
      {"2025-01-05 14:03", std::nullopt, CORTO},
      {"2025-01-05 14:03:", std::nullopt, CORTO},
      {"2025-01-05T14:03:09", std::nullopt, INVALIDO},
      {"2025-01-0514:03:09", std::nullopt, INVALIDO},
      {"2025-01-05 14 :03:09", std::nullopt, INVALIDO},
      {"2025 -01-05 14:03:09", std::nullopt, INVALIDO},
      {"05/01/2025 14:03:09", std::nullopt, INVALIDO},
      {"2023-02-29 14:03:09", std::nullopt, RANGO},
      {"2025-01-05 24:00:00", std::nullopt, RANGO},
      {"2025-01-05 14:03:61", std::nullopt, RANGO},
      {"2025-01-05 14:03:09.5", std::nullopt, SOBRA},
      {"2025-01-05 14:03:09 ", std::nullopt, SOBRA},
      {"2025-01-05 14:03:09Z", std::nullopt, SOBRA},
  };
  for (const CasoFechaHora& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto r = leer_fecha_hora(c.texto);
    // Both entry points read the same text. They must agree on the value, and on failure the
    // second puts its own prefix before the same reason.
    const auto campo = fecha_hora_de_texto(c.texto);
    if (c.valor) {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(*r, *c.valor);
      EXPECT_EQ(campo, r);
    } else {
      ASSERT_FALSE(r.has_value()) << texto_fecha_hora(*r);
      EXPECT_EQ(r.error(), c.error);
      ASSERT_FALSE(campo.has_value());
      EXPECT_EQ(campo.error(), "Formato DateTime incorrecto: " + std::string(c.error));
    }
  }
}

TEST(FormaFechaHora, CamposJson) {
  std::string s;
  // The quotes are part of the output, as a JSON string needs them.
  fecha_hora_a_texto(FH(F(2025, 1, 5), H(14, 3, 9, 999'999'999)), s);
  EXPECT_EQ(s, "\"2025-01-05 14:03:09\"");  // the fraction is dropped

  // Whole seconds read back equal; a leap second keeps its 60.
  for (const FechaHora fh : {FH(F(2025, 8, 12), H(21, 4, 5)), FH(F(1, 1, 1), H(0, 0)), FH(F(2016, 12, 31), H(23, 59, 60))}) {
    // The reader takes the text without quotes, so the round trip uses the plain writer.
    EXPECT_EQ(fecha_hora_de_texto(texto_fecha_hora(fh)), fh);
  }
}

}  // namespace
