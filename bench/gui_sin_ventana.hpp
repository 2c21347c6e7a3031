#pragma once
// A Dear ImGui context without a window or renderer, for the benchmarks that
// time whole frames: the program's fonts built into the atlas (the texture
// id is a dummy), a fixed display size and a 60 Hz frame time.
#include <cstdint>

#include <imgui.h>

#include "controles_ui/fuentes.hpp"

class GuiSinVentana {
 public:
  explicit GuiSinVentana(ImVec2 pantalla) : ctx_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = pantalla;
    io.DeltaTime = 1.0f / 60.0f;
    controles_ui::fuentes::construir(*io.Fonts, 1.0f);
    unsigned char* px;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  }
  ~GuiSinVentana() { ImGui::DestroyContext(ctx_); }
  GuiSinVentana(const GuiSinVentana&) = delete;
  GuiSinVentana& operator=(const GuiSinVentana&) = delete;

  ImGuiContext* contexto() const { return ctx_; }

 private:
  ImGuiContext* ctx_;
};
