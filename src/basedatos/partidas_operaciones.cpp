/*
 * Changes an account's lines, discounts and service extras on a copy, and replaces the account
 * only once the new amounts have been computed. Most changes act on the lines marked
 * `seleccionada`, and a line counts as sent to the kitchen once its `id_ord` is filled. Cancelling
 * and moving lines save the account at once, discount and extra changes save only when every line
 * was sent, and duplicating calls no save here. `trasladar_partidas` locks its two accounts
 * itself; the other operations work on an account the caller passes by reference.
 */
#include "basedatos/partidas_operaciones.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/anulaciones.hpp"
#include "modelo/menus.hpp"
#include "sistema/ids.hpp"
#include "sistema/textos.hpp"

namespace basedatos::cuentas {

namespace {

/// Texts of the line-dialog refusals.
constexpr std::uint32_t TEXTO_SOLO_NO_ORDENADOS = 146;  // "Seleccione solo artículos no ordenados"
constexpr std::uint32_t TEXTO_UN_NO_ORDENADO = 34;      // "Seleccione un artículo no ordenado"
constexpr std::uint32_t TEXTO_ANULACION = 373;          // "Anulación", the kitchen's title

/// A change, its recomputation and its commit; then the article counts.
Resultado<void> cambiar_y_calcular(Cuenta& cuenta, const sistema::Contexto& ctx,
                                   const std::function<Resultado<void>(Cuenta&)>& cambio) {
  // The change and the recomputation run on the same copy, so new lines or discounts never reach
  // the account without matching amounts. A change that fails returns before anything is computed.
  auto r = detalle::cambiar_en_copia(cuenta, [&](Cuenta& c) -> Resultado<void> {
    if (auto hecho = cambio(c); !hecho) return hecho;
    detalle::calcular_en(c, ctx);
    return {};
  });
  // Only a committed change needs new counts; after a failure the account still has its old lines.
  if (r) reindexar_partidas(cuenta);
  return r;
}

/// The save of a discount or service-extra change: only once every line is
/// in the kitchen.
Resultado<void> guardar_si_enviada(const sistema::Contexto& ctx, const Cuenta& cuenta) {
  // Skipping the save is reported as success, so a caller cannot tell from the result whether the
  // account was stored.
  if (!todas_enviadas(cuenta)) return {};
  return guardar_cuenta(ctx, cuenta);
}

// Copies a list of sub-lines and, by recursion, the lists inside them, giving each copy an id of
// its own. The first failure at any depth drops the whole copy.
Resultado<std::vector<SubPartida>> copiar_niveles(const sistema::Contexto& ctx, const std::vector<SubPartida>& origen,
                                                  std::size_t nivel) {
  // The empty check comes before the depth check on purpose: sub-lines at the deepest allowed
  // level call this once more with their empty lists, and that must not count as too deep.
  if (origen.empty()) return std::vector<SubPartida>{};
  if (nivel > MAX_NIVELES_SUB_PARTIDAS) return falla(ERROR_ANIDAMIENTO);
  std::vector<SubPartida> copia;
  copia.reserve(origen.size());
  for (const auto& sp : origen) {
    auto id = sistema::nuevo_id(ctx);
    if (!id) return falla(fmt::format("No se pudo copiar la sub-partida: {}", id.error()));
    auto anidadas = copiar_niveles(ctx, sp.sub_partidas, nivel + 1);
    if (!anidadas) return falla(std::move(anidadas.error()));
    SubPartida n;
    n.id = std::move(*id);
    n.id_go = sp.id_go;
    n.id_art = sp.id_art;
    n.cant = sp.cant;
    n.med = sp.med;
    n.mu = sp.mu;
    n.tasas_imp = sp.tasas_imp;
    n.opcion = sp.opcion;
    n.notas = sp.notas;
    n.sub_partidas = std::move(*anidadas);
    copia.push_back(std::move(n));
  }
  return copia;
}

}  // namespace

// An account without lines passes too, since `all_of` is true for an empty range.
bool todas_enviadas(const Cuenta& cuenta) {
  return std::all_of(cuenta.partidas.begin(), cuenta.partidas.end(),
                     [](const Partida& p) { return !p.id_ord.empty(); });
}

// =============================================================================
// Building and duplicating lines
// =============================================================================

Partida nueva_partida(std::string id, const sistema::Contexto& ctx,
                      const sistema::PorId<modelo::menus::Articulo>& articulos, std::int32_t id_art,
                      const librerias::Decimal& mult, const librerias::Decimal& cant, const librerias::Decimal& pu,
                      std::int32_t mod_ord, std::uint32_t comensal, std::int32_t tiempo) {
  Partida p;
  // An article that is not in the table is no error: the line keeps the default measure and tax
  // rates and still gets the quantities and price given by the caller.
  if (const auto* art = articulos.buscar(id_art)) {
    p.med = art->med_min_art;
    p.tasas_imp.imp1 = art->p_i_v_art;
    p.tasas_imp.imp2 = art->p_i2_v_art;
  }
  p.dob = fecha_negocio(ctx);
  p.registro = nuevo_sello(ctx);
  p.id = std::move(id);
  p.activo = true;
  p.seleccionada = false;
  p.id_art = id_art;
  p.mult = mult;
  p.cant = cant;
  p.pu = pu;
  p.mod_ord = mod_ord;
  p.comensal = comensal;
  p.tiempo = tiempo;
  return p;
}

Resultado<std::vector<SubPartida>> copiar_sub_partidas(const sistema::Contexto& ctx,
                                                       const std::vector<SubPartida>& sub_partidas) {
  // The outermost sub-lines are level 1, so `MAX_NIVELES_SUB_PARTIDAS` is the number of levels a
  // line may hold.
  return copiar_niveles(ctx, sub_partidas, 1);
}

// Returns false when no line is selected, which leaves the account alone, and true when copies
// were added. An error means no copy was added, even if some had already been built.
Resultado<bool> duplicar_partidas(Cuenta& cuenta, const sistema::Contexto& ctx) {
  if (std::none_of(cuenta.partidas.begin(), cuenta.partidas.end(),
                   [](const Partida& p) { return p.seleccionada; }))
    return false;
  auto r = cambiar_y_calcular(cuenta, ctx, [&](Cuenta& c) -> Resultado<void> {
    // The copies wait in their own vector because appending to `c.partidas` inside the loop could
    // reallocate it and invalidate the iteration.
    std::vector<Partida> copias;
    for (auto& origen : c.partidas) {
      if (!origen.seleccionada) continue;
      auto id = sistema::nuevo_id(ctx);
      if (!id) return falla(fmt::format("No se pudo duplicar la partida: {}", id.error()));
      auto subs = copiar_sub_partidas(ctx, origen.sub_partidas);
      if (!subs) return falla(std::move(subs.error()));
      // The copy starts as a fresh line: its `id_ord` is not taken over, so it counts as not sent
      // even when the original was, and neither the discounts, the cancellation nor the moves of
      // the original are carried along.
      Partida n;
      n.id = std::move(*id);
      n.dob = fecha_negocio(ctx);
      n.registro = nuevo_sello(ctx);
      n.activo = true;
      n.id_art = origen.id_art;
      n.mult = origen.mult;
      n.cant = origen.cant;
      n.med = origen.med;
      n.pu = origen.pu;
      n.tasas_imp = origen.tasas_imp;
      n.mod_ord = origen.mod_ord;
      n.comensal = origen.comensal;
      n.tiempo = origen.tiempo;
      n.notas = origen.notas;
      n.sub_partidas = std::move(*subs);
      // The selection passes from the original to its copy. With 2 of 5 lines selected the account
      // ends with 7 lines, and only the 2 new ones are selected.
      n.seleccionada = true;
      origen.seleccionada = false;
      copias.push_back(std::move(n));
    }
    for (auto& n : copias) c.partidas.push_back(std::move(n));
    ordenar_partidas(c);
    return {};
  });
  if (!r) return falla(std::move(r.error()));
  return true;
}

// =============================================================================
// Cancelling lines
// =============================================================================

Resultado<void> anular_partidas(Cuenta& cuenta, const sistema::Contexto& ctx, std::int32_t tipo, std::string motivo) {
  // Cancels the selected lines under one shared cancellation record and tells the kitchen through
  // one grouped order. The id and the grouping are obtained before the account is touched, so a
  // failure in either changes nothing.
  auto id = sistema::nuevo_id(ctx);
  if (!id) return falla(fmt::format("No se pudieron anular las partidas: {}", id.error()));
  Anulacion anulacion;
  anulacion.id = std::move(*id);
  anulacion.tipo = tipo;
  anulacion.motivo = motivo;
  anulacion.registro = nuevo_sello(ctx);

  // The kitchen's title and subtitle, in the operator's language. The title
  // is only printed and drawn: the kitchen tells a cancellation by its
  // inactive lines, so an order stored under another language's title (or
  // an older Spanish one) reads the same.
  std::string titulo(sistema::texto(ctx, TEXTO_ANULACION));
  // Stands in the subtitle when the cancellation type is not in the catalogue, giving for example
  // "---: " followed by the reason.
  std::string nombre = "---";
  {
    // The block releases this table before the article table is locked, so the two are not held
    // together here.
    auto razones = ctx.sistema.tipo_anulacion_art->bloquear();
    if (const auto* t = razones->buscar(tipo)) nombre = t->nom_tip_an_art;
  }
  std::string subtitulo = fmt::format("{}: {}", nombre, motivo);

  // Held until the function returns, because the grouping is built on this table and is still used
  // further down.
  auto articulos = ctx.sistema.articulos->bloquear();
  auto agrupador = ordenes::AgrupadorOrdenes::nuevo(ctx, *articulos, std::move(titulo), std::move(subtitulo),
                                                    cuenta.id, cuenta.nom, cuenta.nom_ms, cuenta.ms);
  if (!agrupador) return falla(fmt::format("No se pudieron anular las partidas: {}", agrupador.error()));

  Cuenta c = cuenta;
  for (auto& p : c.partidas) {
    if (!p.seleccionada) continue;
    // Lines are made inactive and linked to the cancellation before the second loop hands them to
    // the grouping, which therefore receives them already cancelled.
    p.activo = false;
    p.anulacion = anulacion.id;
  }
  // The key is copied first because the same call moves `anulacion` away, and its id with it.
  std::string clave = anulacion.id;
  c.anulaciones.insertar(std::move(clave), std::move(anulacion));
  for (auto& p : c.partidas) {
    if (!p.seleccionada) continue;
    p.seleccionada = false;
    // Replaces the id of an earlier order, if the line had one, with the one of this
    // cancellation's order.
    p.id_ord = agrupador->id_envio();
    agrupador->agregar_partida(p);
  }
  // The amounts first: an account that cannot be computed is left as it
  // was, and the kitchen hears of nothing.
  if (auto r = calcular_montos(c, ctx); !r) return r;

  // From here nothing is rolled back: the account is replaced and its save attempted even when
  // storing the kitchen's order failed. If both fail, the kitchen's error is the one returned.
  auto ordenes = std::move(*agrupador).guardar(ctx);
  cuenta = std::move(c);
  auto guardado = guardar_cuenta(ctx, cuenta);
  if (!ordenes) return ordenes;
  return guardado;
}

// =============================================================================
// Discounts and service extras
// =============================================================================

Resultado<void> agregar_descuento(Cuenta& cuenta, const sistema::Contexto& ctx, Descuento descuento) {
  auto r = cambiar_y_calcular(cuenta, ctx, [&](Cuenta& c) -> Resultado<void> {
    bool insertar = true;
    // Only this type is tied to lines, through shares in the selected ones. Other types skip the
    // block and are simply inserted into the account.
    if (descuento.tipo == TipoDescuento::I) {
      std::string clave = descuento.id_trans;
      // The first applied discount of the same catalogue discount decides:
      // with the same value the lines join it.
      for (const auto& [k, d] : c.descuentos) {
        if (!d.activo || d.id_dsc != descuento.id_dsc) continue;
        // Say discount 3 is active with value 10 under key A. Adding it again with 10 reuses A and
        // inserts nothing; adding it with 15 keeps the new key, so a second entry appears.
        if (d.persp == descuento.persp && d.valor_persp == descuento.valor_persp) {
          clave = d.id_trans;
          insertar = false;
        }
        break;
      }
      for (auto& p : c.partidas) {
        if (!p.seleccionada) continue;
        bool hecho = false;
        for (auto& parte : p.descuentos) {
          // The line already has this discount; a second share would name the same entry twice.
          if (parte.id_trans == clave) {
            hecho = true;
            break;
          }
          const Descuento* de = c.descuentos.buscar(parte.id_trans);
          // A line holds one active discount per catalogue discount, so the existing share is
          // pointed at the new key instead of adding another. In the example with 15, selected
          // lines leave A while unselected ones stay on it. A share of a cancelled discount does
          // not match, and the line gets a new share.
          if (de != nullptr && de->activo && de->id_dsc == descuento.id_dsc) {
            parte.id_trans = clave;
            hecho = true;
            break;
          }
        }
        if (hecho) continue;
        auto id = sistema::nuevo_id(ctx);
        if (!id) return falla(fmt::format("No se pudo aplicar el descuento: {}", id.error()));
        DescuentoPartida nueva;
        nueva.id = std::move(*id);
        nueva.id_trans = clave;
        nueva.activo = true;
        p.descuentos.push_back(std::move(nueva));
      }
    }
    // Comes after the loop because the loop still reads `descuento`, which is moved into the map
    // here.
    if (insertar) {
      std::string clave = descuento.id_trans;
      c.descuentos.insertar(std::move(clave), std::move(descuento));
    }
    return {};
  });
  if (!r) return r;
  return guardar_si_enviada(ctx, cuenta);
}

Resultado<void> cancelar_descuento(Cuenta& cuenta, const sistema::Contexto& ctx, const std::string& clave) {
  auto r = cambiar_y_calcular(cuenta, ctx, [&](Cuenta& c) -> Resultado<void> {
    // The entry stays in the map as inactive with its cancellation stamp, and line shares keep
    // naming it. An unknown key changes nothing, yet the amounts are still recomputed and the
    // result is success.
    if (Descuento* d = c.descuentos.buscar(clave)) {
      d->activo = false;
      d->respon_can = nuevo_sello(ctx);
    }
    return {};
  });
  if (!r) return r;
  return guardar_si_enviada(ctx, cuenta);
}

Resultado<void> agregar_serv_extra(Cuenta& cuenta, const sistema::Contexto& ctx, std::int32_t id_srvex,
                                   const modelo::servicios::ServExtra& definicion) {
  // The article's figures first, with the article table held briefly.
  std::optional<modelo::menus::Articulo> articulo;
  {
    auto tabla = ctx.sistema.articulos->bloquear();
    if (const auto* a = tabla->buscar(definicion.id_art)) articulo = *a;
  }
  auto r = cambiar_y_calcular(cuenta, ctx, [&](Cuenta& c) -> Resultado<void> {
    // An article missing from the table adds no extra and is not an error; the recomputation and
    // the conditional save still follow.
    if (!articulo) return {};
    auto id = sistema::nuevo_id(ctx);
    if (!id) return falla(fmt::format("No se pudo aplicar el servicio extra: {}", id.error()));
    ServExtra sx;
    sx.activo = true;
    sx.id_srvex = id_srvex;
    sx.id_art = definicion.id_art;
    sx.id_med = articulo->med_min_art;
    sx.persp = definicion.persp;
    sx.valor_persp = definicion.valor_persp;
    sx.tasas_imp.imp1 = articulo->p_i_v_art;
    sx.tasas_imp.imp2 = articulo->p_i2_v_art;
    sx.registro = nuevo_sello(ctx);
    // The new id is used as the map key, the one `cancelar_serv_extra` expects as `clave`.
    c.servicios_extras.insertar(std::move(*id), std::move(sx));
    return {};
  });
  if (!r) return r;
  return guardar_si_enviada(ctx, cuenta);
}

Resultado<void> cancelar_serv_extra(Cuenta& cuenta, const sistema::Contexto& ctx, const std::string& clave) {
  auto r = cambiar_y_calcular(cuenta, ctx, [&](Cuenta& c) -> Resultado<void> {
    // Works like a discount's cancellation: the extra is kept, marked inactive and stamped, and an
    // unknown key is accepted silently.
    if (ServExtra* sx = c.servicios_extras.buscar(clave)) {
      sx->activo = false;
      sx->respon_can = nuevo_sello(ctx);
    }
    return {};
  });
  if (!r) return r;
  return guardar_si_enviada(ctx, cuenta);
}

// =============================================================================
// The line of a line dialog
// =============================================================================

Resultado<Partida*> obt_partidas_sel_no_ordenadas(Cuenta& cuenta, const sistema::Contexto& ctx, bool mostrar) {
  // Finds the one selected, unsent line a dialog may edit. The pointer leads into
  // `cuenta.partidas`, so it is valid only until lines are added, removed or sorted, or the
  // account is replaced by a changed copy.
  Partida* elegida = nullptr;
  std::size_t seleccionadas = 0;
  bool alguna_enviada = false;
  for (auto& p : cuenta.partidas) {
    if (!p.seleccionada) continue;
    ++seleccionadas;
    if (!p.id_ord.empty()) alguna_enviada = true;
    if (elegida == nullptr) elegida = &p;
  }
  std::uint32_t error = 0;
  // A sent line outweighs the count: two selected lines with one of them sent give text 146, while
  // two unsent ones give text 34.
  if (seleccionadas == 0 || alguna_enviada) {
    error = TEXTO_SOLO_NO_ORDENADOS;
  } else if (seleccionadas > 1) {
    error = TEXTO_UN_NO_ORDENADO;
  }
  if (error == 0) return elegida;
  std::string texto(sistema::texto(ctx, error));
  // With `mostrar` false the refusal is only returned, and the caller decides whether to show it.
  if (mostrar) mensajes::agregar_str(*ctx.mensajes, mensajes::kRojo, texto, mensajes::kVidaCorta, *ctx.reloj);
  return falla(std::move(texto));
}

// =============================================================================
// Moving lines
// =============================================================================

namespace {

/// The line discounts named by the shares of the lines `movidas` (already in
/// `dst`) go with them: each is copied to `dst` under its own key unless `dst`
/// holds an entry under that key, and an active one that no line left in
/// `org` still shares is taken out of `org`. A cancelled discount stays
/// where it is, as cancelled discounts always do.
void llevar_descuentos_de_linea(Cuenta& org, Cuenta& dst, const std::vector<std::string>& movidas) {
  // Keys are gathered without repeats, so a discount shared by several moved lines is handled
  // once.
  std::vector<std::string> claves;
  for (const auto& p : dst.partidas) {
    if (std::find(movidas.begin(), movidas.end(), p.id) == movidas.end()) continue;
    for (const auto& parte : p.descuentos) {
      const Descuento* dsc = org.descuentos.buscar(parte.id_trans);
      if (dsc == nullptr || dsc->tipo != TipoDescuento::I) continue;
      if (std::find(claves.begin(), claves.end(), parte.id_trans) == claves.end()) claves.push_back(parte.id_trans);
    }
  }
  for (const auto& clave : claves) {
    // The lookup cannot return null: a key was listed only if `org` had it, and each pass removes
    // no key but its own. The reference is dead after `quitar`, so that call comes last.
    const Descuento& dsc = *org.descuentos.buscar(clave);
    if (dst.descuentos.buscar(clave) == nullptr) dst.descuentos.insertar(clave, dsc);
    const bool compartido = std::any_of(org.partidas.begin(), org.partidas.end(), [&](const Partida& p) {
      return std::any_of(p.descuentos.begin(), p.descuentos.end(),
                         [&](const DescuentoPartida& parte) { return parte.id_trans == clave; });
    });
    if (dsc.activo && !compartido) org.descuentos.quitar(clave);
  }
}

}  // namespace

Resultado<void> trasladar_partidas(const sistema::Contexto& ctx, const sistema::Parte<Cuenta>& origen,
                                   const sistema::Parte<Cuenta>& destino) {
  // Equal handles must be refused before locking, since the same account would otherwise be locked
  // twice.
  if (!origen || !destino || origen == destino) return falla(ERROR_TRASLADO_MISMA_CUENTA);
  // Both accounts at once, always the one at the lower address first: two
  // moves in opposite directions take them in the same order.
  const bool origen_primero = std::less<>{}(origen.get(), destino.get());
  auto primera = (origen_primero ? origen : destino)->bloquear();
  auto segunda = (origen_primero ? destino : origen)->bloquear();
  Cuenta& org = origen_primero ? *primera : *segunda;
  Cuenta& dst = origen_primero ? *segunda : *primera;
  // Two different handles can still carry the same account id, which can be compared only under
  // the locks.
  if (org.id == dst.id) return falla(ERROR_TRASLADO_MISMA_CUENTA);

  // Both accounts are prepared as copies, so a failure in either one leaves both as they were and
  // no line is lost or doubled.
  Cuenta nuevo_org = org;
  Cuenta nuevo_dst = dst;
  InfoTraslados traslado;
  traslado.registro = nuevo_sello(ctx);
  traslado.id_c_org = org.id;

  std::vector<std::string> movidas;
  for (const auto& p : nuevo_org.partidas) {
    if (!p.seleccionada) continue;
    movidas.push_back(p.id);
    // The line travels whole, with its id, order id and selection, plus a record naming the
    // account it came from.
    Partida copia = p;
    copia.traslados.push_back(traslado);
    nuevo_dst.partidas.push_back(std::move(copia));
  }
  std::erase_if(nuevo_org.partidas, [&](const Partida& p) {
    return std::find(movidas.begin(), movidas.end(), p.id) != movidas.end();
  });
  llevar_descuentos_de_linea(nuevo_org, nuevo_dst, movidas);

  auto r = detalle::cambiar_en_copia(nuevo_org, [&](Cuenta& c) -> Resultado<void> {
    detalle::calcular_en(c, ctx);
    return {};
  });
  if (r) {
    // The destination is computed only if the origin succeeded, and both must succeed before
    // either account is replaced.
    r = detalle::cambiar_en_copia(nuevo_dst, [&](Cuenta& c) -> Resultado<void> {
      detalle::calcular_en(c, ctx);
      return {};
    });
  }
  if (!r) return r;

  org = std::move(nuevo_org);
  dst = std::move(nuevo_dst);
  reindexar_partidas(org);
  reindexar_partidas(dst);
  // Both saves are attempted even if the first fails, and the move stays in memory either way.
  // When both fail, the origin's error is returned.
  auto guardado_org = guardar_cuenta(ctx, org);
  auto guardado_dst = guardar_cuenta(ctx, dst);
  if (!guardado_org) return guardado_org;
  return guardado_dst;
}

// =============================================================================
// Catalogue lookups
// =============================================================================

std::optional<modelo::catalogo::TipoPago> obt_tipo_pago(const sistema::Contexto& ctx, std::int32_t id) {
  // Returns a copy, so the caller can use the payment type after the table's lock is released.
  auto tabla = ctx.sistema.tipos_pago->bloquear();
  if (const auto* t = tabla->buscar(id)) return *t;
  return std::nullopt;
}

std::string obt_nom_catalogo(const sistema::Contexto& ctx, std::int32_t id) {
  auto tabla = ctx.sistema.tipos_pago->bloquear();
  if (const auto* t = tabla->buscar(id)) return t->nom;
  // An unknown id yields a visible placeholder instead of an error.
  return "???";
}

}  // namespace basedatos::cuentas
