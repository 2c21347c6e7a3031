#include "basedatos/cuentas_abiertas.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "basedatos/cuentas_montos.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/enums.hpp"
#include "modelo/menus.hpp"
#include "modelo/pandora.hpp"
#include "modelo/vars.hpp"
#include "sistema/contadores.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/ids.hpp"
#include "sistema/nombres.hpp"

namespace basedatos::cuentas {

// =============================================================================
// Small services
// =============================================================================

Responsable nuevo_sello(const sistema::Contexto& ctx) {
  const auto ahora = librerias::tiempo::ahora_local(*ctx.reloj);
  Responsable r;
  r.fecha = ahora.fecha;
  r.hora = ahora.hora;
  r.usu = static_cast<std::int32_t>(ctx.usuario->copia());
  r.trm = ctx.pandora->bloquear()->id_disp;
  return r;
}

librerias::tiempo::Fecha fecha_negocio(const sistema::Contexto& ctx) { return ctx.sistema.vars->bloquear()->dob; }

std::size_t niveles_sub_partidas(const std::vector<SubPartida>& sub_partidas, std::size_t tope) {
  if (sub_partidas.empty()) return 0;
  if (tope == 0) return 1;
  std::size_t mas_honda = 0;
  for (const auto& sp : sub_partidas) {
    mas_honda = std::max(mas_honda, niveles_sub_partidas(sp.sub_partidas, tope - 1));
    if (mas_honda >= tope) break;
  }
  return mas_honda + 1;
}

Resultado<void> guardar_cuenta(const sistema::Contexto& ctx, const Cuenta& cuenta) {
  // Saved or not, the change is in memory: the closed-accounts index checks
  // the account again.
  tocar_cuenta(ctx, cuenta.id);
  const std::optional<std::uint64_t> caducidad =
      cuenta.cerrado ? std::optional<std::uint64_t>(5) : std::nullopt;
  auto r = sistema::guardar_registro(ctx, modelo::TipoArchivoLocal::Cuentas, cuenta.id, caducidad,
                                     [&]() -> Resultado<std::string> {
                                       try {
                                         return modelo::serializar(cuenta);
                                       } catch (const std::exception& e) {
                                         return falla(fmt::format("No se pudo serealizar la cuenta: {}", e.what()));
                                       }
                                     });
  if (!r) return falla(fmt::format("No se pudo guardar la cuenta {}: {}", cuenta.nom, r.error()));
  return {};
}

void ordenar_partidas(Cuenta& cuenta) {
  if (!cuenta.usa_sep_comensales && !cuenta.usa_sep_tiempos) return;
  std::stable_sort(cuenta.partidas.begin(), cuenta.partidas.end(), [](const Partida& a, const Partida& b) {
    if (a.comensal != b.comensal) return a.comensal < b.comensal;
    return a.tiempo < b.tiempo;
  });
}

// =============================================================================
// The open-accounts map
// =============================================================================

Resultado<CuentaNueva> nueva_cuenta(const sistema::Contexto& ctx, std::int32_t mesa, std::uint32_t comensales) {
  bool sep_comensales = false;
  bool sep_tiempos = false;
  {
    auto config = ctx.sistema.configuracion->bloquear();
    sep_comensales = config->usa_separacion_comensales;
    sep_tiempos = config->usa_separacion_tiempos;
  }
  auto id = sistema::nuevo_id(ctx);
  if (!id) return falla(fmt::format("No se pudo crear la cuenta: {}", id.error()));

  Cuenta c;
  c.id = std::move(*id);
  c.dob = fecha_negocio(ctx);
  c.folio = 0;
  c.nom = modelo::vars::nombre_cuenta(sistema::siguiente_folio_cuenta(ctx));
  c.cli = std::string(1, '1');  // the walk-in customer "1"
  c.ms = mesa;
  c.nom_ms = sistema::nombre_mesa(ctx, mesa);
  c.num_comensales = comensales;
  c.num_impr = 0;
  c.registro = nuevo_sello(ctx);
  c.usa_sep_comensales = sep_comensales;
  c.usa_sep_tiempos = sep_tiempos;

  Resultado<void> guardado = guardar_cuenta(ctx, c);
  CuentaRegistrada reg = registrar_cuenta_abierta(ctx, std::move(c));
  return CuentaNueva{std::move(reg.id), std::move(reg.cuenta), std::move(guardado)};
}

CuentaRegistrada registrar_cuenta_abierta(const sistema::Contexto& ctx, Cuenta cuenta) {
  return *registrar_cuenta_abierta(ctx, std::move(cuenta), {});
}

namespace {

/// Under the held account's lock: the lines this terminal added and has not
/// sent (they live in its memory only, never in a pulled copy) carried into
/// the received copy, which is recomputed. A closed copy takes none: their
/// articles' names come back for the refusal's toast.
std::vector<std::string> conservar_sin_enviar(const sistema::Contexto& ctx, const Cuenta& actual, Cuenta& recibida) {
  std::vector<const Partida*> propias;
  for (const Partida& p : actual.partidas) {
    if (!p.id_ord.empty()) continue;
    const bool llega = std::ranges::any_of(recibida.partidas, [&](const Partida& r) { return r.id == p.id; });
    if (!llega) propias.push_back(&p);
  }
  std::vector<std::string> rehusadas;
  if (propias.empty()) return rehusadas;
  if (recibida.cerrado) {
    for (const Partida* p : propias) rehusadas.push_back(sistema::nombre_articulo(ctx, p->id_art));
    return rehusadas;
  }
  for (const Partida* p : propias) recibida.partidas.push_back(*p);
  ordenar_partidas(recibida);
  detalle::calcular_en(recibida, ctx);
  return rehusadas;
}

std::optional<CuentaRegistrada> registrar(const sistema::Contexto& ctx, Cuenta cuenta,
                                          const std::function<bool()>& admitir, bool recibida) {
  std::string id = cuenta.id;
  std::vector<std::string> rehusadas;
  std::string nom = cuenta.nom;
  std::optional<CuentaRegistrada> hecha;
  {
    auto mapa = ctx.sistema.cuentas->bloquear();
    auto* entrada = mapa->buscar(id);
    if (!entrada) {
      if (admitir && !admitir()) return std::nullopt;
      auto parte = std::make_shared<sistema::Compartido<Cuenta>>(std::move(cuenta));
      mapa->insertar(id, parte);
      return CuentaRegistrada{std::move(id), std::move(parte)};
    }
    auto actual = (*entrada)->bloquear();
    if (admitir && !admitir()) return std::nullopt;
    if (recibida) rehusadas = conservar_sin_enviar(ctx, *actual, cuenta);
    reemplazar_cuenta_abierta(ctx, *actual, std::move(cuenta));
    hecha = CuentaRegistrada{id, *entrada};
  }
  if (!rehusadas.empty())
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo,
                      fmt::format("No se agregó a la cuenta {}, cerrada en otra terminal: {}", nom,
                                  fmt::join(rehusadas, ", ")),
                      std::nullopt, *ctx.reloj);
  return hecha;
}

}  // namespace

std::optional<CuentaRegistrada> registrar_cuenta_abierta(const sistema::Contexto& ctx, Cuenta cuenta,
                                                         const std::function<bool()>& admitir) {
  return registrar(ctx, std::move(cuenta), admitir, false);
}

std::optional<CuentaRegistrada> registrar_cuenta_recibida(const sistema::Contexto& ctx, Cuenta cuenta,
                                                          const std::function<bool()>& admitir) {
  return registrar(ctx, std::move(cuenta), admitir, true);
}

void reemplazar_cuenta_abierta(const sistema::Contexto& ctx, Cuenta& actual, Cuenta nueva) {
  // The entry's article counts stay the ones its holders already see,
  // rebuilt for the new lines; so does a ticket print that is running on it.
  nueva.indice_articulos = actual.indice_articulos;
  nueva.imprimiendo = actual.imprimiendo;
  actual = std::move(nueva);
  reindexar_partidas(actual);
  tocar_cuenta(ctx, actual.id);
}

std::optional<CuentaMesa> obt_cuenta_abierta_mesa(const sistema::Contexto& ctx, std::int32_t mesa) {
  auto mapa = ctx.sistema.cuentas->bloquear();
  for (const auto& [id, parte] : *mapa) {
    auto c = parte->bloquear();
    if (c->ms != mesa || c->cerrado) continue;
    return CuentaMesa{c->id, c->registro.fecha, c->registro.hora, c->registro.usu, c->num_impr};
  }
  return std::nullopt;
}

void reindexar_partidas(const Cuenta& cuenta) {
  auto indice = cuenta.indice_articulos.bloquear();
  indice->clear();
  for (const auto& p : cuenta.partidas) {
    if (!p.activo) continue;
    SumasArticulo& s = (*indice)[p.id_art];
    // Each side is a sum of line multipliers of one account; a sum beyond
    // the decimal type keeps the side where it was.
    auto& lado = p.id_ord.empty() ? s.sin_enviar : s.enviadas;
    if (auto suma = lado.sumar(p.mult)) lado = *suma;
  }
}

// =============================================================================
// Adding and replacing lines
// =============================================================================

Resultado<void> agregar_partida(Cuenta& cuenta, const sistema::Contexto& ctx,
                                const sistema::PorId<modelo::menus::Articulo>& articulos, std::int32_t id_art,
                                const librerias::Decimal& pu, std::int32_t mod_ord, std::uint32_t comensal,
                                std::int32_t tiempo) {
  auto r = detalle::cambiar_en_copia(cuenta, [&](Cuenta& c) -> Resultado<void> {
    for (auto& p : c.partidas) p.seleccionada = false;
    auto id = sistema::nuevo_id(ctx);
    if (!id) return falla(fmt::format("No se pudo agregar la partida: {}", id.error()));

    Partida p;
    p.id = std::move(*id);
    if (const auto* art = articulos.buscar(id_art)) {
      p.med = art->med_min_art;
      p.tasas_imp.imp1 = art->p_i_v_art;
      p.tasas_imp.imp2 = art->p_i2_v_art;
    }
    p.dob = fecha_negocio(ctx);
    p.registro = nuevo_sello(ctx);
    p.activo = true;
    p.seleccionada = true;
    p.id_art = id_art;
    p.mult = librerias::Decimal(1);
    p.cant = librerias::Decimal(1);
    p.pu = pu;
    p.mod_ord = mod_ord;
    p.comensal = comensal;
    p.tiempo = tiempo;
    c.partidas.push_back(std::move(p));
    ordenar_partidas(c);
    detalle::calcular_en(c, ctx);
    return {};
  });
  if (r) reindexar_partidas(cuenta);
  return r;
}

Resultado<void> insertar_partida(Cuenta& cuenta, const sistema::Contexto& ctx, Partida partida) {
  if (niveles_sub_partidas(partida.sub_partidas, MAX_NIVELES_SUB_PARTIDAS + 1) > MAX_NIVELES_SUB_PARTIDAS)
    return falla(ERROR_ANIDAMIENTO);
  auto r = detalle::cambiar_en_copia(cuenta, [&](Cuenta& c) -> Resultado<void> {
    for (auto& p : c.partidas) p.seleccionada = false;
    partida.seleccionada = true;
    auto it = std::find_if(c.partidas.begin(), c.partidas.end(), [&](const Partida& p) { return p.id == partida.id; });
    if (it != c.partidas.end()) {
      *it = std::move(partida);
    } else {
      c.partidas.push_back(std::move(partida));
    }
    ordenar_partidas(c);
    detalle::calcular_en(c, ctx);
    return {};
  });
  if (r) reindexar_partidas(cuenta);
  return r;
}

// =============================================================================
// The closed-accounts index (see indice_cerradas.hpp)
// =============================================================================

namespace indice_cerradas_detalle {

using librerias::tiempo::Fecha;
using MapaCuentas = sistema::CuentasAbiertas;

/// A stamp never handed out before in this process: an account's stamp
/// names one state of it, whichever index or map it belongs to.
std::uint64_t nuevo_sello_indice() {
  static std::atomic<std::uint64_t> ultimo{0};
  return ultimo.fetch_add(1, std::memory_order_relaxed) + 1;
}

struct EntradaIndice {
  std::optional<Fecha> firme;  // set: seen closed on that date, listed under it
  std::uint64_t marca = 0;     // a fresh stamp at every change reported
  bool incierta = false;       // listed among the uncertain ones
};

/// A firm account under its date: its map position and its stamp (a firm
/// account's stamp cannot change without it leaving the list first).
struct Firme {
  std::size_t pos = 0;
  std::uint64_t marca = 0;
};

/// The index of one account map. Positions are the map's; every list is
/// sorted by position, so a walk goes through the map in its order and
/// reads nothing but its own date's list and the uncertain ones.
struct IndiceCerradas {
  std::mutex cerrojo;
  std::uint64_t generacion = 0;  // the map's, when the entries were learned
  std::vector<EntradaIndice> entradas;
  std::unordered_map<std::string, std::size_t> posiciones;
  std::map<Fecha, std::vector<Firme>> por_fecha;  // firm accounts by date
  std::vector<std::size_t> inciertas;
  std::size_t firmes = 0;
};

/// The index of every live account map, found by the map's part. Entries of
/// maps that are gone are dropped when a new one is added.
struct RegistroIndices {
  std::mutex cerrojo;
  std::vector<std::pair<std::weak_ptr<sistema::Compartido<MapaCuentas>>, std::shared_ptr<IndiceCerradas>>> indices;
};

RegistroIndices& registro_indices() {
  // Never destroyed: a job still running at exit may report a save.
  static auto* r = new RegistroIndices;
  return *r;
}

std::shared_ptr<IndiceCerradas> indice_de(const sistema::Contexto& ctx, bool crear) {
  const auto& mapa = ctx.sistema.cuentas;
  auto& r = registro_indices();
  std::lock_guard g(r.cerrojo);
  for (auto& [parte, indice] : r.indices)
    if (!parte.owner_before(mapa) && !mapa.owner_before(parte)) return indice;
  if (!crear) return nullptr;
  std::erase_if(r.indices, [](const auto& e) { return e.first.expired(); });
  auto indice = std::make_shared<IndiceCerradas>();
  r.indices.emplace_back(mapa, indice);
  return indice;
}

void quitar_de_fecha(IndiceCerradas& ix, std::size_t pos) {
  EntradaIndice& e = ix.entradas[pos];
  if (!e.firme) return;
  if (auto it = ix.por_fecha.find(*e.firme); it != ix.por_fecha.end()) {
    auto& lista = it->second;
    const auto f = std::ranges::lower_bound(lista, pos, {}, &Firme::pos);
    if (f != lista.end() && f->pos == pos) lista.erase(f);
    if (lista.empty()) ix.por_fecha.erase(it);
  }
  e.firme.reset();
  --ix.firmes;
}

void volver_incierta(IndiceCerradas& ix, std::size_t pos) {
  quitar_de_fecha(ix, pos);
  EntradaIndice& e = ix.entradas[pos];
  if (e.incierta) return;
  e.incierta = true;
  ix.inciertas.insert(std::ranges::lower_bound(ix.inciertas, pos), pos);
}

void reiniciar(IndiceCerradas& ix) {
  ix.entradas.clear();
  ix.posiciones.clear();
  ix.por_fecha.clear();
  ix.inciertas.clear();
  ix.firmes = 0;
}

/// Learns the map's new entries (uncertain); a map whose entries may have
/// moved (its generation changed) is indexed again from scratch. Map and
/// index locked.
void sincronizar(IndiceCerradas& ix, const MapaCuentas& mapa) {
  if (mapa.generacion() != ix.generacion || mapa.size() < ix.entradas.size()) {
    reiniciar(ix);
    ix.generacion = mapa.generacion();
  }
  const std::size_t n = mapa.size();
  ix.entradas.reserve(n);
  for (std::size_t p = ix.entradas.size(); p < n; ++p) {
    ix.entradas.push_back(EntradaIndice{std::nullopt, nuevo_sello_indice(), true});
    ix.posiciones[mapa.en(p).first] = p;
    ix.inciertas.push_back(p);  // every known position is below p: still sorted
  }
}

struct Candidata {
  std::size_t pos = 0;
  std::uint64_t marca = 0;
  bool incierta = false;
};

/// What a walk saw of an account it must file again.
struct Vista {
  std::size_t pos = 0;
  std::uint64_t marca = 0;
  bool cerrado = false;
  Fecha dob;
};

/// The accounts to check for `fecha` (none: only the uncertain ones), in map
/// order. Index synchronised with the map and locked.
void candidatas(const IndiceCerradas& ix, const std::optional<Fecha>& fecha, std::vector<Candidata>& salida) {
  salida.clear();
  static const std::vector<Firme> ninguna;
  const std::vector<Firme>* firmes = &ninguna;
  if (fecha)
    if (auto it = ix.por_fecha.find(*fecha); it != ix.por_fecha.end()) firmes = &it->second;
  salida.reserve(firmes->size() + ix.inciertas.size());
  auto a = firmes->begin();
  auto b = ix.inciertas.begin();
  while (a != firmes->end() || b != ix.inciertas.end()) {
    if (b == ix.inciertas.end() || (a != firmes->end() && a->pos < *b)) {
      salida.push_back(Candidata{a->pos, a->marca, false});
      ++a;
    } else {
      salida.push_back(Candidata{*b, ix.entradas[*b].marca, true});
      ++b;
    }
  }
}

/// Files what a walk saw, in map order: closed ones under their date,
/// open ones among the uncertain. An account changed since it was read
/// stays to be checked again. Index locked.
void archivar(IndiceCerradas& ix, const std::vector<Vista>& vistas) {
  // A date list takes the new positions at its end, in map order: two
  // sorted runs, merged once at the end.
  std::vector<Fecha> tocadas;
  bool sin_inciertas = false;  // some entry left the uncertain ones
  for (const Vista& v : vistas) {
    EntradaIndice& e = ix.entradas[v.pos];
    if (e.marca != v.marca) continue;
    if (!v.cerrado) {
      volver_incierta(ix, v.pos);
      continue;
    }
    if (e.firme && *e.firme == v.dob) continue;
    quitar_de_fecha(ix, v.pos);
    if (e.incierta) {
      e.incierta = false;
      sin_inciertas = true;
    }
    ix.por_fecha[v.dob].push_back(Firme{v.pos, v.marca});
    if (std::ranges::find(tocadas, v.dob) == tocadas.end()) tocadas.push_back(v.dob);
    e.firme = v.dob;
    ++ix.firmes;
  }
  const auto antes = [](const Firme& x, const Firme& y) { return x.pos < y.pos; };
  for (const Fecha& f : tocadas) {
    const auto it = ix.por_fecha.find(f);
    if (it == ix.por_fecha.end()) continue;
    auto& lista = it->second;
    std::inplace_merge(lista.begin(), std::is_sorted_until(lista.begin(), lista.end(), antes), lista.end(), antes);
  }
  if (sin_inciertas) std::erase_if(ix.inciertas, [&](std::size_t p) { return !ix.entradas[p].incierta; });
}

/// The walk behind both public ones. `guardada` (may be empty): the caller
/// keeps what a firm account gave at its stamp, so it is neither locked nor
/// read, and `visitar` gets no account for it.
using VisitaInterna = std::function<void(const Candidata&, const std::string&, const sistema::Parte<Cuenta>&,
                                         const Cuenta*)>;
void recorrer(const sistema::Contexto& ctx, const std::optional<Fecha>& fecha, bool desde_cero,
              const SelloGuardado& guardada, const VisitaInterna& visitar) {
  const auto ix = indice_de(ctx, true);
  auto mapa = ctx.sistema.cuentas->bloquear();
  std::vector<Candidata> lista;
  {
    std::lock_guard g(ix->cerrojo);
    if (desde_cero) reiniciar(*ix);
    sincronizar(*ix, *mapa);
    candidatas(*ix, fecha, lista);
  }
  std::vector<Vista> vistas;
  for (const Candidata& cand : lista) {
    const auto& [id, parte] = mapa->en(cand.pos);
    // Firm and unchanged since the caller read it: still closed on the date.
    if (!cand.incierta && guardada && guardada(cand.pos, cand.marca)) {
      visitar(cand, id, parte, nullptr);
      continue;
    }
    auto c = parte->bloquear();
    const bool de_la_fecha = fecha && c->cerrado && c->dob == *fecha;
    if (cand.incierta || !de_la_fecha) vistas.push_back(Vista{cand.pos, cand.marca, c->cerrado, c->dob});
    if (de_la_fecha) visitar(cand, id, parte, &*c);
  }
  if (vistas.empty()) return;
  std::lock_guard g(ix->cerrojo);
  archivar(*ix, vistas);
}

}  // namespace indice_cerradas_detalle

void recorrer_cerradas_de(const sistema::Contexto& ctx, librerias::tiempo::Fecha fecha, const VisitaCerrada& visitar) {
  indice_cerradas_detalle::recorrer(
      ctx, fecha, false, {},
      [&](const auto&, const std::string& id, const sistema::Parte<Cuenta>& parte, const Cuenta* c) {
        visitar(id, parte, *c);
      });
}

void recorrer_cerradas_con_sellos(const sistema::Contexto& ctx, librerias::tiempo::Fecha fecha,
                                  const SelloGuardado& guardada, const VisitaConSello& visitar) {
  indice_cerradas_detalle::recorrer(
      ctx, fecha, false, guardada,
      [&](const indice_cerradas_detalle::Candidata& cand, const std::string& id, const auto&, const Cuenta* c) {
        visitar(cand.pos, cand.marca, id, c);
      });
}

void tocar_cuenta(const sistema::Contexto& ctx, const std::string& id) {
  namespace d = indice_cerradas_detalle;
  const auto ix = d::indice_de(ctx, false);
  if (!ix) return;
  std::lock_guard g(ix->cerrojo);
  const auto it = ix->posiciones.find(id);
  if (it == ix->posiciones.end()) return;
  ix->entradas[it->second].marca = d::nuevo_sello_indice();
  d::volver_incierta(*ix, it->second);
}

void reconstruir_indice_cerradas(const sistema::Contexto& ctx) {
  indice_cerradas_detalle::recorrer(ctx, std::nullopt, true, {}, [](const auto&...) {});
}

EstadoIndiceCerradas estado_indice_cerradas(const sistema::Contexto& ctx) {
  const auto ix = indice_cerradas_detalle::indice_de(ctx, false);
  if (!ix) return {};
  std::lock_guard g(ix->cerrojo);
  return EstadoIndiceCerradas{ix->entradas.size(), ix->firmes, ix->inciertas.size()};
}

}  // namespace basedatos::cuentas
