#pragma once
// Unique record ids.
//
// An id is the UTC clock counted in units of 100 µs from 1990-06-04
// 06:00:00 UTC, followed by the decimal digits of the device number, read as
// one unsigned 64-bit number (count × 10^k + device, k the device number's
// digit count) and written in base 36 with 0-9 and A-Z, no leading zeros.
//
// Within a process ids are strictly increasing, also when the clock steps
// back or two calls fall in the same 100 µs: when the clock's id is not above
// the last one issued, the count becomes the last count + 1, still followed by
// the device number's digits.
#include <cstdint>
#include <string>

#include "librerias/reloj.hpp"
#include "librerias/resultado.hpp"
#include "sistema/compartido.hpp"

namespace sistema {

/// The id clock's start, 1990-06-04 06:00:00 UTC, in microseconds since 1970.
inline constexpr std::int64_t EPOCA_IDS_US = 644479200000000;

/// Largest device number an id can carry (five digits).
inline constexpr std::int32_t MAX_ID_DISP = 99999;

/// The instant in units of 100 µs since the id clock's start, truncated
/// toward zero; an error for an instant before it.
Resultado<std::uint64_t> cuenta_ids(librerias::Instante instante);

/// count × 10^k + id_disp, k the number of decimal digits of `id_disp`. An
/// error for a device number that is negative or has more than five digits,
/// and for a number that does not fit in 64 bits.
Resultado<std::uint64_t> componer_id(std::uint64_t cuenta, std::int32_t id_disp);

/// The number in base 36, digits 0-9 then A-Z, no leading zeros ("0" for 0).
std::string base36(std::uint64_t numero);

/// Refuses a device number that cannot key ids: negative, or more than five
/// digits (it would collide with, or overflow into, the clock's digits).
Resultado<void> revisar_id_disp(std::int32_t id_disp);

/// A new id from `reloj`, strictly above `ultimo`, which it replaces; the
/// caller holds the lock of the last id. On an error nothing changes.
Resultado<std::string> siguiente_id(std::uint64_t& ultimo, std::int32_t id_disp,
                                    const librerias::Reloj& reloj);

/// A new id from `reloj`, strictly above the last one issued, which it
/// replaces. `ultimo_id` stays locked for the whole call so that concurrent
/// callers take turns. On an error nothing changes.
Resultado<std::string> nuevo_id(Compartido<std::uint64_t>& ultimo_id, std::int32_t id_disp,
                                const librerias::Reloj& reloj);

struct Contexto;

/// A new id for this installation: locks `ultimo_id`, then `pandora` to read
/// the device number, and reads the context's clock. Fails only for a
/// device number `revisar_id_disp` refuses or a clock before the id clock's
/// start (or at the end of the 64-bit range).
Resultado<std::string> nuevo_id(const Contexto& ctx);

}  // namespace sistema
