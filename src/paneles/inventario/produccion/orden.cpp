/*
 * Draws the viewer of one production order and the card frame used to list orders. In each frame
 * the viewer locks the stored detail, derives from its state and the user's permissions what may
 * be done, and passes that to the buttons and to two tables that work on the stored lines
 * directly. While the detail is empty nothing is drawn. As with the new-order dialog, a flag read
 * after drawing decides whether the viewer leaves its slot. The card is separate: it draws its
 * content first, measures it, and then paints the background underneath.
 */
#include "paneles/inventario/produccion/orden.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/piezas.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "mensajes/confirmacion.hpp"
#include "paneles/inventario/produccion/filas.hpp"
#include "sistema/contexto.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace paneles::inventario::produccion {

namespace {

std::string boton_orden(const sistema::Contexto& ctx, std::uint32_t texto, std::string_view id) {
  return fmt::format("{}###{}", sistema::texto(ctx, texto), id);
}

void botones_orden(VisorOrden& visor, const bp::DetalleOrden& d, const OfertaOrden& o, const sistema::Contexto& ctx) {
  if (controles_ui::boton(boton_orden(ctx, 6, "regresar"))) *visor.cerrar->bloquear() = true;
  // Outside state A "regresar" is the one button left.
  if (d.stat == modelo::EstadoProduccion::A) {
    if (o.confirmar_resultados) {
      ImGui::SameLine();
      if (controles_ui::boton(boton_orden(ctx, 357, "confirmar_resultados"))) lanzar_confirmar_resultados(visor, ctx);
    }
    if (o.confirmar_ingredientes) {
      ImGui::SameLine();
      if (controles_ui::boton(boton_orden(ctx, 356, "confirmar_ingredientes"))) lanzar_confirmar_ingredientes(visor, ctx);
    }
    if (o.cancelar) {
      ImGui::SameLine();
      if (controles_ui::boton(boton_orden(ctx, 2, "cancelar")))
        mensajes::pedir_confirmacion(*ctx.confirmacion, kIdConfirmarCancelar, sistema::texto(ctx, 358), 1);
    }
    // Called in each frame while the order is in state A, not from the click: the button above
    // just posts the question under kIdConfirmarCancelar.
    lanzar_cancelar_orden(visor, ctx);
  }
  ImGui::SameLine(0, 8);
  controles_ui::etiqueta(sistema::texto(ctx, 227), controles_ui::fuentes::kTitulo2);
}

void encabezado_orden(const bp::DetalleOrden& d, const sistema::Contexto& ctx) {
  namespace piezas = controles_ui::piezas;
  piezas::bloque_id_orden(d.id);
  ImGui::SameLine(0, 20);
  piezas::bloque_titulado(sistema::texto(ctx, 355), texto_lotes(d.num_lotes));
  ImGui::SameLine(0, 20);
  piezas::bloque_titulado(sistema::texto(ctx, 349), d.nom);
  ImGui::SameLine(0, 20);
  piezas::bloque_titulado(sistema::texto(ctx, 363),
                          fmt::format("{}    👤 {}", librerias::tiempo::fecha_hora(d.fecha_ap), d.nom_usu_ap));
}

}  // namespace

// Ingredients are confirmed before results, so exactly one of the two confirmations is offered in
// state A. With perm_edit and unconfirmed ingredients, both tables are editable and the
// ingredients can be confirmed. Once they are, the results button replaces it and the results
// table alone stays editable.
OfertaOrden oferta_orden(const bp::DetalleOrden& d, bool perm_edit, bool perm_cancelar) {
  OfertaOrden o;
  // The fields start as false, so returning here offers nothing for an order in another state.
  if (d.stat != modelo::EstadoProduccion::A) return o;
  o.confirmar_resultados = d.ingredientes_confirmados;
  o.confirmar_ingredientes = !d.ingredientes_confirmados;
  o.cancelar = perm_cancelar;
  o.editar_ingredientes = perm_edit && !d.ingredientes_confirmados;
  o.editar_resultados = perm_edit;
  return o;
}

std::string texto_lotes(const librerias::Decimal& num_lotes) {
  return librerias::impresion_escpos::numero_corto(num_lotes, 6);
}

std::optional<VisorOrden> mostrar_modal_visor_orden(std::optional<VisorOrden>& visor, const sistema::Contexto& ctx) {
  if (!visor) return std::nullopt;
  // The detail's lock is taken and released inside this call, so it is no longer held when the
  // viewer is moved out below.
  modal_visor_orden(*visor, ctx);
  if (!*visor->cerrar->bloquear()) return std::nullopt;
  return std::exchange(visor, std::nullopt);
}

void modal_visor_orden(VisorOrden& visor, const sistema::Contexto& ctx) {
  // Held until the function returns, so the tables can edit the lines in place. Whatever the
  // buttons launch is therefore called with this lock held.
  auto detalle = visor.detalle->bloquear();
  if (!detalle->has_value()) {
    // Nothing can fill it once no worker runs: the viewer closes itself.
    if (!ctx.subhilo.hilo->bloquear()->has_value()) *visor.cerrar->bloquear() = true;
    // Without a detail there is nothing to draw. If the flag was just set, the caller takes the
    // viewer out in this same frame.
    return;
  }
  // A reference, not a copy: quantities typed in the tables land in the stored detail.
  bp::DetalleOrden& d = **detalle;
  const bool perm_edit = sistema::tiene_permiso(ctx, "inv.producc.perm_edit");
  const OfertaOrden o = oferta_orden(d, perm_edit, sistema::tiene_permiso(ctx, "inv.producc.cancel_lote"));
  controles_ui::modal(*ctx.capas_modal, "modal visor orden", [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] {
      controles_ui::registro::Ambito a("visor_orden");
      const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
      const ImVec2 inicio = ImGui::GetCursorScreenPos();
      // Fixes the content width at the screen less 160, the same figure the two panels are
      // computed from below.
      ImGui::Dummy(ImVec2(std::max(0.0f, pantalla.x - 160), 0));
      botones_orden(visor, d, o, ctx);
      encabezado_orden(d, ctx);
      controles_ui::espacio(10);
      const float alto_min = 0.8f * pantalla.y;
      const float usado = ImGui::GetCursorScreenPos().y - inicio.y;
      // The tables fill what the buttons and header leave of 80% of the screen height, but never
      // less than 200. On a screen 800 high with 150 used, that is 640 - 150 = 490.
      const float alto = std::max(200.0f, alto_min - usado);
      // Two equal panels with a gap of 10, matching the SameLine between them: a screen 1280 wide
      // gives (1120 - 10) / 2 = 555 each.
      const float ancho = (std::max(0.0f, pantalla.x - 160) - 10) / 2;
      namespace dsz = controles_ui::desplazamiento;
      dsz::hijo("panel_ingredientes", ImVec2(ancho, alto), false, 0, [&] {
        // The id must differ between the two tables, since it names the scope, the header and the
        // scrolling body of each.
        tabla_orden(ctx, "8e1f3eb7-38bd-4cae-b57b-45e6619d413d", sistema::texto(ctx, 351), d.ingredientes,
                    o.editar_ingredientes);
      });
      ImGui::SameLine(0, 10);
      dsz::hijo("panel_resultados", ImVec2(ancho, alto), false, 0, [&] {
        tabla_orden(ctx, "acb309df-a01e-40a9-b6b4-e95e8a1c136d", sistema::texto(ctx, 352), d.resultados,
                    o.editar_resultados);
      });
    });
  });
}

void tabla_orden(const sistema::Contexto& ctx, std::string_view id, std::string_view titulo,
                 std::vector<bp::Partida>& partidas, bool editable) {
  namespace tabla = controles_ui::tabla;
  using controles_ui::Alineacion;
  controles_ui::registro::Ambito a(id);
  // Header and rows share these widths, which keeps the columns aligned. They are measured before
  // the body opens its own scrolling region.
  const AnchosPartidas w = AnchosPartidas::de(ImGui::GetContentRegionAvail().x);
  tabla::encabezado(fmt::format("tabla orden produccion {}", id), std::nullopt, [&] {
    tabla::celda(w.receta, Alineacion::derecha, sistema::texto(ctx, 349));
    tabla::celda(w.usado, Alineacion::derecha, sistema::texto(ctx, 350));
    // An empty heading that keeps the place of the unit column, so the title starts over the right
    // cells.
    tabla::celda(w.medida, Alineacion::izquierda, "");
    tabla::celda(w.titulo, Alineacion::izquierda, titulo);
  });
  tabla::cuerpo_desplazable(ctx, fmt::format("cuerpo {}", id), [&] { columna_partidas(ctx, w, partidas, editable); });
}

// The card's height is known once its content has been laid out, yet the background has to lie
// beneath it. The draw list is therefore split: content goes to channel 1, then shadow and fill to
// channel 0, and the merge puts channel 0 underneath.
bool tarjeta_orden(std::string_view id, float ancho, const std::function<void()>& contenido) {
  constexpr float kFuera = 10, kDentro = 12;
  controles_ui::registro::Ambito a(id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 origen = ImGui::GetCursorScreenPos();
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  // The content starts 22 in from the card's corner on both axes: 10 outside the white box and 12
  // inside it.
  ImGui::SetCursorScreenPos(ImVec2(origen.x + kFuera + kDentro, origen.y + kFuera + kDentro));
  ImGui::BeginGroup();
  ImGui::PushItemWidth(std::max(1.0f, ancho - 2 * (kFuera + kDentro)));
  ImGui::Dummy(ImVec2(std::max(0.0f, ancho - 2 * (kFuera + kDentro)), 0));
  // The content's available width ends at the card's inner edge, so that a
  // row's right-aligned text stays on its own card.
  const float fin_contenido = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  // The right margin is the part of the available width that lies beyond this edge. A card 300
  // wide at x = 0 has its edge at 278, so with space up to 900 the margin is 622.
  const float borde = origen.x + ancho - kFuera - kDentro;
  controles_ui::disposicion::marco(controles_ui::disposicion::Margen{0, std::max(0.0f, fin_contenido - borde), 0, 0},
                                   std::nullopt, contenido);
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  // Must follow EndGroup directly, because the last item is then the whole group. Content 60 high
  // puts the white box between 10 and 94 below the origin.
  const float alto_contenido = ImGui::GetItemRectMax().y - (origen.y + kFuera + kDentro);
  const ImVec2 min(origen.x + kFuera, origen.y + kFuera);
  const ImVec2 max(origen.x + ancho - kFuera, origen.y + kFuera + 2 * kDentro + alto_contenido);
  dl->ChannelsSetCurrent(0);
  // The shadow goes before the fill, since within one channel later shapes cover earlier ones.
  controles_ui::dibujo::sombra(dl, min, max, 0,
                               controles_ui::dibujo::Sombra{ImVec2(2, 2), 8, 2, controles_ui::Color{0, 0, 0, 60}});
  dl->AddRectFilled(min, max, IM_COL32(255, 255, 255, 255));
  dl->ChannelsMerge();
  // Going back to the origin lays the click area over the whole card, outer margin included. As
  // the last item it also gives the card its size in the layout: 104 high for content of 60.
  ImGui::SetCursorScreenPos(origen);
  const bool clic = controles_ui::area_clic("tarjeta", ImVec2(ancho, max.y + kFuera - origen.y));
  // Added after the merge, so the pressed shade darkens the content as well as the background.
  if (ImGui::IsItemActive()) ImGui::GetWindowDrawList()->AddRectFilled(min, max, IM_COL32(0, 0, 0, 100));
  return clic;
}

}  // namespace paneles::inventario::produccion
