#pragma once
// The shared enumerations that the catalogue records hold but do not own:
// the class of a payment (`ClasePago`), the kind of a discount
// (`TipoDescuento`), the value perspective (`Perspectiva`) and the kitchen
// category reference (`Dispositivo`). Their home is the JSON layer's
// `modelo/enums.hpp`; while that header is not in the tree, the same names
// with the same JSON forms are declared here so that the catalogue builds.
#if __has_include("modelo/enums.hpp")
#include "modelo/enums.hpp"
#else
#include <cstdint>

#include "modelo/registro.hpp"

namespace modelo {

/// Class of a payment type: physical money in the drawer or any other means.
enum class ClasePago : std::uint8_t { F, L };
constexpr auto descriptor_json(const ClasePago*) { return enumeracion<ClasePago>("F", "L"); }

/// Kind of a discount: on lines, a promotion of grouping rules, on the account.
enum class TipoDescuento : std::uint8_t { I, G, C };
constexpr auto descriptor_json(const TipoDescuento*) { return enumeracion<TipoDescuento>("I", "G", "C"); }

/// Whether a value is an amount of money or a percentage.
enum class Perspectiva : std::uint8_t { Monto, Porc };
constexpr auto descriptor_json(const Perspectiva*) { return enumeracion<Perspectiva>("Monto", "Porc"); }

/// The printer side ({"Imp": id}) or the kitchen-display side ({"Vid": id}).
struct Dispositivo {
  enum class Tipo : std::uint8_t { Imp, Vid };
  Tipo tipo = Tipo::Imp;
  std::int32_t id = 0;
  friend bool operator==(const Dispositivo&, const Dispositivo&) = default;
};
inline auto descriptor_json(const Dispositivo*) {
  return enumeracion_con_dato(&Dispositivo::tipo, &Dispositivo::id, "Imp", "Vid");
}

}  // namespace modelo
#endif
