#pragma once
// What changed between two frames' pictures. A frame's draw data is reduced
// to a signature: per draw list (one per window, in drawing order) a hash of
// its commands, indices and vertices and the part of the framebuffer it can
// touch (its vertices' box inside the union of its clip rectangles). The
// zone where two signatures differ is where the newer frame's pixels may
// differ from the older one's: the run loop redraws only that zone into the
// window's kept picture and shows nothing new when it is empty. The loop
// itself (GL) is in bucle.cpp; these are the pure parts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <imgui.h>

namespace interface::lienzo {

/// A rectangle of framebuffer pixels, top-left origin, ends excluded.
struct Zona {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool vacia() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const Zona&) const = default;
};

/// The smallest zone holding both (an empty one adds nothing).
Zona unir(const Zona& a, const Zona& b);

struct ListaFirmada {
  std::uint64_t forma = 0;     // commands and indices
  std::uint64_t vertices = 0;  // vertices
  Zona zona;
  /// What a list whose only vertices changed needs to find the triangles
  /// that moved.
  std::vector<ImDrawCmd> comandos;
  std::vector<ImDrawIdx> indices;
  std::vector<ImDrawVert> puntos;
  bool operator==(const ListaFirmada& o) const {
    return forma == o.forma && vertices == o.vertices && zona == o.zona;
  }
};

struct Firma {
  int ancho = 0, alto = 0;  // the framebuffer
  /// False where a part cannot be redrawn exactly (draw data not moved to
  /// pixels, a draw callback): a change then redraws the whole picture.
  bool parcial = true;
  std::vector<ListaFirmada> listas;
};

/// Moves a rendered frame's draw data to framebuffer pixels: vertices and
/// clip rectangles scaled by the framebuffer scale from the display origin,
/// each clip rectangle set to the whole pixels the renderer's scissor would
/// let through (its origin and size truncated), the origin 0, the scale 1
/// and the size the framebuffer's. The renderer draws the same picture.
void a_pixeles(ImDrawData& datos);

/// The signature of a rendered frame's draw data.
Firma firmar(const ImDrawData& datos);

/// The zones where a frame signed `nueva` may differ from one signed
/// `previa`, as apart pieces that do not touch (a dialog's spinner and the
/// status bar's text: two small zones, not the box round both), at most
/// `kMaxZonas` (beyond, their union); none when nothing changed. The whole
/// framebuffer when there is no previous picture, the size changed, a list
/// was added or removed, or either frame cannot be redrawn in part. A list
/// whose commands and indices stayed adds the box of the triangles that use
/// a vertex that changed (a spinner turning in a dialog: the spinner);
/// another list that changed adds its zones of both frames.
inline constexpr std::size_t kMaxZonas = 4;
std::vector<Zona> zonas_cambiadas(const std::optional<Firma>& previa, const Firma& nueva);

/// The whole framebuffer of a signature.
inline Zona completa(const Firma& f) { return Zona{0, 0, f.ancho, f.alto}; }

/// Narrows every command's clip rectangle of draw data moved to pixels to
/// `zona`, so that drawing it touches no pixel outside the zone and every
/// pixel inside as a whole redraw would; commands left with nothing to draw
/// are skipped by the renderer.
void recortar(ImDrawData& datos, const Zona& zona);

}  // namespace interface::lienzo
