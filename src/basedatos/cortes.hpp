#pragma once
// Cash cuts: the cash-drawer period of one terminal (`Corte`), its manual
// cash movements (`MovimientoFisico`) and its totals per payment type
// (`TipoPago`), with the table that holds the cuts in memory.
//
// A cut is opened with the final balance of the terminal's previous cut,
// follows the applied cash payments tied to it and the active movements, and
// is closed, optionally with the counted cash. Cancelling a movement sets
// `activo` false and stamps `respon_can`; the movement stays. Saved one per
// file (kind `Cortes`), pushed with "post_corte", read only from bytes.
//
// Every key is required except the stamps `respon_cierre` and `respon_can`
// (null or missing: absent; the array form must still hold them). The
// difference key is spelled `direfencia_fs`. `monto_fs_capturado` is carried
// as stored: every cut is made with 0 and nothing here changes it.
//
// Final balance: saldo_fs_ini + ventas_fs − dev_fs + ent_mfs − sal_mfs −
// direfencia_fs.
#include <cstdint>
#include <optional>
#include <string>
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
struct Pago;
}

namespace basedatos::cortes {

using librerias::Decimal;
using librerias::tiempo::Fecha;
using modelo::TipoMovimiento;

/// Cash put into ("E") or taken out of ("S") the drawer by hand.
struct MovimientoFisico {
  std::string id;
  bool activo = true;                      // counts; false once cancelled
  TipoMovimiento tipo = TipoMovimiento::E;
  std::int32_t cat = 0;                    // category; 0 for those made here
  Decimal monto;
  std::string concepto;                    // typed by the operator
  Responsable registro;
  std::optional<Responsable> respon_can;   // cancellation stamp
  friend bool operator==(const MovimientoFisico&, const MovimientoFisico&) = default;
};

/// The totals of one payment type among a cut's applied payments.
struct TipoPago {
  std::int32_t id_tp = 0;          // catalogue payment type
  Decimal venta;                   // sum of the amounts applied
  Decimal prop;                    // sum of the tips
  std::uint32_t num_trans = 0;     // number of payments
  friend bool operator==(const TipoPago&, const TipoPago&) = default;
};

/// One terminal's cash-drawer period.
struct Corte {
  std::string id;                  // also its key in the cut table and `corte` of payments
  Fecha dob;                       // business date when opened
  bool es_abierto = true;
  std::int32_t trm = 0;            // terminal whose drawer it covers
  std::string crt_ante;            // the terminal's previous cut; empty for its first
  Responsable registro;            // opening stamp
  std::optional<Responsable> respon_cierre;  // closing stamp
  Decimal saldo_fs_ini;            // opening cash balance
  Decimal ventas_fs;               // applied cash payments tied to the cut
  Decimal dev_fs;                  // cash refunds; recomputation sets 0
  Decimal ent_mfs;                 // active movements "E"
  Decimal sal_mfs;                 // active movements "S"
  Decimal saldo_fs_fin;            // final cash balance (formula above)
  Decimal monto_fs_capturado;      // counted cash as stored; always 0 here
  Decimal direfencia_fs;           // balance before the count minus the count
  std::vector<MovimientoFisico> movimientos_fs;  // in the order registered
  std::vector<TipoPago> tipos_pago;              // one per payment type met
  friend bool operator==(const Corte&, const Corte&) = default;
};

/// The cuts by id, in insertion order.
using MapaCortes = librerias::MapaOrdenado<std::string, Corte>;
/// The cut table of the shared state: the map under its lock. A cut and its
/// movements change under this lock; a recomputation then takes the lock
/// of the open-account map and of each account, in that order.
using TablaCortes = sistema::Compartido<MapaCortes>;

// =============================================================================
// Cuts in the table
// =============================================================================

/// The open cut of a terminal: the first, in table order, that is open and
/// belongs to `trm`; null when it has none.
const Corte* corte_abierto(const MapaCortes& cortes, std::int32_t trm);
Corte* corte_abierto(MapaCortes& cortes, std::int32_t trm);
/// The terminal's last cut in table order, open or not; null for none.
const Corte* ultimo_corte(const MapaCortes& cortes, std::int32_t trm);
Corte* ultimo_corte(MapaCortes& cortes, std::int32_t trm);

/// A new open cut of `trm` after `previo` (its last cut, if any): the
/// previous final balance as opening and final balance (0 without one),
/// the previous id as `crt_ante`, every other amount 0, no movements. The
/// caller closes `previo` first when it is still open.
Corte nuevo_corte(std::string id, const Fecha& dob, std::int32_t trm, const Responsable& registro,
                  const Corte* previo);

/// A new active movement of category 0.
MovimientoFisico nuevo_movimiento(std::string id, TipoMovimiento tipo, const Decimal& monto,
                                  std::string concepto, const Responsable& registro);

// =============================================================================
// Amounts
// =============================================================================

/// The sums of one recomputation. The caller walks the accounts, one at a
/// time under their locks, hands over every payment with `sumar` (those of
/// other cuts and those not applied are passed over), then puts the sums
/// into the cut with `aplicar`.
class RecalculoCorte {
 public:
  explicit RecalculoCorte(const Corte& corte) : id_corte_(corte.id) {}
  /// Adds one payment when it is applied ("A") and tied to this cut: to its
  /// payment type's totals and, when it is cash ("F"), to the cash sales.
  /// An amount beyond the decimal range fails and the sums stay as they were.
  Resultado<void> sumar(const cuentas::Pago& pago);
  /// Sets the cash sales, the payment-type totals, the refunds (0) and the
  /// movement sums, then the final balance. On an overflow the cut is left
  /// as it was and the error is returned.
  Resultado<void> aplicar(Corte& corte) const;

 private:
  std::string id_corte_;          // the cut whose payments count
  Decimal ventas_fs_;             // cash sales summed so far
  std::vector<TipoPago> tipos_;   // totals per payment type so far
};

/// saldo_fs_ini + ventas_fs − dev_fs + ent_mfs − sal_mfs − direfencia_fs.
Resultado<Decimal> saldo_final(const Corte& corte);

/// Closes the cut: `es_abierto` false and the closing stamp. Without a count
/// the amounts stay as they were. With the counted cash `contado`, the
/// amounts are first recomputed with `recalculo`; then `direfencia_fs` is
/// the balance before the count minus `contado` and `saldo_fs_fin` equals
/// `contado`. On an overflow nothing changes and the error is returned.
Resultado<void> cerrar(Corte& corte, const Responsable& respon_cierre,
                       const std::optional<Decimal>& contado = std::nullopt,
                       const RecalculoCorte* recalculo = nullptr);

// =============================================================================
// JSON forms
// =============================================================================

inline auto descriptor_json(const MovimientoFisico*) {
  using M = MovimientoFisico;
  return modelo::registro<M>("MovimientoFisico",
      modelo::requerido("id", &M::id),
      modelo::requerido("activo", &M::activo),
      modelo::requerido("tipo", &M::tipo),
      modelo::requerido("cat", &M::cat),
      modelo::requerido("monto", &M::monto),
      modelo::requerido("concepto", &M::concepto),
      modelo::requerido("registro", &M::registro),
      modelo::opcional("respon_can", &M::respon_can));
}

inline auto descriptor_json(const TipoPago*) {
  return modelo::registro<TipoPago>("TipoPago",
      modelo::requerido("id_tp", &TipoPago::id_tp),
      modelo::requerido("venta", &TipoPago::venta),
      modelo::requerido("prop", &TipoPago::prop),
      modelo::requerido("num_trans", &TipoPago::num_trans));
}

inline auto descriptor_json(const Corte*) {
  using C = Corte;
  return modelo::registro<C>("Corte",
      modelo::requerido("id", &C::id),
      modelo::requerido("dob", &C::dob),
      modelo::requerido("es_abierto", &C::es_abierto),
      modelo::requerido("trm", &C::trm),
      modelo::requerido("crt_ante", &C::crt_ante),
      modelo::requerido("registro", &C::registro),
      modelo::opcional("respon_cierre", &C::respon_cierre),
      modelo::requerido("saldo_fs_ini", &C::saldo_fs_ini),
      modelo::requerido("ventas_fs", &C::ventas_fs),
      modelo::requerido("dev_fs", &C::dev_fs),
      modelo::requerido("ent_mfs", &C::ent_mfs),
      modelo::requerido("sal_mfs", &C::sal_mfs),
      modelo::requerido("saldo_fs_fin", &C::saldo_fs_fin),
      modelo::requerido("monto_fs_capturado", &C::monto_fs_capturado),
      modelo::requerido("direfencia_fs", &C::direfencia_fs),
      modelo::requerido("movimientos_fs", &C::movimientos_fs),
      modelo::requerido("tipos_pago", &C::tipos_pago));
}

}  // namespace basedatos::cortes

// Their JSON reader and writer are compiled once, in cortes.cpp.
QUOVI_JSON_EXTERNO(basedatos::cortes::MovimientoFisico)
QUOVI_JSON_EXTERNO(basedatos::cortes::TipoPago)
QUOVI_JSON_EXTERNO(basedatos::cortes::Corte)
