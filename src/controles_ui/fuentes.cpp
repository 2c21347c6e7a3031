#include "controles_ui/fuentes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "controles_ui/simbolos.hpp"
#include "controles_ui/fuentes_incrustadas.hpp"

namespace controles_ui::fuentes {

namespace {

constexpr std::array<float, 8> kTamanosProp = {10, 12, 17, 19, 23, 25, 30, 40};
constexpr std::array<float, 2> kTamanosOtros = {17, 25};

// Latin text, Latin Extended-A (Portuguese, French, Italian), punctuation,
// currency signs and letter-like symbols.
constexpr ImWchar kRangosTexto[] = {0x0020, 0x017F, 0x2000, 0x206F, 0x20A0, 0x20CF,
                                    0x2100, 0x215F, 0};

struct Registrada {
  Familia familia;
  float tam;      // in points
  ImFont* fuente;
};

// One custom glyph waiting for the atlas: the Symbola bitmap of a symbol
// beyond U+FFFF, rendered before the build so that its rectangle is known.
struct GlifoPendiente {
  ImFont* fuente;
  ImWchar privado;
  int rect = -1;
  int ancho = 0, alto = 0;
  int izquierda = 0, arriba = 0;  // bitmap offset from the pen and the baseline
  std::vector<unsigned char> pixeles;
};

// The fonts of each atlas built, so that a context finds those of its own.
std::map<const ImFontAtlas*, std::vector<Registrada>>& por_atlas() {
  static std::map<const ImFontAtlas*, std::vector<Registrada>> m;
  return m;
}

struct Datos {
  const unsigned char* bytes;
  std::size_t tam;
};

Datos datos(Familia f) {
  switch (f) {
    case Familia::proporcional:
    case Familia::roboto_bold:
      return {incrustado::fuente_roboto_bold, incrustado::fuente_roboto_bold_tam};
    case Familia::monoespaciada:
    case Familia::hack_bold:
      return {incrustado::fuente_hack_bold, incrustado::fuente_hack_bold_tam};
    case Familia::ubuntu_bold:
      return {incrustado::fuente_dejavu_bold, incrustado::fuente_dejavu_bold_tam};
  }
  return {incrustado::fuente_roboto_bold, incrustado::fuente_roboto_bold_tam};
}

// FreeType state for the symbol glyphs, alive only while an atlas is built.
class Rasterizador {
 public:
  Rasterizador() {
    if (FT_Init_FreeType(&lib_) != 0) return;
    if (FT_New_Memory_Face(lib_, incrustado::fuente_symbola,
                           static_cast<FT_Long>(incrustado::fuente_symbola_tam), 0, &cara_) != 0)
      cara_ = nullptr;
  }
  ~Rasterizador() {
    if (cara_) FT_Done_Face(cara_);
    if (lib_) FT_Done_FreeType(lib_);
  }
  Rasterizador(const Rasterizador&) = delete;
  Rasterizador& operator=(const Rasterizador&) = delete;

  // Renders `real` at `px` pixels of line height (ascent minus descent, the
  // measure Dear ImGui sizes its fonts by). False when Symbola lacks it.
  bool renderizar(char32_t real, float px, GlifoPendiente& g) {
    if (!cara_) return false;
    FT_Size_RequestRec pedido{};
    pedido.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    pedido.height = static_cast<FT_Long>(std::lround(px * 64.0f));
    if (FT_Request_Size(cara_, &pedido) != 0) return false;
    const FT_UInt indice = FT_Get_Char_Index(cara_, real);
    if (indice == 0) return false;
    if (FT_Load_Glyph(cara_, indice, FT_LOAD_DEFAULT) != 0) return false;
    if (FT_Render_Glyph(cara_->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = cara_->glyph->bitmap;
    g.ancho = static_cast<int>(bm.width);
    g.alto = static_cast<int>(bm.rows);
    g.izquierda = cara_->glyph->bitmap_left;
    g.arriba = cara_->glyph->bitmap_top;
    g.pixeles.assign(static_cast<std::size_t>(g.ancho) * static_cast<std::size_t>(g.alto), 0);
    for (int y = 0; y < g.alto; ++y) {
      const unsigned char* fila = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
      std::memcpy(g.pixeles.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.ancho),
                  fila, static_cast<std::size_t>(g.ancho));
    }
    avance_ = static_cast<float>(cara_->glyph->advance.x) / 64.0f;
    return true;
  }
  float avance() const { return avance_; }

 private:
  FT_Library lib_ = nullptr;
  FT_Face cara_ = nullptr;
  float avance_ = 0;
};

ImFont* agregar_cara(ImFontAtlas& atlas, Familia familia, float tam, float escala,
                     Rasterizador& ft, std::vector<GlifoPendiente>& pendientes,
                     std::vector<Registrada>& registradas) {
  const float px = std::round(tam * escala);
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;
  cfg.OversampleH = 2;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = true;
  const Datos d = datos(familia);
  ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(d.bytes),
                                         static_cast<int>(d.tam), px, &cfg, kRangosTexto);
  if (!f) return nullptr;
  ImFontConfig sim;
  sim.FontDataOwnedByAtlas = false;
  sim.MergeMode = true;
  sim.OversampleH = 1;
  sim.OversampleV = 1;
  sim.PixelSnapH = true;
  atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(incrustado::fuente_symbola),
                             static_cast<int>(incrustado::fuente_symbola_tam), px, &sim,
                             simbolos::rangos_bmp());
  for (const simbolos::Simbolo& s : simbolos::tabla()) {
    GlifoPendiente g;
    g.fuente = f;
    g.privado = s.privado;
    if (!ft.renderizar(s.real, px, g)) continue;
    g.rect = atlas.AddCustomRectFontGlyph(f, s.privado, std::max(g.ancho, 1), std::max(g.alto, 1),
                                          std::round(ft.avance()));
    pendientes.push_back(std::move(g));
  }
  registradas.push_back(Registrada{familia, tam, f});
  return f;
}

}  // namespace

std::string_view nombre(Familia f) {
  switch (f) {
    case Familia::proporcional: return "proportional";
    case Familia::monoespaciada: return "monospace";
    case Familia::roboto_bold: return "Roboto-Bold";
    case Familia::hack_bold: return "Hack-Bold";
    case Familia::ubuntu_bold: return "Ubuntu-Bold";
  }
  return "proportional";
}

std::span<const float> tamanos_proporcionales() { return kTamanosProp; }

bool construir(ImFontAtlas& atlas, float escala, bool reducido) {
  atlas.Clear();
  std::vector<Registrada>& registradas = por_atlas()[&atlas];
  registradas.clear();
  Rasterizador ft;
  std::vector<GlifoPendiente> pendientes;
  // The body face first: it is the atlas's default font.
  agregar_cara(atlas, Familia::proporcional, kCuerpo, escala, ft, pendientes, registradas);
  for (float t : kTamanosProp)
    if (t != kCuerpo && !reducido) agregar_cara(atlas, Familia::proporcional, t, escala, ft, pendientes, registradas);
  for (Familia f : {Familia::monoespaciada, Familia::roboto_bold, Familia::hack_bold,
                    Familia::ubuntu_bold})
    for (float t : kTamanosOtros)
      if (!reducido || t == kCuerpo) agregar_cara(atlas, f, t, escala, ft, pendientes, registradas);
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  if (!atlas.Build()) return false;

  // Copy the symbol bitmaps into their rectangles and place the glyphs on
  // the baseline of the face they were added to.
  unsigned char* alfa = nullptr;
  int ancho_tex = 0, alto_tex = 0;
  atlas.GetTexDataAsAlpha8(&alfa, &ancho_tex, &alto_tex);
  if (!alfa) return false;
  for (const GlifoPendiente& g : pendientes) {
    const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(g.rect);
    if (!r || !r->IsPacked()) continue;
    for (int y = 0; y < g.alto; ++y)
      std::memcpy(alfa + static_cast<std::ptrdiff_t>(r->Y + y) * ancho_tex + r->X,
                  g.pixeles.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.ancho),
                  static_cast<std::size_t>(g.ancho));
    if (auto* glifo = const_cast<ImFontGlyph*>(g.fuente->FindGlyphNoFallback(g.privado))) {
      const float base = std::round(g.fuente->Ascent);
      glifo->X0 = static_cast<float>(g.izquierda);
      glifo->Y0 = base - static_cast<float>(g.arriba);
      glifo->X1 = glifo->X0 + static_cast<float>(g.ancho);
      glifo->Y1 = glifo->Y0 + static_cast<float>(g.alto);
    }
  }
  // Any RGBA copy made so far predates the symbols: make it again.
  if (atlas.TexPixelsRGBA32) {
    IM_FREE(atlas.TexPixelsRGBA32);
    atlas.TexPixelsRGBA32 = nullptr;
  }
  return true;
}

FuenteEscalada fuente(Familia familia, float tam) {
  if (!ImGui::GetCurrentContext()) return {};
  auto it = por_atlas().find(ImGui::GetIO().Fonts);
  if (it == por_atlas().end()) return {};
  const Registrada* mejor = nullptr;
  for (const Registrada& r : it->second) {
    if (r.familia != familia) continue;
    if (!mejor || std::fabs(r.tam - tam) < std::fabs(mejor->tam - tam) ||
        (std::fabs(r.tam - tam) == std::fabs(mejor->tam - tam) && r.tam > mejor->tam))
      mejor = &r;
  }
  if (!mejor) return {};
  return FuenteEscalada{mejor->fuente, tam > 0 ? tam / mejor->tam : 1.0f};
}

AmbitoFuente::AmbitoFuente(float tam, Familia familia) {
  const FuenteEscalada f = fuente(familia, tam);
  if (!f.fuente) return;
  fuente_ = f.fuente;
  escala_anterior_ = fuente_->Scale;
  fuente_->Scale = f.escala;
  ImGui::PushFont(fuente_);
}

AmbitoFuente::~AmbitoFuente() {
  if (!fuente_) return;
  // Restore the scale first: popping recomputes the current size from the
  // font below, which may be this same font at its earlier scale.
  fuente_->Scale = escala_anterior_;
  ImGui::PopFont();
}

}  // namespace controles_ui::fuentes
