#include "controles_ui/ui_pequenos.hpp"

#include <string>

#include <imgui_internal.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace controles_ui {

namespace {

constexpr float kTamSpinner = 18;
constexpr float kTamCuenta = 12;

// Keeps the layout state of the current window, so that something drawn
// over an earlier widget leaves the flow as it found it.
class GuardarCursor {
 public:
  GuardarCursor()
      : w_(ImGui::GetCurrentWindow()),
        pos_(w_->DC.CursorPos),
        previa_(w_->DC.CursorPosPrevLine),
        max_(w_->DC.CursorMaxPos),
        linea_(w_->DC.CurrLineSize),
        linea_previa_(w_->DC.PrevLineSize),
        base_(w_->DC.CurrLineTextBaseOffset),
        base_previa_(w_->DC.PrevLineTextBaseOffset),
        ultimo_(GImGui->LastItemData) {}
  ~GuardarCursor() {
    w_->DC.CursorPos = pos_;
    w_->DC.CursorPosPrevLine = previa_;
    w_->DC.CurrLineSize = linea_;
    w_->DC.PrevLineSize = linea_previa_;
    w_->DC.CurrLineTextBaseOffset = base_;
    w_->DC.PrevLineTextBaseOffset = base_previa_;
    w_->DC.CursorMaxPos = ImMax(max_, w_->DC.CursorMaxPos);
    GImGui->LastItemData = ultimo_;
  }
  GuardarCursor(const GuardarCursor&) = delete;
  GuardarCursor& operator=(const GuardarCursor&) = delete;

 private:
  ImGuiWindow* w_;
  ImVec2 pos_, previa_, max_, linea_, linea_previa_;
  float base_, base_previa_;
  ImGuiLastItemData ultimo_;
};

}  // namespace

void insignia_numero(ImVec2 min, ImVec2 max, std::uint32_t cuenta, Color relleno, bool ocupado) {
  if (cuenta == 0) return;
  GuardarCursor guardar;
  if (ocupado) {
    ImGui::SetCursorScreenPos(ImVec2(max.x - kTamSpinner, max.y - kTamSpinner));
    spinner(kTamSpinner);
    return;
  }
  const std::string texto = std::to_string(cuenta);
  ImVec2 tam_texto;
  {
    fuentes::AmbitoFuente f(kTamCuenta);
    tam_texto = ImGui::CalcTextSize(texto.c_str());
  }
  const disposicion::Margen m{6, 6, 0.7f, 0.7f};
  constexpr float kExterior = 2;
  const ImVec2 tam(tam_texto.x + m.izquierda + m.derecha, tam_texto.y + m.arriba + m.abajo);
  const ImVec2 pos(std::max(min.x, max.x - kExterior - tam.x), std::max(min.y, max.y - kExterior - tam.y));
  ImGui::SetCursorScreenPos(pos);
  registro::Ambito ambito("insignia");
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  disposicion::marco(m, relleno, [&] { etiqueta(texto, kTamCuenta, rgb(255, 255, 255)); }, 5);
  ImGui::PopStyleVar();
}

void marco_borde(const std::function<void()>& contenido) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImDrawListSplitter capas;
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
  op.arrastre = !resistiva;
  desplazamiento::area(id, op, contenido);
}

void titulo_gris(sistema::Contexto& ctx, std::uint32_t id_texto) {
  espacio(5);
  etiqueta(sistema::texto(ctx, id_texto), 12, rgb(100, 100, 100));
}

}  // namespace controles_ui
