#pragma once
// The faces in which tickets are drawn, and the canvas they draw on.
//
// Every printed character is a glyph of one of three built-in TrueType faces
// (Roboto Regular, Bold and Italic), measured and drawn without hinting and
// without kerning. The layout does not read the faces' own vertical metrics:
// it uses fixed ones (ascender 2146, descender -555), so one font unit is
// s / 2701 dots on both axes at pixel size s, and the baseline of a line lies
// 2146 * s / 2701 dots below its top.
//
// `Cara` is the interface the layout works through, so tests can measure with
// a fake face of fixed metrics; `nueva_cara` makes the real one.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace librerias::impresion_escpos {

inline constexpr float kUnidadesLinea = 2701.0f;  // ascender - descender, font units
inline constexpr float kAscendente = 2146.0f;     // font units

/// Outline bounds of a glyph in font units, y upwards from the baseline.
struct Limites {
  float x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

/// A glyph's box in whole dots (left and top rounded down, right and bottom
/// up), y downwards from the top of the image.
struct Caja {
  std::int64_t izq = 0, arriba = 0, der = 0, abajo = 0;
};

/// A band of a grey image (255 white, 0 black) that glyphs are drawn into:
/// `alto` rows of `ancho` dots, holding the image's rows from `fila0` on.
/// Tall images are drawn band by band so their memory stays bounded.
struct Lienzo {
  std::uint32_t ancho = 0;
  std::uint64_t fila0 = 0;  // first image row held by the band
  std::uint32_t alto = 0;   // rows held
  std::vector<std::uint8_t> gris;  // ancho × alto bytes, row-major

  Lienzo(std::uint32_t ancho_, std::uint64_t fila0_, std::uint32_t alto_)
      : ancho(ancho_), fila0(fila0_), alto(alto_),
        gris(static_cast<std::size_t>(ancho_) * alto_, 255) {}

  /// The blend of coverage c (0 to 255) of the text colour black over the
  /// value v: truncate(clamp(c/255 × 0 + (1 - c/255) × v)), from a table of
  /// every pair.
  static std::uint8_t mezcla(std::uint8_t c, std::uint8_t v);
};

class Cara {
 public:
  virtual ~Cara() = default;
  /// The advance width of the character's glyph, in font units.
  virtual float avance(char32_t c) const = 0;
  /// The outline bounds of the character's glyph; none for a glyph without
  /// an outline (a space).
  virtual std::optional<Limites> limites(char32_t c) const = 0;
  /// Draws the glyph with its origin at x (dots from the left of the image)
  /// on the baseline y_base (dots from the top of the image) at pixel size s,
  /// adding its anti-aliased coverage to the band. Dots outside the band are
  /// skipped.
  virtual void dibujar(char32_t c, float s, float x, float y_base, Lienzo& lienzo) const = 0;
};

/// The caret advance of a glyph at pixel size s, in dots.
inline float avance_px(const Cara& cara, char32_t c, float s) {
  return cara.avance(c) * s / kUnidadesLinea;
}

/// The dot box of the glyph placed at caret x on the baseline y_base at pixel
/// size s, or none for a glyph without an outline.
std::optional<Caja> caja_glifo(const Cara& cara, char32_t c, float s, float x, float y_base);

/// The baseline of a line of pixel size s: 2146 × s / 2701 dots below its top.
inline float linea_base(float s) { return kAscendente * s / kUnidadesLinea; }

/// The three faces of a document by style: 0 regular, 1 bold, 2 italic.
enum class Estilo : std::uint8_t { Regular = 0, Negrita = 1, Cursiva = 2 };

/// A FreeType face over one of the built-in font files (with a library of
/// its own, so each document's faces belong to its thread). A built-in face
/// that cannot be loaded is a build defect: it throws.
std::unique_ptr<Cara> nueva_cara(Estilo estilo);

/// The bytes of a built-in font file.
std::span<const unsigned char> datos_fuente(Estilo estilo);

/// Decodes UTF-8 into Unicode scalar values; an invalid byte gives U+FFFD.
std::vector<char32_t> caracteres(std::string_view texto);
/// The UTF-8 form of one scalar value, appended.
void agregar_utf8(std::string& destino, char32_t c);

}  // namespace librerias::impresion_escpos
