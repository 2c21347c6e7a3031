#include "basedatos/cuentas_montos.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/promociones.hpp"
#include "modelo/descuentos.hpp"
#include "sistema/ids.hpp"

namespace basedatos::cuentas {

namespace detalle {

namespace {

const Decimal CIEN(100);
const Decimal UNO(1);

using librerias::u128;

/// Results of one exact operation on two decimals, kept for the rest of one
/// computation: the items of an account repeat (the same article with the
/// same modifiers, the same sub-line under many lines), and so do the
/// operands of their shares and taxes. Direct-mapped by the operands' stored
/// bits (the same bits are the same digits, scale and sign); an entry from an
/// earlier computation does not count, and a clash only replaces an entry.
/// 2^BITS entries of 64 bytes.
template <unsigned BITS>
class Memo {
 public:
  /// A new computation: every entry kept so far stops counting.
  void nueva_vuelta() noexcept {
    if (++vuelta_ == 0) {
      entradas_.fill(Entrada{});
      vuelta_ = 1;
    }
  }

  /// calcular(a, b), from the table when these operands were seen.
  template <class F>
  Decimal obtener(const Decimal& a, const Decimal& b, F&& calcular) {
    const u128 ka = a.bits(), kb = b.bits();
    Entrada& e = entradas_[indice(ka, kb)];
    if (e.vuelta == vuelta_ && e.a == ka && e.b == kb) return e.r;
    const Decimal r = calcular(a, b);
    e = Entrada{ka, kb, r, vuelta_};
    return r;
  }

 private:
  struct alignas(64) Entrada {  // one cache line each
    u128 a = 0, b = 0;
    Decimal r;
    std::uint64_t vuelta = 0;
  };
  static std::size_t indice(u128 a, u128 b) noexcept {
    const auto plegar = [](u128 v) { return static_cast<std::uint64_t>(v) ^ static_cast<std::uint64_t>(v >> 64); };
    const std::uint64_t x = plegar(a) * 0x9E3779B97F4A7C15ULL;
    const std::uint64_t y = plegar(b) * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<std::size_t>(((x ^ y) * 0x9E3779B97F4A7C15ULL) >> (64 - BITS));
  }
  std::array<Entrada, std::size_t{1} << BITS> entradas_{};
  std::uint64_t vuelta_ = 1;
};

/// The memos of this thread's computations: shares (an item's net amount by
/// a discount's factor) and included taxes (a total and a rate), 128 KiB
/// each. A large account's items give a few thousand operand pairs, its
/// account discounts' shares one set per discount; a smaller table lets the
/// lines' pairs push out the sub-lines', which repeat the most. On the heap,
/// made by a thread's first computation: as thread-local storage they would
/// be zeroed for every thread the process starts.
Memo<11>& memo_partes() {
  thread_local std::unique_ptr<Memo<11>> m;
  if (!m) m = std::make_unique<Memo<11>>();
  return *m;
}
Memo<11>& memo_impuestos() {
  thread_local std::unique_ptr<Memo<11>> m;
  if (!m) m = std::make_unique<Memo<11>>();
  return *m;
}

}  // namespace

void lanzar_error_monto(std::string texto) { throw ErrorMonto{std::move(texto)}; }

Decimal sumar_general(const Decimal& a, const Decimal& b) { return o_error(a.sumar(b)); }
Decimal restar_general(const Decimal& a, const Decimal& b) { return o_error(a.restar(b)); }
Decimal multiplicar_general(const Decimal& a, const Decimal& b) { return o_error(a.multiplicar(b)); }

Decimal sumar_resto(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (a.sumar_directo(b, r)) return r;
  if (cero_neutro(b, a)) return a;
  if (cero_neutro(a, b)) return b;
  return sumar_general(a, b);
}

Decimal restar_resto(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (a.restar_directo(b, r)) return r;
  if (cero_neutro(b, a)) return a;
  return restar_general(a, b);
}

std::string id_nuevo(const sistema::Contexto& ctx) {
  auto id = sistema::nuevo_id(ctx);
  if (!id) throw ErrorMonto{std::move(id.error())};
  return std::move(*id);
}

namespace {

/// Whether two texts of length n are equal. Keys are short (a new id is at
/// most 13 characters): up to 16 they are compared in two overlapping word
/// loads each, with no call.
bool mismo_texto(const char* a, const char* b, std::size_t n) {
  const auto palabras = [a, b]<class W>(std::size_t desde, W) {
    W x, y;
    std::memcpy(&x, a + desde, sizeof x);
    std::memcpy(&y, b + desde, sizeof y);
    return x == y;
  };
  if (n >= 8 && n <= 16) return palabras(0, std::uint64_t{}) && palabras(n - 8, std::uint64_t{});
  if (n >= 4 && n < 8) return palabras(0, std::uint32_t{}) && palabras(n - 4, std::uint32_t{});
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return std::memcmp(a, b, n) == 0;
}

}  // namespace

DescuentoPartida* buscar_parte(std::vector<DescuentoPartida>& partes, const std::string& id_trans) {
  // Keys of one account mostly share their length and their start ("C0",
  // "C1" ...): the last character tells most of them apart without a call.
  const std::size_t n = id_trans.size();
  if (n == 0) {
    for (auto& p : partes)
      if (p.id_trans.empty()) return &p;
    return nullptr;
  }
  const char ultimo = id_trans[n - 1];
  for (auto& p : partes)
    if (p.id_trans.size() == n && p.id_trans[n - 1] == ultimo && mismo_texto(p.id_trans.data(), id_trans.data(), n))
      return &p;
  return nullptr;
}

DescuentoPartida& parte_o_nueva(const sistema::Contexto& ctx, std::vector<DescuentoPartida>& partes,
                                const std::string& id_trans, bool crear) {
  if (DescuentoPartida* rec = buscar_parte(partes, id_trans)) return *rec;
  if (!crear) throw FaltaParte{};
  DescuentoPartida nueva;
  nueva.id = id_nuevo(ctx);
  nueva.id_trans = id_trans;
  partes.push_back(std::move(nueva));
  return partes.back();
}

Resultado<void> cambiar_en_copia(Cuenta& cuenta, const std::function<Resultado<void>(Cuenta&)>& cambio) {
  try {
    Cuenta copia = cuenta;
    auto r = cambio(copia);
    if (!r) return r;
    cuenta = std::move(copia);
    return {};
  } catch (const ErrorMonto& e) {
    return falla(fmt::format("No se pudieron calcular los montos de la cuenta: {}", e.texto));
  } catch (const std::exception& e) {
    return falla(fmt::format("No se pudieron calcular los montos de la cuenta: {}", e.what()));
  }
}

/// Step 2.2: a share before the computation fills it.
void reiniciar_partes(std::span<DescuentoPartida> partes) {
  for (auto& p : partes) {
    p.cant = Decimal();
    p.afectado = Decimal();
    p.monto = Decimal();
    p.activo = false;
  }
}

namespace {

/// An item's share of an account discount: round2(net × factor).
Decimal parte_de(const Decimal& neto, const Decimal& f) {
  return memo_partes().obtener(neto, f, [](const Decimal& a, const Decimal& b) { return r2_producto(a, b); });
}

/// Step 3: the line discounts of one active line with a subtotal.
void descuentos_de_partida(Cuenta& cuenta, Partida& partida, Decimal& di) {
  for (auto& parte : partida.descuentos) {
    Descuento* d = cuenta.descuentos.buscar(parte.id_trans);
    if (d == nullptr || !d->activo || d->tipo != TipoDescuento::I) continue;
    const Decimal& subtotal = partida.montos.subtotal;
    Decimal monto = d->persp == Perspectiva::Porc ? r2(dividir(multiplicar(subtotal, d->valor_persp), CIEN))
                                                  : menor(r2(d->valor_persp), subtotal);
    parte.activo = true;
    parte.cant = partida.mult;
    parte.afectado = partida.mult;
    parte.monto = monto;
    d->monto = sumar(d->monto, monto);
    partida.montos.desc = sumar(partida.montos.desc, monto);
    di = sumar(di, monto);
  }
}

/// An account discount's amount `a` on a base and the factor `f` that gives
/// each item its share: a percentage takes round2(base × its rate), an
/// amount at most the base, and the factor is its part of the base.
struct Factor {
  Decimal a;
  Decimal f;
};

Factor factor_descuento(const Descuento& d, const Decimal& base) {
  Factor r;
  if (d.persp == Perspectiva::Porc) {
    r.f = dividir(d.valor_persp, CIEN);
    r.a = r2_producto(base, r.f);
  } else {
    r.a = menor(r2(d.valor_persp), base);
    r.f = dividir(r.a, base);
  }
  return r;
}

}  // namespace

namespace {

/// An item's share of an account discount as dar_parte gives it, the share
/// of a net coming from `parte_de_neto`.
template <class ParteDeNeto>
[[gnu::always_inline]] inline DescuentoPartida* dar_parte_con(const sistema::Contexto& ctx, Montos& montos,
                                                              std::vector<DescuentoPartida>& partes,
                                                              const Decimal& cant, const std::string& id_trans,
                                                              Decimal& suma, bool crear, ParteDeNeto&& parte_de_neto) {
  const Decimal neto = restar(montos.subtotal, montos.desc);
  if (neto.es_cero()) return nullptr;
  const Decimal parte = parte_de_neto(neto);
  if (parte.es_cero()) return nullptr;
  DescuentoPartida& rec = parte_o_nueva(ctx, partes, id_trans, crear);
  rec.activo = true;
  rec.cant = cant;
  rec.afectado = cant;
  rec.monto = parte;
  montos.desc = sumar(montos.desc, parte);
  suma = sumar(suma, parte);
  return &rec;
}

/// The shares of one factor by net, for one computation: round2(net × f)
/// for the nets seen so far. Direct-mapped by the net's stored bits (the
/// same bits are the same digits, scale and sign), 32 bytes an entry; a net
/// of 0 takes no share and never comes here, so an empty entry matches
/// nothing. Small enough for the first-level cache, where the shared memo
/// of operand pairs sits in the second.
class MemoFactor {
 public:
  /// A new factor: every entry kept so far goes.
  void vaciar(const Decimal& f) noexcept {
    entradas_.fill(Entrada{});
    f_ = f;
  }
  Decimal obtener(const Decimal& neto) {
    const u128 k = neto.bits();
    Entrada& e = entradas_[indice(k)];
    if (e.neto == k) return e.r;
    const Decimal r = r2_producto(neto, f_);
    e = Entrada{k, r};
    return r;
  }

 private:
  static constexpr unsigned BITS = 8;
  struct alignas(32) Entrada {
    u128 neto = 0;
    Decimal r;
  };
  static std::size_t indice(u128 k) noexcept {
    const std::uint64_t x = (static_cast<std::uint64_t>(k) ^ static_cast<std::uint64_t>(k >> 64)) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(x >> (64 - BITS));
  }
  std::array<Entrada, std::size_t{1} << BITS> entradas_{};
  Decimal f_;
};

}  // namespace

DescuentoPartida* dar_parte(const sistema::Contexto& ctx, Montos& montos, std::vector<DescuentoPartida>& partes,
                            const Decimal& cant, const std::string& id_trans, const Decimal& f, Decimal& suma,
                            bool crear) {
  return dar_parte_con(ctx, montos, partes, cant, id_trans, suma, crear,
                       [&f](const Decimal& neto) { return parte_de(neto, f); });
}

namespace {

/// The share of one account discount on one active line (its multiplier
/// counted) and its sub-lines, added to `monto`; the line's own record, or
/// null when the line got none.
DescuentoPartida* dar_parte_linea(const sistema::Contexto& ctx, Partida& p, const std::string& id_trans,
                                  const Decimal& f, Decimal& monto, bool crear) {
  DescuentoPartida* dada = dar_parte(ctx, p.montos, p.descuentos, p.mult, id_trans, f, monto, crear);
  monto = sumar(monto, repartir_descuento_sub_partidas(ctx, p.sub_partidas, id_trans, f, crear));
  return dada;
}

/// The rounding residue of a discount onto the lines of [desde, hasta) that
/// got a share from it now (`dadas`), from the last one back: a positive
/// residue at most doubles a share, a negative one takes a share down to 0 at
/// most (never below: a share is never a surcharge) and goes on with the line
/// before. Returns what is left.
Decimal repartir_resto(Cuenta& cuenta, Descuento& d, Decimal resto, const std::vector<DescuentoPartida*>& dadas,
                       std::size_t desde, std::size_t hasta) {
  for (std::size_t i = hasta; i-- > desde && !resto.es_cero();) {
    DescuentoPartida* rec = dadas[i];
    if (rec == nullptr) continue;
    const Decimal ajuste = resto.es_negativo() ? (resto < rec->monto.negado() ? rec->monto.negado() : resto)
                                               : menor(resto, rec->monto);
    rec->monto = sumar(rec->monto, ajuste);
    Partida& p = cuenta.partidas[i];
    p.montos.desc = sumar(p.montos.desc, ajuste);
    d.monto = sumar(d.monto, ajuste);
    resto = restar(resto, ajuste);
  }
  return resto;
}

/// Which share each line got from the discount being given, so that the
/// residue only moves onto shares given now: this thread's list, which keeps
/// its capacity from one discount to the next.
std::vector<DescuentoPartida*>& dadas_de_hilo() {
  thread_local std::vector<DescuentoPartida*> dadas;
  return dadas;
}

/// Step 5: one account discount, spread over the active lines; what the
/// rounding leaves goes back from the last line, and what is left after the
/// first line is dropped.
void repartir_descuento_cuenta(const sistema::Contexto& ctx, Cuenta& cuenta, Descuento& d, const Decimal& base) {
  const Factor fa = factor_descuento(d, base);
  std::vector<DescuentoPartida*>& dadas = dadas_de_hilo();
  dadas.assign(cuenta.partidas.size(), nullptr);
  for (std::size_t i = 0; i < cuenta.partidas.size(); ++i) {
    Partida& p = cuenta.partidas[i];
    if (p.activo) dadas[i] = dar_parte_linea(ctx, p, d.id_trans, fa.f, d.monto, true);
  }
  repartir_resto(cuenta, d, restar(fa.a, d.monto), dadas, 0, cuenta.partidas.size());
}

/// Whether a sub-line with a subtotal, at any depth, lacks its share of
/// `id_trans`.
bool falta_en_sub_partidas(std::vector<SubPartida>& subs, const std::string& id_trans) {
  for (auto& sp : subs) {
    if (sp.mu.es_cero()) continue;
    if ((!sp.montos.subtotal.es_cero() && buscar_parte(sp.descuentos, id_trans) == nullptr) ||
        falta_en_sub_partidas(sp.sub_partidas, id_trans))
      return true;
  }
  return false;
}

/// The shares of `claves` in one list back to inactive with zeros.
void reiniciar_partes_de(std::vector<DescuentoPartida>& partes, std::span<const std::string* const> claves) {
  for (const std::string* clave : claves)
    if (DescuentoPartida* rec = buscar_parte(partes, *clave)) reiniciar_partes(std::span(rec, 1));
}

/// The sub-lines as step 2 left them for step 5: no discount, and their
/// shares of `claves` inactive with zeros.
void deshacer_sub_partidas(std::vector<SubPartida>& subs, std::span<const std::string* const> claves) {
  for (auto& sp : subs) {
    if (sp.mu.es_cero()) continue;
    sp.montos.desc = Decimal();
    reiniciar_partes_de(sp.descuentos, claves);
    deshacer_sub_partidas(sp.sub_partidas, claves);
  }
}

/// An account discount of the one-visit walk and its factor, on the base
/// the discounts before it leave when they take exactly their amounts.
struct Plan {
  Descuento* d;
  Factor fa;
  MemoFactor* memo;  // the shares by its factor, in the walk
};

/// Most account discounts the one-visit walk gives at once (the sums of one
/// sub-line level are kept on the stack); an account with more gives them
/// one by one.
constexpr std::size_t MAX_UNA_VISITA = 16;

/// This thread's share memos of the one-visit walk, one per discount (on
/// the heap, made by the thread's first walk, as the shared memos).
std::array<MemoFactor, MAX_UNA_VISITA>& memos_factor() {
  thread_local std::unique_ptr<std::array<MemoFactor, MAX_UNA_VISITA>> m;
  if (!m) m = std::make_unique<std::array<MemoFactor, MAX_UNA_VISITA>>();
  return *m;
}

/// The sub-lines' shares of every discount of `plan` in one walk of their
/// tree: each sub-line takes them in the plan's order, each on the net the
/// ones before leave. Each discount's sum in `sumas` is built as
/// repartir_descuento_sub_partidas builds it (a sub-line's share, then the
/// sum of its own sub-lines), so its digits and scale are the same as those
/// of one walk per discount in any case, even where a sum rounds.
void repartir_sub_partidas_en_una_visita(const sistema::Contexto& ctx, std::vector<SubPartida>& subs,
                                         std::span<const Plan> plan, Decimal* sumas) {
  for (auto& sp : subs) {
    if (sp.mu.es_cero()) continue;
    for (std::size_t k = 0; k < plan.size(); ++k) {
      const Plan& pk = plan[k];
      dar_parte_con(ctx, sp.montos, sp.descuentos, sp.cant, pk.d->id_trans, sumas[k], false,
                    [&pk](const Decimal& neto) { return pk.memo->obtener(neto); });
    }
    // An empty tree sums to zeros, which would leave every sum as it is.
    if (sp.sub_partidas.empty()) continue;
    std::array<Decimal, MAX_UNA_VISITA> anidadas{};
    repartir_sub_partidas_en_una_visita(ctx, sp.sub_partidas, plan, anidadas.data());
    for (std::size_t k = 0; k < plan.size(); ++k) sumas[k] = sumar(sumas[k], anidadas[k]);
  }
}

/// Step 5 for every account discount, the lines before the last `cola`
/// active ones visited once for all of them: each discount's factor depends
/// on what the ones before it took, and that is known before any share is
/// given when each discount takes exactly its amount (its residue placed
/// whole) and no residue reaches those lines while later discounts remain,
/// whose shares there would then have been worked out on other nets. The
/// last lines, where the residues go, get their shares discount by discount
/// after the walk. Each item's operations, and each discount's sums, come in
/// the order of the walk discount by discount, so every digit is the same.
/// Where a discount does not take its amount, a residue reaches the early
/// lines, a share is missing (it would take a new id out of order) or a sum
/// fails, what this did is undone and false returned: the caller then gives
/// the discounts one by one. False without a change where it would not pay.
bool repartir_en_una_visita(const sistema::Contexto& ctx, Cuenta& cuenta, SumasMontos& s, std::size_t cola) {
  std::vector<Partida>& partidas = cuenta.partidas;
  const std::size_t n = partidas.size();
  std::size_t inicio_cola = n;
  for (std::size_t activas = 0; inicio_cola > 0 && activas < cola;)
    if (partidas[--inicio_cola].activo) ++activas;
  if (inicio_cola == 0) return false;

  // The discounts and their factors, each on the base the earlier ones leave
  // when they take exactly their amounts.
  thread_local std::vector<Plan> plan;
  thread_local std::vector<const std::string*> claves;
  plan.clear();
  claves.clear();
  try {
    Decimal glob = s.desc_glob;
    for (auto& [clave, d] : cuenta.descuentos) {
      if (!d.activo || d.tipo != TipoDescuento::C) continue;
      const Decimal base = restar(restar(s.subtotal, s.desc_indv), glob);
      if (base.es_cero()) break;
      plan.push_back(Plan{&d, factor_descuento(d, base), nullptr});
      claves.push_back(&d.id_trans);
      glob = sumar(glob, plan.back().fa.a);
    }
  } catch (const ErrorMonto&) {
    return false;
  }
  if (plan.size() < 2 || plan.size() > MAX_UNA_VISITA) return false;
  std::array<MemoFactor, MAX_UNA_VISITA>& memos = memos_factor();
  for (std::size_t k = 0; k < plan.size(); ++k) {
    memos[k].vaciar(plan[k].fa.f);
    plan[k].memo = &memos[k];
  }
  // A line added last has no shares yet: given one by one at once.
  for (std::size_t i = n; i-- > inicio_cola;) {
    Partida& p = partidas[i];
    if (!p.activo) continue;
    for (const std::string* clave : claves)
      if ((!p.montos.subtotal.es_cero() && buscar_parte(p.descuentos, *clave) == nullptr) ||
          falta_en_sub_partidas(p.sub_partidas, *clave))
        return false;
    break;
  }

  // What step 2 to 4 left on the lines, to undo the walk.
  thread_local std::vector<Decimal> desc_antes;
  desc_antes.resize(n);
  for (std::size_t i = 0; i < n; ++i) desc_antes[i] = partidas[i].montos.desc;
  const Decimal glob_antes = s.desc_glob;

  // Undoing puts back what steps 2 to 4 left: each line's discount, every
  // share of these discounts inactive with zeros (step 2 left them so and
  // only this step gives them), every sub-line's discount 0 (the same) and
  // the discounts' amounts 0 (step 1).
  const auto deshacer = [&] {
    for (std::size_t i = 0; i < n; ++i) {
      Partida& p = partidas[i];
      if (!p.activo) continue;
      p.montos.desc = desc_antes[i];
      reiniciar_partes_de(p.descuentos, claves);
      deshacer_sub_partidas(p.sub_partidas, claves);
    }
    for (const Plan& k : plan) k.d->monto = Decimal();
    s.desc_glob = glob_antes;
    return false;
  };

  std::vector<DescuentoPartida*>& dadas = dadas_de_hilo();
  dadas.assign(n, nullptr);
  const std::size_t ultimo = plan.size() - 1;
  try {
    for (std::size_t i = 0; i < inicio_cola; ++i) {
      Partida& p = partidas[i];
      if (!p.activo) continue;
      // The line's shares, then its sub-lines' in one walk of their tree;
      // each discount adds the line's share and then its sub-lines' sum, as
      // dar_parte_linea does.
      for (std::size_t k = 0; k < plan.size(); ++k) {
        const Plan& pk = plan[k];
        DescuentoPartida* rec = dar_parte_con(ctx, p.montos, p.descuentos, p.mult, pk.d->id_trans, pk.d->monto, false,
                                              [&pk](const Decimal& neto) { return pk.memo->obtener(neto); });
        if (k == ultimo) dadas[i] = rec;
      }
      std::array<Decimal, MAX_UNA_VISITA> sumas{};
      repartir_sub_partidas_en_una_visita(ctx, p.sub_partidas, plan, sumas.data());
      for (std::size_t k = 0; k < plan.size(); ++k) plan[k].d->monto = sumar(plan[k].d->monto, sumas[k]);
    }
    for (std::size_t k = 0; k < plan.size(); ++k) {
      Descuento& d = *plan[k].d;
      for (std::size_t i = inicio_cola; i < n; ++i)
        if (partidas[i].activo) dadas[i] = dar_parte_linea(ctx, partidas[i], d.id_trans, plan[k].fa.f, d.monto, false);
      const Decimal resto = repartir_resto(cuenta, d, restar(plan[k].fa.a, d.monto), dadas, inicio_cola, n);
      if (k < ultimo) {
        if (!resto.es_cero() || d.monto.bits() != plan[k].fa.a.bits()) return deshacer();
      } else {
        repartir_resto(cuenta, d, resto, dadas, 0, inicio_cola);
      }
      s.desc_glob = sumar(s.desc_glob, d.monto);
    }
  } catch (const FaltaParte&) {
    return deshacer();
  } catch (const ErrorMonto&) {
    return deshacer();
  }
  return true;
}

}  // namespace

/// What a computation may change in an account, kept so that a failed one
/// can be undone: every amount and share field it writes, the number of
/// shares of every line and of every sub-line it reaches (it only appends
/// shares; a sub-line with mu 0 and all below it it never writes) and the number
/// of applied discounts (it only appends promotion entries). Much cheaper
/// than a copy of the account: no text, no note and no stamp is copied.
/// The account's own fields, discounts and service extras are kept when it
/// is made; the lines one by one as the computation first reaches them. The
/// storage is one per thread and keeps its capacity from one computation to
/// the next, so a recomputation allocates nothing here.
class Respaldo {
 public:
  explicit Respaldo(const Cuenta& c) : a_(almacen()) {
    a_.n = 0;
    a_.nb = 0;
    a_.tamanos.clear();
    a_.cancelaciones.clear();
    for (const Decimal* d : {&c.subtotal, &c.desc_indv, &c.desc_glob, &c.srvex, &c.total, &c.imp1, &c.imp2})
      poner(*d);
    a_.tamanos.push_back(c.descuentos.size());
    for (const auto& [clave, d] : c.descuentos) {
      poner(d.monto);
      *bandera(1) = d.activo;
      a_.cancelaciones.push_back(d.respon_can);
    }
    for (const auto& [clave, sx] : c.servicios_extras) guardar(sx.montos);
  }

  /// Adds the next line of the account, with its shares and the sub-lines
  /// the computation writes, before the computation changes it. Only lines
  /// added whole are put back: one whose backup failed midway is unchanged.
  void guardar(const Partida& p) {
    guardar(p.montos);
    guardar(p.descuentos);
    guardar(p.sub_partidas);
    ++lineas_;
  }

  /// Puts every kept value back; never fails.
  void restaurar(Cuenta& c) const noexcept {
    std::size_t n = 0, b = 0, t = 0, k = 0;
    for (Decimal* d : {&c.subtotal, &c.desc_indv, &c.desc_glob, &c.srvex, &c.total, &c.imp1, &c.imp2})
      *d = a_.numeros[n++];
    const std::size_t entradas = a_.tamanos[t++];
    while (c.descuentos.size() > entradas) {
      const std::string clave = c.descuentos.en(c.descuentos.size() - 1).first;
      c.descuentos.quitar(clave);
    }
    for (auto& [clave, d] : c.descuentos) {
      d.monto = a_.numeros[n++];
      d.activo = a_.banderas[b++] != 0;
      d.respon_can = a_.cancelaciones[k++];
    }
    for (auto& [clave, sx] : c.servicios_extras) restaurar(sx.montos, n);
    for (std::size_t i = 0; i < lineas_; ++i) {
      Partida& p = c.partidas[i];
      restaurar(p.montos, n);
      restaurar(p.descuentos, n, b, t);
      restaurar(p.sub_partidas, n, b, t);
    }
  }

 private:
  /// Room for `k` more numbers; the storage only grows.
  Decimal* sitio(std::size_t k) {
    if (a_.n + k > a_.numeros.size()) a_.numeros.resize(std::max<std::size_t>(2 * a_.numeros.size(), a_.n + k + 64));
    Decimal* d = a_.numeros.data() + a_.n;
    a_.n += k;
    return d;
  }
  void poner(const Decimal& d) { *sitio(1) = d; }
  /// Room for `k` more flags, as for numbers.
  std::uint8_t* bandera(std::size_t k) {
    if (a_.nb + k > a_.banderas.size())
      a_.banderas.resize(std::max<std::size_t>(2 * a_.banderas.size(), a_.nb + k + 64));
    std::uint8_t* f = a_.banderas.data() + a_.nb;
    a_.nb += k;
    return f;
  }
  void guardar(const Montos& m) {
    Decimal* d = sitio(5);
    d[0] = m.subtotal;
    d[1] = m.desc;
    d[2] = m.total;
    d[3] = m.imp1;
    d[4] = m.imp2;
  }
  void guardar(const std::vector<DescuentoPartida>& partes) {
    a_.tamanos.push_back(partes.size());
    Decimal* d = sitio(3 * partes.size());
    std::uint8_t* f = bandera(partes.size());
    for (const auto& p : partes) {
      *d++ = p.cant;
      *d++ = p.afectado;
      *d++ = p.monto;
      *f++ = p.activo;
    }
  }
  // A sub-line with mu 0 and all below it are never written.
  void guardar(const std::vector<SubPartida>& subs) {
    for (const auto& sp : subs) {
      if (sp.mu.es_cero()) continue;
      guardar(sp.montos);
      guardar(sp.descuentos);
      guardar(sp.sub_partidas);
    }
  }

  void restaurar(Montos& m, std::size_t& n) const noexcept {
    for (Decimal* d : {&m.subtotal, &m.desc, &m.total, &m.imp1, &m.imp2}) *d = a_.numeros[n++];
  }
  void restaurar(std::vector<DescuentoPartida>& partes, std::size_t& n, std::size_t& b, std::size_t& t) const noexcept {
    partes.erase(partes.begin() + static_cast<std::ptrdiff_t>(a_.tamanos[t++]), partes.end());
    for (auto& p : partes) {
      p.cant = a_.numeros[n++];
      p.afectado = a_.numeros[n++];
      p.monto = a_.numeros[n++];
      p.activo = a_.banderas[b++] != 0;
    }
  }
  void restaurar(std::vector<SubPartida>& subs, std::size_t& n, std::size_t& b, std::size_t& t) const noexcept {
    for (auto& sp : subs) {
      if (sp.mu.es_cero()) continue;
      restaurar(sp.montos, n);
      restaurar(sp.descuentos, n, b, t);
      restaurar(sp.sub_partidas, n, b, t);
    }
  }

  struct Almacen {
    std::vector<Decimal> numeros;                       // amounts, in visiting order (the first n)
    std::size_t n = 0;
    std::vector<std::uint8_t> banderas;                 // `activo` flags, in visiting order (bytes: no bit masking; the first nb)
    std::size_t nb = 0;
    std::vector<std::size_t> tamanos;                   // entry and share counts
    std::vector<std::optional<Responsable>> cancelaciones;  // `respon_can` of the discounts
  };
  static Almacen& almacen() {
    thread_local Almacen a;
    return a;
  }

  Almacen& a_;
  std::size_t lineas_ = 0;  // lines added whole, from the first
};

void calcular_en(Cuenta& cuenta, const sistema::Contexto& ctx, std::size_t cola, Respaldo* respaldo) {
  SumasMontos s;
  memo_partes().nueva_vuelta();
  memo_impuestos().nueva_vuelta();

  // 1. Discounts back to nothing; promotions wait to be found again.
  for (auto& [clave, d] : cuenta.descuentos) {
    d.monto = Decimal();
    if (d.tipo == TipoDescuento::G) d.activo = false;
  }

  // 2. Line amounts.
  for (auto& p : cuenta.partidas) {
    if (respaldo != nullptr) respaldo->guardar(p);
    p.montos.subtotal = r2_producto(multiplicar(p.mult, p.cant), p.pu);
    p.montos.desc = Decimal();
    reiniciar_partes(p.descuentos);
    const Decimal sub = calcular_sub_partidas(p.sub_partidas, p.mult);
    if (p.activo) s.subtotal = sumar(s.subtotal, sumar(p.montos.subtotal, sub));
  }

  // 3. Line discounts; without an active one in the account no line has
  // anything to look up.
  bool hay_de_partida = false;
  for (const auto& [clave, d] : cuenta.descuentos)
    if (d.activo && d.tipo == TipoDescuento::I) hay_de_partida = true;
  if (hay_de_partida) {
    for (auto& p : cuenta.partidas)
      if (p.activo && !p.montos.subtotal.es_cero()) descuentos_de_partida(cuenta, p, s.desc_indv);
  }

  // 4. Automatic promotions, with the catalogue's discount table held.
  if (!cuenta.precuenta) {
    auto tabla = ctx.sistema.descuentos->bloquear();
    aplicar_promociones(cuenta, ctx, *tabla, s.desc_indv);
  }

  // 5. Account discounts, each on what the earlier ones left.
  if (!repartir_en_una_visita(ctx, cuenta, s, cola)) {
    for (auto& [clave, d] : cuenta.descuentos) {
      if (!d.activo || d.tipo != TipoDescuento::C) continue;
      const Decimal base = restar(restar(s.subtotal, s.desc_indv), s.desc_glob);
      if (base.es_cero()) break;
      repartir_descuento_cuenta(ctx, cuenta, d, base);
      s.desc_glob = sumar(s.desc_glob, d.monto);
    }
  }

  // 6. Totals and taxes.
  for (auto& p : cuenta.partidas) {
    SumasMontos* sumas = p.activo ? &s : nullptr;
    calcular_impuestos(p.montos, p.tasas_imp, sumas);
    calcular_impuestos_sub_partidas(p.sub_partidas, sumas);
  }

  // 7. Service extras; a percentage one on the total so far.
  for (auto& [clave, sx] : cuenta.servicios_extras) {
    if (!sx.activo) {
      sx.montos.subtotal = Decimal();
    } else if (sx.persp == Perspectiva::Porc) {
      sx.montos.subtotal = dividir(multiplicar(s.total, sx.valor_persp), CIEN);
    } else {
      sx.montos.subtotal = sx.valor_persp;
    }
    calcular_impuestos(sx.montos, sx.tasas_imp, &s);
    s.srvex = sumar(s.srvex, sx.montos.total);
  }

  // 8. The account.
  cuenta.subtotal = s.subtotal;
  cuenta.desc_indv = s.desc_indv;
  cuenta.desc_glob = s.desc_glob;
  cuenta.srvex = s.srvex;
  cuenta.total = s.total;
  cuenta.imp1 = r2(s.imp1);
  cuenta.imp2 = r2(s.imp2);
}

}  // namespace detalle

using namespace detalle;

Decimal calcular_sub_partidas(std::vector<SubPartida>& sub_partidas, const Decimal& m) {
  Decimal suma;
  for (auto& sp : sub_partidas) {
    if (sp.mu.es_cero()) continue;
    sp.montos.subtotal = r2_producto(m, sp.mu);
    sp.montos.desc = Decimal();
    reiniciar_partes(sp.descuentos);
    const Decimal anidadas = calcular_sub_partidas(sp.sub_partidas, m);
    suma = sumar(suma, sumar(sp.montos.subtotal, anidadas));
  }
  return suma;
}

Decimal repartir_descuento_sub_partidas(const sistema::Contexto& ctx, std::vector<SubPartida>& sub_partidas,
                                        const std::string& id_trans, const Decimal& f, bool crear) {
  Decimal suma;
  for (auto& sp : sub_partidas) {
    // A sub-line with mu 0 keeps its stored amounts untouched by step 2, so a
    // share here would pile up on its stored desc with every recomputation
    // and count in the discount without counting in the total.
    if (sp.mu.es_cero()) continue;
    dar_parte(ctx, sp.montos, sp.descuentos, sp.cant, id_trans, f, suma, crear);
    suma = sumar(suma, repartir_descuento_sub_partidas(ctx, sp.sub_partidas, id_trans, f, crear));
  }
  return suma;
}

Decimal impuesto_incluido(const Decimal& x, const Decimal& r) {
  if (r.es_cero() || r.es_negativo()) return Decimal();
  return multiplicar(dividir(x, sumar(UNO, r)), r);
}

namespace {

/// round6(impuesto_incluido(x, r)), the product and its rounding in one
/// step where the product allows.
Decimal impuesto_incluido_r6(const Decimal& x, const Decimal& r) {
  if (r.es_cero() || r.es_negativo()) return Decimal();
  // 1 + r once for the run of items that share a rate (the same digits and
  // scale as the sum each time).
  thread_local Decimal ultima_tasa;
  thread_local Decimal uno_mas_tasa = UNO;
  if (r.mantisa() != ultima_tasa.mantisa() || r.escala() != ultima_tasa.escala() || r.signo() != ultima_tasa.signo()) {
    uno_mas_tasa = sumar(UNO, r);
    ultima_tasa = r;
  }
  Decimal imp;
  if (dividir(x, uno_mas_tasa).multiplicar_redondeado(r, 6, imp)) [[likely]]
    return imp;
  return r6(impuesto_incluido(x, r));
}

/// The same, from the memo of this computation where the operands repeat.
Decimal impuesto_r6(const Decimal& x, const Decimal& r) {
  if (r.es_cero() || r.es_negativo()) return Decimal();
  return memo_impuestos().obtener(x, r, impuesto_incluido_r6);
}

}  // namespace

void calcular_impuestos(Montos& montos, const TasasImpuestos& tasas, SumasMontos* sumas) {
  montos.total = restar(montos.subtotal, montos.desc);
  montos.imp1 = impuesto_r6(montos.total, tasas.imp1);
  montos.imp2 = impuesto_r6(montos.total, tasas.imp2);
  if (sumas != nullptr) {
    sumas->total = sumar(sumas->total, montos.total);
    sumas->imp1 = sumar(sumas->imp1, montos.imp1);
    sumas->imp2 = sumar(sumas->imp2, montos.imp2);
  }
}

void calcular_impuestos_sub_partidas(std::vector<SubPartida>& sub_partidas, SumasMontos* sumas) {
  for (auto& sp : sub_partidas) {
    if (sp.mu.es_cero()) continue;
    calcular_impuestos(sp.montos, sp.tasas_imp, sumas);
    calcular_impuestos_sub_partidas(sp.sub_partidas, sumas);
  }
}

namespace {

void sumar_montos_en(const std::vector<SubPartida>& sub_partidas, Montos& m) {
  for (const auto& sp : sub_partidas) {
    if (sp.mu.es_cero()) continue;
    m.subtotal = sumar(m.subtotal, sp.montos.subtotal);
    m.desc = sumar(m.desc, sp.montos.desc);
    m.total = sumar(m.total, sp.montos.total);
    m.imp1 = sumar(m.imp1, sp.montos.imp1);
    m.imp2 = sumar(m.imp2, sp.montos.imp2);
    sumar_montos_en(sp.sub_partidas, m);
  }
}

}  // namespace

Montos sumar_montos_cuentas(const Partida& partida) {
  Montos m;
  try {
    sumar_montos_en(partida.sub_partidas, m);
  } catch (const ErrorMonto&) {
    // Amounts that the computation produced always add up within the
    // account's own totals; a sum beyond the decimal type cannot come from
    // it, and the reports show nothing for such a line.
    return Montos{};
  }
  return m;
}

Resultado<void> calcular_montos(Cuenta& cuenta, const sistema::Contexto& ctx) {
  // In place, with what it may change kept aside: a failure puts it back.
  try {
    Respaldo respaldo(cuenta);
    try {
      calcular_en(cuenta, ctx, COLA_REPARTO, &respaldo);
    } catch (const ErrorMonto& e) {
      respaldo.restaurar(cuenta);
      return falla(fmt::format("No se pudieron calcular los montos de la cuenta: {}", e.texto));
    } catch (const std::exception& e) {
      respaldo.restaurar(cuenta);
      return falla(fmt::format("No se pudieron calcular los montos de la cuenta: {}", e.what()));
    }
  } catch (const std::exception& e) {
    // Not even the backup could be made: nothing was changed.
    return falla(fmt::format("No se pudieron calcular los montos de la cuenta: {}", e.what()));
  }
  reindexar_partidas(cuenta);
  return {};
}

Resultado<void> calc_pagado_y_guardar(Cuenta& cuenta, const sistema::Contexto& ctx) {
  auto r = sumar_pagos(cuenta);
  if (!r) return falla(fmt::format("No se pudieron sumar los pagos de la cuenta: {}", r.error()));
  return guardar_cuenta(ctx, cuenta);
}

}  // namespace basedatos::cuentas
