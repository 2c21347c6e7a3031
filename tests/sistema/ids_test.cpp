/*
 * Checks how ids are built from a clock and a device number. An instant becomes a count of
 * 100-microsecond steps since 1990-06-04 06:00 UTC, the device's decimal digits are appended to
 * that count, and the result is written in base 36. nuevo_id joins these steps and keeps the last
 * number issued in a shared value, which is what makes ids rise when the clock stands still or
 * goes back. The tests drive it with a hand-set clock and look at both the returned id and the
 * stored number, which a failed call must leave as it was.
 */
#include "sistema/ids.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ids_test {

using namespace std::chrono;
using librerias::Instante;
using librerias::RelojFijo;

Instante utc(int anio, unsigned mes, unsigned dia, int h = 0, int m = 0, int s = 0,
             microseconds us = microseconds(0)) {
  return Instante(sys_days(year(anio) / month(mes) / day(dia)) + hours(h) + minutes(m) + seconds(s) +
                  us);
}

/// Decodes a base-36 id back to its number, to compare ids by value.
std::uint64_t valor(const std::string& id) {
  // Expects only 0-9 and uppercase A-Z, and an empty text gives 0. Comparing the texts themselves
  // would not do: ids carry no padding, so "Z" (35) sorts after "10" (36).
  std::uint64_t v = 0;
  for (char c : id) v = v * 36 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  return v;
}

TEST(Ids, EjemplosParaRelojesYDispositivosDados) {
  struct Caso {
    Instante instante;
    std::int32_t id_disp;
    std::uint64_t numero;
    const char* id;
  };
  // The count for 2025-08-12 is 11104776000000. Device 3 appends one digit (…0003), 12 appends two
  // and 99999 five, so the number grows tenfold with each extra device digit. In the 1990 case the
  // count is 1 and the device 7, which gives 17, or "H".
  const Caso casos[] = {
      {utc(2025, 8, 12), 3, 111047760000003u, "13D2MX4W03"},
      {utc(2025, 8, 12), 0, 111047760000000u, "13D2MX4W00"},
      {utc(2025, 8, 12), 12, 1110477600000012u, "AXMQD7CW0C"},
      {utc(2025, 8, 12), 99999, 1110477600000099999u, "8FQ7GESE315R"},
      {utc(1990, 6, 4, 6, 0, 0, microseconds(100)), 7, 17u, "H"},
      {utc(2031, 1, 2, 3, 4, 5, microseconds(678900)), 451, 12806102456789451u, "3I3DU9306VF"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.id);
    auto cuenta = sistema::cuenta_ids(c.instante);
    ASSERT_TRUE(cuenta) << cuenta.error();
    auto numero = sistema::componer_id(*cuenta, c.id_disp);
    ASSERT_TRUE(numero) << numero.error();
    EXPECT_EQ(*numero, c.numero);
    EXPECT_EQ(sistema::base36(*numero), c.id);

    // With 0 as the last number, the clock's own id is free to use, so nuevo_id must agree with
    // the separate steps above and store the plain number, not its text.
    sistema::Compartido<std::uint64_t> ultimo(0);
    RelojFijo reloj(c.instante, 0, false);
    auto id = sistema::nuevo_id(ultimo, c.id_disp, reloj);
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, c.id);
    EXPECT_EQ(ultimo.copia(), c.numero);
  }
}

TEST(Ids, LaCuentaTruncaLasFraccionesDeCienMicrosegundos) {
  EXPECT_EQ(sistema::cuenta_ids(utc(1990, 6, 4, 6)).value(), 0u);
  EXPECT_EQ(sistema::cuenta_ids(utc(1990, 6, 4, 6, 0, 0, microseconds(199))).value(), 1u);
  // Division truncates toward zero, so 99 microseconds before the epoch still counts as 0; from
  // 100 on the count would be negative, which is an error.
  EXPECT_EQ(sistema::cuenta_ids(utc(1990, 6, 4, 6) - microseconds(99)).value(), 0u);
  EXPECT_FALSE(sistema::cuenta_ids(utc(1990, 6, 4, 6) - microseconds(100)));
  EXPECT_FALSE(sistema::cuenta_ids(utc(1970, 1, 1)));
}

TEST(Ids, Base36) {
  EXPECT_EQ(sistema::base36(0), "0");
  EXPECT_EQ(sistema::base36(35), "Z");
  EXPECT_EQ(sistema::base36(36), "10");
  EXPECT_EQ(sistema::base36(std::numeric_limits<std::uint64_t>::max()), "3W5E11264SGSF");
}

TEST(Ids, DispositivoFueraDeRangoSeRechazaSinTocarElUltimoId) {
  sistema::Compartido<std::uint64_t> ultimo(42);
  RelojFijo reloj(utc(2025, 8, 12), 0, false);
  // Valid device numbers run from 0 to 99999, so these are the nearest values outside that range
  // and the extremes of the type.
  for (std::int32_t disp : {-1, -99999, 100000, std::numeric_limits<std::int32_t>::max(),
                            std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(disp);
    auto id = sistema::nuevo_id(ultimo, disp, reloj);
    ASSERT_FALSE(id);
    EXPECT_NE(id.error().find("dispositivo"), std::string::npos) << id.error();
    EXPECT_FALSE(sistema::componer_id(1, disp));
  }
  EXPECT_EQ(ultimo.copia(), 42u);
}

TEST(Ids, DesbordamientoEsUnErrorNuncaUnValorEnvuelto) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // The maximum is 18446744073709551615, so max / 10 followed by a 5 lands exactly on it. A final
  // 6, or a count one higher, no longer fits in 64 bits.
  EXPECT_EQ(sistema::componer_id(max / 10, 5).value(), max);
  EXPECT_FALSE(sistema::componer_id(max / 10, 6));
  EXPECT_FALSE(sistema::componer_id(max / 10 + 1, 0));
  EXPECT_FALSE(sistema::componer_id(max, 99999));

  // The last id is already the largest one a device number of one digit can
  // follow: there is no next one.
  sistema::Compartido<std::uint64_t> ultimo(max - 5);
  RelojFijo reloj(utc(2025, 8, 12), 0, false);
  // The stored number ends in 1610, and one ending in 1613 would be larger and still fit. The
  // error shows that the count itself has to move on, to max / 10 + 1, which leaves no room for a
  // device digit.
  auto id = sistema::nuevo_id(ultimo, 3, reloj);
  ASSERT_FALSE(id);
  EXPECT_NE(id.error().find("Desbordamiento"), std::string::npos) << id.error();
  EXPECT_EQ(ultimo.copia(), max - 5);
}

TEST(Ids, RelojAnteriorALaEpocaDaUnError) {
  sistema::Compartido<std::uint64_t> ultimo(0);
  RelojFijo reloj(utc(1985, 1, 1), 0, false);
  EXPECT_FALSE(sistema::nuevo_id(ultimo, 3, reloj));
  EXPECT_EQ(ultimo.copia(), 0u);
}

TEST(Ids, DentroDeLosMismosCienMicrosegundosSigueLaCuentaConElMismoDispositivo) {
  sistema::Compartido<std::uint64_t> ultimo(0);
  RelojFijo reloj(utc(2025, 8, 12), 0, false);
  EXPECT_EQ(sistema::nuevo_id(ultimo, 3, reloj).value(), "13D2MX4W03");
  // Same clock: the count moves on by one, the device digit stays (…04 + 10,
  // never the last id + 1).
  auto segundo = sistema::nuevo_id(ultimo, 3, reloj).value();
  EXPECT_EQ(valor(segundo), 111047760000013u);
  auto tercero = sistema::nuevo_id(ultimo, 3, reloj).value();
  EXPECT_EQ(valor(tercero), 111047760000023u);
  // Once the clock passes the borrowed counts, it is used again.
  reloj.avanzar(milliseconds(1));
  // One millisecond is ten counts, past the two borrowed ones, so the id comes from the clock
  // again: count …010 followed by device 3.
  EXPECT_EQ(valor(sistema::nuevo_id(ultimo, 3, reloj).value()), 111047760000103u);
}

// Values are decoded before they are compared, and device 12 takes two digits, so one step of the
// count is worth 100 here.
TEST(Ids, EstrictamenteCrecientesTrasUnPasoAtrasDelReloj) {
  sistema::Compartido<std::uint64_t> ultimo(0);
  RelojFijo reloj(utc(2025, 8, 12), 0, false);
  std::vector<std::uint64_t> valores;
  auto emitir = [&] { valores.push_back(valor(sistema::nuevo_id(ultimo, 12, reloj).value())); };
  emitir();
  reloj.avanzar(seconds(1));
  emitir();
  reloj.poner(utc(2025, 8, 11));  // one day back
  emitir();
  emitir();
  // Two seconds past the start is 20000 counts, ahead of the 10002 reached by the second id and
  // the two borrowed counts after it.
  reloj.poner(utc(2025, 8, 12, 0, 0, 2));
  emitir();
  for (std::size_t i = 1; i < valores.size(); ++i) EXPECT_GT(valores[i], valores[i - 1]) << i;
  // During the step back: the last count + 1, then + 2, with the device "12".
  EXPECT_EQ(valores[2], valores[1] + 100);
  EXPECT_EQ(valores[3], valores[1] + 200);
  EXPECT_EQ(valores[2] % 100, 12u);
  // Forward again: the clock's own id.
  EXPECT_EQ(valores[4], sistema::componer_id(sistema::cuenta_ids(reloj.ahora()).value(), 12).value());
}

TEST(Ids, UnCambioDeNumeroDeDispositivoNoRepiteNiRetrocede) {
  // After a device link the device number may gain digits; ids issued at the
  // same clock still go up.
  sistema::Compartido<std::uint64_t> ultimo(0);
  RelojFijo reloj(utc(2025, 8, 12), 0, false);
  const auto a = valor(sistema::nuevo_id(ultimo, 12, reloj).value());
  // The clock's own id for device 3 would be 111047760000003, about a tenth of a, so the stored
  // number has to push the count up.
  const auto b = valor(sistema::nuevo_id(ultimo, 3, reloj).value());
  const auto c = valor(sistema::nuevo_id(ultimo, 123, reloj).value());
  EXPECT_GT(b, a);
  EXPECT_GT(c, b);
  EXPECT_EQ(b % 10, 3u);
  EXPECT_EQ(c % 1000, 123u);
}

TEST(Ids, LlamadasConcurrentesNuncaDanElMismoId) {
  sistema::Compartido<std::uint64_t> ultimo(0);
  RelojFijo reloj(utc(2025, 8, 12), 0, false);  // a clock that never moves
  constexpr int HILOS = 4, POR_HILO = 500;
  // Sized before the threads start, so the outer vector never reallocates and each thread appends
  // only to its own list.
  std::vector<std::vector<std::string>> ids(HILOS);
  std::vector<std::thread> hilos;
  for (int h = 0; h < HILOS; ++h)
    hilos.emplace_back([&, h] {
      for (int i = 0; i < POR_HILO; ++i) ids[h].push_back(sistema::nuevo_id(ultimo, 7, reloj).value());
    });
  for (auto& t : hilos) t.join();
  std::set<std::string> todos;
  for (const auto& lista : ids) {
    // Ids from different threads may interleave, but within one thread each must exceed the one
    // before; the set then shows that no two threads shared an id.
    for (std::size_t i = 1; i < lista.size(); ++i) EXPECT_GT(valor(lista[i]), valor(lista[i - 1]));
    todos.insert(lista.begin(), lista.end());
  }
  EXPECT_EQ(todos.size(), static_cast<std::size_t>(HILOS * POR_HILO));
}

}  // namespace
