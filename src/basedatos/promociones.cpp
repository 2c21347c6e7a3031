#include "basedatos/promociones.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/tiempo.hpp"

namespace basedatos::cuentas {

using namespace detalle;
using librerias::Decimal;
using modelo::descuentos::Grupo;

namespace {

const Decimal CIEN(100);

/// Units of one line put into a group.
struct Articulo {
  std::size_t linea = 0;  // position of the line in the account
  Decimal unidades;       // its available units when collected
};

/// The lines one group collected within a bucket.
struct Entrada {
  std::size_t grupo = 0;           // position of the group in the rule
  std::vector<Articulo> articulos;  // in line order until sorted by price
  Decimal suma;                    // units collected
};

/// One pool of a promotion: its group entries in creation order.
using Cubeta = std::span<Entrada>;

/// The storage of the pools while one promotion is collected, kept from one
/// promotion to the next with the capacity of every list: a pool's entries
/// are the first `usadas` of its list.
struct Cubetas {
  struct Lista {
    std::vector<Entrada> entradas;
    std::size_t usadas = 0;
    Cubeta en_uso() { return Cubeta(entradas.data(), usadas); }
  };
  librerias::MapaOrdenado<std::int64_t, std::size_t> por_clave;  // pool key -> its list, in creation order
  std::vector<Lista> listas;                                     // the first por_clave.size() in use

  void vaciar() {
    por_clave.clear();
    ultima_valida = false;
    for (auto& l : listas) l.usadas = 0;
  }
  /// The pool's list, created empty the first time its key comes (the
  /// last key asked for is kept: lines of one pool often come in a run).
  Lista& de(std::int64_t clave) {
    if (ultima_valida && clave == ultima_clave) return listas[ultima_lista];
    auto [pos, nueva] = por_clave.emplazar(clave);
    if (nueva) {
      *pos = por_clave.size() - 1;
      if (listas.size() < por_clave.size()) listas.emplace_back();
    }
    ultima_valida = true;
    ultima_clave = clave;
    ultima_lista = *pos;
    return listas[*pos];
  }
  bool ultima_valida = false;
  std::int64_t ultima_clave = 0;
  std::size_t ultima_lista = 0;
  /// The pool's entry for group `g`, appended empty when missing.
  static Entrada& entrada(Lista& l, std::size_t g) {
    for (std::size_t k = 0; k < l.usadas; ++k)
      if (l.entradas[k].grupo == g) return l.entradas[k];
    if (l.usadas == l.entradas.size()) l.entradas.emplace_back();
    Entrada& e = l.entradas[l.usadas++];
    e.grupo = g;
    e.articulos.clear();
    e.suma = Decimal();
    return e;
  }
};

/// The key of the one bucket shared by every line of a promotion that does
/// not pool by article (article ids are 32-bit, so this one never clashes).
constexpr std::int64_t CUBETA_UNICA = std::numeric_limits<std::int64_t>::min();

bool positivo(const Decimal& x) { return !x.es_cero() && !x.es_negativo(); }

/// The units of a line that its shares cover (the sum of their `cant`).
Decimal cubiertas(const Partida& p) {
  Decimal suma;
  for (const auto& parte : p.descuentos)
    if (!parte.cant.es_cero()) suma = sumar(suma, parte.cant);
  return suma;
}

bool admitida(const modelo::descuentos::Descuento& promo, const Partida& p) {
  if (!promo.admite_fecha(p.registro.fecha)) return false;
  if (promo.horarios && !promo.admite_hora(librerias::tiempo::dia_semana(p.registro.fecha), p.registro.hora))
    return false;
  return promo.reglas_agrupacion->admite_modo(p.mod_ord);
}

/// Whole promotions in `suma` units of a group that needs `acumular` each.
Decimal completas(const Decimal& suma, const Decimal& acumular) {
  auto entero = dividir(suma, acumular).a_entero();
  if (!entero) throw ErrorMonto{std::move(entero.error())};
  Decimal k(*entero);
  // A quotient rounded up in its last digit must not count one too many.
  if (multiplicar(k, acumular) > suma) k = restar(k, Decimal(1));
  return k;
}

/// The amount the group's action gives to `aff` units of the line.
Decimal monto_accion(const Grupo& g, const Partida& p, const Decimal& aff) {
  if (aff.es_cero() || !g.accion) return Decimal();
  const Decimal bruto = r2(multiplicar(aff, p.pu));
  switch (g.accion->tipo) {
    case modelo::TipoAfectacion::DescPorc:
      return r2(dividir(multiplicar(bruto, g.accion->valor), CIEN));
    case modelo::TipoAfectacion::DescMonto:
      return menor(r2(g.accion->valor), bruto);
    case modelo::TipoAfectacion::NuevoPU:
      return descuento_nuevo_pu(aff, bruto, g.accion->valor);
  }
  return Decimal();
}

/// The promotion's entry in the account: found by its catalogue id the
/// first time it is needed in this computation, created when missing.
class EntradaCuenta {
 public:
  EntradaCuenta(Cuenta& cuenta, const sistema::Contexto& ctx, const modelo::descuentos::Descuento& promo,
                std::int32_t id_promo)
      : cuenta_(cuenta), ctx_(ctx), promo_(promo), id_promo_(id_promo) {}

  /// Adds `monto` to the entry (active again, not cancelled); its key.
  const std::string& sumar_monto(const Decimal& monto) {
    Descuento* d = entrada();
    d->activo = true;
    d->monto = sumar(d->monto, monto);
    d->respon_can.reset();
    return clave_;
  }

 private:
  Descuento* entrada() {
    // Kept once found: nothing else adds entries to the account while this
    // promotion is applied, so the entry does not move.
    if (d_ != nullptr) return d_;
    d_ = buscar_o_crear();
    return d_;
  }

  Descuento* buscar_o_crear() {
    for (auto& [clave, d] : cuenta_.descuentos) {
      if (d.id_dsc == id_promo_) {
        clave_ = clave;
        return &d;
      }
    }
    Descuento nuevo;
    nuevo.id_trans = id_nuevo(ctx_);
    nuevo.nom = promo_.nom;
    nuevo.registro = nuevo_sello(ctx_);
    nuevo.id_dsc = id_promo_;
    nuevo.es_manual = false;
    nuevo.persp = Perspectiva::Monto;
    nuevo.tipo = TipoDescuento::G;
    clave_ = nuevo.id_trans;
    cuenta_.descuentos.insertar(clave_, std::move(nuevo));
    return cuenta_.descuentos.buscar(clave_);
  }

  Cuenta& cuenta_;
  const sistema::Contexto& ctx_;
  const modelo::descuentos::Descuento& promo_;
  std::int32_t id_promo_;
  std::string clave_;         // the entry's key once found or created
  Descuento* d_ = nullptr;    // the entry once found or created
};

/// The articles by their line's price, those of one price in the order
/// they came (stable). A group holds few: there it sorts by insertion,
/// which needs no buffer, and gives the order any stable sort gives.
void ordenar_por_precio(const Cuenta& cuenta, std::vector<Articulo>& articulos) {
  const auto antes = [&](const Articulo& a, const Articulo& b) {
    return cuenta.partidas[a.linea].pu < cuenta.partidas[b.linea].pu;
  };
  if (articulos.size() > 32) {
    std::stable_sort(articulos.begin(), articulos.end(), antes);
    return;
  }
  for (std::size_t i = 1; i < articulos.size(); ++i) {
    Articulo x = std::move(articulos[i]);
    std::size_t k = i;
    for (; k > 0 && antes(x, articulos[k - 1]); --k) articulos[k] = std::move(articulos[k - 1]);
    articulos[k] = std::move(x);
  }
}

/// `cubiertas_por_linea` holds, per line, the units its shares cover; it is
/// kept up to date as shares are given.
void aplicar_cubeta(Cuenta& cuenta, const sistema::Contexto& ctx, const std::vector<Grupo>& grupos, Cubeta cubeta,
                    EntradaCuenta& entrada_cuenta, std::vector<Decimal>& cubiertas_por_linea, Decimal& desc_indv) {
  // Whole promotions: the fewest any group holds.
  std::optional<Decimal> n;
  for (std::size_t g = 0; g < grupos.size(); ++g) {
    auto it = std::find_if(cubeta.begin(), cubeta.end(), [&](const Entrada& e) { return e.grupo == g; });
    if (it == cubeta.end()) return;
    const Decimal k = completas(it->suma, grupos[g].acumular);
    if (k.es_cero()) return;
    if (!n || k < *n) n = k;
  }
  if (!n || *n < Decimal(1)) return;

  for (auto& e : cubeta) {
    const Grupo& g = grupos[e.grupo];
    if (positivo(g.afectar) && e.articulos.size() >= 2) ordenar_por_precio(cuenta, e.articulos);
    const Decimal usadas = multiplicar(*n, g.acumular);
    Decimal pendientes = multiplicar(*n, g.afectar);
    Decimal consumidas;
    for (const auto& art : e.articulos) {
      Partida& p = cuenta.partidas[art.linea];
      Decimal q = art.unidades;
      if (sumar(consumidas, q) > usadas) q = restar(usadas, consumidas);
      consumidas = sumar(consumidas, q);
      Decimal aff;
      if (positivo(pendientes)) {
        aff = menor(pendientes, q);
        pendientes = restar(pendientes, aff);
      }
      const Decimal monto = monto_accion(g, p, aff);

      const std::string& clave = entrada_cuenta.sumar_monto(monto);
      DescuentoPartida* parte = &parte_o_nueva(ctx, p.descuentos, clave);
      Decimal& cubiertas_linea = cubiertas_por_linea[art.linea];
      cubiertas_linea = sumar(restar(cubiertas_linea, parte->cant), q);
      parte->activo = true;
      parte->cant = q;
      parte->afectado = aff;
      parte->monto = monto;
      p.montos.desc = sumar(p.montos.desc, monto);
      desc_indv = sumar(desc_indv, monto);
      if (consumidas >= usadas) break;
    }
  }
}

}  // namespace

Decimal descuento_nuevo_pu(const Decimal& aff, const Decimal& bruto, const Decimal& valor) {
  // The affected units cost round2(aff × the new price) together; the
  // discount is what that takes off their gross. A new price above the
  // line's own would make the discount negative (a surcharge): it grants 0.
  // A negative new price would make the units cost less than nothing: it
  // counts as 0, so the discount is at most the gross. Either way the line
  // never ends with a negative price.
  const Decimal precio = valor.es_negativo() ? Decimal() : valor;
  const Decimal nuevo = r2(multiplicar(aff, precio));
  const Decimal d = restar(bruto, nuevo);
  if (d.es_negativo()) return Decimal();
  return menor(d, bruto);
}

void aplicar_promociones(Cuenta& cuenta, const sistema::Contexto& ctx, const modelo::descuentos::TablaDescuentos& tabla,
                         Decimal& desc_indv) {
  // Available units of a line: its `mult` minus what its shares cover, which
  // each promotion raises for the units it consumes.
  std::vector<Decimal> cubiertas_por_linea;
  cubiertas_por_linea.reserve(cuenta.partidas.size());
  for (const auto& p : cuenta.partidas) cubiertas_por_linea.push_back(cubiertas(p));
  // The active lines by article (article, then line order), so that every
  // promotion reaches the lines of its articles without a walk over all:
  // the articles once each, sorted, and where each one's lines start.
  std::vector<std::pair<std::int32_t, std::size_t>> lineas_por_articulo;
  lineas_por_articulo.reserve(cuenta.partidas.size());
  for (std::size_t i = 0; i < cuenta.partidas.size(); ++i)
    if (cuenta.partidas[i].activo) lineas_por_articulo.emplace_back(cuenta.partidas[i].id_art, i);
  std::sort(lineas_por_articulo.begin(), lineas_por_articulo.end());
  std::vector<std::int32_t> articulos;
  std::vector<std::size_t> inicio_articulo;  // one more than `articulos`: the end
  for (std::size_t k = 0; k < lineas_por_articulo.size(); ++k) {
    if (k == 0 || lineas_por_articulo[k].first != lineas_por_articulo[k - 1].first) {
      articulos.push_back(lineas_por_articulo[k].first);
      inicio_articulo.push_back(k);
    }
  }
  inicio_articulo.push_back(lineas_por_articulo.size());
  // The group each line takes in one promotion; SIN_GRUPO for none.
  constexpr std::size_t SIN_GRUPO = static_cast<std::size_t>(-1);
  std::vector<std::size_t> grupo_de_linea(cuenta.partidas.size(), SIN_GRUPO);
  // The lines marked with a group, one bit each, so that taking them in
  // line order visits only them.
  std::vector<std::uint64_t> marcadas((cuenta.partidas.size() + 63) / 64, 0);

  // Storage of every promotion's collecting, emptied for each one; one per
  // thread, so that a recomputation reuses its capacity.
  thread_local std::vector<std::pair<std::int32_t, std::size_t>> grupo_de;  // (article, group), first group first
  thread_local Cubetas cubetas;
  for (const auto& [id_promo, promo] : tabla) {
    if (!promo.activo || promo.tipo != TipoDescuento::G || !promo.reglas_agrupacion) continue;
    const auto& regla = *promo.reglas_agrupacion;
    if (regla.grupos.empty() || !regla.es_automatico) continue;
    const bool por_articulo = regla.modo_acumulacion.por_articulo();

    // A. Collecting. Each article goes to the first group that lists it,
    // groups whose `acumular` is not above 0 taking none.
    grupo_de.clear();
    for (std::size_t g = 0; g < regla.grupos.size(); ++g) {
      if (!positivo(regla.grupos[g].acumular)) continue;
      for (std::int32_t art : regla.grupos[g].arts) grupo_de.emplace_back(art, g);
    }
    // The lines of those articles, each marked with its article's first
    // group, then taken in line order.
    std::size_t primera = grupo_de_linea.size(), ultima = 0;
    for (std::size_t k = 0; k < grupo_de.size(); ++k) {
      const std::int32_t art = grupo_de[k].first;
      bool antes = false;
      for (std::size_t j = 0; j < k && !antes; ++j) antes = grupo_de[j].first == art;
      if (antes) continue;
      const auto a = std::lower_bound(articulos.begin(), articulos.end(), art);
      if (a == articulos.end() || *a != art) continue;
      const auto j = static_cast<std::size_t>(a - articulos.begin());
      for (std::size_t m = inicio_articulo[j]; m < inicio_articulo[j + 1]; ++m) {
        const std::size_t i = lineas_por_articulo[m].second;
        grupo_de_linea[i] = grupo_de[k].second;
        marcadas[i / 64] |= std::uint64_t{1} << (i % 64);
        primera = std::min(primera, i);
        ultima = std::max(ultima, i);
      }
    }
    cubetas.vaciar();
    // Nothing is marked where `primera` stayed at the end (an account with
    // no lines too).
    const bool alguna = primera <= ultima && primera < grupo_de_linea.size();
    for (std::size_t w = primera / 64; alguna && w <= ultima / 64; ++w) {
      for (std::uint64_t bits = std::exchange(marcadas[w], 0); bits != 0; bits &= bits - 1) {
        const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        if (grupo_de_linea[i] == SIN_GRUPO) continue;
        const std::size_t g = grupo_de_linea[i];
        grupo_de_linea[i] = SIN_GRUPO;
        const Partida& p = cuenta.partidas[i];
        // Lines whose units earlier shares cover whole are passed over without
        // a subtraction.
        if (!(cubiertas_por_linea[i] < p.mult)) continue;
        const Decimal disp = restar(p.mult, cubiertas_por_linea[i]);
        if (!admitida(promo, p)) continue;
        {
          Entrada& e = Cubetas::entrada(cubetas.de(por_articulo ? std::int64_t{p.id_art} : CUBETA_UNICA), g);
          e.articulos.push_back(Articulo{i, disp});
          e.suma = sumar(e.suma, disp);
        }
      }
    }

    // B. Applying, bucket by bucket in creation order.
    EntradaCuenta entrada(cuenta, ctx, promo, id_promo);
    for (const auto& [clave, lista] : cubetas.por_clave)
      aplicar_cubeta(cuenta, ctx, regla.grupos, cubetas.listas[lista].en_uso(), entrada, cubiertas_por_linea,
                     desc_indv);
  }
}

}  // namespace basedatos::cuentas
