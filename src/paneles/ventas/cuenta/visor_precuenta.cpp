/*
 * Draws the order viewer once per frame and runs the operations its buttons start.
 * mostrar_modal_visor_precuenta holds the detail's lock while the body is drawn, then draws the
 * line cancellation and payments dialogs kept in the viewer's own slots. Acceptance, rejection and
 * cancellation run in the worker slot on a copy of VisorPrecuenta, and their results come back
 * through the shared slots: a fresh detail, or the close flag. A rejection goes from the reason
 * dialog through iniciar_operacion_ws and ejecutar_cancelacion to cancelar_pedido, which also
 * cancels the local account when one is open.
 */
#include "paneles/ventas/cuenta/visor_precuenta.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "basedatos/pagos_nube.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "basedatos/peticion_ws.hpp"
#include "basedatos/precuentas_nube.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/id_estable.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/formateos.hpp"
#include "librerias/tiempo.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/registro.hpp"
#include "paneles/ventas/cuenta/anular.hpp"
#include "paneles/ventas/cuenta/barras.hpp"
#include "paneles/ventas/cuenta/impresion/ticket.hpp"
#include "paneles/ventas/cuenta/pagos_precuenta.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/contexto.hpp"
#include "sistema/nombres.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::precuenta {

/// The rejection or cancellation body.
struct CuerpoCancelarPrecuenta {
  std::int32_t id_prc = 0;
  std::string motivo;
};
// The pointer parameter is unnamed and unread: it only selects this overload by type. Both keys
// are required, and the strings given here are the JSON names, so they must stay as the cloud
// expects them.
inline auto descriptor_json(const CuerpoCancelarPrecuenta*) {
  using C = CuerpoCancelarPrecuenta;
  return modelo::registro<C>("CuerpoCancelarPrecuenta", modelo::requerido("id_prc", &C::id_prc),
                             modelo::requerido("motivo", &C::motivo));
}

namespace {

using basedatos::precuentas::DetallePrecuenta;
using basedatos::precuentas::SubArticulo;
using librerias::Decimal;

// Returns an owned string, so that callers can append a "###" suffix: ImGui takes the widget's
// identity from that suffix, and the translated caption can change without the button becoming
// another one.
std::string t_visor(const sistema::Contexto& ctx, std::uint32_t id) { return std::string(sistema::texto(ctx, id)); }

void rojo_visor(const sistema::Contexto& ctx, std::string t) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(t), std::nullopt, *ctx.reloj);
}
void verde_visor(const sistema::Contexto& ctx, std::string t) {
  mensajes::agregar(*ctx.mensajes, mensajes::kVerde, std::move(t), mensajes::kVidaLarga, *ctx.reloj);
}

// Hands back a copy of the shared account handle, and the map's lock ends on return, so callers
// lock the account without holding the map. An empty id, or an account not in the open map, gives
// nullopt.
std::optional<paneles::ventas::cuenta::CuentaCompartida> cuenta_abierta(const sistema::Contexto& ctx,
                                                                        const std::string& id_c) {
  if (id_c.empty()) return std::nullopt;
  auto mapa = ctx.sistema.cuentas->bloquear();
  if (auto* c = mapa->buscar(id_c)) return *c;
  return std::nullopt;
}


// A button filled with `relleno` whether hovered or pressed, its text in the
// screens' black: the pale fill keeps its dark text readable.
bool boton_color(const std::string& etiqueta, controles_ui::Color relleno) {
  // The same colour goes to the normal, hovered and pressed states. The count passed to
  // PopStyleColor must equal the four pushes here, or the style leaks into later widgets.
  const ImU32 c = IM_COL32(relleno.r, relleno.g, relleno.b, 255);
  ImGui::PushStyleColor(ImGuiCol_Button, c);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, c);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, c);
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 255));
  const bool clic = controles_ui::boton(etiqueta, ImVec2(0, controles_ui::kAltoToque));
  ImGui::PopStyleColor(4);
  return clic;
}

}  // namespace

// The rounding comes before the normalising, which then drops the zeros left over: 1234.500 with 2
// decimals becomes 1234.5 and shows as "1,234.5".
std::string cifra(const Decimal& d, std::uint32_t decimales) {
  return librerias::formateos::monto_con_miles(d.redondear(decimales).normalizado());
}

// The button only raises the flag; the slot holding the viewer is emptied after this frame's
// drawing, so v stays valid for the rest of it.
void encabezado_visor(VisorPrecuenta& v, sistema::Contexto& ctx) {
  if (controles_ui::boton(t_visor(ctx, 6) + "###regresar")) v.cerrar->poner(true);
  ImGui::SameLine();
  controles_ui::etiqueta(v.entrada.nom_appex_prc);
}

void dibujar_sub_partida(const std::optional<std::string>& nota, int profundidad) {
  if (!nota) return;
  // Each level moves the note 15 pixels to the right, so depth 0 is flush with the item and depth
  // 2 starts at 30.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 15.0f * static_cast<float>(profundidad));
  controles_ui::etiqueta("⚪ " + *nota, controles_ui::fuentes::kCuerpo, controles_ui::Color{0, 0, 0, 204});
}

// A negative quantity is written as "SIN " before the name, and a zero amount leaves the right
// column blank instead of showing 0.
void fila_sub_articulo(const SubArticulo& s, sistema::Contexto& ctx) {
  const std::string nombre =
      fmt::format("⚪ {}{}", s.cant.es_negativo() ? "SIN " : "", sistema::nombre_articulo(ctx, s.id_art));
  const controles_ui::Color gris = controles_ui::rgb(70, 70, 70);
  controles_ui::fila_etiqueta(controles_ui::TextoRico(nombre, 16, gris),
                              controles_ui::TextoRico(s.monto.es_cero() ? std::string() : cifra(s.monto, 2), 16, gris));
}

// Walks the tree depth first: a sub-item's row, its note one level deeper, then its own children.
// The index scope keeps rows with the same article apart.
void dibujar_sub_partidas(const std::vector<SubArticulo>& subarts, sistema::Contexto& ctx, int profundidad) {
  for (std::size_t i = 0; i < subarts.size(); ++i) {
    controles_ui::registro::Ambito a(static_cast<int>(i));
    const SubArticulo& s = subarts[i];
    // ImGui reads an indent of exactly 0 as "use the default spacing", so the extra 0.001 keeps
    // depth 0 flush. The indent is undone before the recursive call, which makes each level's
    // offset absolute: depth 2 is 30 pixels, not 15 plus 30.
    ImGui::Indent(15.0f * static_cast<float>(profundidad) + 0.001f);
    fila_sub_articulo(s, ctx);
    ImGui::Unindent(15.0f * static_cast<float>(profundidad) + 0.001f);
    dibujar_sub_partida(s.notas, profundidad + 1);
    dibujar_sub_partidas(s.subarts, ctx, profundidad + 1);
  }
}

void lista_articulos(const DetallePrecuenta& d, sistema::Contexto& ctx) {
  for (std::size_t i = 0; i < d.articulos.size(); ++i) {
    controles_ui::registro::Ambito a(static_cast<int>(i));
    const auto& art = d.articulos[i];
    const std::string nombre = sistema::nombre_articulo(ctx, art.id_art);
    // A quantity of exactly 1 shows the bare name; any other goes in front, as in "x2.5  " and the
    // name.
    const std::string etiqueta = art.cant == Decimal(1) ? nombre : fmt::format("x{}  {}", cifra(art.cant, 7), nombre);
    // The amount covers the item alone, since sub-items show theirs on their own rows: 2 at 45.5
    // shows 91. A product that cannot be computed shows "--".
    auto importe = art.cant.multiplicar(art.pu);
    controles_ui::fila_etiqueta(etiqueta, importe ? cifra(*importe, 7) : std::string("--"));
    dibujar_sub_partida(art.notas, 0);
    dibujar_sub_partidas(art.subarts, ctx, 0);
  }
}

// The detail's amount is already net, so the subtotal is rebuilt by adding the discount back: 180
// with a discount of 20 prints 200, -20 and 180. That makes three rows with a discount and one
// without, a count cuerpo_visor repeats when it reserves their height.
void totales(const DetallePrecuenta& d, sistema::Contexto& ctx) {
  if (!d.descuento.es_cero()) {
    auto sub = d.monto.sumar(d.descuento);
    controles_ui::fila_etiqueta(t_visor(ctx, 177), sub ? cifra(*sub, 2) : std::string("--"));
    controles_ui::fila_etiqueta(t_visor(ctx, 28), "-" + cifra(d.descuento, 2));
  }
  const auto bold = controles_ui::fuentes::Familia::ubuntu_bold;
  controles_ui::fila_etiqueta(controles_ui::TextoRico(t_visor(ctx, 80), 0, std::nullopt, bold),
                              controles_ui::TextoRico(cifra(d.monto, 2), 0, std::nullopt, bold));
}

// Account id, delivery address and notes are left out together with their title when empty; the
// other entries are drawn even if blank.
void datos_pedido(VisorPrecuenta& v, const DetallePrecuenta& d, sistema::Contexto& ctx) {
  auto dato = [&](std::uint32_t titulo, const std::string& valor) {
    controles_ui::titulo_gris(ctx, titulo);
    controles_ui::etiqueta(valor);
  };
  dato(227, v.entrada.nom_c_prc);
  if (!d.id_c.empty()) dato(104, d.id_c);
  dato(15, librerias::tiempo::fecha_hora(v.entrada.fecha_creado_prc));
  dato(159, v.entrada.nom_cli_prc);
  if (!d.dir_entrega.empty()) dato(228, d.dir_entrega);
  if (!d.notas.empty()) dato(47, d.notas);
}

void pedir_motivo(const sistema::Contexto& ctx, VisorPrecuenta& v, std::uint32_t id_titulo) {
  // The lock lasts for this statement only, so dialogo_motivo can take it right after and the
  // dialog appears in the same frame as the press.
  v.modal_motivo->bloquear()->abrir(DUENO_MOTIVO, t_visor(ctx, id_titulo), "", *ctx.reloj);
}

// Runs inside dialogo_motivo, which already holds the lock on the reason slot; m is that locked
// state, so the slot must not be locked again from here.
void botones_motivo(VisorPrecuenta& v, controles_ui::ModalEntrada& m, sistema::Contexto& ctx) {
  if (controles_ui::boton(t_visor(ctx, 2) + "###cancelar")) {
    m.abierto = false;
    m.texto.clear();
    return;
  }
  ImGui::SameLine();
  // The button comes first in the condition so that it is drawn on each pass; Enter is consulted
  // only when it was not pressed.
  if (!controles_ui::boton(t_visor(ctx, 1) + "###aceptar") && !controles_ui::confirmado_por_enter()) return;
  std::string_view t = m.texto;
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  // The length is counted in bytes after trimming: "  abc " is cut to "abc", 3, and refused, while
  // "abcd" passes. A refusal leaves the dialog open with its text.
  if (t.size() <= 3) {
    paneles::ventas::cuenta::aviso(ctx, 157);
    return;
  }
  // The view t points into m.texto, so the reason is copied out before the text is cleared. This
  // dialog offers no type choice and passes 0.
  iniciar_operacion_ws(v, ctx, std::string(t), 0);
  m.texto.clear();
  m.abierto = false;
}

namespace {

void dialogo_motivo(VisorPrecuenta& v, sistema::Contexto& ctx) {
  auto m = v.modal_motivo->bloquear();
  // The reason state records who opened it; one opened under another owner id is not drawn here.
  if (!m->abierto || m->id_dueno != controles_ui::id_de_texto(DUENO_MOTIVO)) return;
  controles_ui::modal(*ctx.capas_modal, m->id, [&] {
    controles_ui::registro::Ambito a("motivo");
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogoEntrada, [&] {
      controles_ui::cuerpo_entrada_texto(*m, [&] { botones_motivo(v, *m, ctx); });
    });
  });
}

}  // namespace

// Offers buttons by status: P can be rejected or accepted, A gets the account actions, and any
// other status shows none. It runs with the detail locked by the caller, so slow work has to go to
// a worker.
void visor(VisorPrecuenta& v, const DetallePrecuenta& d, sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("acciones visor");
  const controles_ui::Color rojo = controles_ui::rgb(247, 205, 205), verde = controles_ui::rgb(183, 236, 185);
  if (d.status == modelo::EstadoPrecuenta::P) {
    if (boton_color(t_visor(ctx, 230) + "###rechazar", rojo)) pedir_motivo(ctx, v, 232);
    dialogo_motivo(v, ctx);
    if (boton_color(t_visor(ctx, 229) + "###aceptar pedido", verde)) {
      // The lambda keeps its own copy of v, because the panel may drop its viewer while the worker
      // runs; the copy still points to the same slots.
      ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 234), [v](const sistema::Contexto& c, sistema::Parte<std::string>) {
        ejecutar_aceptacion(c, v);
      });
    }
    return;
  }
  if (d.status != modelo::EstadoPrecuenta::A) return;
  const auto parte = cuenta_abierta(ctx, d.id_c);
  if (!d.cerrado) {
    // Cancelling an order whose account is open here cancels its lines.
    const auto puede_cancelar = [&] { return !parte || sistema::tiene_permiso(ctx, "v.can_prod"); };
    if (puede_cancelar() && boton_color(t_visor(ctx, 231) + "###cancelar pedido", rojo) && puede_cancelar()) {
      // An order tied to an account uses the line cancellation dialog, which yields a reason and a
      // type; one without an account needs just the reason.
      if (!d.id_c.empty())
        v.modal_anular->poner(paneles::ventas::cuenta::ModalAnularPartidas{});
      else
        pedir_motivo(ctx, v, 233);
    }
  }
  // Drawn before the return for a missing account: the orders that use this dialog here have no
  // account id, so after that return it would not appear for them.
  dialogo_motivo(v, ctx);
  if (!parte) return;
  if (sistema::tiene_permiso(ctx, "v.impr")) {
    if (controles_ui::boton(t_visor(ctx, 27) + "###imprimir", ImVec2(0, controles_ui::kAltoToque))) paneles::ventas::cuenta::impresion::lanzar_impresion_cuenta(ctx, *parte, 1);
    paneles::ventas::cuenta::insignia_impresiones(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), *parte);
  }
  // Both facts are copied under the account's lock, which ends with the block, so the calls below
  // receive the shared account unlocked by this function.
  bool cerrada = false, con_tipo = false;
  {
    auto g = (*parte)->bloquear();
    cerrada = g->cerrado;
    con_tipo = g->precuenta && g->precuenta->tipo_pago != 0;
  }
  if (cerrada) return;
  // An account whose order carries a nonzero tipo_pago is closed directly; otherwise the payments
  // dialog is opened and mostrar_modal_visor_precuenta draws it later in the frame.
  if (con_tipo) {
    const auto puede = [&] { return sistema::tiene_permiso(ctx, "v.crr"); };
    if (puede() && controles_ui::boton(t_visor(ctx, 26) + "###cerrar cuenta", ImVec2(0, controles_ui::kAltoToque)) && puede())
      paneles::ventas::cuenta::pagos::lanzar_cierre_precuenta(ctx, *parte, paneles::ventas::cuenta::pagos::acciones(ctx));
  } else if (controles_ui::boton(t_visor(ctx, 49) + "###pagos", ImVec2(0, controles_ui::kAltoToque))) {
    v.modal_pagos->poner(paneles::ventas::cuenta::pagos::nuevo_modal(ctx, d.id_c, *parte));
  }
}

void cuerpo_visor(VisorPrecuenta& v, const DetallePrecuenta& d, sistema::Contexto& ctx) {
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  // Sixty percent of the screen's width, capped at 630 pixels: a 1000 pixel screen gives 600, a
  // 1920 one gives 630.
  const float ancho = std::min(0.6f * pantalla.x, 630.0f), alto = 0.7f * pantalla.y;
  ImGui::BeginChild("visor", ImVec2(ancho, alto), false, ImGuiWindowFlags_NoScrollbar);
  encabezado_visor(v, ctx);
  const float resto = std::max(20.0f, ImGui::GetContentRegionAvail().y);
  namespace dsz = controles_ui::desplazamiento;
  ImGui::BeginGroup();
  controles_ui::marco_borde([&] {
    dsz::hijo("tarjeta", ImVec2(310, resto), false, ImGuiWindowFlags_AlwaysUseWindowPadding, [&] {
      // Reserves the rows totales will draw, so the item list scrolls above them. With a line
      // height of 20 and a discount it is 3 * 22 + 14 = 80 pixels. A row added to totales has to
      // be counted here too.
      const float alto_totales = (d.descuento.es_cero() ? 1 : 3) * (ImGui::GetTextLineHeightWithSpacing() + 2) + 14;
      // The minimum of 20 matters because ImGui gives zero and negative child heights another
      // meaning: fill, or fill minus that much.
      dsz::hijo("articulos", ImVec2(0, std::max(20.0f, ImGui::GetContentRegionAvail().y - alto_totales)), false, 0,
                [&] { lista_articulos(d, ctx); });
      totales(d, ctx);
    });
  });
  ImGui::EndGroup();
  ImGui::SameLine(0, 10);
  ImGui::BeginGroup();
  // The buttons go first since their number varies with the status; the order data below scrolls
  // in whatever height they leave.
  visor(v, d, ctx);
  dsz::hijo("datos pedido", ImVec2(0, std::max(20.0f, ImGui::GetContentRegionAvail().y)), false, 0,
            [&] { datos_pedido(v, d, ctx); });
  ImGui::EndGroup();
  ImGui::EndChild();
}

void iniciar_operacion_ws(const VisorPrecuenta& v, const sistema::Contexto& ctx, std::string motivo,
                          std::int32_t tipo) {
  // The worker gets everything by value, the reason moved in, so nothing in it refers to the
  // dialog or the frame that started it.
  ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 236),
                      [v, motivo = std::move(motivo), tipo](const sistema::Contexto& c, sistema::Parte<std::string>) {
                        ejecutar_cancelacion(c, v, motivo, tipo);
                      });
}

// The slot is replaced only after a successful fetch, so a failed reload leaves the previous
// detail on screen.
Resultado<void> actualizar_detalle(const sistema::Contexto& ctx, const VisorPrecuenta& v) {
  auto d = basedatos::precuentas::obt_detalle_precuenta(ctx, v.entrada.id_prc);
  if (!d) return falla(std::move(d.error()));
  v.detalle->poner(std::move(*d));
  return {};
}

void ejecutar_aceptacion(const sistema::Contexto& ctx, const VisorPrecuenta& v) {
  // No preparation time is asked here: 0, as the automatic acceptance.
  auto r = basedatos::precuentas::aceptar_precuenta(ctx, v.entrada, 0, paneles::ventas::cuenta::pagos::acciones(ctx));
  // Reloaded before the outcome is examined, so a refused acceptance also refreshes the status. If
  // both fail, only the acceptance error is shown.
  auto recarga = actualizar_detalle(ctx, v);
  if (!r) {
    rojo_visor(ctx, std::move(r.error()));
    return;
  }
  verde_visor(ctx, std::move(*r));
  if (!recarga) rojo_visor(ctx, std::move(recarga.error()));
}

// Works in a fixed order: cancel integrated payments, ask the cloud to reject the order, then
// cancel lines and payments locally, close the account and reload the order list. Without an open
// account only the cloud request and the reload remain.
Resultado<void> cancelar_pedido(const sistema::Contexto& ctx, std::int32_t id_prc, const std::string& id_c,
                                const std::string& motivo, std::int32_t tipo) {
  const auto parte = cuenta_abierta(ctx, id_c);
  // The integrated payments are cancelled through the cloud first; one the
  // cloud refuses stays applied.
  std::set<std::string> quedan;
  if (parte) {
    // The ids are gathered first, under the account's lock and then the payment types', so that
    // both are released before the cloud calls, which take the shared account.
    std::vector<std::string> integrados;
    {
      auto g = (*parte)->bloquear();
      auto tipos = ctx.sistema.tipos_pago->bloquear();
      for (const auto& [id, p] : g->pagos) {
        const auto* t = tipos->buscar(p.tipo);
        if (p.estado == modelo::EstadoPago::A && t && t->appag) integrados.push_back(id);
      }
    }
    for (const std::string& id : integrados) {
      basedatos::cuentas::trabajo_anular_pago_nube(ctx, *parte, id);
      auto g = (*parte)->bloquear();
      // Each payment is read again after its attempt, and one still in state A was not cancelled.
      // With p1 cancelled and p2 refused, quedan holds only p2, and the loop further down passes
      // over it.
      if (const auto* p = g->pagos.buscar(id); p && p->estado == modelo::EstadoPago::A) quedan.insert(id);
    }
  }
  auto r = basedatos::peticion_ws<basedatos::RespuestaWs>(ctx, sincronizador::PuntoNube::rechazar_precuenta,
                                                          CuerpoCancelarPrecuenta{id_prc, motivo});
  // A refusal by the cloud returns here, before any line is cancelled or the account closed.
  if (!r) return falla(std::move(r.error()));
  verde_visor(ctx, basedatos::texto_respuesta(*r));
  if (parte) {
    {
      auto g = (*parte)->bloquear();
      // Makes the selection exactly the active lines, replacing whatever was marked on screen;
      // anular_partidas is given no list of its own.
      for (auto& l : g->partidas) l.seleccionada = l.activo;
      // The cloud has already accepted the cancellation at this point, so a local error is shown
      // in red and the remaining steps still run.
      if (auto a = basedatos::cuentas::anular_partidas(*g, ctx, tipo, motivo); !a) rojo_visor(ctx, a.error());
      const auto registro = basedatos::nuevo_registro(ctx);
      for (auto& [id, p] : g->pagos) {
        if (quedan.contains(id)) continue;
        p.estado = modelo::EstadoPago::C;
        p.respon_can = registro;
      }
      // Has to follow the payment loop, because the paid total is worked out again from the states
      // just set. The account's lock ends with this block, before cerrar_cuenta receives it.
      if (auto s = basedatos::cuentas::calc_pagado_y_guardar(*g, ctx); !s) rojo_visor(ctx, s.error());
    }
    (void)basedatos::cuentas::cerrar_cuenta(ctx, *parte, paneles::ventas::cuenta::pagos::acciones(ctx));
  }
  return basedatos::precuentas::obt_precuentas(ctx);
}

void ejecutar_cancelacion(const sistema::Contexto& ctx, const VisorPrecuenta& v, const std::string& motivo,
                          std::int32_t tipo) {
  std::string id_c;
  // Works on a copy of the detail, so its lock is not held during the cloud calls. With no detail
  // the id stays empty and no local account is touched.
  if (auto d = v.detalle->copia()) id_c = d->id_c;
  if (auto r = cancelar_pedido(ctx, v.entrada.id_prc, id_c, motivo, tipo); !r) {
    rojo_visor(ctx, std::move(r.error()));
    return;
  }
  // Reached only on success; after a failure the viewer stays open under the error.
  v.cerrar->poner(true);
}

}  // namespace paneles::ventas::precuenta

namespace paneles::ventas {

void mostrar_modal_visor_precuenta(std::optional<VisorPrecuenta>& slot, sistema::Contexto& ctx) {
  if (!slot) return;
  VisorPrecuenta& v = *slot;
  {
    // Held for the whole drawing, so a worker that reloads the detail cannot replace it while d
    // refers to it.
    auto detalle = v.detalle->bloquear();
    if (!*detalle) {
      // With no detail yet the viewer waits while the worker slot is occupied; once that is free
      // and the detail is still empty, it closes.
      if (!ctx.subhilo.hilo->bloquear()->has_value()) v.cerrar->poner(true);
    } else {
      const basedatos::precuentas::DetallePrecuenta& d = **detalle;
      controles_ui::modal(*ctx.capas_modal, "modal visor precuenta", [&] {
        controles_ui::registro::Ambito a("visor precuenta");
        controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] { precuenta::cuerpo_visor(v, d, ctx); });
      });
      // The accepted dialog is moved out before its slot is emptied, and the worker is started
      // after that slot's lock is released.
      std::optional<cuenta::ModalAnularPartidas> aceptada;
      {
        auto anular = v.modal_anular->bloquear();
        if (*anular) {
          // The viewer cancels a whole order: no line selection to check.
          cuenta::dialogo_anular_partidas(ctx, **anular);
          if ((*anular)->cerrado) {
            if ((*anular)->aceptado) aceptada = std::move(**anular);
            anular->reset();
          }
        }
      }
      if (aceptada) precuenta::iniciar_operacion_ws(v, ctx, aceptada->motivo, aceptada->tipo);
      {
        auto pagos = v.modal_pagos->bloquear();
        if (*pagos) {
          cuenta::pagos::modal_pagos(**pagos, ctx);
          if ((*pagos)->cerrar) pagos->reset();
        }
      }
      // Closes the viewer when its account gets closed elsewhere, for example from the payments
      // dialog. An order already marked closed in its detail is exempt, so it can still be opened
      // and read.
      if (!d.cerrado && !d.id_c.empty()) {
        auto mapa = ctx.sistema.cuentas->bloquear();
        if (auto* c = mapa->buscar(d.id_c); c && (*c)->bloquear()->cerrado) v.cerrar->poner(true);
      }
    }
  }
  // Done outside the block above: emptying the slot destroys v, and the detail's lock must be gone
  // by then.
  if (*v.cerrar->bloquear()) slot.reset();
}

}  // namespace paneles::ventas
