#pragma once
// The instant of a local wall-clock time, for tests that set a clock to a
// given local date and time (the program only goes the other way, a_local).
#include <cstdint>
#include <optional>

#include "librerias/reloj.hpp"
#include "librerias/tiempo.hpp"

namespace prueba {

/// The instant of a local wall-clock date and time at the given offset;
/// empty when it lies outside what `Instante` holds (years 1677 to 2262).
inline std::optional<librerias::Instante> de_local(const librerias::tiempo::FechaHora& local,
                                                   std::int32_t desfase_seg) {
  constexpr std::int64_t nano_seg = 1'000'000'000;
  const std::int64_t seg = librerias::tiempo::segundos_desde_epoca(local) - desfase_seg;
  std::int64_t ns = 0;
  if (__builtin_mul_overflow(seg, nano_seg, &ns)) return std::nullopt;
  if (__builtin_add_overflow(ns, std::int64_t{local.hora.nano}, &ns)) return std::nullopt;
  return librerias::Instante{librerias::tiempo::Duracion{ns}};
}

}  // namespace prueba
