#pragma once
// A horizontal rule for the functions' dialogs: Dear ImGui's separator runs
// on to the window's right edge, past a dialog's inner margin; this one
// ends where the dialog's content does.
#include <imgui.h>

namespace paneles::funciones {

/// A rule `ancho` points wide from the cursor, in the separator's colour,
/// taking a line of the layout as a separator does.
inline void regla(float ancho) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddLine(p, ImVec2(p.x + ancho, p.y), ImGui::GetColorU32(ImGuiCol_Separator));
  ImGui::Dummy(ImVec2(ancho, 0));
}

}  // namespace paneles::funciones
