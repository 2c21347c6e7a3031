/*
 * Finds, creates, totals and closes cash cuts held in a map supplied by the caller; no locks are
 * taken here. Payments pass through `RecalculoCorte::sumar`, and `aplicar` writes the sums into a
 * cut along with its movements and the balance from `saldo_final`. `cerrar` can run that step
 * before settling the counted cash. Functions that can overflow work on copies and assign them
 * back only after the last check.
 */
#include "basedatos/cortes.hpp"

#include <limits>
#include <utility>

#include "basedatos/cuentas.hpp"

namespace basedatos::cortes {

namespace {

// `M` is the const or the mutable map, and the pointer returned follows it, so both public
// overloads share one search.
template <class M>
auto* primero_abierto(M& cortes, std::int32_t trm) {
  for (auto& [id, c] : cortes)
    if (c.es_abierto && c.trm == trm) return &c;
  // The cast gives null the same type as the return above, which `auto` deduction requires.
  return static_cast<decltype(&cortes.begin()->second)>(nullptr);
}

// Walks the whole map and lets each later match replace the earlier one.
template <class M>
auto* ultimo_de(M& cortes, std::int32_t trm) {
  decltype(&cortes.begin()->second) r = nullptr;
  for (auto& [id, c] : cortes)
    if (c.trm == trm) r = &c;
  return r;
}

Resultado<void> acumular(Decimal& destino, const Decimal& sumando) {
  auto r = destino.sumar(sumando);
  if (!r) return falla(std::move(r.error()));
  destino = *r;
  return {};
}

}  // namespace

const Corte* corte_abierto(const MapaCortes& cortes, std::int32_t trm) { return primero_abierto(cortes, trm); }
Corte* corte_abierto(MapaCortes& cortes, std::int32_t trm) { return primero_abierto(cortes, trm); }
const Corte* ultimo_corte(const MapaCortes& cortes, std::int32_t trm) { return ultimo_de(cortes, trm); }
Corte* ultimo_corte(MapaCortes& cortes, std::int32_t trm) { return ultimo_de(cortes, trm); }

Corte nuevo_corte(std::string id, const Fecha& dob, std::int32_t trm, const Responsable& registro,
                  const Corte* previo) {
  Corte c;
  c.id = std::move(id);
  c.dob = dob;
  c.es_abierto = true;
  c.trm = trm;
  c.registro = registro;
  if (previo) {
    c.crt_ante = previo->id;
    c.saldo_fs_ini = previo->saldo_fs_fin;
    // With the other amounts at 0, the balance formula already holds: a previous 500 gives 500 as
    // both opening and final.
    c.saldo_fs_fin = previo->saldo_fs_fin;
  }
  return c;
}

MovimientoFisico nuevo_movimiento(std::string id, TipoMovimiento tipo, const Decimal& monto,
                                  std::string concepto, const Responsable& registro) {
  MovimientoFisico m;
  m.id = std::move(id);
  m.activo = true;
  m.tipo = tipo;
  m.cat = 0;
  m.monto = monto;
  m.concepto = std::move(concepto);
  m.registro = registro;
  return m;
}

Resultado<void> RecalculoCorte::sumar(const cuentas::Pago& pago) {
  if (pago.estado != modelo::EstadoPago::A || pago.corte != id_corte_) return {};
  // Cash sales grow in a copy, stored only once the type totals have succeeded too; otherwise the
  // two could disagree after an overflow.
  Decimal ventas = ventas_fs_;
  if (pago.nat == modelo::ClasePago::F)
    if (auto r = acumular(ventas, pago.venta); !r) return r;
  TipoPago* t = nullptr;
  for (auto& x : tipos_)
    if (x.id_tp == pago.tipo) {
      t = &x;
      break;
    }
  if (!t) {
    ventas_fs_ = ventas;
    // The first payment of a type starts its entry directly, so entries follow the order in which
    // types are met.
    tipos_.push_back(TipoPago{pago.tipo, pago.venta, pago.prop, 1});
    return {};
  }
  TipoPago nuevo = *t;
  if (auto r = acumular(nuevo.venta, pago.venta); !r) return r;
  if (auto r = acumular(nuevo.prop, pago.prop); !r) return r;
  // Tested before the increment, because an unsigned counter would wrap to 0.
  if (nuevo.num_trans == std::numeric_limits<std::uint32_t>::max())
    return falla("number too large to fit in target type");
  ++nuevo.num_trans;
  *t = std::move(nuevo);
  ventas_fs_ = ventas;
  return {};
}

Resultado<void> RecalculoCorte::aplicar(Corte& corte) const {
  Corte c = corte;
  c.ventas_fs = ventas_fs_;
  // The sums restart from 0, so applying twice does not count movements twice.
  c.dev_fs = Decimal();
  c.ent_mfs = Decimal();
  c.sal_mfs = Decimal();
  c.tipos_pago = tipos_;
  for (const auto& m : c.movimientos_fs) {
    if (!m.activo) continue;
    if (auto r = acumular(m.tipo == TipoMovimiento::E ? c.ent_mfs : c.sal_mfs, m.monto); !r) return r;
  }
  // `direfencia_fs` is not reset here, so a difference already in the cut still lowers this
  // balance.
  auto fin = saldo_final(c);
  if (!fin) return falla(std::move(fin.error()));
  c.saldo_fs_fin = *fin;
  corte = std::move(c);
  return {};
}

Resultado<Decimal> saldo_final(const Corte& c) {
  Decimal s = c.saldo_fs_ini;
  // Each step keeps the first overflow's text.
  for (auto [valor, suma] : {std::pair{&c.ventas_fs, true}, std::pair{&c.dev_fs, false},
                             std::pair{&c.ent_mfs, true}, std::pair{&c.sal_mfs, false},
                             std::pair{&c.direfencia_fs, false}}) {
    // Terms are applied in formula order: 500 + 300 - 0 + 50 - 20 - 10 gives 820.
    auto r = suma ? s.sumar(*valor) : s.restar(*valor);
    if (!r) return falla(std::move(r.error()));
    s = *r;
  }
  return s;
}

Resultado<void> cerrar(Corte& corte, const Responsable& respon_cierre, const std::optional<Decimal>& contado,
                       const RecalculoCorte* recalculo) {
  Corte c = corte;
  c.es_abierto = false;
  c.respon_cierre = respon_cierre;
  if (contado) {
    // Without `recalculo` the count is compared with the amounts already in the cut; without a
    // count, `recalculo` is not used.
    if (recalculo)
      if (auto r = recalculo->aplicar(c); !r) return r;
    // Cleared first so that an earlier difference does not distort the balance before the count.
    c.direfencia_fs = Decimal();
    auto antes = saldo_final(c);
    if (!antes) return falla(std::move(antes.error()));
    auto dif = antes->restar(*contado);
    if (!dif) return falla(std::move(dif.error()));
    // Positive when cash is short: 830 expected and 820 counted gives 10, and the final balance
    // becomes 820. A count of 840 gives -10 and ends at 840.
    c.direfencia_fs = *dif;
    auto fin = saldo_final(c);
    if (!fin) return falla(std::move(fin.error()));
    c.saldo_fs_fin = *fin;
  }
  corte = std::move(c);
  return {};
}

}  // namespace basedatos::cortes

// The JSON reader and writer of the records of cortes.hpp.
QUOVI_JSON_INSTANCIA(basedatos::cortes::MovimientoFisico)
QUOVI_JSON_INSTANCIA(basedatos::cortes::TipoPago)
QUOVI_JSON_INSTANCIA(basedatos::cortes::Corte)
