#pragma once
// The account record and everything that lives inside it.
//
// An account (`Cuenta`) is one sale: its lines (`Partida`, nested
// `SubPartida`) with their notes, discount shares and move history; the line
// cancellations, applied discounts, service extras and payments, each in an
// insertion-ordered map keyed by text; its reopenings and table changes; the
// origin stamp of an account made from an ordering app's pre-account; and
// its computed totals. Every record here travels only as bytes (account data
// files, sync bodies), except `Pago`, which also arrives in cloud replies:
// the byte reader and the text reader take the same JSON.
//
// Every field of `Cuenta` has a default, so an account reads from any subset
// of its keys (an empty object or array gives the default account). Every
// other record requires its keys but for the optional stamps (`respon_can`,
// `respon_cierre`), the optional `anulacion` of a line and the defaulted
// `traslados` of a line and `tipo_pago` of the origin stamp.
//
// Working values (never written, never read, not compared):
// - `Cuenta::indice_articulos`: the article index, one lock-protected map
//   shared by every copy of an account; a new, default or read account
//   starts with a fresh, empty one.
// - `Cuenta::imprimiendo`: the printing mark; a copy takes its value. The
//   print job that clears it clears it on the account held in the shared
//   map of open accounts, never on the copy it printed from.
// - `Partida::seleccionada`: the account screen's selection mark.
//
// Sections: lines · discounts and service extras · payments · account
// companions · the account · payment sums and change.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "basedatos/responsable.hpp"
#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/resultado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"
#include "sistema/compartido.hpp"

namespace basedatos::cuentas {

using librerias::Decimal;
using librerias::MapaOrdenado;
using librerias::tiempo::Fecha;
using librerias::tiempo::FechaHora;
using modelo::ClasePago;
using modelo::EstadoPago;
using modelo::Perspectiva;
using modelo::TipoDescuento;
using modelo::TipoNota;

namespace detalle {
/// Equality over the fields of a record's JSON form only, so that working
/// values take no part in it.
template <class T>
bool mismos_campos(const T& a, const T& b) {
  static const auto d = descriptor_json(static_cast<const T*>(nullptr));
  return std::apply([&](const auto&... c) { return ((a.*(c.miembro) == b.*(c.miembro)) && ...); }, d.campos);
}
}  // namespace detalle

// =============================================================================
// Lines
// =============================================================================

/// A note on a line or sub-line.
struct Nota {
  TipoNota tipo = TipoNota::Manual;
  std::string id_gn;  // note group of a "Grupo" note; empty otherwise
  std::string texto;  // as printed and shown
  friend bool operator==(const Nota&, const Nota&) = default;
};

/// The share of one account discount that falls on a line or sub-line.
struct DescuentoPartida {
  bool activo = false;   // in force for the last computation
  std::string id;        // id of the share
  std::string id_trans;  // the account discount it belongs to
  Decimal cant;          // units of the line counted for the discount
  Decimal afectado;      // units of the line the discount acts on
  Decimal monto;         // amount of the discount on this line
  friend bool operator==(const DescuentoPartida&, const DescuentoPartida&) = default;
};

/// One move of a line from another account.
struct InfoTraslados {
  Responsable registro;
  std::string id_c_org;  // id of the account the line came from
  friend bool operator==(const InfoTraslados&, const InfoTraslados&) = default;
};

/// A sub-line: an option chosen in an option group, or a component of the
/// article (a negative `cant` marks an ingredient taken out). Nests to any
/// depth within the reader's depth limit.
struct SubPartida {
  std::string id;
  std::int32_t id_art = 0;
  Decimal cant;                 // quantity in one multiple of the line
  std::int32_t med = 0;         // unit of measure
  Decimal mu;                   // amount added to one multiple of the line
  TasasImpuestos tasas_imp;
  Montos montos;
  bool opcion = false;          // an option (true) or a component (false)
  std::string id_go;            // option group of an option; empty for a component
  std::vector<Nota> notas;
  std::vector<DescuentoPartida> descuentos;
  std::vector<SubPartida> sub_partidas;
  friend bool operator==(const SubPartida&, const SubPartida&) = default;
};

/// One account line: an article sold with its quantities, price, amounts,
/// kitchen-order link, diner, course, notes, shares and sub-lines.
struct Partida {
  std::string id;
  Fecha dob;                    // business date the line was added
  bool activo = false;          // false once cancelled
  std::int32_t id_art = 0;
  Decimal mult;                 // how many times the quantity is sold
  Decimal cant;                 // quantity of one multiple
  std::int32_t med = 0;         // unit of measure
  Decimal pu;                   // unit price, taxes included
  TasasImpuestos tasas_imp;
  Montos montos;
  Responsable registro;
  std::int32_t mod_ord = 0;     // order mode the line was ordered under
  std::string id_ord;           // kitchen order that carried it; empty: not sent
  std::uint32_t comensal = 0;   // diner
  std::int32_t tiempo = 0;      // course
  std::vector<Nota> notas;
  std::vector<DescuentoPartida> descuentos;
  std::vector<SubPartida> sub_partidas;
  std::optional<std::string> anulacion;  // key of the account's cancellation
  std::vector<InfoTraslados> traslados;  // moves from other accounts, oldest first

  bool seleccionada = false;    // working value: picked on the account screen

  friend bool operator==(const Partida& a, const Partida& b) { return detalle::mismos_campos(a, b); }
};

// =============================================================================
// Discounts and service extras
// =============================================================================

/// One discount applied to the account, under its `id_trans` in the
/// account's `descuentos`. Cancelling sets `activo` false and `respon_can`.
struct Descuento {
  bool activo = false;
  std::string id_trans;          // also its key and the shares' id_trans
  std::int32_t id_dsc = 0;       // catalogue discount; -1 for a pre-account's
  std::string nom;
  bool es_manual = false;        // applied by hand in the discount dialog
  std::string descr;             // reason typed by the operator
  TipoDescuento tipo = TipoDescuento::I;
  Perspectiva persp = Perspectiva::Monto;
  Decimal valor_persp;           // the amount or the percentage
  Decimal monto;                 // amount granted, as last computed
  Responsable registro;
  std::optional<Responsable> respon_can;  // cancellation stamp
  friend bool operator==(const Descuento&, const Descuento&) = default;
};

/// One service extra applied to the account; its key in the account's
/// `servicios_extras` is its only identity.
struct ServExtra {
  bool activo = false;
  std::int32_t id_srvex = 0;     // catalogue service-extra definition
  std::int32_t id_art = 0;       // article that stands for it
  std::int32_t id_med = 0;       // that article's measure
  Perspectiva persp = Perspectiva::Monto;
  Decimal valor_persp;           // the amount or the percentage
  TasasImpuestos tasas_imp;
  Montos montos;                 // as last computed
  Responsable registro;
  std::optional<Responsable> respon_can;  // cancellation stamp
  friend bool operator==(const ServExtra&, const ServExtra&) = default;
};

// =============================================================================
// Payments
// =============================================================================

/// One amount tendered toward the account with one payment type. Only
/// applied payments (state "A") count anywhere.
struct Pago {
  std::string id;                // id generator's text; also its key in `pagos`
  Fecha dob;                     // business date of registration
  EstadoPago estado = EstadoPago::A;
  std::int32_t tipo = 0;         // payment type
  ClasePago nat = ClasePago::F;  // physical (drawer) or logical
  std::string corte;             // cash cut open when it was registered
  Responsable registro;
  std::optional<Responsable> respon_can;  // cancellation stamp
  Decimal venta;                 // amount applied to the sale
  Decimal prop;                  // tip
  Decimal cambio;                // change returned out of it at closing
  std::string moneda;            // currency of the payment type
  Decimal tipo_cambio;           // exchange rate when registered
  std::string refer;             // reference typed with it
  std::string nombre;            // as the cloud sends it
  std::string formapago_sat;     // fiscal payment-form code
  std::string trans_js;          // integrated payment's transaction text
  std::string store_id;          // integrated payment's store id
  std::string trans_canc_js;     // cloud's text for its cancellation
  friend bool operator==(const Pago&, const Pago&) = default;
};

/// Whether the payment counts: its state is "A".
inline bool aplicado(const Pago& p) { return p.estado == EstadoPago::A; }

// =============================================================================
// Account companions
// =============================================================================

/// The cancellation of one or more lines, under its `id` in `anulaciones`.
struct Anulacion {
  std::string id;
  std::int32_t tipo = 0;  // line-cancellation reason chosen
  std::string motivo;     // reason typed by the operator
  Responsable registro;
  friend bool operator==(const Anulacion&, const Anulacion&) = default;
};

/// One reopening of a closed account.
struct Reapertura {
  std::string motivo;  // reason typed by the operator
  Responsable registro;
  friend bool operator==(const Reapertura&, const Reapertura&) = default;
};

/// One move of the account to another table: names the table it left.
struct InfoTrasladosMesa {
  Responsable registro;
  std::int32_t ms = 0;  // table left
  std::string nom_ms;   // its name
  friend bool operator==(const InfoTrasladosMesa&, const InfoTrasladosMesa&) = default;
};

/// Where an account made from an ordering app's pre-account came from.
struct Precuenta {
  std::int32_t id_prc = 0;     // the pre-account's id at the cloud
  std::string nom_appex;       // the ordering app
  std::string nom_c;           // account name the app gave
  std::string nom_cli;         // customer's name
  FechaHora fecha_creado;      // whole seconds
  std::int32_t tipo_pago = 0;  // payment type chosen in the app
  std::string dir_entrega;     // delivery address
  std::string notas;
  friend bool operator==(const Precuenta&, const Precuenta&) = default;
};

// =============================================================================
// The account
// =============================================================================

/// Multiplier sums of one article over the account's active lines.
struct SumasArticulo {
  Decimal sin_enviar;  // lines not yet sent to the kitchen
  Decimal enviadas;    // lines already sent
  friend bool operator==(const SumasArticulo&, const SumasArticulo&) = default;
};

/// The article index of an account: a handle to one lock-protected map from
/// article id to its sums. Copying the handle shares the map.
class IndiceArticulos {
 public:
  using Mapa = MapaOrdenado<std::int32_t, SumasArticulo>;

  /// A fresh, empty index.
  IndiceArticulos() : parte_(std::make_shared<sistema::Compartido<Mapa>>()) {}

  /// Exclusive access to the map for the guard's lifetime.
  [[nodiscard]] sistema::Compartido<Mapa>::Guardia bloquear() const { return parte_->bloquear(); }
  /// A copy of the map, taken under the lock.
  Mapa copia() const { return parte_->copia(); }

 private:
  std::shared_ptr<sistema::Compartido<Mapa>> parte_;
};

struct Cuenta {
  std::string id;                 // also its key among the open accounts
  bool cerrado = false;
  Fecha dob;                      // business date: at opening, then at closing
  std::uint64_t folio = 0;        // closing number of the terminal
  std::string nom;                // "C" and the day's account counter; editable
  std::string cli;                // customer id
  bool libre = false;             // kept and handed to ticket printing
  std::int32_t ms = 0;            // table
  std::string nom_ms;             // its name when the account was made
  std::uint32_t num_comensales = 0;
  std::uint32_t num_impr = 0;     // account tickets printed
  Responsable registro;           // opening stamp
  std::optional<Responsable> respon_cierre;  // closing stamp
  Decimal subtotal;               // active lines with sub-lines, before discounts
  Decimal desc_indv;              // line discounts and promotions
  Decimal desc_glob;              // discounts on the whole account
  Decimal srvex;                  // service extras
  Decimal total;                  // amount due, service extras included
  Decimal imp1;                   // tax 1 in the total
  Decimal imp2;                   // tax 2 in the total
  Decimal monto_pagado;           // sum of venta of the applied payments
  Decimal monto_prop;             // sum of their tips
  bool liquidado = false;         // kept and handed to ticket printing
  std::vector<Partida> partidas;
  MapaOrdenado<std::string, Anulacion> anulaciones;        // by id
  MapaOrdenado<std::string, Descuento> descuentos;         // by id_trans
  MapaOrdenado<std::string, ServExtra> servicios_extras;   // by their own id
  MapaOrdenado<std::string, Pago> pagos;                   // by id
  std::vector<Reapertura> reaperturas;                     // oldest first
  std::vector<InfoTrasladosMesa> traslados_mesa;           // oldest first
  std::optional<Precuenta> precuenta;  // set for an account from an ordering app
  bool usa_sep_comensales = false;     // lines grouped by diner
  bool usa_sep_tiempos = false;        // lines grouped by course

  IndiceArticulos indice_articulos;    // working value: shared by every copy
  bool imprimiendo = false;            // working value: a ticket print runs

  friend bool operator==(const Cuenta& a, const Cuenta& b) { return detalle::mismos_campos(a, b); }
};

// =============================================================================
// JSON forms
// =============================================================================

inline auto descriptor_json(const Nota*) {
  return modelo::registro<Nota>("Nota",
      modelo::requerido("tipo", &Nota::tipo),
      modelo::requerido("id_gn", &Nota::id_gn),
      modelo::requerido("texto", &Nota::texto));
}

inline auto descriptor_json(const DescuentoPartida*) {
  using D = DescuentoPartida;
  return modelo::registro<D>("DescuentoPartida",
      modelo::requerido("activo", &D::activo),
      modelo::requerido("id", &D::id),
      modelo::requerido("id_trans", &D::id_trans),
      modelo::requerido("cant", &D::cant),
      modelo::requerido("afectado", &D::afectado),
      modelo::requerido("monto", &D::monto));
}

inline auto descriptor_json(const InfoTraslados*) {
  return modelo::registro<InfoTraslados>("InfoTraslados",
      modelo::requerido("registro", &InfoTraslados::registro),
      modelo::requerido("id_c_org", &InfoTraslados::id_c_org));
}

inline auto descriptor_json(const SubPartida*) {
  using S = SubPartida;
  return modelo::registro<S>("SubPartida",
      modelo::requerido("id", &S::id),
      modelo::requerido("id_art", &S::id_art),
      modelo::requerido("cant", &S::cant),
      modelo::requerido("med", &S::med),
      modelo::requerido("mu", &S::mu),
      modelo::requerido("tasas_imp", &S::tasas_imp),
      modelo::requerido("montos", &S::montos),
      modelo::requerido("opcion", &S::opcion),
      modelo::requerido("id_go", &S::id_go),
      modelo::requerido("notas", &S::notas),
      modelo::requerido("descuentos", &S::descuentos),
      modelo::requerido("sub_partidas", &S::sub_partidas));
}

inline auto descriptor_json(const Partida*) {
  using P = Partida;
  return modelo::registro<P>("Partida",
      modelo::requerido("id", &P::id),
      modelo::requerido("dob", &P::dob),
      modelo::requerido("activo", &P::activo),
      modelo::requerido("id_art", &P::id_art),
      modelo::requerido("mult", &P::mult),
      modelo::requerido("cant", &P::cant),
      modelo::requerido("med", &P::med),
      modelo::requerido("pu", &P::pu),
      modelo::requerido("tasas_imp", &P::tasas_imp),
      modelo::requerido("montos", &P::montos),
      modelo::requerido("registro", &P::registro),
      modelo::requerido("mod_ord", &P::mod_ord),
      modelo::requerido("id_ord", &P::id_ord),
      modelo::requerido("comensal", &P::comensal),
      modelo::requerido("tiempo", &P::tiempo),
      modelo::requerido("notas", &P::notas),
      modelo::requerido("descuentos", &P::descuentos),
      modelo::requerido("sub_partidas", &P::sub_partidas),
      modelo::opcional("anulacion", &P::anulacion),
      modelo::con_defecto("traslados", &P::traslados));
}

inline auto descriptor_json(const Descuento*) {
  using D = Descuento;
  return modelo::registro<D>("Descuento",
      modelo::requerido("activo", &D::activo),
      modelo::requerido("id_trans", &D::id_trans),
      modelo::requerido("id_dsc", &D::id_dsc),
      modelo::requerido("nom", &D::nom),
      modelo::requerido("es_manual", &D::es_manual),
      modelo::requerido("descr", &D::descr),
      modelo::requerido("tipo", &D::tipo),
      modelo::requerido("persp", &D::persp),
      modelo::requerido("valor_persp", &D::valor_persp),
      modelo::requerido("monto", &D::monto),
      modelo::requerido("registro", &D::registro),
      modelo::opcional("respon_can", &D::respon_can));
}

inline auto descriptor_json(const ServExtra*) {
  using S = ServExtra;
  return modelo::registro<S>("ServExtra",
      modelo::requerido("activo", &S::activo),
      modelo::requerido("id_srvex", &S::id_srvex),
      modelo::requerido("id_art", &S::id_art),
      modelo::requerido("id_med", &S::id_med),
      modelo::requerido("persp", &S::persp),
      modelo::requerido("valor_persp", &S::valor_persp),
      modelo::requerido("tasas_imp", &S::tasas_imp),
      modelo::requerido("montos", &S::montos),
      modelo::requerido("registro", &S::registro),
      modelo::opcional("respon_can", &S::respon_can));
}

inline auto descriptor_json(const Pago*) {
  return modelo::registro<Pago>("Pago",
      modelo::requerido("id", &Pago::id),
      modelo::requerido("dob", &Pago::dob),
      modelo::requerido("estado", &Pago::estado),
      modelo::requerido("tipo", &Pago::tipo),
      modelo::requerido("nat", &Pago::nat),
      modelo::requerido("corte", &Pago::corte),
      modelo::requerido("registro", &Pago::registro),
      modelo::opcional("respon_can", &Pago::respon_can),
      modelo::requerido("venta", &Pago::venta),
      modelo::requerido("prop", &Pago::prop),
      modelo::requerido("cambio", &Pago::cambio),
      modelo::requerido("moneda", &Pago::moneda),
      modelo::requerido("tipo_cambio", &Pago::tipo_cambio),
      modelo::requerido("refer", &Pago::refer),
      modelo::requerido("nombre", &Pago::nombre),
      modelo::requerido("formapago_sat", &Pago::formapago_sat),
      modelo::requerido("trans_js", &Pago::trans_js),
      modelo::requerido("store_id", &Pago::store_id),
      modelo::requerido("trans_canc_js", &Pago::trans_canc_js));
}

inline auto descriptor_json(const Anulacion*) {
  return modelo::registro<Anulacion>("Anulacion",
      modelo::requerido("id", &Anulacion::id),
      modelo::requerido("tipo", &Anulacion::tipo),
      modelo::requerido("motivo", &Anulacion::motivo),
      modelo::requerido("registro", &Anulacion::registro));
}

inline auto descriptor_json(const Reapertura*) {
  return modelo::registro<Reapertura>("Reapertura",
      modelo::requerido("motivo", &Reapertura::motivo),
      modelo::requerido("registro", &Reapertura::registro));
}

inline auto descriptor_json(const InfoTrasladosMesa*) {
  using I = InfoTrasladosMesa;
  return modelo::registro<I>("InfoTrasladosMesa",
      modelo::requerido("registro", &I::registro),
      modelo::requerido("ms", &I::ms),
      modelo::requerido("nom_ms", &I::nom_ms));
}

inline auto descriptor_json(const Precuenta*) {
  using P = Precuenta;
  return modelo::registro<P>("Precuenta",
      modelo::requerido("id_prc", &P::id_prc),
      modelo::requerido("nom_appex", &P::nom_appex),
      modelo::requerido("nom_c", &P::nom_c),
      modelo::requerido("nom_cli", &P::nom_cli),
      modelo::requerido("fecha_creado", &P::fecha_creado),
      modelo::con_defecto("tipo_pago", &P::tipo_pago),
      modelo::requerido("dir_entrega", &P::dir_entrega),
      modelo::requerido("notas", &P::notas));
}

/// Every key defaulted from the default account, `Cuenta{}`: an empty, open
/// account dated 1970-01-01 with the zero stamp and a fresh article index.
inline auto descriptor_json(const Cuenta*) {
  using C = Cuenta;
  return modelo::registro_por_defecto<C>("Cuenta",
      modelo::con_defecto("id", &C::id),
      modelo::con_defecto("cerrado", &C::cerrado),
      modelo::con_defecto("dob", &C::dob),
      modelo::con_defecto("folio", &C::folio),
      modelo::con_defecto("nom", &C::nom),
      modelo::con_defecto("cli", &C::cli),
      modelo::con_defecto("libre", &C::libre),
      modelo::con_defecto("ms", &C::ms),
      modelo::con_defecto("nom_ms", &C::nom_ms),
      modelo::con_defecto("num_comensales", &C::num_comensales),
      modelo::con_defecto("num_impr", &C::num_impr),
      modelo::con_defecto("registro", &C::registro),
      modelo::con_defecto("respon_cierre", &C::respon_cierre),
      modelo::con_defecto("subtotal", &C::subtotal),
      modelo::con_defecto("desc_indv", &C::desc_indv),
      modelo::con_defecto("desc_glob", &C::desc_glob),
      modelo::con_defecto("srvex", &C::srvex),
      modelo::con_defecto("total", &C::total),
      modelo::con_defecto("imp1", &C::imp1),
      modelo::con_defecto("imp2", &C::imp2),
      modelo::con_defecto("monto_pagado", &C::monto_pagado),
      modelo::con_defecto("monto_prop", &C::monto_prop),
      modelo::con_defecto("liquidado", &C::liquidado),
      modelo::con_defecto("partidas", &C::partidas),
      modelo::con_defecto("anulaciones", &C::anulaciones),
      modelo::con_defecto("descuentos", &C::descuentos),
      modelo::con_defecto("servicios_extras", &C::servicios_extras),
      modelo::con_defecto("pagos", &C::pagos),
      modelo::con_defecto("reaperturas", &C::reaperturas),
      modelo::con_defecto("traslados_mesa", &C::traslados_mesa),
      modelo::con_defecto("precuenta", &C::precuenta),
      modelo::con_defecto("usa_sep_comensales", &C::usa_sep_comensales),
      modelo::con_defecto("usa_sep_tiempos", &C::usa_sep_tiempos));
}

// =============================================================================
// Payment sums and change
// =============================================================================

/// Sums `venta` and `prop` of the applied payments into `monto_pagado` and
/// `monto_prop`. Payments in any other state count nowhere. Fails, leaving
/// the account as it was, when a sum does not fit the decimal type.
Resultado<void> sumar_pagos(Cuenta& cuenta);

/// Returns the excess of `monto_pagado` over `total` as change out of the
/// applied physical payments, in the order of `pagos`: a payment whose
/// `venta` is greater than what is left gives that much (its `venta` falls
/// and its `cambio` rises by it); any other gives its whole `venta`. Stops
/// when nothing is left. Nothing changes when there is no excess. Fails,
/// leaving the account as it was, when an amount does not fit.
Resultado<void> devolver_cambio(Cuenta& cuenta);

}  // namespace basedatos::cuentas

// Their JSON reader and writer are compiled once, in cuentas.cpp.
QUOVI_JSON_EXTERNO(basedatos::cuentas::Nota)
QUOVI_JSON_EXTERNO(basedatos::cuentas::DescuentoPartida)
QUOVI_JSON_EXTERNO(basedatos::cuentas::InfoTraslados)
QUOVI_JSON_EXTERNO(basedatos::cuentas::SubPartida)
QUOVI_JSON_EXTERNO(basedatos::cuentas::Partida)
QUOVI_JSON_EXTERNO(basedatos::cuentas::Descuento)
QUOVI_JSON_EXTERNO(basedatos::cuentas::ServExtra)
QUOVI_JSON_EXTERNO(basedatos::cuentas::Pago)
QUOVI_JSON_EXTERNO(basedatos::cuentas::Anulacion)
QUOVI_JSON_EXTERNO(basedatos::cuentas::Reapertura)
QUOVI_JSON_EXTERNO(basedatos::cuentas::InfoTrasladosMesa)
QUOVI_JSON_EXTERNO(basedatos::cuentas::Precuenta)
QUOVI_JSON_EXTERNO(basedatos::cuentas::Cuenta)
