#include "basedatos/cuentas_montos.hpp"

#include <exception>
#include <utility>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/promociones.hpp"
#include "modelo/descuentos.hpp"
#include "sistema/ids.hpp"

namespace basedatos::cuentas {

namespace detalle {

namespace {

Decimal o_error(Resultado<Decimal> r) {
  if (!r) throw ErrorMonto{std::move(r.error())};
  return *r;
}

const Decimal CIEN(100);
const Decimal UNO(1);

}  // namespace

Decimal sumar(const Decimal& a, const Decimal& b) { return o_error(a.sumar(b)); }
Decimal restar(const Decimal& a, const Decimal& b) { return o_error(a.restar(b)); }
Decimal multiplicar(const Decimal& a, const Decimal& b) { return o_error(a.multiplicar(b)); }
Decimal dividir(const Decimal& a, const Decimal& b) { return o_error(a.dividir(b)); }

std::string id_nuevo(const sistema::Contexto& ctx) {
  auto id = sistema::nuevo_id(ctx);
  if (!id) throw ErrorMonto{std::move(id.error())};
  return std::move(*id);
}

DescuentoPartida* buscar_parte(std::vector<DescuentoPartida>& partes, const std::string& id_trans) {
  for (auto& p : partes)
    if (p.id_trans == id_trans) return &p;
  return nullptr;
}

Resultado<void> cambiar_en_copia(Cuenta& cuenta, const std::function<Resultado<void>(Cuenta&)>& cambio) {
  try {
    Cuenta copia = cuenta;
    auto r = cambio(copia);
    if (!r) return r;
    cuenta = std::move(copia);
    return {};
  } catch (const ErrorMonto& e) {
    return falla("No se pudieron calcular los montos de la cuenta: " + e.texto);
  } catch (const std::exception& e) {
    return falla(std::string("No se pudieron calcular los montos de la cuenta: ") + e.what());
  }
}

/// Step 2.2: a share before the computation fills it.
void reiniciar_partes(std::vector<DescuentoPartida>& partes) {
  for (auto& p : partes) {
    p.cant = Decimal();
    p.afectado = Decimal();
    p.monto = Decimal();
    p.activo = false;
  }
}

namespace {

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

/// Step 5: one account discount, spread over the active lines.
void repartir_descuento_cuenta(const sistema::Contexto& ctx, Cuenta& cuenta, Descuento& d, const Decimal& base) {
  Decimal a;
  Decimal f;
  if (d.persp == Perspectiva::Porc) {
    f = dividir(d.valor_persp, CIEN);
    a = r2(multiplicar(base, f));
  } else {
    a = menor(r2(d.valor_persp), base);
    f = dividir(a, base);
  }

  // Which share each line got from this discount in this computation, so
  // that the residue only moves onto shares given now.
  std::vector<DescuentoPartida*> dadas(cuenta.partidas.size(), nullptr);
  for (std::size_t i = 0; i < cuenta.partidas.size(); ++i) {
    Partida& p = cuenta.partidas[i];
    if (!p.activo) continue;
    const Decimal neto = restar(p.montos.subtotal, p.montos.desc);
    if (!neto.es_cero()) {
      const Decimal parte = r2(multiplicar(neto, f));
      if (!parte.es_cero()) {
        DescuentoPartida* rec = buscar_parte(p.descuentos, d.id_trans);
        if (rec == nullptr) {
          DescuentoPartida nueva;
          nueva.id = id_nuevo(ctx);
          nueva.id_trans = d.id_trans;
          p.descuentos.push_back(std::move(nueva));
          rec = &p.descuentos.back();
        }
        rec->activo = true;
        rec->cant = p.mult;
        rec->afectado = p.mult;
        rec->monto = parte;
        dadas[i] = rec;
        p.montos.desc = sumar(p.montos.desc, parte);
        d.monto = sumar(d.monto, parte);
      }
    }
    d.monto = sumar(d.monto, repartir_descuento_sub_partidas(ctx, p.sub_partidas, d.id_trans, f));
  }

  // The rounding residue goes onto the lines that got a share now, from the
  // last one back: a positive residue at most doubles a share, a negative
  // one takes a share down to 0 at most (never below: a share is never a
  // surcharge) and goes on with the line before; what is left after the
  // first line is dropped.
  Decimal resto = restar(a, d.monto);
  for (std::size_t i = cuenta.partidas.size(); i-- > 0 && !resto.es_cero();) {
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
}

}  // namespace

void calcular_en(Cuenta& cuenta, const sistema::Contexto& ctx) {
  SumasMontos s;

  // 1. Discounts back to nothing; promotions wait to be found again.
  for (auto& [clave, d] : cuenta.descuentos) {
    d.monto = Decimal();
    if (d.tipo == TipoDescuento::G) d.activo = false;
  }

  // 2. Line amounts.
  for (auto& p : cuenta.partidas) {
    p.montos.subtotal = r2(multiplicar(multiplicar(p.mult, p.cant), p.pu));
    p.montos.desc = Decimal();
    reiniciar_partes(p.descuentos);
    const Decimal sub = calcular_sub_partidas(p.sub_partidas, p.mult);
    if (p.activo) s.subtotal = sumar(s.subtotal, sumar(p.montos.subtotal, sub));
  }

  // 3. Line discounts.
  for (auto& p : cuenta.partidas)
    if (p.activo && !p.montos.subtotal.es_cero()) descuentos_de_partida(cuenta, p, s.desc_indv);

  // 4. Automatic promotions, with the catalogue's discount table held.
  if (!cuenta.precuenta) {
    auto tabla = ctx.sistema.descuentos->bloquear();
    aplicar_promociones(cuenta, ctx, *tabla, s.desc_indv);
  }

  // 5. Account discounts, each on what the earlier ones left.
  for (auto& [clave, d] : cuenta.descuentos) {
    if (!d.activo || d.tipo != TipoDescuento::C) continue;
    const Decimal base = restar(restar(s.subtotal, s.desc_indv), s.desc_glob);
    if (base.es_cero()) break;
    repartir_descuento_cuenta(ctx, cuenta, d, base);
    s.desc_glob = sumar(s.desc_glob, d.monto);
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
    sp.montos.subtotal = r2(multiplicar(m, sp.mu));
    sp.montos.desc = Decimal();
    reiniciar_partes(sp.descuentos);
    const Decimal anidadas = calcular_sub_partidas(sp.sub_partidas, m);
    suma = sumar(suma, sumar(sp.montos.subtotal, anidadas));
  }
  return suma;
}

Decimal repartir_descuento_sub_partidas(const sistema::Contexto& ctx, std::vector<SubPartida>& sub_partidas,
                                        const std::string& id_trans, const Decimal& f) {
  Decimal suma;
  for (auto& sp : sub_partidas) {
    // A sub-line with mu 0 keeps its stored amounts untouched by step 2, so a
    // share here would pile up on its stored desc with every recomputation
    // and count in the discount without counting in the total.
    if (sp.mu.es_cero()) continue;
    const Decimal neto = restar(sp.montos.subtotal, sp.montos.desc);
    if (!neto.es_cero()) {
      const Decimal parte = r2(multiplicar(neto, f));
      if (!parte.es_cero()) {
        DescuentoPartida* rec = buscar_parte(sp.descuentos, id_trans);
        if (rec == nullptr) {
          DescuentoPartida nueva;
          nueva.id = id_nuevo(ctx);
          nueva.id_trans = id_trans;
          sp.descuentos.push_back(std::move(nueva));
          rec = &sp.descuentos.back();
        }
        rec->activo = true;
        rec->cant = sp.cant;
        rec->afectado = sp.cant;
        rec->monto = parte;
        sp.montos.desc = sumar(sp.montos.desc, parte);
        suma = sumar(suma, parte);
      }
    }
    suma = sumar(suma, repartir_descuento_sub_partidas(ctx, sp.sub_partidas, id_trans, f));
  }
  return suma;
}

Decimal impuesto_incluido(const Decimal& x, const Decimal& r) {
  if (!(r > Decimal())) return Decimal();
  return multiplicar(dividir(x, sumar(UNO, r)), r);
}

void calcular_impuestos(Montos& montos, const TasasImpuestos& tasas, SumasMontos* sumas) {
  montos.total = restar(montos.subtotal, montos.desc);
  montos.imp1 = r6(impuesto_incluido(montos.total, tasas.imp1));
  montos.imp2 = r6(impuesto_incluido(montos.total, tasas.imp2));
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
  auto r = cambiar_en_copia(cuenta, [&](Cuenta& c) -> Resultado<void> {
    calcular_en(c, ctx);
    return {};
  });
  if (r) reindexar_partidas(cuenta);
  return r;
}

Resultado<void> calc_pagado_y_guardar(Cuenta& cuenta, const sistema::Contexto& ctx) {
  auto r = sumar_pagos(cuenta);
  if (!r) return falla("No se pudieron sumar los pagos de la cuenta: " + r.error());
  return guardar_cuenta(ctx, cuenta);
}

}  // namespace basedatos::cuentas
