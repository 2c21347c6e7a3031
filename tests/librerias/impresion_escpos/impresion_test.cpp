// The document builder's bytes: initialisation, blank space, rules, CODE93,
// pictures, QR codes, paragraphs and rows, the zero-row and split cases, the
// paper-width guard and the element trace.
#include "librerias/impresion_escpos/impresion.hpp"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <qrcodegen.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cara_falsa.hpp"

namespace impresion_test {

using namespace librerias::impresion_escpos;
using Bytes = std::vector<std::uint8_t>;

// Reset, standard mode and default line spacing (ESC @, ESC S, ESC 2). A document that adds
// nothing stays equal to these six bytes, which is how the tests below check for "no output".
const Bytes kInicio = {0x1B, 0x40, 0x1B, 0x53, 0x1B, 0x32};

ImpresionEscpos documento(std::uint32_t ancho = 576) {
  return ImpresionEscpos::nueva(MetodoCom::TcpIpv4, "127.0.0.1", ancho, 1);
}

/// The bytes appended after the initialisation.
Bytes cuerpo(const ImpresionEscpos& d) { return Bytes(d.bytes.begin() + 6, d.bytes.end()); }

/// One GS v 0 block read back.
struct Bloque {
  std::uint32_t por_fila = 0, filas = 0;
  Bytes datos;
  // Rows are packed one after another and the highest bit is the leftmost dot: for x = 10 it reads
  // byte 1 of the row and shifts by 7 - 2 = 5.
  bool negro(std::uint32_t x, std::uint32_t y) const { return (datos[y * por_fila + x / 8] >> (7 - x % 8)) & 1; }
};

// Walks the stream for raster headers and steps byte by byte through other commands. A block's
// data is jumped over once read, since dots that happen to spell a header would otherwise pass for
// a new block. The n bytes after a header must be present in full.
std::vector<Bloque> bloques(const Bytes& b) {
  std::vector<Bloque> r;
  std::size_t i = 0;
  while (i + 8 <= b.size()) {
    if (b[i] == 0x1D && b[i + 1] == 0x76 && b[i + 2] == 0x30 && b[i + 3] == 0) {
      Bloque k;
      k.por_fila = b[i + 4] | b[i + 5] << 8;
      k.filas = b[i + 6] | b[i + 7] << 8;
      const std::size_t n = static_cast<std::size_t>(k.por_fila) * k.filas;
      k.datos.assign(b.begin() + static_cast<std::ptrdiff_t>(i + 8), b.begin() + static_cast<std::ptrdiff_t>(i + 8 + n));
      r.push_back(std::move(k));
      i += 8 + n;
    } else {
      ++i;
    }
  }
  return r;
}

class Carpeta : public ::testing::Test {
 protected:
  void SetUp() override {
    char plantilla[] = "/tmp/quovi_escpos_XXXXXX";
    ASSERT_NE(::mkdtemp(plantilla), nullptr);
    dir = plantilla;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path png(const std::string& nombre, int w, int h, std::array<std::uint8_t, 4> color = {0, 0, 0, 255}) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < p.size(); i += 4) std::copy(color.begin(), color.end(), p.begin() + static_cast<std::ptrdiff_t>(i));
    const auto ruta = dir / nombre;
    EXPECT_NE(stbi_write_png(ruta.c_str(), w, h, 4, p.data(), w * 4), 0);
    return ruta;
  }
  std::filesystem::path dir;
};

TEST(Documento, InicioYEscala) {
  const auto d = documento();
  EXPECT_EQ(d.bytes, kInicio);
  EXPECT_FLOAT_EQ(d.escala, 2.2f);
  EXPECT_EQ(d.copias, 1u);
  EXPECT_FLOAT_EQ(documento(384).escala, 384.0f * 2.2f / 576.0f);
}

TEST(Documento, EspacioLineaYCodigoDeBarras) {
  auto d = documento();
  d.espacio(0.5f);
  // One unit of space is 14 x 2.2 = 30.8 rows on this paper, so 0.5 gives 15.4, cut to 15. The
  // blank raster is one byte wide, as its height alone feeds the paper.
  Bytes esperado = {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x0F, 0x00};
  esperado.insert(esperado.end(), 15, 0);
  EXPECT_EQ(cuerpo(d), esperado);

  auto r = documento(384);
  r.linea_horizontal();
  const auto b = bloques(cuerpo(r));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].por_fila, 48u);
  EXPECT_EQ(b[0].filas, 14u);
  for (std::uint32_t y = 0; y < 14; ++y)
    for (std::uint32_t x = 0; x < 384; ++x) ASSERT_EQ(b[0].negro(x, y), y == 7 || y == 8) << x << "," << y;
  auto r576 = documento();
  r576.linea_horizontal();
  EXPECT_EQ(bloques(cuerpo(r576))[0].filas, 21u);
  EXPECT_TRUE(bloques(cuerpo(r576))[0].negro(0, 10));
  EXPECT_TRUE(bloques(cuerpo(r576))[0].negro(575, 11));
  EXPECT_FALSE(bloques(cuerpo(r576))[0].negro(0, 12));

  auto c = documento();
  c.codigo_barras("ABCDEFGHIJKLM", 100);
  // Centre, height 100, then GS k with type 0x48 and a length byte of 13, the text, and back to
  // left alignment so that what follows is not centred.
  Bytes cb = {0x1B, 0x61, 0x01, 0x1D, 0x68, 100, 0x1D, 0x6B, 0x48, 13};
  for (char ch : std::string("ABCDEFGHIJKLM")) cb.push_back(static_cast<std::uint8_t>(ch));
  cb.insert(cb.end(), {0x1B, 0x61, 0x00});
  EXPECT_EQ(cuerpo(c), cb);
  auto largo = documento();
  // The length travels in one byte, so 255 characters is the limit: the call with 256 adds nothing
  // and the total is the initialisation plus one barcode, 6 + 10 + 255 + 3.
  largo.codigo_barras(std::string(256, 'A'), 75);
  largo.codigo_barras_cad(std::string(255, 'A'), 75);
  EXPECT_EQ(largo.bytes.size(), 6u + 10 + 255 + 3);
}

// Zero, negative and empty input must leave the stream untouched rather than emit a raster header
// with no rows. The row of two cells vanishes because their size is 0; empty cells with a real
// size do print a blank row.
TEST(Documento, ElementosDeCeroFilasNoAgreganNada) {
  auto d = documento();
  d.espacio(0);
  d.espacio(-2);
  d.parrafo({"", 14, 0, 0});
  d.parrafo({"hola", 0, 0, 0});
  d.columnas({});
  FilaColumnas f;
  f.agregar({1, "a", 0, 0, 0});
  f.agregar({1, "b", 0, 0, 0});
  d.columnas(f);
  auto angosta = documento(20);  // a rule band under one row high
  angosta.linea_horizontal();
  EXPECT_EQ(d.bytes, kInicio);
  EXPECT_EQ(angosta.bytes, kInicio);
}

TEST(Documento, RasterMasAltoQue65535FilasVaEnBloques) {
  auto d = documento();
  d.espacio(3000.0f);  // 92,400 rows
  const auto b = bloques(cuerpo(d));
  // The header's row count has two bytes, so 65535 is the most a block can hold and the remaining
  // 26865 rows go in a second one; the trace still shows a single element with the total.
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].filas, 65535u);
  EXPECT_EQ(b[1].filas, 92400u - 65535u);
  EXPECT_EQ(b[1].por_fila, 1u);
  EXPECT_EQ(d.traza().elementos.back().filas, 92400u);
}

TEST(Documento, TextoDeParrafos) {
  auto d = documento();
  d.parrafo({"Hola", 14, 0, 0});
  auto b = bloques(cuerpo(d));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].por_fila, 72u);
  // 14 x 2.2 = 30.8, cut to 30 rows, and 72 bytes are the 576 dots of the whole paper: a line of
  // text is a full-width raster however short it is.
  EXPECT_EQ(b[0].filas, 30u);
  EXPECT_TRUE(std::any_of(b[0].datos.begin(), b[0].datos.end(), [](auto v) { return v != 0; }));

  auto salto = documento();
  // A lone break makes one blank line, not two. Below, "\r\n" counts as a single break, and the
  // empty line between two breaks is kept.
  salto.parrafo({"\n", 14, 0, 0});
  b = bloques(cuerpo(salto));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_TRUE(std::all_of(b[0].datos.begin(), b[0].datos.end(), [](auto v) { return v == 0; }));

  auto dos = documento();
  dos.parrafo({"uno\r\ndos", 14, 0, 0});
  EXPECT_EQ(bloques(cuerpo(dos)).size(), 2u);
  auto tres = documento();
  tres.parrafo({"uno\n\ndos", 14, 1, 1});
  EXPECT_EQ(bloques(cuerpo(tres)).size(), 3u);

  // A word wider than the paper breaks between characters.
  auto larga = documento();
  larga.parrafo({std::string(80, 'W'), 14, 0, 2});
  EXPECT_GE(bloques(cuerpo(larga)).size(), 2u);

  // Right alignment ends the ink at the paper's right edge.
  auto derecha = documento();
  derecha.parrafo({"x", 14, 2, 0});
  b = bloques(cuerpo(derecha));
  bool tinta_derecha = false, tinta_izquierda = false;
  for (std::uint32_t y = 0; y < b[0].filas; ++y) {
    tinta_derecha |= b[0].negro(570, y) || b[0].negro(574, y);
    tinta_izquierda |= b[0].negro(10, y);
  }
  EXPECT_TRUE(tinta_derecha);
  EXPECT_FALSE(tinta_izquierda);
}

TEST(Documento, UnaCeldaEsSuParrafoYCeldasVaciasSonUnaFilaEnBlanco) {
  auto p = documento();
  p.parrafo({"Total 12.50", 16, 1, 1});
  auto c = documento();
  FilaColumnas f;
  f.agregar({40, "Total 12.50", 16, 1, 1});
  c.columnas(f);
  // A lone cell takes the full width whatever its weight, so the bytes equal the paragraph's; the
  // trace is what tells the two apart.
  EXPECT_EQ(c.bytes, p.bytes);
  ASSERT_EQ(c.traza().elementos.size(), 1u);
  EXPECT_EQ(c.traza().elementos[0].tipo, TipoElemento::Columnas);

  auto v = documento();
  FilaColumnas vacias;
  vacias.agregar({1, "", 14, 0, 0});
  vacias.agregar({1, "", 14, 2, 0});
  v.columnas(vacias);
  const auto b = bloques(cuerpo(v));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].filas, 30u);
  EXPECT_TRUE(std::all_of(b[0].datos.begin(), b[0].datos.end(), [](auto x) { return x == 0; }));

  // A sum of weights of 0 still draws one paper-wide row, clipped.
  auto cero = documento();
  FilaColumnas z;
  // Filling celdas directly bypasses agregar, which is what adds up the weights, so the sum stays
  // 0 and the layout must not divide by it.
  z.celdas = {{1, "abc", 14, 2, 0}, {1, "def", 14, 1, 0}};
  cero.columnas(z);
  ASSERT_EQ(bloques(cuerpo(cero)).size(), 1u);
  EXPECT_EQ(bloques(cuerpo(cero))[0].por_fila, 72u);
}

TEST(Documento, CeldasConCaraFalsa) {
  // Cells 35/65 on 576 dots: the second starts at x = 206.
  auto d = ImpresionEscpos::con_caras(MetodoCom::TcpIpv4, "x", 576, 1, prueba_impresion::caras_falsas());
  FilaColumnas f;
  f.agregar({35, "", 14, 0, 0});
  f.agregar({65, "a", 14, 0, 0});
  d.columnas(f);
  const auto b = bloques(cuerpo(d));
  ASSERT_EQ(b.size(), 1u);
  std::uint32_t primera = 576;
  // Scans column by column, so the first dot found is the leftmost ink. 576 means none found yet;
  // the break leaves the inner loop and the outer condition then stops too.
  for (std::uint32_t x = 0; x < 576 && primera == 576; ++x)
    for (std::uint32_t y = 0; y < b[0].filas; ++y)
      if (b[0].negro(x, y)) { primera = x; break; }
  EXPECT_EQ(primera, 206u);
}

TEST_F(Carpeta, ImagenesAjustadasCentradasYEnBloques) {
  struct Caso { int w, h; std::uint32_t ew, eh; };
  // The factor allows 0.7 x 576 = 403.2 dots. The square lands on 403; for 1000 x 500 the height
  // is cut to 201 and the width comes out as twice that, 402; 200 x 80 already fits and is not
  // enlarged.
  for (const Caso c : {Caso{1000, 1000, 403, 403}, Caso{1000, 500, 402, 201}, Caso{200, 80, 200, 80}}) {
    auto d = documento();
    ASSERT_TRUE(d.imagen(png("i.png", c.w, c.h), 0.7));
    const auto cu = cuerpo(d);
    ASSERT_GE(cu.size(), 14u);
    EXPECT_EQ(Bytes(cu.begin(), cu.begin() + 3), (Bytes{0x1B, 0x61, 0x01}));
    EXPECT_EQ(Bytes(cu.end() - 3, cu.end()), (Bytes{0x1B, 0x61, 0x00}));
    const auto b = bloques(cu);
    ASSERT_EQ(b.size(), 1u) << c.w;
    EXPECT_EQ(b[0].por_fila, (c.ew + 7) / 8) << c.w;
    EXPECT_EQ(b[0].filas, c.eh) << c.w;
  }
  auto nada = documento();
  // A missing file counts as success with nothing drawn, while a file that cannot be decoded is an
  // error; in both cases the bytes stay as they were.
  EXPECT_TRUE(nada.imagen(dir / "no_existe.png", 0.7));
  EXPECT_EQ(nada.bytes, kInicio);
  std::ofstream(dir / "texto.png") << "no soy una imagen";
  auto mala = documento();
  auto r = mala.imagen(dir / "texto.png", 0.7);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("No se pudo leer")) << r.error();
  EXPECT_EQ(mala.bytes, kInicio);

  // Thresholds: (200, 220, 255) is black at 218; a transparent pixel is white.
  auto gris = documento();
  // The channels average 225, which would be white at a threshold of 218, so the grey value must
  // be a weighted one. Eight black dots in a row fill the byte 0xFF.
  ASSERT_TRUE(gris.imagen(png("g.png", 8, 1, {200, 220, 255, 255}), 1.0, 218));
  EXPECT_EQ(bloques(cuerpo(gris))[0].datos, Bytes{0xFF});
  auto transparente = documento();
  ASSERT_TRUE(transparente.imagen(png("t.png", 8, 1, {0, 0, 0, 0}), 1.0));
  EXPECT_EQ(bloques(cuerpo(transparente))[0].datos, Bytes{0x00});

  // A picture taller than a block: consecutive blocks inside one centring.
  auto alta = documento();
  ASSERT_TRUE(alta.imagen(png("alta.png", 8, 70000), 1.0));
  const auto cu = cuerpo(alta);
  const auto b = bloques(cu);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].filas, 65535u);
  EXPECT_EQ(b[1].filas, 70000u - 65535u);
  EXPECT_EQ(std::count(cu.begin(), cu.end(), 0x1B), 2);  // one ESC a 1, one ESC a 0
}

TEST(Documento, QrContraLaMatrizDeQrcodegen) {
  auto d = documento();
  ASSERT_TRUE(d.qr("https://quovi.example/f?id=123", 0.5));
  const auto codigo = qrcodegen::QrCode::encodeSegments(
      qrcodegen::QrSegment::makeSegments("https://quovi.example/f?id=123"), qrcodegen::QrCode::Ecc::LOW, 1, 40, -1, true);
  const auto b = bloques(cuerpo(d));
  ASSERT_EQ(b.size(), 1u);
  const std::uint32_t lado = 288, n = static_cast<std::uint32_t>(codigo.getSize());
  EXPECT_EQ(b[0].filas, lado);
  EXPECT_EQ(b[0].por_fila, lado / 8);
  // The 30-byte text gives 25 modules a side. Two more are allowed for the margin: m = 288 / 27 =
  // 10 dots, and the 38 dots left over are halved, so the symbol starts at 19.
  const std::uint32_t m = lado / (n + 2), desfase = (lado - n * m) / 2;
  for (std::uint32_t y = 0; y < lado; ++y)
    for (std::uint32_t x = 0; x < lado; ++x) {
      const bool dentro = x >= desfase && y >= desfase && x < desfase + n * m && y < desfase + n * m;
      // dentro comes first because x and y are unsigned: left of the symbol, x - desfase would
      // wrap to a huge number.
      const bool esperado = dentro && codigo.getModule(static_cast<int>((x - desfase) / m), static_cast<int>((y - desfase) / m));
      ASSERT_EQ(b[0].negro(x, y), esperado) << x << "," << y;
    }

  // Wider than the paper: drawn at the paper width.
  auto ancho = documento(384);
  ASSERT_TRUE(ancho.qr("HOLA", 50.0));
  EXPECT_EQ(bloques(cuerpo(ancho))[0].filas, 384u);

  auto chico = documento();
  // 0.01 x 576 leaves 5 dots, less than one per module; further down, 3000 bytes exceed what the
  // largest symbol holds. Both fail before anything is added.
  auto r = chico.qr("HOLA", 0.01);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("No se pudo generar el código QR, ")) << r.error();
  EXPECT_EQ(chico.bytes, kInicio);
  auto enorme = documento();
  EXPECT_FALSE(enorme.qr(std::string(3000, '\x7f'), 1.0));
  EXPECT_EQ(enorme.bytes, kInicio);

  // A NUL inside the text: every byte is encoded, not only those before it.
  using namespace std::string_literals;
  const std::string con_nul = "HOLA\0MUNDO"s;
  auto nul = documento();
  ASSERT_TRUE(nul.qr(con_nul, 0.5));
  const auto entero = qrcodegen::QrCode::encodeSegments(
      {qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(con_nul.begin(), con_nul.end()))},
      qrcodegen::QrCode::Ecc::LOW, 1, 40, -1, true);
  auto corto = documento();
  ASSERT_TRUE(corto.qr("HOLA", 0.5));
  EXPECT_NE(cuerpo(nul), cuerpo(corto));
  const auto bn = bloques(cuerpo(nul));
  ASSERT_EQ(bn.size(), 1u);
  const std::uint32_t nn = static_cast<std::uint32_t>(entero.getSize());
  const std::uint32_t mn = lado / (nn + 2), dn = (lado - nn * mn) / 2;
  for (int y = 0; y < static_cast<int>(nn); ++y)
    for (int x = 0; x < static_cast<int>(nn); ++x)
      ASSERT_EQ(bn[0].negro(dn + static_cast<std::uint32_t>(x) * mn, dn + static_cast<std::uint32_t>(y) * mn),
                entero.getModule(x, y))
          << x << "," << y;
}

TEST(Documento, AnchoNoValidoNoDibujaRaster) {
  // None of these widths draws a raster, yet qr still reports success. The barcode goes out all
  // the same: it is a command the printer draws by itself and needs no bitmap here.
  for (std::uint32_t ancho : {0u, 4097u, 4000000000u}) {
    auto d = documento(ancho);
    d.parrafo({"Hola", 14, 0, 0});
    d.linea_horizontal();
    d.espacio(1.0f);
    EXPECT_TRUE(d.qr("HOLA", 1.0));
    d.codigo_barras("A1", 75);
    EXPECT_EQ(d.bytes.size(), 6u + 3 + 3 + 4 + 2 + 3) << ancho;  // the barcode alone
  }
}

TEST(Documento, TrazaDeCadaElemento) {
  auto d = documento();
  d.parrafo({"Título", 22, 1, 1});
  FilaColumnas f;
  f.agregar({35, "Cant", 14, 0, 1});
  f.agregar({65, "Importe", 14, 2, 0});
  d.columnas(f);
  d.linea_horizontal();
  d.espacio(1.5f);
  ASSERT_TRUE(d.imagen("/no/existe.png", 0.7, 100));
  ASSERT_TRUE(d.qr("abc", 0.6));
  d.codigo_barras("ID1", 75);
  d.cortar();
  const auto& e = d.traza().elementos;
  // Eight calls but nine elements: cortar puts a space of its own before the cut. The image that
  // does not exist is recorded too, with 0 rows.
  ASSERT_EQ(e.size(), 9u);
  EXPECT_EQ(e[0].tipo, TipoElemento::Parrafo);
  EXPECT_EQ(e[0].txt, "Título");
  EXPECT_EQ(e[0].tam, 22u);
  EXPECT_EQ(e[0].al, 1);
  EXPECT_EQ(e[0].est, 1);
  EXPECT_EQ(e[0].filas, 48u);
  EXPECT_EQ(e[1].tipo, TipoElemento::Columnas);
  EXPECT_EQ(e[1].celdas, f.celdas);
  EXPECT_EQ(e[1].suma_w, 100u);
  EXPECT_EQ(e[2].tipo, TipoElemento::Linea);
  EXPECT_EQ(e[3].factor, 1.5f);
  EXPECT_EQ(e[4].tipo, TipoElemento::Imagen);
  EXPECT_EQ(e[4].umbral, std::optional<std::uint8_t>(100));
  EXPECT_EQ(e[4].filas, 0u);
  EXPECT_EQ(e[5].tipo, TipoElemento::Qr);
  EXPECT_EQ(e[6].alto, 75u);
  EXPECT_EQ(e[7].tipo, TipoElemento::Espacio);
  EXPECT_EQ(e[8].tipo, TipoElemento::Corte);
  const Bytes fin(d.bytes.end() - 4, d.bytes.end());
  EXPECT_EQ(fin, (Bytes{0x1D, 0x56, 0x42, 0x00}));
}

}  // namespace
