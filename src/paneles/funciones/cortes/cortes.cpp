// Sections:
//   visibility and figures
//   creating, closing, movements (the actions the confirmations run)
//   drawing: top bar and list, side panel, bottom bar, movements, dialog
#include "paneles/funciones/cortes/cortes.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/cortes_logica.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/piezas.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/acciones_ventas.hpp"
#include "librerias/formateos.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "librerias/tiempo.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/vars.hpp"
#include "paneles/funciones/cortes/impresion.hpp"
#include "paneles/menu_principal.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/ids.hpp"
#include "sistema/nombres.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::cortes {

namespace dsp = controles_ui::disposicion;
namespace tabla = controles_ui::tabla;
using basedatos::cortes::Corte;
using controles_ui::Alineacion;
using librerias::Decimal;
using librerias::impresion_escpos::monto_fijo;

namespace {

// Holding this permission lifts the blind cut: mostrar() sets `ciego` when the user does not have
// it.
constexpr std::string_view kCiego = "fn.caj.crt.sin_corteciego";
constexpr std::string_view kSaldos = "fn.caj.crt.mostrar_sald_vent";
// Creating a cut and closing one both depend on this permission, through barra_superior() and
// visibilidad().
constexpr std::string_view kCamb = "fn.caj.crt.camb";
// Lets a user add or cancel movements in a cut that somebody else registered; dueno_o_permiso()
// checks it.
constexpr std::string_view kOtr = "fn.caj.crt.otr";
constexpr controles_ui::Color kRojoCandado = controles_ui::rgb(180, 20, 20);
constexpr controles_ui::Color kRojoAviso = controles_ui::rgb(136, 32, 32);

// This helper and the next hold their lock just for the return expression, so a caller can read
// both values and then take the cut table with neither lock held.
std::int32_t terminal_corte(const ::sistema::Contexto& ctx) { return ctx.pandora->bloquear()->id_disp; }
librerias::tiempo::Fecha dob_corte(const ::sistema::Contexto& ctx) { return ctx.sistema.vars->bloquear()->dob; }

void toast_corte(const ::sistema::Contexto& ctx, std::uint32_t texto) {
  mensajes::agregar_str(*ctx.mensajes, mensajes::kRojo, ::sistema::texto(ctx, texto), mensajes::kVidaCorta,
                        *ctx.reloj);
}

/// A store or arithmetic failure the screen does not stop for.
void avisar_corte(const ::sistema::Contexto& ctx, const Resultado<void>& r) {
  if (!r) librerias::impresion_escpos::avisar_falla_almacen(ctx, r.error());
}

// The text before ### is translated and the id after it is fixed, so ImGui sees the same button in
// whatever language is shown.
std::string texto_boton(const ::sistema::Contexto& ctx, std::uint32_t texto, std::string_view id) {
  return fmt::format("{}###{}", ::sistema::texto(ctx, texto), id);
}

// Holds the map's lock for the whole count and each account's lock for its own check. The number
// goes into the closing question as a warning and does not block the closing.
std::size_t cuentas_sin_cerrar(const ::sistema::Contexto& ctx) {
  std::size_t n = 0;
  auto mapa = ctx.sistema.cuentas->bloquear();
  for (const auto& [id, parte] : *mapa)
    if (!parte->bloquear()->cerrado) ++n;
  return n;
}

}  // namespace

// =============================================================================
// Visibility and figures
// =============================================================================

Visibilidad visibilidad(bool ciego, bool mostrar_saldos, bool camb, bool abierto, bool hay_abierto) {
  // Example: a blind user with the balances permission and an open cut gets `saldos` false but
  // `panel` true, so the side panel holds the closing form. Once that cut is closed, `saldos`
  // turns true and the same panel shows the balances.
  Visibilidad v;
  // Depends on whether some cut is open on the terminal, not on whether the selected one is.
  v.lista = !(ciego && hay_abierto);
  v.saldos = mostrar_saldos && (!ciego || !abierto);
  v.panel = mostrar_saldos || abierto;
  // Being blind does not prevent closing; it makes pedir_cierre() ask for the counted cash.
  v.cerrar = abierto && camb;
  v.imprimir = v.saldos;
  return v;
}

std::vector<std::string> cortes_del_dia(const ::sistema::Contexto& ctx) {
  // Terminal and date are read before the table is locked, so their locks are not nested inside
  // the table's.
  const std::int32_t trm = terminal_corte(ctx);
  const auto dob = dob_corte(ctx);
  std::vector<std::string> v;
  auto t = ctx.sistema.cortes->bloquear();
  for (const auto& [id, c] : *t)
    if (c.trm == trm && c.dob == dob) v.push_back(id);
  return v;
}

// Picks the last id in the table's iteration order, so which cut counts as the latest rests on how
// the table orders its ids. A day without cuts on this terminal gives nullopt, and the screen
// opens with nothing selected.
std::optional<std::string> corte_del_dia(const ::sistema::Contexto& ctx) {
  auto v = cortes_del_dia(ctx);
  if (v.empty()) return std::nullopt;
  return std::move(v.back());
}

Cortes Cortes::nuevo(const ::sistema::Contexto& ctx) {
  // The screen keeps its own clone of the context, and mostrar() draws with that clone instead of
  // the context passed to it.
  Cortes c(::sistema::clonar_contexto(ctx));
  c.corte_sel = corte_del_dia(ctx);
  return c;
}

// Builds the rows as plain text with no drawing, in the order shown. Opening and closing balances
// go through monto_fijo; the figures between them go through monto_o_guiones.
std::vector<LineaSaldo> lineas_saldos(const ::sistema::Contexto& ctx, const Corte& c) {
  auto t = [&](std::uint32_t id) { return std::string(::sistema::texto(ctx, id)); };
  auto g = [](const Decimal& d) { return librerias::formateos::monto_o_guiones(d, 2); };
  std::vector<LineaSaldo> v;
  v.push_back({t(72), monto_fijo(c.saldo_fs_ini), false});
  v.push_back({"", "", true});
  v.push_back({t(73), g(c.ventas_fs), false});
  // Returns, like outgoing cash further down, are negated for display: a stored 20 reads as -20,
  // so the column can be followed as a sum from opening to closing balance.
  v.push_back({t(74), g(c.dev_fs.negado()), false});
  v.push_back({t(75), g(c.ent_mfs), false});
  v.push_back({t(76), g(c.sal_mfs.negado()), false});
  // A zero difference gets no row. Otherwise the sign picks the label and the amount is shown with
  // its sign turned: a stored -5 appears as 5 under text 204, a stored 5 as -5 under text 203.
  if (!c.direfencia_fs.es_cero())
    v.push_back({t(c.direfencia_fs.es_negativo() ? 204 : 203), g(c.direfencia_fs.negado()), false});
  v.push_back({"", "", true});
  v.push_back({t(77), monto_fijo(c.saldo_fs_fin), false});
  return v;
}

std::array<std::string, 5> celdas_tipo_pago(const ::sistema::Contexto& ctx, const basedatos::cortes::TipoPago& tp) {
  // The sum can fail, and the total cell then shows the INCALCULABLE text while the other four
  // cells keep their values.
  auto total = tp.venta.sumar(tp.prop);
  // Amounts to 2 places without trailing zeros ("1,500.5", "100").
  using librerias::formateos::monto_sin_ceros;
  return {basedatos::cuentas::obt_nom_catalogo(ctx, tp.id_tp), monto_sin_ceros(tp.venta), monto_sin_ceros(tp.prop),
          total ? monto_sin_ceros(*total) : std::string(librerias::impresion_escpos::INCALCULABLE),
          std::to_string(tp.num_trans)};
}

std::array<std::string, 4> celdas_movimiento(const ::sistema::Contexto& ctx,
                                             const basedatos::cortes::MovimientoFisico& m) {
  // The stored amount carries no direction; the type does. An S movement of 50 is shown as -50 and
  // an E movement of 50 as 50.
  const Decimal monto = m.tipo == modelo::TipoMovimiento::S ? m.monto.negado() : m.monto;
  return {m.concepto, librerias::formateos::monto_o_guiones(monto, 2), librerias::tiempo::hora_12h(m.registro.hora),
          ::sistema::nombre_usuario_corto(ctx, static_cast<std::uint32_t>(m.registro.usu))};
}

// =============================================================================
// Actions
// =============================================================================

std::string crear_corte(const ::sistema::Contexto& ctx) {
  // Read before the cut table is taken.
  const std::int32_t trm = terminal_corte(ctx);
  // One snapshot serves twice: it dates the new cut and feeds the cloned context used for saving
  // the previous one, so both work from the same business date.
  const modelo::vars::VarsLocal vars = ctx.sistema.vars->copia();
  const basedatos::Responsable registro = basedatos::nuevo_registro(ctx);

  // Just the id and the open flag leave the locked block, because a pointer into the table must
  // not be used after its lock is released.
  std::optional<std::string> previo;
  bool previo_abierto = false;
  {
    auto t = ctx.sistema.cortes->bloquear();
    if (const Corte* p = basedatos::cortes::ultimo_corte(*t, trm)) {
      previo = p->id;
      previo_abierto = p->es_abierto;
    }
  }
  Corte copia_previo;
  bool hay_previo = false;
  std::optional<std::string> error_previo;
  if (previo) {
    // A previous cut that is still open is closed first, without a counted amount. This runs with
    // the table unlocked, and a failure is reported without stopping the creation.
    if (previo_abierto) avisar_corte(ctx, basedatos::cortes::cerrar_corte(ctx, *previo, std::nullopt));
    // The expiry save reads the business date from a snapshot taken above,
    // never from the day counters while the cut table is held.
    ::sistema::Contexto instantanea = ::sistema::clonar_contexto(ctx);
    instantanea.sistema.vars = ::sistema::nueva_parte<modelo::vars::VarsLocal>(vars);
    auto t = ctx.sistema.cortes->bloquear();
    // Searched again by id because the table was unlocked in between, and because the closing may
    // have changed the figures. If the cut is gone, `hay_previo` stays false and the new cut is
    // built without a predecessor.
    if (const Corte* p = t->buscar(*previo)) {
      // Copied so that nuevo_corte() can read the closed figures after the lock is released.
      copia_previo = *p;
      hay_previo = true;
      auto r = ::sistema::guardar_registro(instantanea, modelo::TipoArchivoLocal::Cortes, p->id, 1,
                                           [&]() -> Resultado<std::string> {
                                             // A serialization exception becomes an error result
                                             // here, so it is reported like a failed save and does
                                             // not leave crear_corte().
                                             try {
                                               return modelo::serializar(*p);
                                             } catch (const std::exception& e) {
                                               return falla(std::string("No se pudo serealizar el corte: ") + e.what());
                                             }
                                           });
      if (!r) error_previo = fmt::format("No se pudo guardar el corte {}: {}", copia_previo.id, r.error());
    }
  }
  // Posted with nothing of the table held.
  if (error_previo) avisar_corte(ctx, falla(std::move(*error_previo)));

  auto id = ::sistema::nuevo_id(ctx);
  // When no id can be issued, the clock's tick count takes its place, so creation goes on with an
  // id in either case.
  std::string nuevo_id = id ? std::move(*id) : fmt::format("{}", ctx.reloj->ahora().time_since_epoch().count());
  Corte nuevo = basedatos::cortes::nuevo_corte(nuevo_id, vars.dob, trm, registro, hay_previo ? &copia_previo : nullptr);
  // A failed save is reported and the cut is still inserted below, so the terminal has an open cut
  // in memory even when the store refused the record. The log entry that follows is treated the
  // same way.
  avisar_corte(ctx, basedatos::cortes::guardar_corte(ctx, nuevo));
  if (auto r = ::sistema::registrar_log(ctx, modelo::EventoLog::Corte,
                                        fmt::format("{}, {}", nuevo_id, ::sistema::texto(ctx, 67)));
      !r)
    avisar_corte(ctx, r);
  // Inserted last, since `nuevo` is moved from here. The returned id is a separate string and
  // stays valid.
  ctx.sistema.cortes->bloquear()->insertar(nuevo_id, std::move(nuevo));
  return nuevo_id;
}

// Acts on the cut open at the time of the answer, not on the one selected in the list; with none
// open it does nothing. `contado` has a value just for a blind closing.
void cerrar_corte_abierto(const ::sistema::Contexto& ctx, const std::optional<Decimal>& contado) {
  const auto id = basedatos::cortes::obt_id_corte_abierto(ctx);
  if (!id) return;
  avisar_corte(ctx, basedatos::cortes::cerrar_corte(ctx, *id, contado));
}

std::string texto_confirmar_cierre(const ::sistema::Contexto& ctx) {
  std::string texto(::sistema::texto(ctx, 85));
  const std::size_t n = cuentas_sin_cerrar(ctx);
  if (n > 0)
    texto += fmt::format("\n\n⚠  {} ({}),\n{}.", ::sistema::texto(ctx, 268), n, ::sistema::texto(ctx, 385));
  return texto;
}

// Accepts digits with at most one point and two decimals, with no sign, space or thousands
// separator. "12.50" passes; "12.505" stops at its third decimal, "1,000" at the comma and "1.2.3"
// at the second point.
std::optional<Decimal> monto_tecleado_corte(std::string_view texto) {
  std::size_t digitos = 0;
  std::size_t decimales = 0;
  bool punto = false;
  for (const char ch : texto) {
    if (ch == '.') {
      if (punto) return std::nullopt;
      punto = true;
    } else if (ch >= '0' && ch <= '9') {
      ++digitos;
      // The counter is raised before the comparison, so the third digit after the point is the one
      // refused.
      if (punto && ++decimales > 2) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  // Catches the empty text and a lone ".", which pass through the loop without an error.
  if (digitos == 0) return std::nullopt;
  // The scan sets no limit on the number of digits, so the conversion has a say of its own; its
  // refusal gives nullopt too.
  auto d = Decimal::desde_texto_plano(texto);
  if (!d) return std::nullopt;
  return *d;
}

// Checks what the closing needs and then raises the question; the closing itself waits for the
// answer in confirmaciones(). Returns false, with a toast, when a blind user's amount is missing
// or unreadable.
bool pedir_cierre(Cortes& c, const ::sistema::Contexto& ctx, bool ciego) {
  // Cleared first so that an amount from an earlier question that was not accepted cannot reach
  // this closing.
  c.monto_capturado.reset();
  if (ciego) {
    if (c.saldo_final_texto.empty()) {
      toast_corte(ctx, 212);
      return false;
    }
    auto d = monto_tecleado_corte(c.saldo_final_texto);
    if (!d) {
      toast_corte(ctx, 148);
      return false;
    }
    // Kept as a number until the answer arrives, so the closing uses the amount that was checked
    // here even if the text field changes meanwhile.
    c.monto_capturado = *d;
  }
  mensajes::pedir_confirmacion_texto(*ctx.confirmacion, ID_CONFIRMAR_CERRAR, texto_confirmar_cierre(ctx), 1);
  return true;
}

// The permission is enough by itself; without it the current user must be the one who registered
// the cut. A refusal shows its own toast, so callers just skip their action.
bool dueno_o_permiso(const ::sistema::Contexto& ctx, std::uint32_t usu_corte) {
  if (::sistema::tiene_permiso(ctx, kOtr) || ctx.usuario->copia() == usu_corte) return true;
  toast_corte(ctx, 387);
  return false;
}

// Returns the amount, or the text id of the first check that fails, in the order type, concept,
// amount. The caller shows that id directly as a toast.
std::expected<Decimal, std::uint32_t> revisar_campos(const MovimientoManual& m) {
  if (!m.tipo) return std::unexpected(93u);
  if (m.concepto.size() < 4) return std::unexpected(94u);
  Decimal monto;
  // Unreadable text has no error of its own: the amount keeps its default value and the range
  // check below decides.
  if (auto d = monto_tecleado_corte(m.monto)) monto = *d;
  static const Decimal minimo = *Decimal::desde_texto("0.01");
  static const Decimal maximo(99999);
  // Both ends are included: 0.01 and 99999 pass, while 99999.01 gives error 95.
  if (monto < minimo || monto > maximo) return std::unexpected(95u);
  return monto;
}

// The form the dialog uses: it fills in the printing actions and passes them on. The other
// overload does the work with whatever actions its caller supplies.
void validar(MovimientoManual& m, const ::sistema::Contexto& ctx) {
  basedatos::AccionesVentas acciones;
  interface::poner_acciones_impresion(acciones);
  validar(m, ctx, acciones);
}

// Checks the fields, then the cut, then the cash limit, and stores last. A refusal the user can
// act on, such as a bad field or the cash limit, leaves the dialog open with what was typed; a
// missing or closed cut dismisses it.
void validar(MovimientoManual& m, const ::sistema::Contexto& ctx, const basedatos::AccionesVentas& acciones) {
  auto monto = revisar_campos(m);
  if (!monto) {
    toast_corte(ctx, monto.error());
    return;
  }
  Decimal saldo;
  bool abierto = false;
  {
    // Two values are copied out and the table is released before the configuration is locked and
    // before the movement is added.
    auto t = ctx.sistema.cortes->bloquear();
    const Corte* c = t->buscar(m.id_corte);
    if (c == nullptr) {
      // With the cut gone from the table there is nothing to add to, so the dialog closes without
      // a message.
      m.cerrar = true;
      return;
    }
    saldo = c->saldo_fs_fin;
    abierto = c->es_abierto;
  }
  if (!abierto) {
    // Closed meanwhile (the end of day): its cash is final.
    toast_corte(ctx, 387);
    m.cerrar = true;
    return;
  }
  // The limit concerns incoming cash; an outgoing movement skips it. The balance compared is the
  // one before this entry, without the amount being typed.
  if (*m.tipo == modelo::TipoMovimiento::E) {
    const Decimal maximo = ctx.sistema.configuracion->bloquear()->maximo_efectivo;
    if (modelo::config::efectivo_excedido(maximo, saldo)) {
      toast_corte(ctx, 386);
      return;
    }
  }
  auto r = basedatos::cortes::agregar_movimiento_fisico(ctx, m.id_corte, *m.tipo, m.concepto, *monto, acciones);
  if (!r) {
    // The table was unlocked after the check above, so the call can still refuse. That refusal is
    // recognised by comparing its message with text 387 in the current language and gets the short
    // toast; other errors go to the store-failure notice.
    if (r.error() == ::sistema::texto(ctx, 387))
      toast_corte(ctx, 387);
    else
      avisar_corte(ctx, r);
  }
  // Reached after success and after a failed attempt alike, so the dialog does not stay open for a
  // repeat.
  m.cerrar = true;
}

// `idx` is a position in the open cut's full movement list, cancelled ones included. Terminal and
// stamp are taken before the table is locked.
void anular_movimiento(const ::sistema::Contexto& ctx, std::uint32_t idx) {
  const std::int32_t trm = terminal_corte(ctx);
  const basedatos::Responsable sello = basedatos::nuevo_registro(ctx);
  std::string id;
  {
    auto t = ctx.sistema.cortes->bloquear();
    Corte* c = basedatos::cortes::corte_abierto(*t, trm);
    if (c == nullptr) return;
    id = c->id;
    // An index past the end changes no movement, though the recalculation below still runs.
    if (idx < c->movimientos_fs.size()) {
      // The movement is marked and stamped instead of erased. The later ones keep their positions,
      // which is what the stored index relies on, and the record keeps who cancelled it.
      c->movimientos_fs[idx].activo = false;
      c->movimientos_fs[idx].respon_can = sello;
    }
  }
  // Runs after the lock is released, with the id copied out, because the pointer is no longer
  // usable here.
  avisar_corte(ctx, basedatos::cortes::recalc_corte(ctx, id));
}

// Runs the action whose question was answered with 2. The questions are raised while drawing, in
// this frame or an earlier one, and what an action needs (counted amount, movement index) waits in
// the screen's state.
void confirmaciones(Cortes& c, const ::sistema::Contexto& ctx) {
  auto& slot = *ctx.confirmacion;
  if (mensajes::respuesta_confirmacion(slot, ID_CONFIRMAR_CREAR) == 2) {
    // Closed before the action runs, so the same answer is not found again in the next frame; a
    // second creation would otherwise follow.
    mensajes::cerrar_confirmacion(slot);
    // The new cut becomes the selected one. The typed closing amount is dropped because it
    // belonged to the previous cut, and the list is asked to scroll.
    c.corte_sel = crear_corte(ctx);
    c.saldo_final_texto.clear();
    c.desplazar_lista = true;
  }
  if (mensajes::respuesta_confirmacion(slot, ID_CONFIRMAR_CERRAR) == 2) {
    mensajes::cerrar_confirmacion(slot);
    cerrar_corte_abierto(ctx, c.monto_capturado);
    c.saldo_final_texto.clear();
    c.desplazar_lista = true;
  }
  if (mensajes::respuesta_confirmacion(slot, ID_CONFIRMAR_ANULAR) == 2) {
    mensajes::cerrar_confirmacion(slot);
    anular_movimiento(ctx, c.idx_movimiento);
  }
}

// =============================================================================
// Drawing
// =============================================================================

void linea_saldo(std::string_view monto, std::string_view texto) { controles_ui::fila_etiqueta(texto, monto); }

void filas_tipos_pago(const Corte& k, const std::array<float, 5>& anchos, const ::sistema::Contexto& ctx) {
  ImGui::BeginGroup();
  // Without item spacing the rows and their separators touch, as lines of one table. The two
  // pushes are matched by the two pops after the loop.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_Separator, IM_COL32(220, 220, 220, 255));
  int n = 0;
  for (const auto& tp : k.tipos_pago) {
    // Numbers the rows so that their cells do not share identities in the interface registry.
    controles_ui::registro::Ambito af(n++);
    const auto celdas = celdas_tipo_pago(ctx, tp);
    tabla::fila([&] {
      for (std::size_t i = 0; i < 5; ++i)
        tabla::celda(anchos[i], i == 0 ? Alineacion::izquierda : Alineacion::derecha, celdas[i]);
    });
    ImGui::Separator();
  }
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  ImGui::EndGroup();
}

namespace {

bool resistiva_cortes(const ::sistema::Contexto& ctx) { return ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva; }

/// The list of the day's cuts: one button per cut with its lock.
void lista_cortes(Cortes& c, const ::sistema::Contexto& ctx) {
  // What a button needs is copied under the table's lock, so the drawing below, and the click
  // handling with it, runs with the table free.
  struct Boton {
    std::string id;
    std::string hora;
    bool abierto;
  };
  std::vector<Boton> botones;
  {
    const std::int32_t trm = terminal_corte(ctx);
    const auto dob = dob_corte(ctx);
    auto t = ctx.sistema.cortes->bloquear();
    for (const auto& [id, k] : *t)
      if (k.trm == trm && k.dob == dob) botones.push_back({id, librerias::tiempo::hora_12h(k.registro.hora), k.es_abierto});
  }
  controles_ui::desplazamiento::Opciones op;
  op.horizontal = true;
  op.vertical = false;
  op.encoger_alto = true;
  // Dragging the content to scroll is turned off on a resistive screen.
  op.arrastre = !resistiva_cortes(ctx);
  controles_ui::desplazamiento::area("lista_cortes", op, [&] {
    controles_ui::desplazamiento::FilaHorizontal fila;
    for (std::size_t i = 0; i < botones.size(); ++i) {
      const Boton& b = botones[i];
      fila.item([&] {
        controles_ui::registro::Ambito a(static_cast<int>(i));
        // Fixed before the button is drawn: a click changes `corte_sel`, and the colour pop must
        // match the push made for this frame.
        const bool sel = c.corte_sel && *c.corte_sel == b.id;
        if (sel) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        // The leading spaces keep room inside the button for the lock glyph, which is drawn over
        // it afterwards.
        const bool clic = controles_ui::boton(fmt::format("      {}###corte", b.hora));
        if (sel) ImGui::PopStyleColor();
        // The layout position is saved before the cursor moves back onto the button for the glyph
        // and restored after it, so the next item lands where it would without the glyph.
        const ImVec2 fin = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetItemRectMin().x + 4, ImGui::GetItemRectMin().y + 3));
        controles_ui::etiqueta(b.abierto ? "🔓" : "🔒", 14,
                               b.abierto ? std::optional(kRojoCandado) : std::optional(controles_ui::rgb(0, 0, 0)));
        ImGui::SetCursorScreenPos(fin);
        if (clic) {
          c.corte_sel = b.id;
          // The amount typed for closing must not carry over to another cut.
          c.saldo_final_texto.clear();
        }
      });
    }
    // The request is held back during the screen's first frame, while `dibujado` is still false,
    // and served in a later one. The 1.0 brings the right-hand end of the list into view.
    if (c.dibujado && c.desplazar_lista) {
      ImGui::SetScrollHereX(1.0f);
      c.desplazar_lista = false;
    }
  });
}

void barra_superior(Cortes& c, const ::sistema::Contexto& ctx, bool ciego, bool hay_abierto) {
  dsp::panel_superior("cortes_barra", dsp::opciones_panel(std::nullopt, {10, 10, 0, 0}), [&] {
    controles_ui::piezas::barra_cortes([&] {
      if (controles_ui::boton(texto_boton(ctx, 6, "regresar")))
        interface::cambiar_pantalla(ctx, menu_principal::PantallaMenu::nueva(ctx, false));
      // A cut can be started just when none is open, so the button is absent while one is, even
      // for users with the permission.
      if (!hay_abierto && ::sistema::tiene_permiso(ctx, kCamb)) {
        ImGui::SameLine();
        if (controles_ui::boton(texto_boton(ctx, 67, "crear_corte")))
          mensajes::pedir_confirmacion(*ctx.confirmacion, ID_CONFIRMAR_CREAR, ::sistema::texto(ctx, 68), 1);
      }
      ImGui::SameLine();
      controles_ui::espacio_h(20);
      ImGui::SameLine();
      controles_ui::etiqueta(::sistema::texto(ctx, 58), controles_ui::fuentes::kTitulo2);
      // Leaves the drawing function early, under the same condition that makes `lista` false in
      // visibilidad(): a blind user stays on the open cut.
      if (ciego && hay_abierto) return;
      ImGui::SameLine();
      controles_ui::espacio_h(20);
      ImGui::SameLine();
      lista_cortes(c, ctx);
    });
  });
}

void caja_saldos(const ::sistema::Contexto& ctx, const Corte& k) {
  dsp::marco(dsp::Margen::igual(15), controles_ui::rgb(255, 255, 255), [&] {
    controles_ui::registro::Ambito a("saldos");
    controles_ui::etiqueta(::sistema::texto(ctx, 71), 25);
    int i = 0;
    for (const LineaSaldo& l : lineas_saldos(ctx, k)) {
      controles_ui::registro::Ambito al(i++);
      if (l.separador) {
        // A rule across the box, inside its margins (a separator would run
        // on to the window's edge).
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float ancho = std::max(1.0f, ImGui::GetContentRegionAvail().x);
        ImGui::GetWindowDrawList()->AddLine(p, ImVec2(p.x + ancho, p.y), ImGui::GetColorU32(ImGuiCol_Separator));
        ImGui::Dummy(ImVec2(ancho, 0));  // as high in the layout as a separator
        continue;
      }
      linea_saldo(l.monto, l.texto);
    }
  });
}

void caja_tipos_pago(::sistema::Contexto& c, const ::sistema::Contexto& ctx, const Corte& k) {
  dsp::marco(dsp::Margen::igual(15), controles_ui::rgb(255, 255, 255), [&] {
    controles_ui::registro::Ambito a("tipos_pago");
    controles_ui::etiqueta(::sistema::texto(ctx, 78), 25);
    const float w = ImGui::GetContentRegionAvail().x - 20;
    // The five shares add up to the full width; the adjustment below moves width between two
    // columns and keeps that sum.
    std::array<float, 5> anchos{0.3f * w, 0.2f * w, 0.2f * w, 0.2f * w, 0.1f * w};
    // The count column as wide as its heading in any language (within the
    // cell's margins), taken from the name column.
    float titulo = 0;
    // Measured over the languages, not just the current one, so the columns keep their widths when
    // the language changes.
    for (std::uint32_t idioma = 0; idioma < ::sistema::NUM_IDIOMAS; ++idioma) {
      const std::string t = controles_ui::texto_imgui(::sistema::texto_en(idioma, 81));
      titulo = std::max(titulo, ImGui::CalcTextSize(t.data(), t.data() + t.size()).x + 10);
    }
    // Example with w = 400: the count column has 40 and the name column 120. A heading needing 70
    // with its margins lacks 30, giving 70 and 90. The shortage is capped at half the name column,
    // here 60, and a heading that already fits moves nothing.
    const float falta = std::clamp(titulo - anchos[4], 0.0f, 0.5f * anchos[0]);
    anchos[4] += falta;
    anchos[0] -= falta;
    const std::array<std::string, 5> titulos{"", std::string(::sistema::texto(ctx, 73)),
                                             std::string(::sistema::texto(ctx, 205)),
                                             std::string(::sistema::texto(ctx, 80)), std::string(::sistema::texto(ctx, 81))};
    tabla::encabezado("tabla_corte_tip_pagos", std::nullopt, [&] {
      for (std::size_t i = 0; i < 5; ++i) tabla::celda(anchos[i], i == 0 ? Alineacion::izquierda : Alineacion::derecha, titulos[i]);
    });
    // The scrolling body takes the modifiable context, which is why the function receives both `c`
    // and `ctx`.
    tabla::cuerpo_desplazable(c, "corte_tip_pagos", [&] { filas_tipos_pago(k, anchos, ctx); });
  });
}

void formulario_cierre(Cortes& c, ::sistema::Contexto& cm, const ::sistema::Contexto& ctx, const Corte& k) {
  dsp::marco(dsp::Margen::igual(20), controles_ui::rgb(255, 255, 255), [&] {
    controles_ui::registro::Ambito a("cierre");
    ImGui::PushItemWidth(250);
    // The headings wrap in the form's width: a language's longer words
    // ("Solde d'ouverture en espèces") stay inside the panel.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 250);
    // The opening balance is shown just to users who may see balances; a blind user without that
    // permission gets the entry field and the notice alone.
    if (::sistema::tiene_permiso(ctx, kSaldos)) {
      controles_ui::TextoRico t(std::string(::sistema::texto(ctx, 209)), 20, std::nullopt,
                                controles_ui::fuentes::Familia::ubuntu_bold);
      controles_ui::etiqueta_rica(t);
      controles_ui::etiqueta(monto_fijo(k.saldo_fs_ini));
      controles_ui::espacio(25);
    }
    controles_ui::etiqueta_rica(controles_ui::TextoRico(std::string(::sistema::texto(ctx, 210)), 20, std::nullopt,
                                                        controles_ui::fuentes::Familia::ubuntu_bold));
    // The text stays in the screen's state, where pedir_cierre() reads it when the closing button
    // of the bottom bar is pressed.
    controles_ui::campo_numerico(cm, ::sistema::texto(ctx, 210), c.saldo_final_texto,
                                 controles_ui::ModoTeclado::decimal(2));
    controles_ui::espacio(25);
    controles_ui::etiqueta_envuelta(::sistema::texto(ctx, 211), 0, kRojoAviso);
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
  });
}

void barra_inferior(Cortes& c, const ::sistema::Contexto& ctx, const Corte& k, const Visibilidad& v, bool ciego) {
  // The bar is placed by its height before it is drawn: a row of buttons
  // inside the margins.
  dsp::OpcionesPanel op = dsp::opciones_panel(std::nullopt, dsp::Margen::igual(10));
  // One button row plus the upper and lower margins of 10. With no buttons to show, the minimum is
  // left as it was.
  if (v.cerrar || v.imprimir) op.minimo = ImGui::GetFrameHeight() + 10 + 10;
  dsp::panel_inferior("cortes_botones", op, [&] {
    bool antes = false;
    // Puts a button on the line of the one before it; the first has none, so the row starts
    // correctly whether or not the closing button is present.
    auto junto = [&] {
      if (antes) ImGui::SameLine();
      antes = true;
    };
    if (v.cerrar) {
      junto();
      if (controles_ui::boton(texto_boton(ctx, 84, "cerrar_corte"))) pedir_cierre(c, ctx, ciego);
    }
    if (v.imprimir) {
      junto();
      // The flag chooses the print: true for the detail, false for the summary below. Both print
      // from the copy of the cut drawn in this frame.
      if (controles_ui::boton(texto_boton(ctx, 83, "imprimir_detalle")))
        impresion::lanzar_imprimir_corte(ctx, k, true);
      ImGui::SameLine();
      if (controles_ui::boton(texto_boton(ctx, 82, "imprimir_resumen")))
        impresion::lanzar_imprimir_corte(ctx, k, false);
    }
    // With no buttons an empty item is placed, so the panel still has content to measure.
    if (!antes) ImGui::Dummy(ImVec2(0, 0));
  });
}

void tabla_movimientos(Cortes& c, ::sistema::Contexto& cm, const ::sistema::Contexto& ctx, const Corte& k) {
  const float w = ImGui::GetContentRegionAvail().x - 20;
  const std::array<float, 5> anchos{0.3f * w, 0.2f * w, 0.15f * w, 0.2f * w, 0.15f * w};
  const std::array<Alineacion, 5> al{Alineacion::izquierda, Alineacion::derecha, Alineacion::centro,
                                     Alineacion::izquierda, Alineacion::centro};
  const std::array<std::string, 5> titulos{std::string(::sistema::texto(ctx, 88)), std::string(::sistema::texto(ctx, 11)),
                                           std::string(::sistema::texto(ctx, 16)), std::string(::sistema::texto(ctx, 89)), ""};
  tabla::encabezado("tabla_mov_fis_cabecera", std::nullopt, [&] {
    for (std::size_t i = 0; i < 5; ++i) tabla::celda(anchos[i], al[i], titulos[i]);
  });
  tabla::cuerpo_desplazable(cm, "mov_fis", [&] {
    // `p` counts cancelled movements too, because anular_movimiento() uses it on the full list.
    // With movements 0, 1 and 2 and 1 cancelled, two rows are drawn and the second one's button
    // passes 2.
    for (std::size_t p = 0; p < k.movimientos_fs.size(); ++p) {
      const auto& m = k.movimientos_fs[p];
      if (!m.activo) continue;
      controles_ui::registro::Ambito af(static_cast<int>(p));
      const auto celdas = celdas_movimiento(ctx, m);
      tabla::fila([&] {
        for (std::size_t i = 0; i < 4; ++i) tabla::celda(anchos[i], al[i], celdas[i]);
        // Movements of a closed cut cannot be cancelled, so their rows end after four cells.
        if (k.es_abierto) {
          // The fifth cell of the row, on its line (a cell of the table
          // places itself; this one is placed here).
          ImGui::SameLine();
          dsp::celda(anchos[4], [&] {
            // The glyph at 22 points (at the body's size it is a speck), on
            // a button a finger's tap large.
            bool clic = false;
            {
              controles_ui::fuentes::AmbitoFuente f(22);
              clic = controles_ui::boton("🗑###anular", ImVec2(48, controles_ui::kAltoToque));
            }
            // Ownership is checked before the question is raised. The index is stored first, since
            // the answer may come frames later.
            if (clic && dueno_o_permiso(ctx, static_cast<std::uint32_t>(k.registro.usu))) {
              c.idx_movimiento = static_cast<std::uint32_t>(p);
              mensajes::pedir_confirmacion(*ctx.confirmacion, ID_CONFIRMAR_ANULAR, ::sistema::texto(ctx, 96), 1);
            }
          });
        }
      });
    }
  });
}

void area_movimientos(Cortes& c, ::sistema::Contexto& cm, const ::sistema::Contexto& ctx, const Corte& k) {
  const auto bloque = [&] {
    controles_ui::registro::Ambito a("movimientos");
    controles_ui::etiqueta(::sistema::texto(ctx, 86), 20);
    if (k.es_abierto) {
      ImGui::SameLine();
      // The button is tested before the ownership, so the refusal toast appears on a click and not
      // in each frame.
      if (controles_ui::boton(texto_boton(ctx, 87, "nuevo_movimiento")) &&
          dueno_o_permiso(ctx, static_cast<std::uint32_t>(k.registro.usu))) {
        // A fresh movement starts with no type chosen and refers to its cut by id, which validar()
        // looks up again when the dialog is accepted.
        MovimientoManual m;
        m.id_corte = k.id;
        c.movimiento_manual = std::move(m);
      }
    }
    tabla_movimientos(c, cm, ctx, k);
  };
  dsp::marco(dsp::Margen::igual(15), controles_ui::rgb(255, 255, 255),
             [&] { controles_ui::piezas::movimientos_corte(bloque); });
}

void cuerpo_movimiento(MovimientoManual& m, ::sistema::Contexto& cm, const ::sistema::Contexto& ctx) {
  controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] {
    controles_ui::registro::Ambito a("nuevo_movimiento");
    controles_ui::etiqueta(::sistema::texto(ctx, 87), controles_ui::fuentes::kTitulo2);
    controles_ui::etiqueta(::sistema::texto(ctx, 90));
    auto tipo = [&](modelo::TipoMovimiento t, std::uint32_t texto, std::string_view id) {
      // Taken before the button so that a click in this frame cannot unbalance the colour push and
      // pop; the new choice is highlighted from the next frame.
      const bool sel = m.tipo == t;
      if (sel) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
      if (controles_ui::boton(texto_boton(ctx, texto, id))) m.tipo = t;
      if (sel) ImGui::PopStyleColor();
    };
    tipo(modelo::TipoMovimiento::E, 91, "entrada");
    ImGui::SameLine();
    tipo(modelo::TipoMovimiento::S, 92, "salida");
    controles_ui::espacio(5);
    controles_ui::etiqueta(::sistema::texto(ctx, 11));
    controles_ui::campo_numerico(cm, ::sistema::texto(ctx, 11), m.monto, controles_ui::ModoTeclado::decimal(2));
    controles_ui::espacio(5);
    controles_ui::etiqueta(::sistema::texto(ctx, 88));
    controles_ui::campo_texto(cm, ::sistema::texto(ctx, 88), std::nullopt, std::nullopt, m.concepto);
    controles_ui::espacio(10);
    // Only marks the dialog: mostrar() destroys the movement after the modal has been drawn,
    // because `m` is still in use here.
    if (controles_ui::boton(texto_boton(ctx, 2, "cancelar"))) m.cerrar = true;
    ImGui::SameLine();
    if (controles_ui::boton(texto_boton(ctx, 1, "aceptar"))) validar(m, ctx);
  });
}

}  // namespace

// Draws one frame: top bar, side panel, bottom bar, and then the central panel, which gets the
// space the others leave. Dialogs and the answers to confirmations come last.
void Cortes::mostrar(::sistema::Contexto&) {
  ::sistema::Contexto& cm = ctx_;
  const ::sistema::Contexto& ctx = ctx_;
  controles_ui::registro::Ambito a("cortes");
  const auto abierto = basedatos::cortes::obt_id_corte_abierto(ctx);
  const bool ciego = !::sistema::tiene_permiso(ctx, kCiego);
  // Repeated in each frame, so a blind user is taken to the open cut whatever was selected before.
  if (ciego && abierto) corte_sel = *abierto;
  barra_superior(*this, ctx, ciego, abierto.has_value());

  // The cut is copied and the table released at once. The frame draws from this copy, while the
  // actions find the cut again by id, so a change they make shows from the next frame.
  std::optional<Corte> k;
  if (corte_sel) {
    auto t = ctx.sistema.cortes->bloquear();
    if (const Corte* p = t->buscar(*corte_sel)) k = *p;
  }
  // Covers both no selection and a selected id that is no longer in the table; the centre is drawn
  // empty and the side and bottom panels are left out.
  if (!k) {
    dsp::panel_central("cortes_centro", dsp::opciones_panel(std::nullopt, {}), [] {});
  } else {
    const Visibilidad v = visibilidad(ciego, ::sistema::tiene_permiso(ctx, kSaldos), ::sistema::tiene_permiso(ctx, kCamb),
                                      k->es_abierto, abierto.has_value());
    if (v.panel) {
      // Balances take 40 % of the screen with a floor of 420: a screen 1000 wide gives 420, one of
      // 1280 gives 512. The closing form has a fixed 300.
      const float ancho = v.saldos ? std::max(0.4f * dsp::pantalla().ancho(), 420.0f) : 300.0f;
      dsp::panel_izquierdo("cortes_lado", ancho, dsp::opciones_panel(std::nullopt, dsp::Margen::igual(10)), [&] {
        controles_ui::piezas::saldos_corte([&] {
          if (v.saldos) {
            caja_saldos(ctx, *k);
            controles_ui::espacio(10);
            caja_tipos_pago(cm, ctx, *k);
          } else {
            formulario_cierre(*this, cm, ctx, *k);
          }
        });
      });
    }
    barra_inferior(*this, ctx, *k, v, ciego);
    dsp::panel_central("cortes_movimientos", dsp::opciones_panel(std::nullopt, dsp::Margen::igual(10)),
                       [&] { area_movimientos(*this, cm, ctx, *k); });
  }

  // The dialogs are drawn over the whole screen and centred on it, not on
  // the area the side panel leaves: an entry dialog opened from the
  // movement dialog is wider than that area.
  dsp::comenzar_cuadro();
  if (movimiento_manual) {
    controles_ui::modal(*ctx.capas_modal, ID_MODAL_MOVIMIENTO, [&] { cuerpo_movimiento(*movimiento_manual, cm, ctx); });
    // Destroyed after the modal call returns, since its body works on this object by reference.
    if (movimiento_manual->cerrar) movimiento_manual.reset();
  }
  // Run after the panels, with the cut table unlocked, because the actions take that lock
  // themselves.
  confirmaciones(*this, ctx);
  dibujado = true;
}

}  // namespace paneles::funciones::cortes
