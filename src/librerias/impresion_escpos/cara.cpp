/*
 * Splits UTF-8 text into code points and back, and draws characters of embedded fonts in black
 * onto a horizontal band of a gray page. A face loads each glyph's outline once, in font units,
 * and keeps it; measuring, bounding boxes and drawing read that copy and scale it by s /
 * kUnidadesLinea. Page y grows downwards and FreeType's upwards, so the sign flips where the two
 * meet. FreeType rasterises the moved outline and calls back with runs of coverage, which darken
 * the band.
 */
#include "librerias/impresion_escpos/cara.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace incrustado {
// Each array needs its size beside it, because sizeof cannot be applied to an array declared
// without a length.
extern const unsigned char fuente_roboto_regular[];
extern const std::size_t fuente_roboto_regular_tam;
extern const unsigned char fuente_roboto_bold[];
extern const std::size_t fuente_roboto_bold_tam;
extern const unsigned char fuente_roboto_italic[];
extern const std::size_t fuente_roboto_italic_tam;
}  // namespace incrustado

namespace librerias::impresion_escpos {

std::span<const unsigned char> datos_fuente(Estilo estilo) {
  switch (estilo) {
    case Estilo::Regular: return {incrustado::fuente_roboto_regular, incrustado::fuente_roboto_regular_tam};
    case Estilo::Cursiva: return {incrustado::fuente_roboto_italic, incrustado::fuente_roboto_italic_tam};
    // Bold leaves the switch for the final return, which also serves a value outside the
    // enumerators.
    case Estilo::Negrita: break;
  }
  return {incrustado::fuente_roboto_bold, incrustado::fuente_roboto_bold_tam};
}

// Blends gray v towards black (0) by coverage c. The result is truncated, not rounded: c = 128
// over v = 200 gives 99.6, stored as 99. Coverage 0 keeps v and 255 gives 0, so overlapping glyphs
// can only darken.
std::uint8_t Lienzo::mezcla(std::uint8_t c, std::uint8_t v) {
  // Every (coverage, old value) pair computed once, in single precision.
  static const std::vector<std::uint8_t> tabla = [] {
    std::vector<std::uint8_t> t(256 * 256);
    for (int cob = 0; cob < 256; ++cob)
      for (int viejo = 0; viejo < 256; ++viejo) {
        const float f = static_cast<float>(cob) / 255.0f;
        const float n = f * 0.0f + (1.0f - f) * static_cast<float>(viejo);
        t[cob * 256 + viejo] = static_cast<std::uint8_t>(n < 0 ? 0.0f : (n > 255.0f ? 255.0f : n));
      }
    return t;
  }();
  return tabla[c * 256u + v];
}

// Whole-dot box of a glyph whose origin is at (x, y_base), or nothing when it has no outline.
// Edges round outwards so partly covered dots stay inside: 10.3 to 15.2 becomes 10 to 16. The top
// comes from y_max, since page y grows downwards.
std::optional<Caja> caja_glifo(const Cara& cara, char32_t c, float s, float x, float y_base) {
  const auto l = cara.limites(c);
  if (!l) return std::nullopt;
  const float k = s / kUnidadesLinea;
  const auto abajo_entero = [](float v) {
    // Converting NaN or an out-of-range float to an integer is undefined, so NaN becomes 0 and the
    // rest is held within what int64 can store.
    const double d = std::floor(static_cast<double>(v));
    return static_cast<std::int64_t>(std::clamp(std::isnan(d) ? 0.0 : d, -9.0e18, 9.0e18));
  };
  const auto arriba_entero = [](float v) {
    const double d = std::ceil(static_cast<double>(v));
    return static_cast<std::int64_t>(std::clamp(std::isnan(d) ? 0.0 : d, -9.0e18, 9.0e18));
  };
  return Caja{abajo_entero(x + l->x_min * k), abajo_entero(y_base - l->y_max * k),
              arriba_entero(x + l->x_max * k), arriba_entero(y_base - l->y_min * k)};
}

// Decodes UTF-8 without ever failing: E2 82 AC gives U+20AC, while a bad sequence gives U+FFFD and
// decoding resumes at the very next byte. A text cut after E2 82 therefore yields two U+FFFD.
std::vector<char32_t> caracteres(std::string_view t) {
  std::vector<char32_t> r;
  r.reserve(t.size());
  std::size_t i = 0;
  while (i < t.size()) {
    const auto b = static_cast<unsigned char>(t[i]);
    std::size_t n = 0;
    char32_t c = 0;
    if (b < 0x80) { c = b; n = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
    // A stray continuation byte leaves n at 0; a sequence running past the end is refused before
    // its bytes are read.
    bool ok = n > 0 && i + n <= t.size();
    for (std::size_t j = 1; ok && j < n; ++j) {
      const auto s = static_cast<unsigned char>(t[i + j]);
      if ((s & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (s & 0x3F);
    }
    if (ok) {
      static constexpr char32_t minimo[5] = {0, 0, 0x80, 0x800, 0x10000};
      // Refuses overlong forms (C0 80 decodes to 0, below the 0x80 a two-byte form needs),
      // surrogates and values past U+10FFFF.
      if (c < minimo[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ok = false;
    }
    if (!ok) {
      r.push_back(0xFFFD);
      ++i;
      continue;
    }
    r.push_back(c);
    i += n;
  }
  return r;
}

// Appends c as one to four bytes; U+20AC becomes E2 82 AC. It does no checking, so c must be a
// valid code point: a surrogate would come out as three bytes that `caracteres` reads back as
// three U+FFFD.
void agregar_utf8(std::string& d, char32_t c) {
  if (c < 0x80) {
    d += static_cast<char>(c);
  } else if (c < 0x800) {
    d += static_cast<char>(0xC0 | (c >> 6));
    d += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    d += static_cast<char>(0xE0 | (c >> 12));
    d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    d += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    d += static_cast<char>(0xF0 | (c >> 18));
    d += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    d += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// Glyphs larger than this many dots are not drawn: FreeType's rasteriser
// works in 26.6 fixed point, and no paper holds such a glyph anyway.
constexpr float kTamMaximoDibujo = 1 << 20;

/// One glyph as loaded once: advance, bounds and outline in font units.
struct Glifo {
  float avance = 0;
  std::optional<Limites> limites;
  std::vector<FT_Vector> puntos;
  std::vector<char> etiquetas;
  // Index in `puntos` of the last point of each contour.
  std::vector<short> contornos;
  int banderas = 0;
};

struct Pintura {
  Lienzo* lienzo;
};

// FreeType's span callback. Scanline -1 is the band's top row 0 and -alto its last; runs are cut
// to the band's width before any dot is written.
void pintar_tramos(int y, int cuenta, const FT_Span* tramos, void* usuario) {
  auto* p = static_cast<Pintura*>(usuario);
  Lienzo& l = *p->lienzo;
  // Scanline y (upwards) covers band row -y - 1.
  const long fila = -static_cast<long>(y) - 1;
  if (fila < 0 || fila >= static_cast<long>(l.alto)) return;
  for (int i = 0; i < cuenta; ++i) {
    const long x0 = std::max<long>(tramos[i].x, 0);
    const long x1 = std::min<long>(static_cast<long>(tramos[i].x) + tramos[i].len, l.ancho);
    std::uint8_t* d = &l.gris[static_cast<std::size_t>(fila) * l.ancho];
    for (long x = x0; x < x1; ++x) d[x] = Lienzo::mezcla(tramos[i].coverage, d[x]);
  }
}

class CaraFreeType final : public Cara {
 public:
  explicit CaraFreeType(Estilo estilo) {
    if (FT_Init_FreeType(&biblioteca_) != 0) throw std::runtime_error("FreeType no inicia");
    const auto datos = datos_fuente(estilo);
    if (FT_New_Memory_Face(biblioteca_, datos.data(), static_cast<FT_Long>(datos.size()), 0, &cara_) != 0) {
      // The destructor does not run when the constructor throws, so the library is released here.
      FT_Done_FreeType(biblioteca_);
      throw std::runtime_error("Fuente incrustada no válida");
    }
  }
  ~CaraFreeType() override {
    // The face belongs to the library and must go first.
    FT_Done_Face(cara_);
    FT_Done_FreeType(biblioteca_);
  }
  CaraFreeType(const CaraFreeType&) = delete;
  CaraFreeType& operator=(const CaraFreeType&) = delete;

  float avance(char32_t c) const override { return glifo(c).avance; }
  std::optional<Limites> limites(char32_t c) const override { return glifo(c).limites; }

  void dibujar(char32_t c, float s, float x, float y_base, Lienzo& lienzo) const override {
    const Glifo& g = glifo(c);
    // Written as !(s > 0) so that a NaN size is refused too.
    if (!g.limites || g.puntos.empty() || !(s > 0) || s > kTamMaximoDibujo) return;
    const float k = s / kUnidadesLinea;
    // Only glyphs that touch the band are rasterised.
    const double arriba = static_cast<double>(y_base) - g.limites->y_max * k;
    const double abajo = static_cast<double>(y_base) - g.limites->y_min * k;
    const double banda0 = static_cast<double>(lienzo.fila0);
    if (abajo < banda0 || arriba > banda0 + lienzo.alto) return;
    const double izq = static_cast<double>(x) + g.limites->x_min * k;
    if (izq > lienzo.ancho || static_cast<double>(x) + g.limites->x_max * k < 0) return;
    // Font units to 26.6 dots, y upwards with the band's top row at 0.
    const double base_banda = static_cast<double>(y_base) - banda0;
    std::vector<FT_Vector>& puntos = puntos_;
    puntos.resize(g.puntos.size());
    for (std::size_t i = 0; i < puntos.size(); ++i) {
      // With fila0 = 100 and y_base = 120, base_banda is 20, so a point on the baseline lands at
      // -20 × 64 = -1280. The dots just above it are scanline -20, band row 19, page row 119.
      puntos[i].x = static_cast<FT_Pos>(std::lrint((x + g.puntos[i].x * k) * 64.0));
      puntos[i].y = static_cast<FT_Pos>(std::lrint((g.puntos[i].y * k - base_banda) * 64.0));
    }
    FT_Outline contorno{};
    contorno.n_points = static_cast<short>(puntos.size());
    contorno.n_contours = static_cast<short>(g.contornos.size());
    contorno.points = puntos.data();
    contorno.tags = const_cast<char*>(g.etiquetas.data());
    contorno.contours = const_cast<short*>(g.contornos.data());
    contorno.flags = g.banderas;
    Pintura p{&lienzo};
    FT_Raster_Params parms{};
    // DIRECT sends spans to the callback instead of a bitmap, and CLIP makes FreeType honour
    // clip_box, which is in whole dots, not 26.6.
    parms.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    parms.gray_spans = &pintar_tramos;
    parms.user = &p;
    parms.clip_box.xMin = 0;
    parms.clip_box.yMin = -static_cast<FT_Pos>(lienzo.alto);
    parms.clip_box.xMax = static_cast<FT_Pos>(lienzo.ancho);
    parms.clip_box.yMax = 0;
    FT_Outline_Render(biblioteca_, &contorno, &parms);
  }

 private:
  // Returns the kept glyph, loading it at first use. A character the font lacks has index 0, the
  // font's missing-glyph shape. A failed load is kept as well, with advance 0 and no bounds; a
  // blank such as a space keeps its advance only.
  const Glifo& glifo(char32_t c) const {
    auto it = cache_.find(c);
    if (it != cache_.end()) return it->second;
    Glifo g;
    const FT_UInt indice = FT_Get_Char_Index(cara_, c);
    if (FT_Load_Glyph(cara_, indice, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      const FT_GlyphSlot ranura = cara_->glyph;
      g.avance = static_cast<float>(ranura->metrics.horiAdvance);
      const FT_Outline& o = ranura->outline;
      if (ranura->format == FT_GLYPH_FORMAT_OUTLINE && o.n_points > 0) {
        FT_BBox caja{};
        FT_Outline_Get_BBox(const_cast<FT_Outline*>(&o), &caja);
        g.limites = Limites{static_cast<float>(caja.xMin), static_cast<float>(caja.yMin),
                            static_cast<float>(caja.xMax), static_cast<float>(caja.yMax)};
        // The slot is overwritten by the next FT_Load_Glyph, so the outline must be copied out.
        g.puntos.assign(o.points, o.points + o.n_points);
        g.etiquetas.assign(o.tags, o.tags + o.n_points);
        g.contornos.assign(o.contours, o.contours + o.n_contours);
        g.banderas = o.flags;
      }
    }
    return cache_.emplace(c, std::move(g)).first->second;
  }

  FT_Library biblioteca_ = nullptr;
  FT_Face cara_ = nullptr;
  // References handed out by `glifo` stay valid as the map grows, because unordered_map never
  // moves its elements. Const methods write here and to `puntos_`, so one face must not be used
  // from two threads at once.
  mutable std::unordered_map<char32_t, Glifo> cache_;  // outlines loaded in this document
  mutable std::vector<FT_Vector> puntos_;              // the outline being drawn, in dots
};

}  // namespace

// Each call opens its own FreeType library and starts an empty glyph cache; throws
// std::runtime_error when the library or the font cannot be opened.
std::unique_ptr<Cara> nueva_cara(Estilo estilo) { return std::make_unique<CaraFreeType>(estilo); }

}  // namespace librerias::impresion_escpos
