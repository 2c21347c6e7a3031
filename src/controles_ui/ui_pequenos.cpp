/*
 * Draws small decorations around content the caller lays out: a count badge over a rectangle, a
 * white shadowed frame, a scroll area and a grey heading. The badge and the frame handle the
 * cursor and draw order themselves, so the caller's layout carries on from the outer rectangle.
 */
#include "controles_ui/ui_pequenos.hpp"

#include <string>

#include <imgui_internal.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace controles_ui {

namespace {

constexpr float kTamSpinner = 18;
constexpr float kTamCuenta = 12;

}  // namespace

void insignia_numero(ImVec2 min, ImVec2 max, std::uint32_t cuenta, Color relleno, bool ocupado) {
  // A count of zero submits nothing, not even the spinner, so the caller's last item stays the
  // last item.
  if (cuenta == 0) return;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // Read before the badge is drawn, because its own items overwrite this offset.
  const float base = w->DC.PrevLineTextBaseOffset;
  if (ocupado) {
    ImGui::SetCursorScreenPos(ImVec2(max.x - kTamSpinner, max.y - kTamSpinner));
    spinner(kTamSpinner);
  } else {
    const std::string texto = std::to_string(cuenta);
    const TextoRico numero(texto, kTamCuenta, rgb(255, 255, 255), fuentes::Familia::ubuntu_bold);
    ImVec2 tam_texto;
    {
      // Measured in the font and size the number is drawn with; another font would give the badge
      // a wrong width.
      fuentes::AmbitoFuente f(kTamCuenta, numero.familia);
      tam_texto = ImGui::CalcTextSize(texto.c_str());
    }
    const disposicion::Margen m{6, 6, 0.7f, 0.7f};
    constexpr float kExterior = 2;
    const ImVec2 tam(tam_texto.x + m.izquierda + m.derecha, tam_texto.y + m.arriba + m.abajo);
    // Sits 2 points inside the bottom right corner: text 7 wide makes a badge 19 wide, so with
    // `max.x` 100 it starts at 79. When the rectangle is too small, its top left corner wins.
    const ImVec2 pos(std::max(min.x, max.x - kExterior - tam.x), std::max(min.y, max.y - kExterior - tam.y));
    ImGui::SetCursorScreenPos(pos);
    registro::Ambito ambito("insignia");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    disposicion::marco(m, relleno, [&] { etiqueta_rica(numero); }, 5);
    ImGui::PopStyleVar();
  }
  // The badge's region is the rectangle it decorates: the flow goes on past
  // it, as after any item there, and it answers hovering only.
  const ImRect region(min, max);
  ImGui::SetCursorScreenPos(min);
  // Clears what the badge left on the current line, so that only the region's size counts in the
  // layout.
  w->DC.CurrLineSize = ImVec2(0, 0);
  w->DC.CurrLineTextBaseOffset = 0;
  ImGui::ItemSize(region.GetSize(), base);
  ImGui::ItemAdd(region, 0);
}

void marco_borde(const std::function<void()>& contenido) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImDrawListSplitter capas;
  // The content goes in the upper channel first, since the background needs its final size; the
  // merge then lays shadow and fill beneath it.
  capas.Split(dl, 2);
  capas.SetCurrentChannel(dl, 1);
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  disposicion::marco(disposicion::Margen{}, std::nullopt, contenido);
  const ImVec2 fin = ImGui::GetItemRectMax();
  capas.SetCurrentChannel(dl, 0);
  dibujo::sombra(dl, inicio, fin, 0, dibujo::Sombra{ImVec2(0.4f, 0.4f), 5, 1, Color{0, 0, 0, 60}});
  dl->AddRectFilled(inicio, fin, IM_COL32(255, 255, 255, 255));
  capas.Merge(dl);
}

void area_desplazable(const sistema::Contexto& ctx, const std::function<void()>& contenido) {
  area_desplazable(ctx, "area_desplazable", contenido);
}

void area_desplazable(const sistema::Contexto& ctx, std::string_view id, const std::function<void()>& contenido) {
  const bool resistiva = ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
  desplazamiento::Opciones op;
  op.vertical = true;
  // Dragging to scroll is turned off on resistive screens.
  op.arrastre = !resistiva;
  desplazamiento::area(id, op, contenido);
}

void titulo_gris(sistema::Contexto& ctx, std::uint32_t id_texto) {
  espacio(5);
  etiqueta(sistema::texto(ctx, id_texto), 12, rgb(100, 100, 100));
}

}  // namespace controles_ui
