#pragma once
// Orders that customers place in external ordering apps, as the cloud hands
// them to the branch:
//
// - `Precuentas`: the list of pending pre-accounts, grouped by app
//   (`InfoApp`, one short entry `apps::Precuenta` per pre-account);
// - `DetallePrecuenta`: the detail of one pre-account, with its article
//   lines `Articulo` and their nested sub-articles `SubArticulo`;
// - `Prepagos`: the prepayments customers made in the apps (`Prepago`).
//
// All of them arrive only in cloud replies and are never written by the
// system; they are read with the text reader (`modelo::deserializar_txt`).
// The origin stamp that an account made from a pre-account carries
// (`cuentas::Precuenta`) lives with the account record.
//
// Every map keeps the order in which its keys were read. Integers carried as
// JSON strings: `id_prc` and `trm_autoacept` of the list entries ("+7"
// reads as 7, the number 7 is refused). Date-times are the text form
// "%Y-%m-%d %H:%M:%S".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"

namespace basedatos::cuentas {
struct Precuenta;
}

namespace basedatos::precuentas {

using librerias::Decimal;
using librerias::MapaOrdenado;
using librerias::tiempo::FechaHora;
using modelo::EstadoPrecuenta;

// =============================================================================
// The detail of one pre-account
// =============================================================================

/// A sub-article (modifier or component) chosen in the app; nests freely.
struct SubArticulo {
  std::int32_t id_art = 0;
  Decimal cant;
  Decimal monto;                     // charged for it; 0 when not given
  std::optional<std::string> notas;  // note written for it
  std::vector<SubArticulo> subarts;  // its own sub-articles
  friend bool operator==(const SubArticulo&, const SubArticulo&) = default;
};

/// One article line of a pre-account.
struct Articulo {
  std::int32_t id_art = 0;           // catalogue article
  Decimal cant;
  Decimal pu;                        // unit price
  std::optional<std::string> notas;  // the line's note
  std::vector<SubArticulo> subarts;  // empty when not given
  friend bool operator==(const Articulo&, const Articulo&) = default;
};

/// The detail of one pre-account as the cloud holds it.
struct DetallePrecuenta {
  std::int32_t id_prc = 0;
  std::int32_t modo_orden = 0;  // catalogue order mode
  std::int32_t tipo_pago = 0;   // catalogue payment type
  EstadoPrecuenta status = EstadoPrecuenta::P;
  bool cerrado = false;         // an accepted one is cancellable only while false
  std::string id_store;         // the store's id in the app
  std::string id_orden;         // the order's id in the app
  std::vector<Articulo> articulos;
  Decimal descuento;            // the order's discount amount
  Decimal monto;                // the order's amount
  std::string dir_entrega;      // delivery address
  Decimal lat_entrega;          // delivery latitude (exact, never a float)
  Decimal lng_entrega;          // delivery longitude
  std::string notas;
  std::string id_c;             // the account made from it
  friend bool operator==(const DetallePrecuenta&, const DetallePrecuenta&) = default;
};

// =============================================================================
// Prepayments
// =============================================================================

/// One prepayment made in an app.
struct Prepago {
  std::string c_prp;  // the prepayment's code
  FechaHora fecha_hora;
  std::string nom_app;
  Decimal monto_prp;  // prepaid amount
  Decimal grat_prp;   // tip paid with it
  friend bool operator==(const Prepago&, const Prepago&) = default;
};

/// The cloud's list of prepayments.
struct Prepagos {
  std::string version;               // asked again only when the cloud announces another
  std::uint32_t num_pendientes = 0;  // pending prepayments as the cloud counts them
  MapaOrdenado<std::int32_t, Prepago> listado;  // by id, in the order read
  bool obtenida = false;  // working value: false until the first fetch succeeds
  friend bool operator==(const Prepagos&, const Prepagos&) = default;
};

// =============================================================================
// The pending list
// =============================================================================

namespace apps {
/// One pre-account of an app's pending list.
struct Precuenta {
  std::int32_t id_prc = 0;          // carried as a JSON string
  std::string nom_appex_prc;        // the app's name
  std::int32_t trm_autoacept = 0;   // terminal that accepts it alone; carried as a string
  EstadoPrecuenta status_prc = EstadoPrecuenta::P;
  std::string nom_c_prc;            // name of the account it becomes
  std::string nom_cli_prc;          // customer's name
  FechaHora fecha_creado_prc;       // when the order was placed
  friend bool operator==(const Precuenta&, const Precuenta&) = default;
};
}  // namespace apps

/// One ordering app with its pre-accounts.
struct InfoApp {
  std::string nom;
  std::vector<apps::Precuenta> precuentas;
  friend bool operator==(const InfoApp&, const InfoApp&) = default;
};

/// The cloud's list of pending pre-accounts; each fetch replaces it whole.
struct Precuentas {
  std::string version;               // asked again only when the cloud announces another
  std::uint32_t num_pendientes = 0;  // pending pre-accounts as the cloud counts them
  MapaOrdenado<std::string, InfoApp> apps;  // by app key, in the order read
  bool obtenida = false;  // working value: false until the first fetch succeeds
  friend bool operator==(const Precuentas&, const Precuentas&) = default;
};

// =============================================================================
// What the system does with them
// =============================================================================

/// Whether a held list is the one the cloud lists with `version`: it was
/// fetched and carries that version. A list never fetched matches no
/// version, not even the empty text.
bool version_al_dia(const Precuentas& lista, std::string_view version);
bool version_al_dia(const Prepagos& lista, std::string_view version);

/// The pre-accounts that the terminal `id_disp` accepts without an operator:
/// every pending ("P") entry whose `trm_autoacept` is `id_disp`, app by app
/// in map order and entry by entry in list order.
std::vector<apps::Precuenta> por_aceptar_solas(const Precuentas& lista, std::int32_t id_disp);

/// The origin stamp of the account made by accepting `entrada`: id, app,
/// names and creation time from the list entry; payment type, delivery
/// address and notes from its detail.
cuentas::Precuenta precuenta_de(const apps::Precuenta& entrada, const DetallePrecuenta& detalle);

// =============================================================================
// JSON forms
// =============================================================================

inline auto descriptor_json(const SubArticulo*) {
  using S = SubArticulo;
  return modelo::registro<S>("SubArticulo",
      modelo::requerido("id_art", &S::id_art),
      modelo::requerido("cant", &S::cant),
      modelo::con_defecto("monto", &S::monto),
      modelo::opcional("notas", &S::notas),
      modelo::con_defecto("subarts", &S::subarts));
}

inline auto descriptor_json(const Articulo*) {
  using A = Articulo;
  return modelo::registro<A>("Articulo",
      modelo::requerido("id_art", &A::id_art),
      modelo::requerido("cant", &A::cant),
      modelo::requerido("pu", &A::pu),
      modelo::opcional("notas", &A::notas),
      modelo::con_defecto("subarts", &A::subarts));
}

inline auto descriptor_json(const DetallePrecuenta*) {
  using D = DetallePrecuenta;
  return modelo::registro<D>("DetallePrecuenta",
      modelo::requerido("id_prc", &D::id_prc),
      modelo::requerido("modo_orden", &D::modo_orden),
      modelo::requerido("tipo_pago", &D::tipo_pago),
      modelo::requerido("status", &D::status),
      modelo::requerido("cerrado", &D::cerrado),
      modelo::requerido("id_store", &D::id_store),
      modelo::requerido("id_orden", &D::id_orden),
      modelo::requerido("articulos", &D::articulos),
      modelo::requerido("descuento", &D::descuento),
      modelo::requerido("monto", &D::monto),
      modelo::requerido("dir_entrega", &D::dir_entrega),
      modelo::requerido("lat_entrega", &D::lat_entrega),
      modelo::requerido("lng_entrega", &D::lng_entrega),
      modelo::requerido("notas", &D::notas),
      modelo::requerido("id_c", &D::id_c));
}

inline auto descriptor_json(const Prepago*) {
  using P = Prepago;
  return modelo::registro<P>("Prepago",
      modelo::requerido("c_prp", &P::c_prp),
      modelo::requerido("fecha_hora", &P::fecha_hora),
      modelo::requerido("nom_app", &P::nom_app),
      modelo::requerido("monto_prp", &P::monto_prp),
      modelo::requerido("grat_prp", &P::grat_prp));
}

inline auto descriptor_json(const Prepagos*) {
  using P = Prepagos;
  return modelo::registro<P>("Prepagos",
      modelo::requerido("version", &P::version),
      modelo::requerido("num_pendientes", &P::num_pendientes),
      modelo::requerido("listado", &P::listado));
}

namespace apps {
inline auto descriptor_json(const Precuenta*) {
  using P = Precuenta;
  return modelo::registro<P>("Precuenta",
      modelo::requerido("id_prc", &P::id_prc, modelo::entero_texto),
      modelo::requerido("nom_appex_prc", &P::nom_appex_prc),
      modelo::requerido("trm_autoacept", &P::trm_autoacept, modelo::entero_texto),
      modelo::requerido("status_prc", &P::status_prc),
      modelo::requerido("nom_c_prc", &P::nom_c_prc),
      modelo::requerido("nom_cli_prc", &P::nom_cli_prc),
      modelo::requerido("fecha_creado_prc", &P::fecha_creado_prc));
}
}  // namespace apps

inline auto descriptor_json(const InfoApp*) {
  return modelo::registro<InfoApp>("InfoApp",
      modelo::requerido("nom", &InfoApp::nom),
      modelo::requerido("precuentas", &InfoApp::precuentas));
}

inline auto descriptor_json(const Precuentas*) {
  using P = Precuentas;
  return modelo::registro<P>("Precuentas",
      modelo::requerido("version", &P::version),
      modelo::requerido("num_pendientes", &P::num_pendientes),
      modelo::requerido("apps", &P::apps));
}

}  // namespace basedatos::precuentas

// Their JSON reader and writer are compiled once, in precuentas.cpp.
QUOVI_JSON_EXTERNO(basedatos::precuentas::SubArticulo)
QUOVI_JSON_EXTERNO(basedatos::precuentas::Articulo)
QUOVI_JSON_EXTERNO(basedatos::precuentas::DetallePrecuenta)
QUOVI_JSON_EXTERNO(basedatos::precuentas::Prepago)
QUOVI_JSON_EXTERNO(basedatos::precuentas::Prepagos)
QUOVI_JSON_EXTERNO(basedatos::precuentas::apps::Precuenta)
QUOVI_JSON_EXTERNO(basedatos::precuentas::InfoApp)
QUOVI_JSON_EXTERNO(basedatos::precuentas::Precuentas)
