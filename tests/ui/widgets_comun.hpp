#pragma once
// What the widget tests share: a harness with a test context, and the
// colours drawn in a rectangle of the last frame.
#include <cstdint>
#include <set>
#include <tuple>

#include <imgui.h>

#include "arnes.hpp"
#include "controles_ui/colores.hpp"
#include "controles_ui/modal.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"
#include "sistema/prueba.hpp"

namespace widgets_prueba {

/// A harness and a test context; `dibujar` runs inside a full-screen
/// panel and the dialogs' layers are raised at the end of each frame.
struct Banco {
  explicit Banco(ImVec2 pantalla = ImVec2(1280, 800));

  arnes::Arnes a;
  sistema::prueba::Prueba p;
  sistema::Contexto& ctx;
  std::function<void()> dibujar;

  void sin_teclado(bool si);
  void pantalla_resistiva(bool si);
};

/// An RGBA colour as a comparable tuple.
using Rgba = std::tuple<int, int, int, int>;
Rgba rgba(controles_ui::Color c);

/// The colours of the vertices the last frame drew inside `min`–`max`.
std::set<Rgba> colores_en(ImVec2 min, ImVec2 max);

/// The colours of the triangles the last frame drew over the point `p`
/// (fills, in drawing order).
std::set<Rgba> rellenos_en(ImVec2 p);

/// Whether a horizontal line (a strike or a separator: a thin filled quad)
/// of `color` crosses `min`–`max` in the last frame.
bool hay_linea(ImVec2 min, ImVec2 max, controles_ui::Color color);

}  // namespace widgets_prueba
