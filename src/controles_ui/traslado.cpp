#include "controles_ui/traslado.hpp"

#include <algorithm>
#include <cstring>

#include <imgui_internal.h>

#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"

namespace controles_ui::traslado {

namespace {

bool iguales(const ImVec4& a, const ImVec4& b) { return std::memcmp(&a, &b, sizeof(ImVec4)) == 0; }

ImVec4 cortar(ImVec4 r, const ImVec4& c) {
  r.x = std::max(r.x, c.x);
  r.y = std::max(r.y, c.y);
  r.z = std::min(r.z, c.z);
  r.w = std::min(r.w, c.w);
  r.z = std::max(r.x, r.z);
  r.w = std::max(r.y, r.w);
  return r;
}

}  // namespace

Tramo::Tramo() {
  ImGuiContext& g = *GImGui;
  ventana_ = g.CurrentWindow;
  ImDrawList* dl = ventana_->DrawList;
  recorte_ = dl->_ClipRectStack.back();
  recorte_ventana_ = ImVec4(ventana_->ClipRect.Min.x, ventana_->ClipRect.Min.y, ventana_->ClipRect.Max.x,
                            ventana_->ClipRect.Max.y);
  const float margen = std::max(g.IO.DisplaySize.x, 1.0f);
  ancho_ = ImVec4(recorte_.x - margen, recorte_.y, recorte_.z + margen, recorte_.w);
  vtx0_ = dl->VtxBuffer.Size;
  cmd0_ = dl->CmdBuffer.Size - 1;
  ent0_ = registro::activo() ? registro::actual().size() : 0;
  ventanas0_ = g.WindowsActiveCount;
  // Only the draw list: the window's clip rectangle stays as it was.
  dl->PushClipRect(ImVec2(ancho_.x, ancho_.y), ImVec2(ancho_.z, ancho_.w), false);
}

void Tramo::cerrar() {
  if (!abierto_) return;
  abierto_ = false;
  ImGuiContext& g = *GImGui;
  ImDrawList* dl = ventana_->DrawList;
  dl->PopClipRect();
  // A clip rectangle the item pushed and popped through Dear ImGui left the
  // window with the draw list's: the window's own again, and what was
  // noted under the wider one cut by it.
  const ImRect propio(recorte_ventana_);
  const bool ensanchado = ventana_->ClipRect.Min.x != propio.Min.x || ventana_->ClipRect.Max.x != propio.Max.x;
  ventana_->ClipRect = propio;
  vtx1_ = dl->VtxBuffer.Size;
  cmd1_ = dl->CmdBuffer.Size;
  ent1_ = registro::activo() ? registro::actual().size() : 0;
  if (ensanchado && registro::activo()) registro::mover_entradas(ent0_, ent1_, ventana_->Name, 0, recorte_ventana_);
  // What was drawn under the span's rectangle is cut as the draw list cut
  // it before. The last command is the one the draw list goes on with: it
  // already has the restored rectangle.
  for (int i = std::max(cmd0_, 0); i < cmd1_ - 1; ++i)
    if (iguales(dl->CmdBuffer[i].ClipRect, ancho_)) dl->CmdBuffer[i].ClipRect = recorte_;
  for (ImGuiWindow* w : g.Windows)
    if (w->LastFrameActive == g.FrameCount && w->BeginOrderWithinContext >= ventanas0_ &&
        (w->Flags & ImGuiWindowFlags_ChildWindow) && !(w->Flags & ImGuiWindowFlags_Popup))
      movible_ = false;
}

bool Tramo::mover(float dx) {
  cerrar();
  if (!movible_ || dx == 0) return false;
  ImDrawList* dl = ventana_->DrawList;
  for (int i = vtx0_; i < vtx1_ && i < dl->VtxBuffer.Size; ++i) dl->VtxBuffer[i].pos.x += dx;
  // Clip rectangles of the item's own (pushed inside it) move with it.
  for (int i = std::max(cmd0_, 0); i < cmd1_ - 1 && i < dl->CmdBuffer.Size - 1; ++i) {
    ImVec4& c = dl->CmdBuffer[i].ClipRect;
    if (iguales(c, recorte_) || iguales(c, ancho_)) continue;
    c.x += dx;
    c.z += dx;
    c = cortar(c, recorte_);
  }
  if (registro::activo()) registro::mover_entradas(ent0_, ent1_, ventana_->Name, dx, recorte_ventana_);
  return true;
}

}  // namespace controles_ui::traslado
