#include "sistema/ids.hpp"

#include <fmt/format.h>

#include <chrono>
#include <limits>

#include "modelo/pandora.hpp"
#include "sistema/contexto.hpp"

namespace sistema {

namespace {

constexpr std::uint64_t MAX_U64 = std::numeric_limits<std::uint64_t>::max();

/// 10^k for the digit count k of a device number already checked.
std::uint64_t potencia_digitos(std::int32_t id_disp) {
  std::uint64_t p = 10;
  while (static_cast<std::uint64_t>(id_disp) >= p) p *= 10;
  return p;
}

Resultado<std::uint64_t> unir(std::uint64_t cuenta, std::uint64_t potencia, std::int32_t id_disp) {
  const auto disp = static_cast<std::uint64_t>(id_disp);
  if (cuenta > (MAX_U64 - disp) / potencia)
    return falla(fmt::format("Desbordamiento al generar id: cuenta {} con dispositivo {}", cuenta,
                             id_disp));
  return cuenta * potencia + disp;
}

}  // namespace

Resultado<void> revisar_id_disp(std::int32_t id_disp) {
  if (id_disp < 0 || id_disp > MAX_ID_DISP)
    return falla(fmt::format(
        "Número de dispositivo inválido para generar ids: {} (debe ir de 0 a {})", id_disp,
        MAX_ID_DISP));
  return {};
}

Resultado<std::uint64_t> cuenta_ids(librerias::Instante instante) {
  using namespace std::chrono;
  const std::int64_t us = duration_cast<microseconds>(instante.time_since_epoch()).count();
  // Both values are far from the limits of int64 for any instant the clock
  // type can hold (±292 years around 1970), so the difference cannot wrap.
  const std::int64_t cuenta = (us - EPOCA_IDS_US) / 100;
  if (cuenta < 0)
    return falla("Reloj del sistema anterior al 1990-06-04 06:00:00 UTC: no se puede generar un id");
  return static_cast<std::uint64_t>(cuenta);
}

Resultado<std::uint64_t> componer_id(std::uint64_t cuenta, std::int32_t id_disp) {
  if (auto r = revisar_id_disp(id_disp); !r) return falla(r.error());
  return unir(cuenta, potencia_digitos(id_disp), id_disp);
}

std::string base36(std::uint64_t numero) {
  static constexpr char DIGITOS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  char buf[16];  // 36^13 > 2^64: thirteen digits at most
  int i = sizeof buf;
  do {
    buf[--i] = DIGITOS[numero % 36];
    numero /= 36;
  } while (numero != 0);
  return std::string(buf + i, sizeof buf - static_cast<std::size_t>(i));
}

Resultado<std::string> siguiente_id(std::uint64_t& ultimo, std::int32_t id_disp,
                                    const librerias::Reloj& reloj) {
  if (auto r = revisar_id_disp(id_disp); !r) return falla(r.error());
  const auto cuenta = cuenta_ids(reloj.ahora());
  if (!cuenta) return falla(cuenta.error());
  auto id = componer_id(*cuenta, id_disp);
  if (!id) return falla(id.error());
  if (*id <= ultimo) {
    // The clock did not move past the last id (same 100 µs, or a step back):
    // go on from the last count.
    id = componer_id(ultimo / potencia_digitos(id_disp) + 1, id_disp);
    if (!id) return falla(id.error());
  }
  ultimo = *id;
  return base36(*id);
}

Resultado<std::string> nuevo_id(Compartido<std::uint64_t>& ultimo_id, std::int32_t id_disp,
                                const librerias::Reloj& reloj) {
  auto ultimo = ultimo_id.bloquear();
  return siguiente_id(*ultimo, id_disp, reloj);
}

Resultado<std::string> nuevo_id(const Contexto& ctx) {
  // Lock order: the last id, then the installation record.
  auto ultimo = ctx.ultimo_id->bloquear();
  const std::int32_t id_disp = ctx.pandora->bloquear()->id_disp;
  return siguiente_id(*ultimo, id_disp, *ctx.reloj);
}

}  // namespace sistema
