#pragma once
// The three small value records that sit inside every sales record:
//
// - `Responsable`, the who-and-when stamp: local date and time (the clock's
//   sub-second part kept), the logged-in user (0 stands for the system) and
//   the terminal's device id. A record carries one as `registro` when it is
//   made; a later act (closing, cancelling) adds a second, optional one
//   (`respon_cierre`, `respon_can`) instead of editing the first.
// - `Montos`, the five computed amounts of an account line, sub-line or
//   service extra.
// - `TasasImpuestos`, the two tax rates of the same items, as fractions.
//
// Every key of the three is required in both JSON forms; the array forms hold
// exactly 4, 5 and 2 elements. Their JSON descriptors sit beside the structs.
#include <cstdint>

#include "librerias/decimal.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/registro.hpp"

namespace basedatos::responsable {

/// Who did something to a sales record, on which terminal, and when.
struct Responsable {
  librerias::tiempo::Fecha fecha;  // local calendar date of the act
  librerias::tiempo::Hora hora;    // local wall-clock time, fraction kept
  std::int32_t usu = 0;            // user logged in; 0 is the system
  std::int32_t trm = 0;            // device id of the terminal
  friend bool operator==(const Responsable&, const Responsable&) = default;
};

/// Amounts of one item as the account computation last set them.
struct Montos {
  librerias::Decimal subtotal;  // before discounts; prices include taxes
  librerias::Decimal desc;      // discounts taken off the item
  librerias::Decimal total;     // subtotal minus desc
  librerias::Decimal imp1;      // part of total that is tax 1
  librerias::Decimal imp2;      // part of total that is tax 2
  friend bool operator==(const Montos&, const Montos&) = default;
};

/// The two tax rates of an item, as fractions (0.16 for 16 %).
struct TasasImpuestos {
  librerias::Decimal imp1;
  librerias::Decimal imp2;
  friend bool operator==(const TasasImpuestos&, const TasasImpuestos&) = default;
};

inline auto descriptor_json(const Responsable*) {
  return modelo::registro<Responsable>("Responsable",
      modelo::requerido("fecha", &Responsable::fecha),
      modelo::requerido("hora", &Responsable::hora),
      modelo::requerido("usu", &Responsable::usu),
      modelo::requerido("trm", &Responsable::trm));
}

inline auto descriptor_json(const Montos*) {
  return modelo::registro<Montos>("Montos",
      modelo::requerido("subtotal", &Montos::subtotal),
      modelo::requerido("desc", &Montos::desc),
      modelo::requerido("total", &Montos::total),
      modelo::requerido("imp1", &Montos::imp1),
      modelo::requerido("imp2", &Montos::imp2));
}

inline auto descriptor_json(const TasasImpuestos*) {
  return modelo::registro<TasasImpuestos>("TasasImpuestos",
      modelo::requerido("imp1", &TasasImpuestos::imp1),
      modelo::requerido("imp2", &TasasImpuestos::imp2));
}

}  // namespace basedatos::responsable

namespace basedatos {
// The stamp and the amounts are used by every sales module under these names.
using responsable::Montos;
using responsable::Responsable;
using responsable::TasasImpuestos;
}  // namespace basedatos

// Their JSON reader and writer are compiled once, in responsable.cpp.
QUOVI_JSON_EXTERNO(basedatos::responsable::Responsable)
QUOVI_JSON_EXTERNO(basedatos::responsable::Montos)
QUOVI_JSON_EXTERNO(basedatos::responsable::TasasImpuestos)
