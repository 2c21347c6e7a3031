/*
 * Works out which framebuffer pixels may differ between two frames of ImGui draw data, and narrows
 * drawing to them. A frame goes first through a_pixeles, which rewrites it in whole framebuffer
 * pixels, then firmar, which hashes and copies each draw list. zonas_cambiadas compares that
 * signature with an earlier one, and recortar applies a resulting zone to the draw data. Signing
 * must precede narrowing, or the narrowed clip rectangles would enter the signature.
 */
#include "interface/lienzo.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace interface::lienzo {

namespace {

/// A 64-bit hash fed eight bytes at a time (the tail zero-padded).
class Mezcla {
 public:
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, b + i, 8);
      palabra(w);
    }
    if (i < n) {
      std::uint64_t w = 0;
      std::memcpy(&w, b + i, n - i);
      palabra(w);
    }
    // The length tells padded tails apart: bytes 1 2 3 and bytes 1 2 3 0 fill the same word, but
    // add 3 and 4 here.
    palabra(n);
  }
  template <class T>
  void valor(const T& v) {
    bytes(&v, sizeof(v));
  }
  std::uint64_t fin() const { return h_ ^ (h_ >> 29); }

 private:
  void palabra(std::uint64_t w) {
    h_ ^= w * 0x9E3779B97F4A7C15ull;
    h_ = (h_ << 27 | h_ >> 37) * 0xBF58476D1CE4E5B9ull;
  }
  std::uint64_t h_ = 0x243F6A8885A308D3ull;
};

// The pixels a scissor rectangle lets through, the renderer's way: origin
// and size truncated. Within [floor(min), ceil(max)).
Zona zona_de(float x0, float y0, float x1, float y1) {
  return Zona{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), static_cast<int>(std::ceil(x1)),
              static_cast<int>(std::ceil(y1))};
}

// Rectangles that do not overlap give an inverted result, not a zero one; vacia() counts both as
// empty, so test it before using the edges.
Zona cortar(const Zona& a, const Zona& b) {
  return Zona{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool mismo_punto(const ImDrawVert& a, const ImDrawVert& b) { return std::memcmp(&a, &b, sizeof(ImDrawVert)) == 0; }

/// Two frames of one list with the same commands and indices: the box of
/// every triangle, in both frames, that uses a vertex that changed, inside
/// its command's clip rectangle. A triangle whose vertices all stayed draws
/// the same pixels in the same order.
Zona triangulos_movidos(const ListaFirmada& a, const ListaFirmada& b) {
  Zona z;
  // One bound serves both vertex vectors, because zonas_cambiadas calls this only when their sizes
  // match.
  const std::size_t n = b.puntos.size();
  for (const ImDrawCmd& c : b.comandos) {
    if (c.ElemCount == 0) continue;
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    auto tomar = [&](const ImDrawVert& v) {
      x0 = std::min(x0, v.pos.x);
      y0 = std::min(y0, v.pos.y);
      x1 = std::max(x1, v.pos.x);
      y1 = std::max(y1, v.pos.y);
    };
    const std::size_t fin = std::min<std::size_t>(c.IdxOffset + c.ElemCount, b.indices.size());
    for (std::size_t k = c.IdxOffset; k + 3 <= fin; k += 3) {
      std::size_t v[3];
      bool fuera = false, cambio = false;
      for (int j = 0; j < 3; ++j) {
        v[j] = c.VtxOffset + b.indices[k + static_cast<std::size_t>(j)];
        fuera = fuera || v[j] >= n;
        if (!fuera) cambio = cambio || !mismo_punto(a.puntos[v[j]], b.puntos[v[j]]);
      }
      // Tested before any vertex of this triangle is added to the box, so no bad index is ever
      // read.
      if (fuera) return unir(a.zona, b.zona);  // indices past the vertices: the whole list
      if (!cambio) continue;
      for (std::size_t j : v) {
        // Both positions count: the old one has pixels to erase, the new one pixels to draw.
        tomar(a.puntos[j]);
        tomar(b.puntos[j]);
      }
    }
    // The box is still inverted when no triangle of this command changed.
    if (x0 > x1) continue;
    // One pixel of margin, then rounding outwards: vertices from 10.2 to 20.7 give pixels 9 to 22.
    const Zona caja = zona_de(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    const Zona recorte = zona_de(c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w);
    z = unir(z, cortar(caja, recorte));
  }
  // Inside both frames' zones (which hold the screen's bounds).
  return cortar(z, unir(a.zona, b.zona));
}

}  // namespace

Zona unir(const Zona& a, const Zona& b) {
  if (a.vacia()) return b;
  if (b.vacia()) return a;
  return Zona{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Safe to repeat in effect: once the origin is 0 and the scale 1, vertices stay put and
// whole-pixel clip rectangles map to themselves.
void a_pixeles(ImDrawData& datos) {
  const ImVec2 o = datos.DisplayPos;
  const ImVec2 e = datos.FramebufferScale;
  const int ancho = static_cast<int>(datos.DisplaySize.x * e.x);
  const int alto = static_cast<int>(datos.DisplaySize.y * e.y);
  const bool mover = o.x != 0 || o.y != 0 || e.x != 1 || e.y != 1;
  for (int i = 0; i < datos.CmdListsCount; ++i) {
    ImDrawList& l = *datos.CmdLists[i];
    if (mover)
      for (ImDrawVert& v : l.VtxBuffer) v.pos = ImVec2((v.pos.x - o.x) * e.x, (v.pos.y - o.y) * e.y);
    for (ImDrawCmd& c : l.CmdBuffer) {
      // The renderer's projection of a clip rectangle, and the pixels its
      // scissor (origin and size truncated, y from the bottom) lets through.
      const float x0 = (c.ClipRect.x - o.x) * e.x, y0 = (c.ClipRect.y - o.y) * e.y;
      const float x1 = (c.ClipRect.z - o.x) * e.x, y1 = (c.ClipRect.w - o.y) * e.y;
      if (x1 <= x0 || y1 <= y0) {
        c.ClipRect = ImVec4(x0, y0, x0, y0);
        continue;
      }
      const int px = static_cast<int>(x0);
      const int pw = static_cast<int>(x1 - x0);
      // Truncation happens on the distance from the bottom, so rows can shift. With alto 700, y0
      // 10.5 and y1 50.25, py is 649 and ph 39, which gives rows 12 to 51 from the top.
      const int py = static_cast<int>(static_cast<float>(alto) - y1);  // from the bottom
      const int ph = static_cast<int>(y1 - y0);
      c.ClipRect = ImVec4(static_cast<float>(px), static_cast<float>(alto - py - ph), static_cast<float>(px + pw),
                          static_cast<float>(alto - py));
    }
  }
  // Reset last, together with the scale; firmar reads these two to decide whether a partial redraw
  // is possible.
  datos.DisplayPos = ImVec2(0, 0);
  datos.FramebufferScale = ImVec2(1, 1);
  datos.DisplaySize = ImVec2(static_cast<float>(ancho), static_cast<float>(alto));
}

Firma firmar(const ImDrawData& datos) {
  Firma f;
  f.ancho = static_cast<int>(datos.DisplaySize.x * datos.FramebufferScale.x);
  f.alto = static_cast<int>(datos.DisplaySize.y * datos.FramebufferScale.y);
  f.parcial = datos.DisplayPos.x == 0 && datos.DisplayPos.y == 0 && datos.FramebufferScale.x == 1 &&
              datos.FramebufferScale.y == 1;
  const Zona pantalla = completa(f);
  f.listas.reserve(static_cast<std::size_t>(std::max(datos.CmdListsCount, 0)));
  for (int i = 0; i < datos.CmdListsCount; ++i) {
    const ImDrawList& l = *datos.CmdLists[i];
    // Two separate hashes let zonas_cambiadas tell a list whose vertices alone changed from one
    // whose commands or indices did.
    Mezcla m, mv;
    Zona recortes;
    for (const ImDrawCmd& c : l.CmdBuffer) {
      // Fields go in one by one so that padding bytes inside the command cannot make equal
      // commands hash differently.
      m.valor(c.ClipRect.x);
      m.valor(c.ClipRect.y);
      m.valor(c.ClipRect.z);
      m.valor(c.ClipRect.w);
      m.valor(c.TextureId);
      m.valor(c.VtxOffset);
      m.valor(c.IdxOffset);
      m.valor(c.ElemCount);
      m.valor(c.UserCallback);
      m.valor(c.UserCallbackData);
      // A callback draws what the signature cannot see.
      if (c.UserCallback && c.UserCallback != ImDrawCallback_ResetRenderState) f.parcial = false;
      if (c.ElemCount > 0) recortes = unir(recortes, zona_de(c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w));
    }
    m.bytes(l.IdxBuffer.Data, static_cast<std::size_t>(l.IdxBuffer.Size) * sizeof(ImDrawIdx));
    mv.bytes(l.VtxBuffer.Data, static_cast<std::size_t>(l.VtxBuffer.Size) * sizeof(ImDrawVert));
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    for (const ImDrawVert& v : l.VtxBuffer) {
      x0 = std::min(x0, v.pos.x);
      y0 = std::min(y0, v.pos.y);
      x1 = std::max(x1, v.pos.x);
      y1 = std::max(y1, v.pos.y);
    }
    Zona zona;
    if (x0 <= x1) {
      // A pixel of margin round the vertices' box: anti-aliased edges and
      // the rasteriser's rounding stay inside.
      const Zona vertices = zona_de(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
      zona = cortar(cortar(vertices, recortes), pantalla);
      // Inverted results are stored as the one zero rectangle, since zones take part in the
      // comparison of lists.
      if (zona.vacia()) zona = Zona{};
    }
    ListaFirmada lf;
    lf.forma = m.fin();
    lf.vertices = mv.fin();
    lf.zona = zona;
    // Copies are needed because ImGui reuses its buffers for the next frame, while
    // triangulos_movidos still reads the previous frame's vertices.
    lf.comandos.assign(l.CmdBuffer.begin(), l.CmdBuffer.end());
    lf.indices.assign(l.IdxBuffer.begin(), l.IdxBuffer.end());
    lf.puntos.assign(l.VtxBuffer.begin(), l.VtxBuffer.end());
    f.listas.push_back(std::move(lf));
  }
  return f;
}

std::vector<Zona> zonas_cambiadas(const std::optional<Firma>& previa, const Firma& nueva) {
  // Size is checked ahead of the lists, since equal lists on a resized framebuffer still need a
  // whole new picture.
  if (!previa || previa->ancho != nueva.ancho || previa->alto != nueva.alto) return {completa(nueva)};
  if (previa->listas == nueva.listas) return {};
  if (!previa->parcial || !nueva.parcial || previa->listas.size() != nueva.listas.size()) return {completa(nueva)};
  std::vector<Zona> zonas;
  for (std::size_t i = 0; i < nueva.listas.size(); ++i) {
    const ListaFirmada& a = previa->listas[i];
    const ListaFirmada& b = nueva.listas[i];
    if (a == b) continue;
    // With a different shape the vertices cannot be paired, so both whole zones count: a list
    // going from x 0-10 to x 20-30 yields 0-30.
    Zona z = a.forma == b.forma && a.puntos.size() == b.puntos.size() ? triangulos_movidos(a, b)
                                                                       : unir(a.zona, b.zona);
    if (z.vacia()) continue;
    // Zones that touch become one, until none does.
    for (std::size_t k = 0; k < zonas.size();) {
      const Zona& w = zonas[k];
      // Ends are excluded, yet <= also joins zones that merely share an edge, such as x 0-10 and x
      // 10-20.
      if (w.x0 <= z.x1 && z.x0 <= w.x1 && w.y0 <= z.y1 && z.y0 <= w.y1) {
        // w refers into zonas, so the union must be taken before the erase.
        z = unir(z, w);
        zonas.erase(zonas.begin() + static_cast<std::ptrdiff_t>(k));
        // The grown zone may now reach pieces already passed, so the scan restarts.
        k = 0;
      } else {
        ++k;
      }
    }
    zonas.push_back(z);
  }
  if (zonas.size() > kMaxZonas) {
    Zona todo;
    for (const Zona& z : zonas) todo = unir(todo, z);
    return {todo};
  }
  return zonas;
}

// Clip rectangles only ever shrink here, so a second call with a separate zone would leave
// nothing; the original rectangles must be put back between zones.
void recortar(ImDrawData& datos, const Zona& zona) {
  const ImVec4 r(static_cast<float>(zona.x0), static_cast<float>(zona.y0), static_cast<float>(zona.x1),
                 static_cast<float>(zona.y1));
  for (int i = 0; i < datos.CmdListsCount; ++i) {
    for (ImDrawCmd& c : datos.CmdLists[i]->CmdBuffer) {
      ImVec4& k = c.ClipRect;
      k.x = std::max(k.x, r.x);
      k.y = std::max(k.y, r.y);
      k.z = std::min(k.z, r.z);
      k.w = std::min(k.w, r.w);
      // A clip of x 10-30 against a zone starting at 50 becomes 50-30, closed here to 50-50.
      if (k.z < k.x) k.z = k.x;  // nothing left: the renderer skips it
      if (k.w < k.y) k.w = k.y;
    }
  }
}

}  // namespace interface::lienzo
