#pragma once
// Discount definitions of the catalogue (table "descuentos", by id) with
// their day and hour limits, the plain rule and the grouping rules of the
// promotions.
//
//   Descuento             one definition; `fechas`, `horarios`, the plain rule
//                         and the grouping rules are each optional: none sets
//                         no limit, an empty list or map admits nothing
//   RangoFechas {de, a}   calendar days, both ends included
//   RangoHoras {de, a}    a window within one day, both ends included
//   ReglaEstandar         an amount or a percentage
//   ReglasAgrupacion      the grouping rules of a promotion (kind G)
//   ModoAcumulacion       how counted lines are pooled
//   ReglaExtraAgrupacion  an extra limit
//   Grupo                 one article group of a rule, with its action
//   AccionAfectacion      what the affected units receive
//
// "Cuenta" and "Comensal" are variants of both `NivelAcumulacion` and
// `SubtipoReglaExtra`, at different positions; each reads its own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"

namespace modelo::descuentos {

// The enumerations (NivelAcumulacion, TipoReglaExtra, SubtipoReglaExtra,
// TipoAfectacion, TipoDescuento, Perspectiva) are the record model's shared
// ones, in modelo/enums.hpp.

// =============================================================================
// Grouping rules
// =============================================================================

/// How units are accumulated.
struct ModoAcumulacion {
  NivelAcumulacion nivel = NivelAcumulacion::Cuenta;
  bool arts_iguales = false;     // units of the same article accumulate together
  bool arts_diferentes = false;  // units of different articles accumulate together

  /// True when the counted lines are pooled per article; otherwise all the
  /// counted lines of the rule form one pool.
  bool por_articulo() const noexcept { return arts_iguales && !arts_diferentes; }
  friend bool operator==(const ModoAcumulacion&, const ModoAcumulacion&) = default;
};
inline auto descriptor_json(const ModoAcumulacion*) {
  return modelo::registro<ModoAcumulacion>("ModoAcumulacion",
      modelo::requerido("nivel", &ModoAcumulacion::nivel),
      modelo::requerido("arts_iguales", &ModoAcumulacion::arts_iguales),
      modelo::requerido("arts_diferentes", &ModoAcumulacion::arts_diferentes));
}

/// An extra limit of a promotion.
struct ReglaExtraAgrupacion {
  TipoReglaExtra tipo = TipoReglaExtra::SaldoMinimo;
  SubtipoReglaExtra subtipo = SubtipoReglaExtra::Comensal;
  librerias::Decimal valor;  // an amount (SaldoMinimo) or a number of applications
  friend bool operator==(const ReglaExtraAgrupacion&, const ReglaExtraAgrupacion&) = default;
};
inline auto descriptor_json(const ReglaExtraAgrupacion*) {
  return modelo::registro<ReglaExtraAgrupacion>("ReglaExtraAgrupacion",
      modelo::requerido("tipo", &ReglaExtraAgrupacion::tipo),
      modelo::requerido("subtipo", &ReglaExtraAgrupacion::subtipo),
      modelo::requerido("valor", &ReglaExtraAgrupacion::valor));
}

/// The action given to a group's affected units.
struct AccionAfectacion {
  TipoAfectacion tipo = TipoAfectacion::DescPorc;
  librerias::Decimal valor;  // the percentage, the amount or the new unit price
  friend bool operator==(const AccionAfectacion&, const AccionAfectacion&) = default;
};
inline auto descriptor_json(const AccionAfectacion*) {
  return modelo::registro<AccionAfectacion>("AccionAfectacion",
      modelo::requerido("tipo", &AccionAfectacion::tipo),
      modelo::requerido("valor", &AccionAfectacion::valor));
}

/// One article group of a grouping rule.
struct Grupo {
  std::vector<std::int32_t> arts;  // article ids counted toward the group
  librerias::Decimal acumular;     // units that make up one application; > 0 to count
  librerias::Decimal afectar;      // units that receive the action per application
  std::optional<AccionAfectacion> accion;  // none: the units count but receive nothing
  friend bool operator==(const Grupo&, const Grupo&) = default;
};
inline auto descriptor_json(const Grupo*) {
  return modelo::registro<Grupo>("Grupo",
      modelo::requerido("arts", &Grupo::arts),
      modelo::requerido("acumular", &Grupo::acumular),
      modelo::requerido("afectar", &Grupo::afectar),
      modelo::opcional("accion", &Grupo::accion));
}

/// The grouping rules of a promotion.
struct ReglasAgrupacion {
  bool es_automatico = false;  // only automatic rules are applied by the account computation
  std::optional<std::vector<std::int32_t>> modos_orden;  // none: every order mode
  ModoAcumulacion modo_acumulacion;
  bool requiere_codigo = false;
  bool es_exclusivo = false;
  std::vector<ReglaExtraAgrupacion> reglas_extras;
  std::vector<Grupo> grupos;   // empty: never applied

  /// Whether a line of the order mode `modo` may count: none admits every
  /// mode, a list only its own (an empty list none).
  bool admite_modo(std::int32_t modo) const;
  friend bool operator==(const ReglasAgrupacion&, const ReglasAgrupacion&) = default;
};
inline auto descriptor_json(const ReglasAgrupacion*) {
  using R = ReglasAgrupacion;
  return modelo::registro<R>("ReglasAgrupacion",
      modelo::requerido("es_automatico", &R::es_automatico),
      modelo::opcional("modos_orden", &R::modos_orden),
      modelo::requerido("modo_acumulacion", &R::modo_acumulacion),
      modelo::requerido("requiere_codigo", &R::requiere_codigo),
      modelo::requerido("es_exclusivo", &R::es_exclusivo),
      modelo::requerido("reglas_extras", &R::reglas_extras),
      modelo::requerido("grupos", &R::grupos));
}

// =============================================================================
// Day and hour limits, the plain rule
// =============================================================================

/// A range of calendar days, both ends included; `de` after `a`: no day.
struct RangoFechas {
  librerias::tiempo::Fecha de;
  librerias::tiempo::Fecha a;
  bool contiene(const librerias::tiempo::Fecha& f) const noexcept { return de <= f && f <= a; }
  friend bool operator==(const RangoFechas&, const RangoFechas&) = default;
};
inline auto descriptor_json(const RangoFechas*) {
  return modelo::registro<RangoFechas>("RangoFechas",
      modelo::requerido("de", &RangoFechas::de),
      modelo::requerido("a", &RangoFechas::a));
}

/// A window within one day, both ends included; it never runs past
/// midnight: `de` after `a` contains no time.
struct RangoHoras {
  librerias::tiempo::Hora de;
  librerias::tiempo::Hora a;
  bool contiene(const librerias::tiempo::Hora& h) const noexcept { return de <= h && h <= a; }
  friend bool operator==(const RangoHoras&, const RangoHoras&) = default;
};
inline auto descriptor_json(const RangoHoras*) {
  return modelo::registro<RangoHoras>("RangoHoras",
      modelo::requerido("de", &RangoHoras::de),
      modelo::requerido("a", &RangoHoras::a));
}

/// The plain rule: an amount or a percentage (10 means ten per cent).
struct ReglaEstandar {
  Perspectiva perspectiva = Perspectiva::Monto;
  librerias::Decimal valor;
  friend bool operator==(const ReglaEstandar&, const ReglaEstandar&) = default;
};
inline auto descriptor_json(const ReglaEstandar*) {
  return modelo::registro<ReglaEstandar>("ReglaEstandar",
      modelo::requerido("perspectiva", &ReglaEstandar::perspectiva),
      modelo::requerido("valor", &ReglaEstandar::valor));
}

/// The weekday windows: weekday number (0 Sunday … 6 Saturday) to its
/// windows. Keys 7 to 255 are kept but never match a day.
using Horarios = librerias::MapaOrdenado<std::uint8_t, std::vector<RangoHoras>>;

// =============================================================================
// The definition
// =============================================================================

/// A discount definition of the catalogue.
struct Descuento {
  bool activo = false;  // inactive: no promotion, not offered in the dialog
  std::int32_t id = 0;  // the table key is what the sales logic uses as the id
  std::string nom;      // given to the applied discounts made from it
  TipoDescuento tipo = TipoDescuento::I;
  std::int32_t prioridad = 0;
  std::optional<std::vector<RangoFechas>> fechas;  // none: any day; empty: no day
  std::optional<Horarios> horarios;                // none: any hour; empty: no hour
  std::optional<ReglaEstandar> regla_estandar;
  std::optional<ReglasAgrupacion> reglas_agrupacion;

  /// Whether the day limit admits a line registered on `fecha`.
  bool admite_fecha(const librerias::tiempo::Fecha& fecha) const;
  /// Whether the hour limit admits a line registered at `hora` on a day
  /// whose weekday number is `dia_semana` (0 Sunday … 6 Saturday).
  bool admite_hora(std::uint8_t dia_semana, const librerias::tiempo::Hora& hora) const;
  friend bool operator==(const Descuento&, const Descuento&) = default;
};
inline auto descriptor_json(const Descuento*) {
  return modelo::registro<Descuento>("Descuento",
      modelo::requerido("activo", &Descuento::activo),
      modelo::requerido("id", &Descuento::id),
      modelo::requerido("nom", &Descuento::nom),
      modelo::requerido("tipo", &Descuento::tipo),
      modelo::requerido("prioridad", &Descuento::prioridad),
      modelo::opcional("fechas", &Descuento::fechas),
      modelo::opcional("horarios", &Descuento::horarios),
      modelo::opcional("regla_estandar", &Descuento::regla_estandar),
      modelo::opcional("reglas_agrupacion", &Descuento::reglas_agrupacion));
}

using TablaDescuentos = librerias::MapaOrdenado<std::int32_t, Descuento>;

}  // namespace modelo::descuentos

// Their JSON reader and writer are compiled once, in descuentos.cpp.
QUOVI_JSON_EXTERNO(modelo::descuentos::ModoAcumulacion)
QUOVI_JSON_EXTERNO(modelo::descuentos::ReglaExtraAgrupacion)
QUOVI_JSON_EXTERNO(modelo::descuentos::AccionAfectacion)
QUOVI_JSON_EXTERNO(modelo::descuentos::Grupo)
QUOVI_JSON_EXTERNO(modelo::descuentos::ReglasAgrupacion)
QUOVI_JSON_EXTERNO(modelo::descuentos::RangoFechas)
QUOVI_JSON_EXTERNO(modelo::descuentos::RangoHoras)
QUOVI_JSON_EXTERNO(modelo::descuentos::ReglaEstandar)
QUOVI_JSON_EXTERNO(modelo::descuentos::Descuento)
