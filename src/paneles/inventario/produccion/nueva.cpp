/*
 * Draws the dialog for starting a production order, one ImGui frame per call. The caller owns the
 * slot with the order in progress, and the choices travel through that object: picking a group
 * stores its id and drops the batch, picking a batch stores a copy of it, and the preview
 * multiplies the copy's lines by the typed quantity. Closing is a flag behind its own lock. It is
 * read after the frame is drawn, and once true the order is moved out of the slot to the caller.
 */
#include "paneles/inventario/produccion/nueva.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::inventario::produccion {

namespace {

// Gives -1 for a character that is no hex digit, which color_produccion turns into white for the
// whole text.
int hex_produccion(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// A button in the record's colours, drawn as selected with a dark border.
bool boton_color_produccion(std::string_view id, const std::string& nom, const std::string& color_txt,
                            const std::string& color_btn, bool elegido) {
  const controles_ui::Color txt = color_produccion(color_txt);
  const controles_ui::Color btn = color_produccion(color_btn);
  const ImU32 fondo = IM_COL32(btn.r, btn.g, btn.b, 255);
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(txt.r, txt.g, txt.b, 255));
  ImGui::PushStyleColor(ImGuiCol_Button, fondo);
  // Hover and press reuse the normal fill, so the record's colour does not change under the
  // pointer and the border alone marks the choice.
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fondo);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, fondo);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, elegido ? 3.0f : 0.0f);
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0, 0, 0, 255));
  // ImGui takes the id from what follows "###", so two records with the same name stay separate
  // buttons, and renaming one keeps its id.
  const bool clic = controles_ui::boton(fmt::format("{}###{}", nom, id), ImVec2(-1, 0));
  // Five colours were pushed, so five are popped: the border here and the other four below.
  // Colours and variables have separate stacks in ImGui, so the style variable may be popped in
  // between.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(4);
  return clic;
}

// Dragging the content to scroll is turned off when the interface settings report a resistive
// screen.
controles_ui::desplazamiento::Opciones opciones_nueva(const sistema::Contexto& ctx) {
  controles_ui::desplazamiento::Opciones op;
  op.arrastre = !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
  return op;
}

void fila_articulo(const bp::Articulo& a, const librerias::Decimal& mult, float w) {
  namespace tabla = controles_ui::tabla;
  using controles_ui::Alineacion;
  tabla::fila([&] {
    tabla::celda(0.2f * w, Alineacion::derecha, cantidad_vista_previa(a.cant, mult));
    tabla::celda(0.1f * w, Alineacion::izquierda, a.med);
    tabla::celda(0.7f * w, Alineacion::izquierda, a.nom);
  });
}

void lista_articulos(const std::vector<bp::Articulo>& v, const librerias::Decimal& mult, float w,
                     std::string_view id) {
  // The list's id and the row index form the scope, so the same article may appear in both lists,
  // or twice in one, without sharing a path.
  controles_ui::registro::Ambito a(id);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  int i = 0;
  for (const bp::Articulo& art : v) {
    controles_ui::registro::Ambito f(i++);
    fila_articulo(art, mult, w);
  }
  ImGui::PopStyleVar();
}

}  // namespace

// Each digit is checked, those of the alpha part included, although alpha is then ignored:
// "#FF000080" gives opaque red, while "#FF0000ZZ" gives white.
controles_ui::Color color_produccion(std::string_view t) {
  const controles_ui::Color blanco{255, 255, 255, 255};
  if (t.empty() || t[0] != '#') return blanco;
  t.remove_prefix(1);
  if (t.size() != 3 && t.size() != 4 && t.size() != 6 && t.size() != 8) return blanco;
  // The length check above keeps the index below 8. Just the first t.size() entries are filled,
  // and canal reads no further than those.
  int v[8];
  for (std::size_t i = 0; i < t.size(); ++i)
    if ((v[i] = hex_produccion(t[i])) < 0) return blanco;
  // A short form has one digit per channel, and times 17 doubles it: "#F80" gives 255, 136, 0. A
  // long form joins two digits: "#1A2B3C" gives 1*16+10 = 26, then 43 and 60.
  auto canal = [&](std::size_t k) -> std::uint8_t {
    if (t.size() <= 4) return static_cast<std::uint8_t>(v[k] * 17);
    return static_cast<std::uint8_t>(v[2 * k] * 16 + v[2 * k + 1]);
  };
  return controles_ui::Color{canal(0), canal(1), canal(2), 255};
}

// Text that does not parse still yields a multiplier, so the preview keeps its rows while the
// quantity is being typed.
librerias::Decimal multiplicador_lotes(std::string_view cantidad) {
  auto d = librerias::Decimal::desde_texto(cantidad);
  return d ? *d : librerias::Decimal();
}

std::string cantidad_vista_previa(const librerias::Decimal& cant, const librerias::Decimal& mult) {
  auto p = cant.multiplicar(mult);
  if (!p) return "---";
  return librerias::impresion_escpos::numero_corto(*p, 6);
}

std::optional<NuevaOrden> mostrar_modal_nueva_orden(std::optional<NuevaOrden>& nueva, const sistema::Contexto& ctx) {
  if (!nueva) return std::nullopt;
  // This reference points into the slot and must not be used after the exchange at the end empties
  // it.
  NuevaOrden& n = *nueva;
  controles_ui::modal(*ctx.capas_modal, "modal visor nueva orden", [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] {
      controles_ui::registro::Ambito a("nueva_orden");
      const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
      const ImVec2 inicio = ImGui::GetCursorScreenPos();
      // An item without height that holds the dialog's content open to 85% of the screen width,
      // whatever the columns contain.
      ImGui::Dummy(ImVec2(0.85f * pantalla.x, 0));
      if (controles_ui::boton(fmt::format("{}###regresar", sistema::texto(ctx, 6)))) *n.cerrar->bloquear() = true;
      ImGui::SameLine();
      if (controles_ui::boton(fmt::format("{}###crear", sistema::texto(ctx, 354)))) lanzar_crear_orden(n, ctx);
      ImGui::SameLine();
      {
        ImGui::BeginGroup();
        ImGui::PushItemWidth(120);
        controles_ui::campo_numerico(ctx, sistema::texto(ctx, 355), n.cantidad, controles_ui::ModoTeclado::decimal(2));
        ImGui::PopItemWidth();
        ImGui::EndGroup();
      }
      ImGui::SameLine();
      controles_ui::etiqueta(sistema::texto(ctx, 355));
      ImGui::SameLine(0, 8);
      controles_ui::etiqueta(sistema::texto(ctx, 353), controles_ui::fuentes::kTitulo2);
      // The columns take what the rows above leave of 80% of the screen height, and at least 64.
      // On a screen 1000 high with 60 already used, that is 800 - 60 = 740.
      const float alto = std::max(64.0f, 0.8f * pantalla.y - (ImGui::GetCursorScreenPos().y - inicio.y));
      const auto op = opciones_nueva(ctx);
      namespace dsz = controles_ui::desplazamiento;
      dsz::hijo("grupos", ImVec2(200, alto), false, 0,
                [&] { dsz::area("area_grupos", op, [&] { selector_grupos(n); }); });
      ImGui::SameLine();
      dsz::hijo("lotes", ImVec2(200, alto), false, 0, [&] { dsz::area("area_lotes", op, [&] { selector_lotes(n); }); });
      ImGui::SameLine(0, 10);
      dsz::hijo("vista", ImVec2(0, alto), false, 0, [&] { vista_previa_lote(n, ctx); });
    });
  });
  // Read after drawing, so a click on "regresar" hands the order back in the same frame. The
  // click's own lock ended with its statement, so taking the lock again here does not meet it.
  if (!*n.cerrar->bloquear()) return std::nullopt;
  return std::exchange(nueva, std::nullopt);
}

void selector_grupos(NuevaOrden& n) {
  controles_ui::registro::Ambito a("grupos");
  // The lock on the groups lasts for the whole loop, because the keys and names drawn are
  // references into the map.
  auto g = n.grupos->bloquear();
  for (const auto& [clave, grupo] : *g) {
    if (boton_color_produccion(clave, grupo.nom, grupo.color_txt, grupo.color_btn, clave == n.id_grupo)) {
      n.id_grupo = clave;
      // A batch belongs to its group, so a new group must drop both the batch id and the copy, or
      // the preview would go on showing a batch of the previous one. Clicking the group already
      // chosen clears them too.
      n.id_lote.clear();
      n.lote.reset();
    }
  }
}

void selector_lotes(NuevaOrden& n) {
  controles_ui::registro::Ambito a("lotes");
  auto g = n.grupos->bloquear();
  if (n.id_grupo.empty()) return;
  // The group is looked up by id in each frame instead of being kept as a pointer, so a group that
  // is no longer in the map leaves the column empty.
  const bp::Grupo* grupo = g->buscar(n.id_grupo);
  if (!grupo) return;
  for (const auto& [clave, lote] : grupo->lotes) {
    if (boton_color_produccion(clave, lote.nom, lote.color_txt, lote.color_btn, clave == n.id_lote)) {
      n.id_lote = clave;
      // A copy, so the preview can read the batch without locking the groups, and later changes to
      // the map do not reach it.
      n.lote = lote;
    }
  }
}

void vista_previa_lote(const NuevaOrden& n, const sistema::Contexto& ctx) {
  controles_ui::espacio(25);
  // The row width leaves 20 free on the right. In a very narrow window it stops at zero instead of
  // going negative.
  const float w = std::max(0.0f, ImGui::GetContentRegionAvail().x - 20);
  controles_ui::desplazamiento::area("vista_previa", opciones_nueva(ctx), [&] {
    if (!n.lote) return;
    // Parsed again in each frame, so the quantities follow the field as it is typed. A batch line
    // of 0.25 with "3" typed shows 0.75.
    const librerias::Decimal mult = multiplicador_lotes(n.cantidad);
    controles_ui::etiqueta(sistema::texto(ctx, 352));
    ImGui::Separator();
    controles_ui::espacio(6);
    lista_articulos(n.lote->resultados, mult, w, "resultados");
    controles_ui::espacio(10);
    controles_ui::etiqueta(sistema::texto(ctx, 351));
    ImGui::Separator();
    controles_ui::espacio(6);
    lista_articulos(n.lote->ingredientes, mult, w, "ingredientes");
  });
}

}  // namespace paneles::inventario::produccion
