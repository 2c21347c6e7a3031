/*
 * Turns the unsent lines of an account into kitchen orders, stores them and answers the displays
 * that ask for them. `comandar` stamps the unsent lines and hands them to an `AgrupadorOrdenes`,
 * which looks up their articles, routes them by category and collects them in orders by key.
 * `guardar` then saves the orders and publishes them in the shared table, where the two `vid_obt_`
 * handlers read them together with the local file index. The routing rules stay locked meanwhile,
 * so a whole send follows one set of rules.
 */
#include "basedatos/ordenes_logica.hpp"

#include "librerias/vireon/cuerpo.hpp"
#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "modelo/archivos.hpp"
#include "modelo/registro.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/ids.hpp"

namespace basedatos::cuentas {

namespace {

template <class T>
std::vector<std::string> textos_ordenados(const T& con_notas) {
  std::vector<std::string> textos;
  textos.reserve(con_notas.notas.size());
  for (const auto& n : con_notas.notas) textos.push_back(n.texto);
  // Byte order: std::string compares its chars as unsigned bytes.
  std::stable_sort(textos.begin(), textos.end());
  return textos;
}

}  // namespace

std::vector<std::string> notas_ordenadas(const Partida& partida) { return textos_ordenados(partida); }
std::vector<std::string> notas_ordenadas(const SubPartida& sub_partida) { return textos_ordenados(sub_partida); }

Resultado<void> comandar(Cuenta& cuenta, const sistema::Contexto& ctx) {
  // This pass runs before a send id is requested or a line is marked, so a refusal leaves the
  // account untouched. Lines that already have an order id are not checked again.
  for (const auto& p : cuenta.partidas) {
    if (!p.id_ord.empty()) continue;
    if (niveles_sub_partidas(p.sub_partidas, MAX_NIVELES_SUB_PARTIDAS + 1) > MAX_NIVELES_SUB_PARTIDAS)
      return falla(ERROR_ANIDAMIENTO);
  }

  bool hubo_sin_enviar = false;
  Resultado<void> ordenes_guardadas;
  {
    // The scope ends the article lock and the grouping before the account is recomputed and saved.
    // `articulos` is declared first because the grouping keeps a pointer to the table and must be
    // destroyed before the lock.
    auto articulos = ctx.sistema.articulos->bloquear();
    auto agrupador = ordenes::AgrupadorOrdenes::nuevo(ctx, *articulos, std::string(), std::string(), cuenta.id,
                                                      cuenta.nom, cuenta.nom_ms, cuenta.ms);
    if (!agrupador) return falla("No se pudo enviar la cuenta a cocina: " + agrupador.error());
    for (auto& p : cuenta.partidas) {
      if (!p.id_ord.empty()) continue;
      hubo_sin_enviar = true;
      // The marks go on before routing because `agregar_partida` reads the terminal from
      // `p.registro`; routed earlier, a line would be matched by its old stamp. The id also makes
      // the next call skip this line.
      p.id_ord = agrupador->id_envio();
      p.dob = agrupador->dob();
      p.registro = agrupador->registro();
      agrupador->agregar_partida(p);
    }
    ordenes_guardadas = std::move(*agrupador).guardar(ctx);
  }
  if (!hubo_sin_enviar) return {};

  // A failed order save does not stop this part: the lines are already marked, so the account is
  // still recomputed and saved. The three results are examined only afterwards, and the earliest
  // failure is the one returned.
  for (auto& p : cuenta.partidas) p.seleccionada = false;
  auto calculo = calcular_montos(cuenta, ctx);
  auto guardado = guardar_cuenta(ctx, cuenta);
  if (!ordenes_guardadas) return ordenes_guardadas;
  if (!calculo) return calculo;
  return guardado;
}

}  // namespace basedatos::cuentas

namespace basedatos::ordenes {

using librerias::Decimal;
using modelo::Dispositivo;
using modelo::Origen;

std::vector<SubArtGrup> convertir_sub_partidas(const std::vector<cuentas::SubPartida>& sub_partidas) {
  std::vector<SubArtGrup> r;
  r.reserve(sub_partidas.size());
  for (const auto& sp : sub_partidas)
    r.push_back(SubArtGrup{sp.cant, sp.id_art, cuentas::notas_ordenadas(sp), convertir_sub_partidas(sp.sub_partidas)});
  // Sorting gives the same choices one form whatever order they were entered in, which matters
  // when equal lines are merged. Articles 7, 3, 3 with quantities 1, 2, 1 come out as 3 with 1, 3
  // with 2, 7 with 1.
  std::stable_sort(r.begin(), r.end(), [](const SubArtGrup& a, const SubArtGrup& b) {
    if (a.id_art != b.id_art) return a.id_art < b.id_art;
    return a.cant < b.cant;
  });
  return r;
}

Resultado<AgrupadorOrdenes> AgrupadorOrdenes::nuevo(const sistema::Contexto& ctx,
                                                    const sistema::PorId<modelo::menus::Articulo>& articulos,
                                                    std::string titulo, std::string subtitulo,
                                                    const std::string& id_c, const std::string& nom_c,
                                                    const std::string& nom_ms, std::int32_t ms) {
  // The id comes first because it is the one step whose failure is reported, and at that point the
  // routing rules are not locked yet. The date and stamp are also obtained before that lock is
  // taken.
  auto id = sistema::nuevo_id(ctx);
  if (!id) return falla(std::move(id.error()));
  auto dob = cuentas::fecha_negocio(ctx);
  auto registro = cuentas::nuevo_sello(ctx);
  AgrupadorOrdenes a(articulos, ctx.sistema.dir_ordenes->bloquear());
  a.id_envio_ = std::move(*id);
  a.dob_ = dob;
  a.registro_ = registro;
  a.titulo_ = std::move(titulo);
  a.subtitulo_ = std::move(subtitulo);
  a.id_c_ = id_c;
  a.nom_c_ = nom_c;
  a.nom_ms_ = nom_ms;
  a.ms_ = ms;
  return a;
}

void AgrupadorOrdenes::agregar_partida(const cuentas::Partida& partida) {
  const Origen origen = origen_de(ms_, partida.registro.trm);
  const auto* articulo = articulos_->buscar(partida.id_art);
  if (articulo == nullptr) return;
  // With categories A and B where only A has a destination, the line is added once and `pares`
  // holds only A's pair, against which the sub-lines are then checked.
  std::vector<Par> pares;
  for (const auto& categoria : articulo->cat_comandas) {
    auto destino = destino_de(*reglas_, origen, categoria);
    if (!destino) continue;
    agregar_a_orden(nueva_linea(partida.mult, partida.cant, partida.id_art, partida.med, partida.tiempo,
                                cuentas::notas_ordenadas(partida), convertir_sub_partidas(partida.sub_partidas)),
                    partida.mod_ord, categoria, *destino);
    pares.emplace_back(categoria, *destino);
  }
  agregar_sub_partidas(partida.sub_partidas, partida.mult, partida.mod_ord, partida.tiempo, origen, pares);
}

void AgrupadorOrdenes::agregar_sub_partidas(const std::vector<cuentas::SubPartida>& sub_partidas,
                                            const Decimal& mult, std::int32_t mod_ord, std::int32_t tiempo,
                                            const Origen& origen, const std::vector<Par>& pares) {
  for (const auto& sp : sub_partidas) {
    const auto* articulo = articulos_->buscar(sp.id_art);
    if (articulo == nullptr) continue;  // with everything below it
    // What reaches a destination below this sub-line: its line's pairs and,
    // once it is an order line of its own somewhere, that place too.
    std::vector<Par> debajo = pares;
    for (const auto& categoria : articulo->cat_comandas) {
      auto destino = destino_de(*reglas_, origen, categoria);
      if (!destino) continue;
      const Par par{categoria, *destino};
      // Take a line that reaches only (kitchen, K1) and a drink whose category goes to (bar, B1):
      // the pair is missing, so the drink becomes a line there. An ice sub-line below it with the
      // same bar category receives `debajo` as its `pares`, finds the pair and is not added again.
      // A sibling of the drink starts from a fresh copy, so it still gets its own line.
      if (std::find(pares.begin(), pares.end(), par) != pares.end()) continue;
      agregar_a_orden(nueva_linea(mult, sp.cant, sp.id_art, sp.med, tiempo, cuentas::notas_ordenadas(sp),
                                  convertir_sub_partidas(sp.sub_partidas)),
                      mod_ord, categoria, *destino);
      debajo.push_back(par);
    }
    agregar_sub_partidas(sp.sub_partidas, mult, mod_ord, tiempo, origen, debajo);
  }
}

void AgrupadorOrdenes::agregar_a_orden(ArtGrup linea, std::int32_t mod_ord, const Dispositivo& categoria,
                                       const Dispositivo& destino) {
  Orden nueva;
  nueva.id_ord = id_envio_;
  nueva.tip_disp_cat = categoria;
  nueva.dispositivo = destino;
  nueva.mod_ord = mod_ord;
  // The key is computed while only the send id, category, destination and mode are filled in, so
  // nothing else can decide whether two lines share an order. The remaining fields are set only
  // when the order is new.
  const std::string clave = clave_orden(nueva);
  Orden* orden = ordenes_.buscar(clave);
  if (orden == nullptr) {
    nueva.id_c = id_c_;
    nueva.nom_c = nom_c_;
    nueva.dob = dob_;
    nueva.ms = ms_;
    nueva.nom_ms = nom_ms_;
    nueva.registro = registro_;
    nueva.fue_impreso = false;
    nueva.titulo = titulo_;
    nueva.subtitulo = subtitulo_;
    ordenes_.insertar(clave, std::move(nueva));
    orden = ordenes_.buscar(clave);
  }
  agregar_linea(*orden, std::move(linea));
}

Resultado<void> AgrupadorOrdenes::guardar(const sistema::Contexto& ctx) && {
  Resultado<void> primero;
  {
    auto tabla = ctx.sistema.ordenes->bloquear();
    for (auto& [clave, orden] : ordenes_) {
      if (!titulo_.empty()) anunciar_anulacion(orden);
      // Saving comes before the move into the table because both use the same object. `primero`
      // starts as a success and is replaced only while it still is one, so later failures do not
      // hide the first.
      auto r = guardar_orden(ctx, clave, orden);
      if (!r && primero) primero = std::move(r);
      tabla->insertar(clave, std::move(orden));
    }
  }
  ordenes_.clear();
  // The routing rules are released last, after the order table.
  auto reglas = std::move(reglas_);
  return primero;
}

Resultado<void> guardar_orden(const sistema::Contexto& ctx, const std::string& clave, const Orden& orden) {
  auto r = sistema::guardar_registro(ctx, modelo::TipoArchivoLocal::Ordenes, clave, 1,
                                     [&]() -> Resultado<std::string> {
                                       // The callback must hand back a result, so an exception
                                       // thrown while serializing becomes an error here and is
                                       // then wrapped with the order's key below.
                                       try {
                                         return modelo::serializar(orden);
                                       } catch (const std::exception& e) {
                                         return falla(std::string("No se pudo serealizar la orden: ") + e.what());
                                       }
                                     });
  if (!r) return falla(fmt::format("No se pudo guardar la orden {}: {}", clave, r.error()));
  return {};
}

// =============================================================================
// The kitchen displays' requests
// =============================================================================

Resultado<std::string> vid_obt_vers_ord(const sistema::Contexto& ctx, std::string_view cuerpo) {
  auto parms = librerias::vireon::deserializar_cuerpo<ParmsVidObtVersOrd>(cuerpo);
  if (!parms) return falla(std::move(parms.error()));
  VersionesOrdenes versiones;
  {
    auto tabla = ctx.sistema.ordenes->bloquear();
    auto indice = ctx.sistema.indice_local->bloquear();
    // The callback runs with both locks held, so keys and versions belong to one moment. The reply
    // is serialized after both are released.
    versiones = versiones_para(parms->id_disp, *tabla, [&](const std::string& clave) -> std::optional<std::uint64_t> {
      if (const auto* e = indice->buscar(clave)) return e->version_local;
      return std::nullopt;
    });
  }
  return librerias::vireon::serializar_cuerpo(versiones);
}

Resultado<std::string> vid_obt_detalle_ord(const sistema::Contexto& ctx, std::string_view cuerpo) {
  auto parms = librerias::vireon::deserializar_cuerpo<ParmsVidObtDetalleOrd>(cuerpo);
  if (!parms) return falla(std::move(parms.error()));
  std::optional<Orden> orden;
  {
    auto tabla = ctx.sistema.ordenes->bloquear();
    // The order is copied because the pointer is only good while the table is locked; the copy is
    // later moved into the reply.
    if (const auto* o = tabla->buscar(parms->id_hash)) orden = *o;
  }
  if (!orden) return falla(std::string(ORDEN_NO_ENCONTRADA));
  std::optional<std::uint64_t> version;
  {
    auto indice = ctx.sistema.indice_local->bloquear();
    if (const auto* e = indice->buscar(parms->id_hash)) version = e->version_local;
  }
  if (!version) return falla(std::string(ORDEN_NO_ENCONTRADA));
  return librerias::vireon::serializar_cuerpo(OrdenVid{*version, false, std::move(*orden)});
}

}  // namespace basedatos::ordenes
