#include "controles_ui/modal.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"

namespace controles_ui {

void CapasModal::poner(ParCapas par) {
  std::lock_guard<std::mutex> g(mutex_);
  par_ = par;
}

std::optional<ParCapas> CapasModal::leer() const {
  std::lock_guard<std::mutex> g(mutex_);
  return par_;
}

void CapasModal::poner_arrastre(bool si) {
  std::lock_guard<std::mutex> g(mutex_);
  arrastre_ = si;
}

bool CapasModal::arrastre() const {
  std::lock_guard<std::mutex> g(mutex_);
  return arrastre_;
}

namespace {

std::vector<ImGuiID>& primeros() {
  static std::vector<ImGuiID> v;
  return v;
}

bool dentro_de(ImGuiWindow* w, ImGuiWindow* raiz) {
  for (; w; w = w->ParentWindow)
    if (w == raiz) return true;
  return false;
}

}  // namespace

void modal(CapasModal& capas, std::string_view id, const std::function<void()>& cuerpo) {
  const disposicion::Rect r = disposicion::pantalla();
  const disposicion::Rect libre = disposicion::disponible();

  // The dark layer: the whole screen, every click and hover.
  const std::string nombre_fondo = "fondo_" + std::string(id);
  ImGui::SetNextWindowPos(r.min);
  ImGui::SetNextWindowSize(ImVec2(r.ancho(), r.alto()));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin(nombre_fondo.c_str(), nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar(3);
  const ImGuiID id_fondo = ImGui::GetCurrentWindow()->ID;
  ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, IM_COL32(0, 0, 0, 100));
  ImGui::SetCursorScreenPos(r.min);
  ImGui::InvisibleButton("##bloqueo", ImVec2(std::max(r.ancho(), 1.0f), std::max(r.alto(), 1.0f)));
  ImGui::End();

  // The dialog window: centred in the free area, sized by its content, kept
  // inside the screen; content larger than the screen scrolls (wheel, bars
  // and dragging), so nothing of a tall dialog is out of reach.
  const std::string nombre_ventana = "ventana_" + std::string(id);
  // A dialog shown again (the same id, maybe another content) measures
  // itself hidden for a frame, as Dear ImGui does with a new window; else
  // it would show once at the size of its last content.
  ImGuiWindow* previa = ImGui::FindWindowByName(nombre_ventana.c_str());
  if (previa && !previa->WasActive)
    previa->HiddenFramesCannotSkipItems = std::max<ImS8>(previa->HiddenFramesCannotSkipItems, 1);
  // Centred on the free area, unless that puts it past an edge of the
  // screen (a dialog wider than the area the side panels leave): then as
  // near that centre as the screen allows.
  // The size is the one Begin will fit to this frame: last frame's content.
  ImVec2 centro = libre.centro();
  if (previa) {
    const ImVec2 t = ImGui::CalcWindowNextAutoFitSize(previa);
    const auto acotar = [](float c, float lo, float hi, float medio) {
      return hi - lo < 2 * medio ? (lo + hi) / 2 : std::clamp(c, lo + medio, hi - medio);
    };
    centro.x = acotar(centro.x, r.min.x, r.max.x, t.x / 2);
    centro.y = acotar(centro.y, r.min.y, r.max.y, t.y / 2);
  }
  ImGui::SetNextWindowPos(centro, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(r.ancho(), r.alto()));
  ImGui::Begin(nombre_ventana.c_str(), nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_HorizontalScrollbar |
                   ImGuiWindowFlags_NoCollapse);
  capas.poner(ParCapas{id_fondo, ImGui::GetCurrentWindow()->ID});
  // A new window measures itself in its first frame and shows in the next.
  if (ImGui::IsWindowAppearing()) redibujo::pedir(std::chrono::milliseconds(0));
  registro::empujar_segmento(id);
  cuerpo();
  registro::sacar_segmento();
  // Dragging scrolls only along an axis with content out of view: in a
  // dialog that fits, a press that slides on a button still taps it.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (capas.arrastre()) desplazamiento::arrastrar_ventana(w->ScrollMax.x > 0, w->ScrollMax.y > 0);
  ImGui::End();
}

void cuerpo_dialogo(float margen, const std::function<void()>& contenido) {
  disposicion::marco(disposicion::Margen::igual(margen), std::nullopt, contenido);
}

float alto_restante_dialogo(float margen, float debajo) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // From the top of the body's frame, whatever the window's place and scroll.
  const float usado = w->DC.CursorPos.y - (w->Pos.y - w->Scroll.y + w->WindowPadding.y + margen);
  // Dear ImGui fits a window to its content within the display less its
  // safe-area padding.
  const float alto = disposicion::pantalla().alto() - 2 * ImGui::GetStyle().DisplaySafeAreaPadding.y -
                     2 * (margen + w->WindowPadding.y);
  return std::max(0.0f, alto - usado - debajo);
}

void primer_plano(ImGuiID ventana) { primeros().push_back(ventana); }

void elevar_capas(CapasModal& capas) {
  ImGuiContext& g = *GImGui;
  const std::optional<ParCapas> par = capas.leer();
  ImGuiWindow* ventana = par ? ImGui::FindWindowByID(par->ventana) : nullptr;
  ImGuiWindow* fondo = par ? ImGui::FindWindowByID(par->fondo) : nullptr;

  // Keyboard focus stays in the open dialog (its window, its child windows
  // and the popups opened from it). Focusing may reorder, so it comes first.
  // The foreground areas (toasts) keep a focus they took, or their click
  // would be lost.
  if (ventana && ventana->Active) {
    ImGuiWindow* foco = g.NavWindow;
    const bool en_dialogo = foco && (dentro_de(foco, ventana) || (foco->Flags & ImGuiWindowFlags_Popup));
    const bool en_primer_plano =
        foco && std::find(primeros().begin(), primeros().end(), foco->RootWindow->ID) != primeros().end();
    if (!en_dialogo && !en_primer_plano) ImGui::FocusWindow(ventana);
  }
  if (fondo) ImGui::BringWindowToDisplayFront(fondo);
  if (ventana) ImGui::BringWindowToDisplayFront(ventana);
  for (ImGuiID id : primeros())
    if (ImGuiWindow* w = ImGui::FindWindowByID(id)) ImGui::BringWindowToDisplayFront(w);
  primeros().clear();
  for (ImGuiPopupData& p : g.OpenPopupStack)
    if (p.Window) ImGui::BringWindowToDisplayFront(p.Window);
}

}  // namespace controles_ui
