// Image loading, the ICO reader, the Lanczos-3 resampler and the printer
// raster.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "comun/png_prueba.hpp"
#include "controles_ui/fuentes_incrustadas.hpp"
#include "librerias/img.hpp"

namespace {

namespace img = librerias::img;
using Bytes = std::vector<std::uint8_t>;

// Builds a picture of one colour, four bytes per pixel in R, G, B, A order, row by row from the
// top. The tests rely on rgba holding exactly w × h × 4 bytes.
img::Imagen lisa(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                 std::uint8_t a = 255) {
  img::Imagen i;
  i.ancho = w;
  i.alto = h;
  for (std::uint32_t k = 0; k < w * h; ++k) i.rgba.insert(i.rgba.end(), {r, g, b, a});
  return i;
}

// Overwrites one pixel in place. There is no bounds check, so x must be below ancho and y below
// alto. In a picture 9 wide, pixel (1, 1) starts at byte (1 × 9 + 1) × 4 = 40.
void pon(img::Imagen& i, std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b,
         std::uint8_t a = 255) {
  std::uint8_t* p = &i.rgba[(y * i.ancho + x) * 4];
  p[0] = r; p[1] = g; p[2] = b; p[3] = a;
}

// These two append integers low byte first, the order that ICO and BMP headers use, whatever the
// byte order of the machine running the test.
void le16(Bytes& b, std::uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); }
void le32(Bytes& b, std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); }

// --- printer raster ---------------------------------------------------------

TEST(MapaBits, UmbralPorDefectoYAndDeCanales) {
  // The flag passed below is false, so the 127 beside it has no effect: grey 217 prints black and
  // 218 stays white under the built-in threshold. Alpha 0 leaves the paper blank even for black,
  // while alpha 1 is already enough to print.
  struct Caso {
    std::uint8_t r, g, b, a;
    bool negro;
  };
  for (const Caso& c : {Caso{255, 255, 255, 255, false}, Caso{220, 220, 220, 255, false},
                        Caso{218, 218, 218, 255, false}, Caso{217, 217, 217, 255, true},
                        Caso{255, 0, 255, 255, true},      // AND of the channels is 0
                        Caso{0xF0, 0x0F, 0xFF, 255, true},  // 0xF0 & 0x0F = 0
                        Caso{0, 0, 0, 0, false}, Caso{0, 0, 0, 1, true}}) {
    // A single pixel still takes a whole byte, with its bit at the top, so black reads 0x80.
    const auto r = img::a_mapa_bits(lisa(1, 1, c.r, c.g, c.b, c.a), false, 127);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], c.negro ? 0x80 : 0x00) << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
  }
}

// With the flag set, the caller's threshold applies and the comparison is strict: 126 is below 127
// and prints, 127 does not.
TEST(MapaBits, UmbralPropio) {
  EXPECT_EQ(img::a_mapa_bits(lisa(1, 1, 126, 126, 126), true, 127)[0], 0x80);
  EXPECT_EQ(img::a_mapa_bits(lisa(1, 1, 127, 127, 127), true, 127)[0], 0x00);
  EXPECT_EQ(img::a_mapa_bits(lisa(1, 1, 0, 0, 0), true, 0)[0], 0x00);  // nothing is below 0
}

TEST(MapaBits, AnchosDeUnoOchoYNuevePixeles) {
  // 1 wide: one byte per row, only the top bit used.
  auto r1 = img::a_mapa_bits(lisa(1, 3, 0, 0, 0), false, 0);
  EXPECT_EQ(r1, (Bytes{0x80, 0x80, 0x80}));
  // 8 wide: one byte; pixel 0 is the top bit.
  img::Imagen i8 = lisa(8, 1, 255, 255, 255);
  pon(i8, 0, 0, 0, 0, 0);
  pon(i8, 7, 0, 0, 0, 0);
  // Black at pixels 0 and 7 sets the highest and lowest bits, 0x80 + 0x01 = 0x81. A reversed bit
  // order would give the same byte here; the 9 wide case below tells the two apart.
  EXPECT_EQ(img::a_mapa_bits(i8, false, 0), (Bytes{0x81}));
  // 9 wide: two bytes per row, the bits past the edge left 0.
  img::Imagen i9 = lisa(9, 2, 0, 0, 0);
  pon(i9, 1, 1, 255, 255, 255);
  // In the second row the white pixel 1 clears the second highest bit, so 0xFF becomes 0xBF. Pixel
  // 8 opens the next byte as 0x80, and each row starts on a fresh byte.
  EXPECT_EQ(img::a_mapa_bits(i9, false, 0), (Bytes{0xFF, 0x80, 0xBF, 0x80}));
}

// --- Lanczos-3 --------------------------------------------------------------

img::Imagen fila_gris(std::vector<std::uint8_t> v) {
  img::Imagen i;
  i.ancho = static_cast<std::uint32_t>(v.size());
  i.alto = 1;
  for (auto g : v) i.rgba.insert(i.rgba.end(), {g, g, g, 255});
  return i;
}

TEST(Lanczos3, CasosDeReferencia) {
  // Reference values computed apart, in double precision, from the filter's
  // definition: sinc(x)·sinc(x/3) over ±3 input pixels (scaled when
  // shrinking), sampled at pixel centres and normalised.
  struct Caso {
    std::vector<std::uint8_t> entrada;
    std::uint32_t ancho;
    std::vector<double> esperado;
  };
  // Worked value: going from 2 to 5 pixels, output pixel 1 has its centre at 1.5 × 2/5 - 0.5 = 0.1
  // in the input. The weights are about 0.982 for the 0 and 0.094 for the 255, so the result is
  // 255 × 0.094 / 1.076, about 22.24. At pixel 0 the filter's negative lobe would take the result
  // below 0, hence the clamped 0 at that end and 255 at the other.
  const std::vector<Caso> casos = {
      {{0, 100, 200, 255}, 2, {56.931, 225.299}},
      {{0, 255}, 5, {0, 22.241, 127.5, 232.759, 255}},
      {{10, 50, 90, 130, 170, 210, 250, 30}, 3, {39.189, 163.626, 170.611}},
  };
  for (const Caso& c : casos) {
    const img::Imagen r = img::lanczos3(fila_gris(c.entrada), c.ancho, 1);
    ASSERT_EQ(r.ancho, c.ancho);
    ASSERT_EQ(r.alto, 1u);
    for (std::uint32_t x = 0; x < c.ancho; ++x) {
      // The results are whole bytes while the references are fractions such as 127.5, so one grey
      // level of difference is accepted.
      EXPECT_NEAR(r.rgba[x * 4], c.esperado[x], 1.0) << "pixel " << x;
      EXPECT_EQ(r.rgba[x * 4 + 3], 255);
    }
  }
}

// Shrinks one axis, 7 to 3, and stretches the other, 5 to 11, in a single call. Weights that did
// not add up to one would shift the flat colour, most visibly near the edges where part of the
// filter falls outside. Alpha goes through the same check.
TEST(Lanczos3, UnaImagenLisaQuedaLisaEnAmbosEjes) {
  const img::Imagen r = img::lanczos3(lisa(7, 5, 30, 60, 90, 200), 3, 11);
  ASSERT_EQ(r.rgba.size(), 3u * 11 * 4);
  for (std::size_t i = 0; i < r.rgba.size(); i += 4) {
    EXPECT_EQ(r.rgba[i], 30);
    EXPECT_EQ(r.rgba[i + 1], 60);
    EXPECT_EQ(r.rgba[i + 2], 90);
    EXPECT_EQ(r.rgba[i + 3], 200);
  }
}

TEST(Redimensionar, CajaYTamanoConTrazas) {
  img::Imagen i = lisa(800, 600, 1, 2, 3);
  // The resizer's trace goes to standard output and its exact text is part of the check.
  // Googletest allows one capture at a time, so each one is read before the next begins.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(img::redimensionar(i, 384).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "de 800 600 a 384 288\n res: 384 288\n");
  EXPECT_EQ(i.ancho, 384u);
  EXPECT_EQ(i.alto, 288u);
  EXPECT_EQ(i.rgba.size(), 384u * 288 * 4);

  // The box is 4 wide and 4 × 2/3 = 2.67 high, cut to 2. Keeping the 3:2 shape inside 4 × 2 gives
  // 3 × 2, so the picture ends up at its original size although 4 was asked for.
  img::Imagen p = lisa(3, 2, 9, 9, 9);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(img::redimensionar(p, 4).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "de 3 2 a 4 2\n res: 3 2\n");
  EXPECT_EQ(p.ancho, 3u);

  // Rounding the box down can leave the result a pixel narrower.
  img::Imagen q = lisa(3, 7, 9, 9, 9);
  // Here the box height is 2 × 7/3 = 4.67, cut to 4. The width that fits it is 4 × 3/7 = 1.71,
  // which rounds to 2, so the full box is used.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(img::redimensionar(q, 2).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "de 3 7 a 2 4\n res: 2 4\n");
}

// A zero size would mean a division by zero in the proportions. The refusal comes before the first
// trace, so the captured text stays empty, and a good picture keeps its width when the requested
// one is 0.
TEST(Redimensionar, SinAnchoOSinAltoSeRechaza) {
  img::Imagen vacia;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(img::redimensionar(vacia, 384).has_value());
  img::Imagen sin_alto;
  sin_alto.ancho = 10;
  EXPECT_FALSE(img::redimensionar(sin_alto, 384).has_value());
  img::Imagen buena = lisa(4, 4, 0, 0, 0);
  EXPECT_FALSE(img::redimensionar(buena, 0).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(buena.ancho, 4u);
}

// --- ICO ----------------------------------------------------------------------

// An ICO with one BMP image `w` × `h` of `bits` per pixel, built by hand.
Bytes ico_bmp(std::uint32_t w, std::uint32_t h, std::uint16_t bits, const Bytes& pixeles,
              const Bytes& mascara, const Bytes& paleta = {}) {
  Bytes dib;
  le32(dib, 40);
  le32(dib, w);
  // ICO stores twice the real height here, because the DIB counts the colour rows and the
  // transparency mask rows together. A reader has to halve it.
  le32(dib, h * 2);
  le16(dib, 1);
  le16(dib, bits);
  le32(dib, 0);
  le32(dib, 0);
  le32(dib, 0);
  le32(dib, 0);
  // Palette entries take four bytes each, so the count is the byte length divided by 4; with no
  // palette it is 0.
  le32(dib, static_cast<std::uint32_t>(paleta.size() / 4));
  le32(dib, 0);
  dib.insert(dib.end(), paleta.begin(), paleta.end());
  dib.insert(dib.end(), pixeles.begin(), pixeles.end());
  dib.insert(dib.end(), mascara.begin(), mascara.end());
  Bytes ico;
  le16(ico, 0);
  le16(ico, 1);
  le16(ico, 1);
  // Width and height have one byte each in the directory entry, so 256 would wrap to 0, which is
  // how ICO writes 256.
  ico.push_back(static_cast<std::uint8_t>(w));
  ico.push_back(static_cast<std::uint8_t>(h));
  ico.push_back(0);
  ico.push_back(0);
  le16(ico, 1);
  le16(ico, bits);
  le32(ico, static_cast<std::uint32_t>(dib.size()));
  // The image data begins right after the 6 byte header and the single 16 byte entry. A second
  // entry would move this offset.
  le32(ico, 22);
  ico.insert(ico.end(), dib.begin(), dib.end());
  return ico;
}

TEST(Ico, Bmp32ConAlfaFilasDeAbajoArriba) {
  // 2 × 2, rows bottom-up, BGRA.
  const Bytes px = {0, 0, 255, 255, 0, 255, 0, 128,   // bottom row: red, green half
                    255, 0, 0, 255, 0, 0, 0, 0};      // top row: blue, transparent
  // One mask bit per pixel, with rows padded to 4 bytes: two rows make 8 bytes. With no bits set,
  // the alpha comes from the pixels alone.
  const Bytes mascara(8, 0);
  auto r = img::decodificar_ico(ico_bmp(2, 2, 32, px, mascara));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->ancho, 2u);
  EXPECT_EQ(r->alto, 2u);
  // The file's second row comes out first and blue and red change places. The half transparent
  // green keeps its alpha of 128.
  EXPECT_EQ(r->rgba, (Bytes{0, 0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 128}));
}

TEST(Ico, Bmp24YPaletaDeUnBitConMascara) {
  // 24 bits: 1 × 2, rows padded to 4 bytes; the mask makes the top pixel clear.
  const Bytes px24 = {10, 20, 30, 0, 40, 50, 60, 0};
  const Bytes mascara = {0x00, 0, 0, 0, 0x80, 0, 0, 0};  // bottom row opaque, top clear
  auto r = img::decodificar_ico(ico_bmp(1, 2, 24, px24, mascara));
  ASSERT_TRUE(r.has_value()) << r.error();
  // The second stored row, 40 50 60, is the top one and comes out as 60 50 40. Its mask bit sets
  // alpha to 0 but leaves the colour in place.
  EXPECT_EQ(r->rgba, (Bytes{60, 50, 40, 0, 30, 20, 10, 255}));
  // 1 bit: 8 × 1 with a black and white palette.
  const Bytes paleta = {0, 0, 0, 0, 255, 255, 255, 0};
  const Bytes px1 = {0xA5, 0, 0, 0};
  auto b = img::decodificar_ico(ico_bmp(8, 1, 1, px1, Bytes{0, 0, 0, 0}, paleta));
  ASSERT_TRUE(b.has_value()) << b.error();
  for (int x = 0; x < 8; ++x) {
    // Each bit is an index into the palette, highest bit leftmost. 0xA5 is 10100101, so pixels 0,
    // 2, 5 and 7 take entry 1, white.
    const bool blanco = (0xA5 >> (7 - x)) & 1;
    EXPECT_EQ(b->rgba[x * 4], blanco ? 255 : 0) << x;
    EXPECT_EQ(b->rgba[x * 4 + 3], 255);
  }
}

// The icon is compiled into the program, so this needs no file on disk. It passes only if the 256
// pixel picture is the one chosen from the icon.
TEST(Ico, ElIconoDelProgramaDaSuImagenMayor) {
  auto r = img::cargar_memoria("ico", std::span(incrustado::icono_programa, incrustado::icono_programa_tam));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->ancho, 256u);  // the PNG entry
  EXPECT_EQ(r->alto, 256u);
  EXPECT_EQ(r->rgba[3], 0);   // a transparent corner
  const std::size_t centro = (128 * 256 + 128) * 4;
  EXPECT_EQ(r->rgba[centro + 3], 255);
}

TEST(Ico, DatosRotosDanErrorSinLeerFuera) {
  const Bytes bueno = ico_bmp(2, 2, 32, Bytes(16, 7), Bytes(8, 0));
  EXPECT_FALSE(img::decodificar_ico(Bytes{0, 0, 1, 0, 0, 0}).has_value());  // no images
  // The whole icon has 86 bytes: 22 of directory, 40 of header, 16 of pixels and 8 of mask. The
  // cuts fall right after the file header, one byte short of the full entry, inside the DIB
  // header, two bytes before that header ends, and at 77, one byte short of the last pixel.
  for (std::size_t n : {std::size_t{6}, std::size_t{21}, std::size_t{30}, std::size_t{60}, bueno.size() - 9}) {
    Bytes corto(bueno.begin(), bueno.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(img::decodificar_ico(corto).has_value()) << n;
  }
  Bytes fuera = bueno;
  // Byte 18 is the low byte of the data offset, so 22 becomes 255, beyond the 86 bytes there are.
  fuera[18] = 0xFF;  // offset far past the end
  EXPECT_FALSE(img::decodificar_ico(fuera).has_value());
  Bytes sin_alto = ico_bmp(2, 0, 32, {}, {});
  auto r = img::decodificar_ico(sin_alto);
  ASSERT_FALSE(r.has_value());
  // Random bytes after a valid header never crash the reader.
  std::mt19937 azar(7);
  for (int k = 0; k < 200; ++k) {
    Bytes b = bueno;
    for (int j = 0; j < 6; ++j) b[6 + azar() % (b.size() - 6)] = static_cast<std::uint8_t>(azar());
    (void)img::decodificar_ico(b);
  }
}

// --- memory and files ---------------------------------------------------------

constexpr std::string_view kSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='20'>"
    "<rect width='10' height='10' fill='#ff0000'/></svg>";

// The span only points at the text and copies nothing, so the text must outlive it. The tests pass
// literals, which last for the whole run.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(CargarMemoria, SvgSoloConElNombreExacto) {
  auto r = img::cargar_memoria("svg", bytes(kSvg));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->ancho, 10u);
  EXPECT_EQ(r->alto, 20u);
  EXPECT_EQ(r->rgba[0], 255);
  EXPECT_EQ(r->rgba[3], 255);
  EXPECT_EQ(r->rgba[(15 * 10 + 5) * 4 + 3], 0);  // below the square: transparent
  // Near misses go to the general decoder and fail with its message, which lacks the word SVG. The
  // prefix therefore shows which path was taken.
  for (std::string_view otro : {"SVG", "svgz", "svg "}) {
    auto f = img::cargar_memoria(otro, bytes(kSvg));
    ASSERT_FALSE(f.has_value());
    EXPECT_TRUE(f.error().starts_with("No se pudo cargar de la memoria la imagen, ")) << f.error();
  }
  auto malo = img::cargar_memoria("svg", bytes("<svg"));
  ASSERT_FALSE(malo.has_value());
  EXPECT_TRUE(malo.error().starts_with("No se pudo cargar de la memoria la imagen SVG, ")) << malo.error();
}

// A 2 × 1 BMP (24 bits, bottom-up): red, blue.
Bytes bmp_2x1() {
  Bytes b = {'B', 'M'};
  // The file size adds 14 bytes of file header, 40 of picture header and 8 of pixels: two pixels
  // of 3 bytes plus 2 of padding.
  le32(b, 14 + 40 + 8);
  le32(b, 0);
  le32(b, 14 + 40);
  le32(b, 40);
  le32(b, 2);
  le32(b, 1);
  le16(b, 1);
  le16(b, 24);
  // Six zero fields complete the 40 byte header after the 16 bytes written above.
  for (int i = 0; i < 6; ++i) le32(b, 0);
  b.insert(b.end(), {0, 0, 255, 255, 0, 0, 0, 0});
  return b;
}

class Archivos : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock reading gives each test its own directory, so files left by an interrupted run do
    // not get in the way.
    dir_ = std::filesystem::temp_directory_path() /
           ("quovi_img_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The stream closes when the function returns, so the bytes are on disk before the caller hands
  // the path to the loader.
  std::filesystem::path escribir(const std::string& nombre, std::span<const std::uint8_t> d) {
    const auto p = dir_ / nombre;
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
    return p;
  }
  std::filesystem::path dir_;
};

// The same valid BMP bytes load under .bmp in either case and fail under .png, because the
// contents are not used to guess the format. An absent or unsupported extension gives the decoding
// message, while a file that is not there gives the opening one.
TEST_F(Archivos, ElFormatoLoEligeLaExtension) {
  const Bytes b = bmp_2x1();
  auto r = img::cargar_archivo(escribir("logo.bmp", b));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->rgba, (Bytes{255, 0, 0, 255, 0, 0, 255, 255}));
  EXPECT_TRUE(img::cargar_archivo(escribir("LOGO.BMP", b)).has_value());
  auto mal = img::cargar_archivo(escribir("logo.png", b));
  ASSERT_FALSE(mal.has_value());
  EXPECT_TRUE(mal.error().starts_with("No se pudo decodificar el archivo de imagen, ")) << mal.error();
  for (const char* n : {"logo", "logo.xyz", "logo.webp"}) {
    auto e = img::cargar_archivo(escribir(n, b));
    ASSERT_FALSE(e.has_value()) << n;
    EXPECT_TRUE(e.error().starts_with("No se pudo decodificar el archivo de imagen, ")) << e.error();
  }
  auto falta = img::cargar_archivo(dir_ / "no_existe.png");
  ASSERT_FALSE(falta.has_value());
  EXPECT_TRUE(falta.error().starts_with("No se pudo abrir el archivo de imagen, ")) << falta.error();
}

TEST_F(Archivos, SvgYLeerImagen) {
  auto s = img::cargar_archivo(escribir("ico.svg", bytes(kSvg)));
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ(s->alto, 20u);
  auto roto = img::cargar_archivo(escribir("roto.svg", bytes("<svg><")));
  ASSERT_FALSE(roto.has_value());
  EXPECT_TRUE(roto.error().starts_with("No se pudo cargar el archivo SVG, ")) << roto.error();
  auto sin = img::cargar_archivo(dir_ / "falta.svg");
  ASSERT_FALSE(sin.has_value());
  EXPECT_TRUE(sin.error().starts_with("No se pudo abrir el archivo SVG, ")) << sin.error();

  const auto ruta = escribir("t.bmp", bmp_2x1());
  auto l = img::leer_imagen(ruta);
  ASSERT_TRUE(l.has_value()) << l.error();
  EXPECT_EQ(l->ancho, 2u);
  // leer_imagen puts the full path in front of the cause, unlike cargar_archivo, whose messages
  // start with the kind of failure.
  auto e = img::leer_imagen(dir_ / "x.gif");
  ASSERT_FALSE(e.has_value());
  EXPECT_TRUE(e.error().starts_with("No se pudo leer \"" + (dir_ / "x.gif").string() + "\", ")) << e.error();
}

// A small file that declares a huge picture was decoded whole (a 972 KB PNG
// of 16,000 × 16,000 took the program to 2.2 GB). The size is read from the
// header first: at most 4096 × 4096 pixels, 64 MiB of RGBA.
TEST(CargarMemoria, ElTamanoSeLeeAntesDeDecodificar) {
  struct Caso {
    std::uint32_t ancho, alto;
    bool aceptada;
  };
  // The limit is on the area, not on each side: 4097 × 1 passes, while 4097 × 4097 exceeds
  // 16,777,216 pixels by a single strip along two edges.
  for (const Caso& c : {Caso{4096, 4096, true}, Caso{4097, 1, true}, Caso{1, 4097, true}, Caso{4097, 4097, false},
                        Caso{16000, 16000, false}}) {
    SCOPED_TRACE(fmt::format("{} × {}", c.ancho, c.alto));
    const Bytes png = prueba::png_negro(c.ancho, c.alto);
    auto r = img::cargar_memoria("png", png);
    if (c.aceptada) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->ancho, c.ancho);
      EXPECT_EQ(r->alto, c.alto);
      EXPECT_EQ(r->rgba.size(), std::size_t{c.ancho} * c.alto * 4);
      EXPECT_EQ(r->rgba[0], 0);
      EXPECT_EQ(r->rgba[3], 255);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), fmt::format("No se pudo cargar de la memoria la imagen, imagen demasiado grande: {} × {} "
                                       "píxeles (a lo más 4096 × 4096, 64 MiB en RGBA)",
                                       c.ancho, c.alto));
    }
  }
  EXPECT_LT(prueba::png_negro(16000, 16000).size(), 2u << 20);  // the bomb is small
  EXPECT_TRUE(img::revisar_tamano(4096, 4096));
  // Each side is 2^31, so the product wraps to 0 in 32 bits, and the RGBA size, 2^64 bytes, wraps
  // to 0 in 64. A check that multiplied carelessly would let this through.
  EXPECT_FALSE(img::revisar_tamano(1u << 31, 1u << 31));
}

}  // namespace
