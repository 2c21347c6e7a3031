#pragma once
// The built-in fonts. Three bold faces are compiled into the program from the
// Debian font packages and registered under the names the system gives them:
// "Roboto-Bold", "Hack-Bold" and "Ubuntu-Bold" (DejaVu Sans Bold stands in for
// the last, which Debian does not package). The proportional family is
// Roboto Bold, the monospace family Hack Bold; every face carries the BMP
// symbols merged from Symbola and the private-use glyphs of the symbols
// beyond U+FFFF (see simbolos.hpp).
//
// Dear ImGui rasterises each font at fixed sizes. The atlas holds the sizes
// the screens use; any other size is drawn from the nearest one, scaled.
#include <span>
#include <string_view>

#include <imgui.h>

namespace controles_ui::fuentes {

enum class Familia {
  proporcional,   // the default text face
  monoespaciada,  // code-like and aligned columns
  roboto_bold,    // "Roboto-Bold" alone
  hack_bold,      // "Hack-Bold" alone
  ubuntu_bold,    // "Ubuntu-Bold" alone (DejaVu Sans Bold)
};

/// The registered name of a family ("Roboto-Bold" …); the two generic
/// families answer "proportional" and "monospace".
std::string_view nombre(Familia f);

/// Text styles of the interface, in points.
inline constexpr float kTitulo = 30;
inline constexpr float kTitulo2 = 25;
inline constexpr float kContexto = 23;
inline constexpr float kCuerpo = 17;
inline constexpr float kMonoespaciado = 17;
inline constexpr float kBoton = 17;
inline constexpr float kPequeno = 10;

/// The sizes rasterised for the proportional family.
std::span<const float> tamanos_proporcionales();

/// Clears `atlas` and fills it with every face at every size, rasterised at
/// `escala` pixels per point (the zoom factor), then builds it (the texture
/// data is ready). The first font is the proportional body face. With
/// `reducido` only the body size of each family is rasterised (the headless
/// tests, where other sizes are drawn scaled). Returns false when the atlas
/// could not be built.
bool construir(ImFontAtlas& atlas, float escala = 1.0f, bool reducido = false);

/// The font of a family nearest to `tam` points, and the factor that scales
/// it to exactly `tam`. Null before `construir`.
struct FuenteEscalada {
  ImFont* fuente = nullptr;
  float escala = 1.0f;
};
FuenteEscalada fuente(Familia familia, float tam);

/// Draws the enclosed widgets in `tam` points of `familia`.
class AmbitoFuente {
 public:
  explicit AmbitoFuente(float tam, Familia familia = Familia::proporcional);
  ~AmbitoFuente();
  AmbitoFuente(const AmbitoFuente&) = delete;
  AmbitoFuente& operator=(const AmbitoFuente&) = delete;

 private:
  ImFont* fuente_ = nullptr;
  float escala_anterior_ = 1.0f;
};

}  // namespace controles_ui::fuentes
