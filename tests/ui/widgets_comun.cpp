/*
 * Ties the test harness to a test context and reads colours back from ImGui's draw data. Banco
 * installs a frame callback that wraps whatever the test draws, and its setters change the shared
 * interface settings that the widgets consult. The pixel helpers then scan the vertices or
 * triangles of the last rendered frame, so frames must run after a change before they are asked.
 * With no draw data they answer with an empty set or false.
 */
#include "widgets_comun.hpp"

#include <algorithm>

#include "controles_ui/disposicion.hpp"

namespace widgets_prueba {

Banco::Banco(ImVec2 pantalla) : a(pantalla), p(sistema::prueba::contexto_de_prueba()), ctx(p.ctx) {
  // The callback holds `this`, so a Banco must stay where it was built. The inner `dibujar` is
  // read afresh in each frame: a test may set or replace it later.
  a.dibujar = [this] {
    controles_ui::disposicion::panel_central("pantalla", {}, [&] {
      if (dibujar) dibujar();
    });
    controles_ui::elevar_capas(*ctx.capas_modal);
  };
}

void Banco::sin_teclado(bool si) { ctx.sistema.config_interfaz->bloquear()->sin_teclado = si; }

void Banco::pantalla_resistiva(bool si) { ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva = si; }

Rgba rgba(controles_ui::Color c) { return {c.r, c.g, c.b, c.a}; }

namespace {
// Half a unit of slack on each side: a vertex at x = 600.4 still lies in a box that ends at 600.
bool dentro(ImVec2 p, ImVec2 min, ImVec2 max) {
  return p.x >= min.x - 0.5f && p.x <= max.x + 0.5f && p.y >= min.y - 0.5f && p.y <= max.y + 0.5f;
}
// Red is in the lowest byte and alpha in the highest: 0xCC000000 becomes {0, 0, 0, 204}.
Rgba de_imgui(ImU32 c) {
  return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF),
          static_cast<int>((c >> 24) & 0xFF)};
}
}  // namespace

std::set<Rgba> colores_en(ImVec2 min, ImVec2 max) {
  std::set<Rgba> r;
  ImDrawData* d = ImGui::GetDrawData();
  if (!d) return r;
  for (int i = 0; i < d->CmdListsCount; ++i) {
    const ImDrawList* l = d->CmdLists[i];
    for (const ImDrawVert& v : l->VtxBuffer)
      if (dentro(v.pos, min, max)) r.insert(de_imgui(v.col));
  }
  return r;
}

std::set<Rgba> rellenos_en(ImVec2 p) {
  std::set<Rgba> r;
  ImDrawData* d = ImGui::GetDrawData();
  if (!d) return r;
  // The sign of this cross product tells on which side of the edge a–b the point c lies.
  auto lado = [](ImVec2 a, ImVec2 b, ImVec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
  for (int i = 0; i < d->CmdListsCount; ++i) {
    const ImDrawList* l = d->CmdLists[i];
    for (int t = 0; t + 2 < l->IdxBuffer.Size; t += 3) {
      const ImDrawVert& a = l->VtxBuffer[l->IdxBuffer[t]];
      const ImDrawVert& b = l->VtxBuffer[l->IdxBuffer[t + 1]];
      const ImDrawVert& c = l->VtxBuffer[l->IdxBuffer[t + 2]];
      const float s1 = lado(a.pos, b.pos, p), s2 = lado(b.pos, c.pos, p), s3 = lado(c.pos, a.pos, p);
      const bool neg = s1 < 0 || s2 < 0 || s3 < 0, pos = s1 > 0 || s2 > 0 || s3 > 0;
      // The point is inside when the three signs do not disagree, whatever the winding; a zero, on
      // an edge, counts as inside. Triangles whose corners differ in colour, such as antialiased
      // borders fading out, are skipped.
      if (!(neg && pos) && a.col == b.col && b.col == c.col) r.insert(de_imgui(a.col));
    }
  }
  return r;
}

bool hay_linea(ImVec2 min, ImVec2 max, controles_ui::Color color) {
  ImDrawData* d = ImGui::GetDrawData();
  if (!d) return false;
  const Rgba buscado = rgba(color);
  for (int i = 0; i < d->CmdListsCount; ++i) {
    const ImDrawList* l = d->CmdLists[i];
    // Lines are drawn as quads: look for two vertices of the colour on the
    // same height that span the box's width.
    for (int a = 0; a < l->VtxBuffer.Size; ++a) {
      const ImDrawVert& va = l->VtxBuffer[a];
      if (de_imgui(va.col) != buscado || !dentro(va.pos, min, max)) continue;
      // A quad's vertices are stored next to each other, so looking seven ahead is enough and
      // avoids comparing each pair in the list.
      for (int b = a + 1; b < std::min(l->VtxBuffer.Size, a + 8); ++b) {
        const ImDrawVert& vb = l->VtxBuffer[b];
        if (de_imgui(vb.col) != buscado || !dentro(vb.pos, min, max)) continue;
        if (std::abs(va.pos.y - vb.pos.y) < 0.01f && std::abs(va.pos.x - vb.pos.x) >= (max.x - min.x) * 0.9f)
          return true;
      }
    }
  }
  return false;
}

}  // namespace widgets_prueba
