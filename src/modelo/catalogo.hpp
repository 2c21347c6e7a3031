#pragma once
// Payment types and the kitchen categories of the catalogue.
//
//   TipoPago       one way of paying an account (table "tipos_pago", by id)
//   TipoPagoAppag  the payment-integration settings a payment type may carry
//   CatImpr        a printer category of kitchen orders (table "tipo_impresoras")
//   CatVid         a kitchen-display category (table "tipo_videos")
//
// The categories carry their integers as JSON strings ("5", "+05" reads as 5
// and is written back as "5").
#include <cstdint>
#include <optional>
#include <string>

#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"

namespace modelo::catalogo {

// =============================================================================
// Payment types
// =============================================================================

/// The settings of a payment type's integration. Every key may be absent
/// (empty text). The tokens are secrets: never logged nor shown.
struct TipoPagoAppag {
  std::string id;             // the integration's id, sent as `id_appag` with each request
  std::string company_token;  // access token of the company
  std::string user_token;     // access token of the user
  std::string device_token;   // access token of the device
  std::string device_config;  // the device's configuration text
  friend bool operator==(const TipoPagoAppag&, const TipoPagoAppag&) = default;
};
inline auto descriptor_json(const TipoPagoAppag*) {
  using A = TipoPagoAppag;
  return modelo::registro_por_defecto<A>("TipoPagoAppag",
      modelo::con_defecto("id", &A::id),
      modelo::con_defecto("company_token", &A::company_token),
      modelo::con_defecto("user_token", &A::user_token),
      modelo::con_defecto("device_token", &A::device_token),
      modelo::con_defecto("device_config", &A::device_config));
}

/// One way of paying an account. `tipo_cambio` is read as stored, zero
/// included; whoever divides by it checks it first.
struct TipoPago {
  std::int32_t id = 0;
  bool activo = false;            // inactive types get no button
  std::string nom;                // label of its button
  ClasePago tipo = ClasePago::F;  // physical (drawer) or logical
  std::string moneda;             // currency, copied onto each payment
  librerias::Decimal tipo_cambio; // value of one unit of `moneda` in the account's currency
  std::string col_fnd;            // button background, "#RRGGBB"
  std::string col_txt;            // button text colour
  std::string formapago_sat;      // fiscal payment-form code
  bool ver_btn = false;           // shown as a button (when also active)
  bool req_referencia = false;    // a payment needs a typed reference
  std::optional<TipoPagoAppag> appag;  // absent: paid by hand
  friend bool operator==(const TipoPago&, const TipoPago&) = default;
};
inline TipoPago valor_por_defecto(const TipoPago*) { return TipoPago{0, false, "---", ClasePago::F, "", librerias::Decimal(1), "#FFFFFF", "#000000", "", false, false, std::nullopt}; }  // the placeholder of a missing type
inline auto descriptor_json(const TipoPago*) {
  return modelo::registro<TipoPago>("TipoPago",
      modelo::requerido("id", &TipoPago::id),
      modelo::requerido("activo", &TipoPago::activo),
      modelo::requerido("nom", &TipoPago::nom),
      modelo::requerido("tipo", &TipoPago::tipo),
      modelo::requerido("moneda", &TipoPago::moneda),
      modelo::requerido("tipo_cambio", &TipoPago::tipo_cambio),
      modelo::requerido("col_fnd", &TipoPago::col_fnd),
      modelo::requerido("col_txt", &TipoPago::col_txt),
      modelo::requerido("formapago_sat", &TipoPago::formapago_sat),
      modelo::requerido("ver_btn", &TipoPago::ver_btn),
      modelo::requerido("req_referencia", &TipoPago::req_referencia),
      modelo::opcional("appag", &TipoPago::appag));
}

// =============================================================================
// Kitchen categories
// =============================================================================

/// A printer category of kitchen orders.
struct CatImpr {
  std::int32_t id_tip_impr = 0;   // carried as text
  std::string nom_tip_impr;
  std::uint8_t stat_tip_impr = 0; // carried as text; 1: in use
  friend bool operator==(const CatImpr&, const CatImpr&) = default;
};
inline auto descriptor_json(const CatImpr*) {
  return modelo::registro<CatImpr>("CatImpr",
      modelo::requerido("id_tip_impr", &CatImpr::id_tip_impr, modelo::entero_texto),
      modelo::requerido("nom_tip_impr", &CatImpr::nom_tip_impr),
      modelo::requerido("stat_tip_impr", &CatImpr::stat_tip_impr, modelo::entero_texto));
}

/// A kitchen-display category.
struct CatVid {
  std::int32_t id_tip_vid = 0;   // carried as text
  std::string nom_tip_vid;
  std::uint8_t stat_tip_vid = 0; // carried as text; 1: in use
  friend bool operator==(const CatVid&, const CatVid&) = default;
};
inline auto descriptor_json(const CatVid*) {
  return modelo::registro<CatVid>("CatVid",
      modelo::requerido("id_tip_vid", &CatVid::id_tip_vid, modelo::entero_texto),
      modelo::requerido("nom_tip_vid", &CatVid::nom_tip_vid),
      modelo::requerido("stat_tip_vid", &CatVid::stat_tip_vid, modelo::entero_texto));
}

/// The status of a category in use.
inline constexpr std::uint8_t ESTADO_CATEGORIA_ACTIVA = 1;

// =============================================================================
// Tables
// =============================================================================

using TablaTiposPago = librerias::MapaOrdenado<std::int32_t, TipoPago>;
using TablaCatImpr = librerias::MapaOrdenado<std::int32_t, CatImpr>;
using TablaCatVid = librerias::MapaOrdenado<std::int32_t, CatVid>;

}  // namespace modelo::catalogo

// Their JSON reader and writer are compiled once, in catalogo.cpp.
QUOVI_JSON_EXTERNO(modelo::catalogo::TipoPagoAppag)
QUOVI_JSON_EXTERNO(modelo::catalogo::TipoPago)
QUOVI_JSON_EXTERNO(modelo::catalogo::CatImpr)
QUOVI_JSON_EXTERNO(modelo::catalogo::CatVid)
