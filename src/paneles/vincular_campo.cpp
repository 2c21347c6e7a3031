/*
 * Edits a code in one of two ways, chosen by the interface setting sin_teclado. Without it, a
 * plain text input changes the caller's string directly. With it, a drawn box opens a keypad
 * dialog whose state lives in the shared modal_numero; keys change only the dialog's text, and the
 * caller's string is written on accept. As that state is shared between fields, the box's widget
 * id marks which one owns the open dialog, and the function must be called every frame for the
 * dialog to be shown.
 */
#include "paneles/vincular_campo.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "controles_ui/colores.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/modal_entrada.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/textos.hpp"

namespace paneles::vincular {

namespace {

// One key of the keypad, 60 × 50 points.
void tecla(const char* t, std::string& texto) {
  // The key's own character is part of the id, so each key needs a different one.
  if (!controles_ui::boton(fmt::format("{}###tecla_{}", t, t), ImVec2(60, 50))) return;
  if (std::string_view(t) == "⌫") {
    // Digits and the separator are one byte each.
    if (!texto.empty()) texto.pop_back();
  } else {
    texto += t;
  }
}

}  // namespace

void campo_codigo(const sistema::Contexto& ctx, const std::string& titulo, std::string& valor) {
  using namespace controles_ui;
  // The lock lasts only for this statement; the flag is copied out.
  const bool sin_teclado = ctx.sistema.config_interfaz->bloquear()->sin_teclado;
  registro::Ambito ambito("campo_codigo");
  if (!sin_teclado) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 9));
    ImGui::InputText("##texto", &valor);
    ImGui::PopStyleVar();
    registro::anotar("texto", "texto", ImGui::IsItemEdited());
    return;
  }
  // The value box: white, shadowed, 120 points of content.
  const ImVec2 margen(18, 10);
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  // With a line height of 16 the box measures 156 × 36.
  const ImVec2 tam(120 + 2 * margen.x, ImGui::GetTextLineHeight() + 2 * margen.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(ImVec2(inicio.x + 0.6f, inicio.y + 0.6f), ImVec2(inicio.x + tam.x + 1.5f, inicio.y + tam.y + 1.5f),
                    IM_COL32(0, 0, 0, 60), 2);
  dl->AddRectFilled(inicio, ImVec2(inicio.x + tam.x, inicio.y + tam.y), IM_COL32(255, 255, 255, 255), 2);
  // Has to be taken in the same id scope as the button below, so that both get the same id. It is
  // stable from frame to frame, which is what lets it identify the dialog's owner.
  const ImGuiID id = ImGui::GetID("caja");
  ImGui::InvisibleButton("caja", tam);
  const bool clic = ImGui::IsItemClicked();
  // These queries refer to the last item, so they must follow the button directly. The overlays
  // are painted before the text, which therefore stays visible on top of them.
  if (ImGui::IsItemActive())
    dl->AddRectFilled(inicio, ImVec2(inicio.x + tam.x, inicio.y + tam.y), IM_COL32(0, 0, 0, 150), 2);
  if (ImGui::IsItemHovered() || ImGui::IsItemActive())
    dl->AddRect(inicio, ImVec2(inicio.x + tam.x, inicio.y + tam.y), IM_COL32(111, 148, 202, 255), 2);
  // A value wider than the box is cut at its edge and does not run over its neighbours.
  dl->PushClipRect(inicio, ImVec2(inicio.x + tam.x, inicio.y + tam.y), true);
  dl->AddText(ImVec2(inicio.x + margen.x, inicio.y + margen.y), IM_COL32(0, 0, 0, 255), valor.c_str());
  dl->PopClipRect();
  registro::anotar("caja", "campo", clic);

  // Held until the function returns, so the dialog's body below works on the state under this same
  // lock.
  auto g = ctx.modal_numero->bloquear();
  if (clic) {
    g->id_dueno = id;
    g->id = fmt::format("input_text_modal_{}", librerias::tiempo::ahora_con_formato("%F %T", *ctx.reloj));
    g->titulo = titulo;
    g->valor_actual = valor;
    // Typing starts from nothing; the old value is kept in valor_actual and is displayed until the
    // first key is pressed.
    g->texto.clear();
    g->modo = 0;
    g->abierto = true;
  }
  // Other fields sharing this state also see it open, but only the owner draws the dialog and can
  // receive its result.
  if (!g->abierto || g->id_dueno != id) return;
  controles_ui::modal(*ctx.capas_modal, g->id, [&] {
    cuerpo_dialogo(kMargenDialogo25, [&] {
      registro::Ambito teclado("teclado");
      etiqueta(g->titulo, 25);
      espacio(10);
      etiqueta(g->texto.empty() ? g->valor_actual : g->texto, 30);
      espacio(10);
      for (int fila = 0; fila < 4; ++fila) {
        for (int col = 0; col < 3; ++col) {
          const int i = fila * 3 + col;
          // The grid has 12 places, filled row by row: row 2, column 1 is index 7. The check ends
          // the row when there are fewer keys than places.
          if (i >= static_cast<int>(std::size(kTeclas))) break;
          if (col > 0) ImGui::SameLine();
          tecla(kTeclas[i], g->texto);
        }
      }
      espacio(25);
      // Cancelling only closes the dialog: the typed text is dropped at the next opening and valor
      // keeps its content.
      if (boton(fmt::format("{}###cancelar_teclado", sistema::texto(ctx, 2)), ImVec2(92, 0))) g->abierto = false;
      ImGui::SameLine();
      if (boton(fmt::format("{}###aceptar_teclado", sistema::texto(ctx, 1)), ImVec2(92, 0))) {
        valor = g->texto;
        g->abierto = false;
      }
    });
  });
}

}  // namespace paneles::vincular
