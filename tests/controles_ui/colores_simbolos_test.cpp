// Colours, the symbol stand-ins and the font atlas.
#include <gtest/gtest.h>

#include <string>

#include <imgui.h>

#include "controles_ui/colores.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/simbolos.hpp"

namespace colores_simbolos_test {

using controles_ui::Color;

// Straight alpha is channel * 255 / alpha: 144 * 255 / 204 = 180 and 16 * 255 / 204 = 20. With 200
// over alpha 100 the result would be 510, hence the clamp to 255.
TEST(Colores, PremultiplicadoARecta) {
  struct Caso {
    Color pre, recta;
  };
  for (const Caso& c : {Caso{{144, 16, 16, 204}, {180, 20, 20, 204}},
                        Caso{{223, 90, 90, 255}, {223, 90, 90, 255}},
                        Caso{{0, 0, 0, 0}, {0, 0, 0, 0}},
                        Caso{{0, 0, 0, 60}, {0, 0, 0, 60}},
                        Caso{{128, 128, 128, 128}, {255, 255, 255, 128}},
                        Caso{{10, 0, 0, 0}, {0, 0, 0, 0}},       // invalid input: no division by 0
                        Caso{{200, 0, 0, 100}, {255, 0, 0, 100}}})  // channel above alpha: clamped
    EXPECT_EQ(controles_ui::a_recta(c.pre), c.recta)
        << int(c.pre.r) << "," << int(c.pre.g) << "," << int(c.pre.b) << "," << int(c.pre.a);
}

// Halves round up: 223 * 0.5 = 111.5 becomes 112, and alpha 127.5 becomes 128. A factor of 2 must
// return the colour unchanged, so it is the factor that is capped at 1; clamping the channels
// instead would turn 90 into 180.
TEST(Colores, ElFundidoMultiplicaLosCuatroCanales) {
  const Color rojo{223, 90, 90, 255};
  EXPECT_EQ(controles_ui::multiplicar(rojo, 0.5f), (Color{112, 45, 45, 128}));
  EXPECT_EQ(controles_ui::multiplicar(rojo, 0.0f), (Color{0, 0, 0, 0}));
  EXPECT_EQ(controles_ui::multiplicar(rojo, 2.0f), rojo);
  // Shown through straight alpha, a faded colour keeps its hue.
  const Color r = controles_ui::a_recta(controles_ui::multiplicar(rojo, 0.5f));
  // 112 * 255 / 128 is about 223.1; the tolerance of 2 leaves room for the rounding done in both
  // conversions.
  EXPECT_NEAR(r.r, 223, 2);
  EXPECT_EQ(r.a, 128);
}

TEST(Simbolos, LosDeFueraDelPlanoBasicoPasanAUsoPrivado) {
  const std::string entrada = "🖼 37%  🌐 Idioma";
  // The lead byte of a 4-byte UTF-8 sequence has the form 11110xxx, which is what masking with F8
  // and comparing with F0 detects in the loop below.
  const std::string salida = controles_ui::simbolos::texto(entrada);
  // No 4-byte sequence is left; the ASCII text is untouched.
  for (unsigned char c : salida) EXPECT_NE(c & 0xF8, 0xF0);
  EXPECT_NE(salida.find(" 37%  "), std::string::npos);
  EXPECT_NE(salida.find(" Idioma"), std::string::npos);
  const char32_t cuadro = controles_ui::simbolos::a_bmp(U'\U0001F5BC');
  EXPECT_GE(cuadro, 0xE000u);
  EXPECT_LT(cuadro, 0xF900u);
  EXPECT_NE(cuadro, controles_ui::simbolos::a_bmp(U'\U0001F310'));
  // Symbols within 16 bits stay; an unknown one becomes a white square.
  EXPECT_EQ(controles_ui::simbolos::a_bmp(U'⚠'), U'⚠');
  EXPECT_EQ(controles_ui::simbolos::a_bmp(U'\U0001F980'), U'\u25A1');
  EXPECT_EQ(controles_ui::simbolos::texto("Añadir ⚠"), "Añadir ⚠");
  // Broken UTF-8 passes through as it was.
  EXPECT_EQ(controles_ui::simbolos::texto("a\xF0\x9F"), "a\xF0\x9F");
}

TEST(Simbolos, LaTablaNoRepitePuntosPrivados) {
  const auto t = controles_ui::simbolos::tabla();
  ASSERT_GT(t.size(), 40u);
  // Strictly ascending real code points rule out a repeated symbol as well as a wrong order.
  for (std::size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1].real, t[i].real);
  std::vector<ImWchar> privados;
  for (const auto& s : t) privados.push_back(s.privado);
  // adjacent_find compares neighbours only, so the copy is sorted first to bring equal private
  // points together.
  std::sort(privados.begin(), privados.end());
  EXPECT_EQ(std::adjacent_find(privados.begin(), privados.end()), privados.end());
}

TEST(Fuentes, ElAtlasLlevaLasCarasLosTamanosYLosSimbolos) {
  // ImGui::GetIO needs a current context, so one is created before the atlas is reached.
  ImGuiContext* ctx = ImGui::CreateContext();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  ASSERT_TRUE(controles_ui::fuentes::construir(atlas, 1.0f));
  // The body face is the default font.
  ASSERT_FALSE(atlas.Fonts.empty());
  EXPECT_EQ(atlas.Fonts[0]->FontSize, 17.0f);
  const auto titulo = controles_ui::fuentes::fuente(controles_ui::fuentes::Familia::proporcional, 30);
  ASSERT_NE(titulo.fuente, nullptr);
  EXPECT_EQ(titulo.fuente->FontSize, 30.0f);
  // Size 30 must exist as a built face, hence the scale of exactly 1.
  EXPECT_EQ(titulo.escala, 1.0f);
  const auto medio = controles_ui::fuentes::fuente(controles_ui::fuentes::Familia::proporcional, 14);
  // Only the product of face size and scale has to match the request: a 17 face, for instance,
  // would need a scale of about 0.82.
  EXPECT_NEAR(medio.fuente->FontSize * medio.escala, 14, 1e-4);
  for (auto f : {controles_ui::fuentes::Familia::monoespaciada, controles_ui::fuentes::Familia::roboto_bold,
                 controles_ui::fuentes::Familia::hack_bold, controles_ui::fuentes::Familia::ubuntu_bold})
    EXPECT_NE(controles_ui::fuentes::fuente(f, 17).fuente, nullptr);
  // Latin text, a BMP symbol merged from Symbola and a private-use stand-in.
  ImFont* cuerpo = atlas.Fonts[0];
  for (ImWchar c : {ImWchar(u'ñ'), ImWchar(u'€'), ImWchar(u'⚠'), ImWchar(u'⛃'),
                    static_cast<ImWchar>(controles_ui::simbolos::a_bmp(U'\U0001F5BC'))}) {
    // FindGlyph would answer with the fallback glyph and hide a missing character; this variant
    // returns null.
    const ImFontGlyph* g = cuerpo->FindGlyphNoFallback(c);
    ASSERT_NE(g, nullptr) << "U+" << std::hex << c;
    EXPECT_GT(g->X1 - g->X0, 0) << "U+" << std::hex << c;
    EXPECT_GT(g->AdvanceX, 0) << "U+" << std::hex << c;
  }
  // The stand-in glyph sits on the baseline, inside the line.
  const ImFontGlyph* g = cuerpo->FindGlyphNoFallback(
      static_cast<ImWchar>(controles_ui::simbolos::a_bmp(U'\U0001F310')));
  ASSERT_NE(g, nullptr);
  // Y0 and Y1 are measured from the top of the line, with 2 pixels of slack at either end.
  EXPECT_GE(g->Y0, -2.0f);
  EXPECT_LE(g->Y1, cuerpo->FontSize + 2.0f);
  // Its pixels reached the texture.
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  // Gives one byte per pixel in rows of w, so pixel (x, y) is at y * w + x.
  atlas.GetTexDataAsAlpha8(&px, &w, &h);
  int tinta = 0;
  // The glyph's U and V are fractions of the texture, so they are scaled by its width and height
  // to get pixel bounds. Pixels above half coverage count as ink, and an empty rectangle would
  // leave the count at 0.
  for (int y = static_cast<int>(g->V0 * h); y < static_cast<int>(g->V1 * h); ++y)
    for (int x = static_cast<int>(g->U0 * w); x < static_cast<int>(g->U1 * w); ++x) tinta += px[y * w + x] > 128;
  EXPECT_GT(tinta, 10);
  ImGui::DestroyContext(ctx);
}

}  // namespace
