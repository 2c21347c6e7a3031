// The stand-in printer's reading of a stream: a raster narrower than the
// paper is taken (and noted), a wider one refused; the picture it writes
// draws every element where it came in the stream, a barcode at its height.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image.h>
#include <unistd.h>

#include "impresora_virtual/impresora_virtual.hpp"

namespace impresora_virtual_test {

/// A stream as the document builder writes it for 576-dot paper.
struct Flujo {
  // Six opening bytes come before the first element, so the first raster starts at offset 6, the
  // offset the refusal test expects.
  std::vector<std::uint8_t> b{0x1B, 0x40, 0x1B, 0x53, 0x1B, 0x32};
  // Appends an eight-byte header and then the rows, with `relleno` in each byte. Width and row
  // count go low byte first: 72 bytes by 10 rows are written 48 00 0A 00 in hex, followed by 720
  // bytes. Both must fit in 16 bits, or the header would disagree with the data.
  void raster(std::uint32_t bytes_fila, std::uint32_t filas, std::uint8_t relleno) {
    b.insert(b.end(), {0x1D, 0x76, 0x30, 0x00, static_cast<std::uint8_t>(bytes_fila & 0xFF),
                       static_cast<std::uint8_t>(bytes_fila >> 8), static_cast<std::uint8_t>(filas & 0xFF),
                       static_cast<std::uint8_t>(filas >> 8)});
    b.insert(b.end(), static_cast<std::size_t>(bytes_fila) * filas, relleno);
  }
  // The length goes in one byte, so `texto` must stay under 256 characters. The alignment is put
  // back to 0 afterwards, or it would carry over to the next element.
  void codigo(std::uint8_t alto, const std::string& texto) {
    b.insert(b.end(), {0x1B, 0x61, 0x01, 0x1D, 0x68, alto, 0x1D, 0x6B, 0x48, static_cast<std::uint8_t>(texto.size())});
    b.insert(b.end(), texto.begin(), texto.end());
    b.insert(b.end(), {0x1B, 0x61, 0x00});
  }
  // The 15 blank rows are the 15 added in the expected heights below. This raster is one byte
  // wide, so narrower than the paper too, yet the tests expect no note for it.
  void cortar() {
    raster(1, 15, 0);  // the 0.5 blank space at 576 dots
    b.insert(b.end(), {0x1D, 0x56, 0x42, 0x00});
  }
};

TEST(ImpresoraVirtual, UnRasterMasAngostoQueElPapelSeAceptaYUnoMasAnchoNo) {
  Flujo angosto;
  angosto.raster(48, 4, 0xFF);  // 384 dots on 576-dot paper
  angosto.cortar();
  const auto d = impresora_virtual::analizar(angosto.b, 576);
  ASSERT_TRUE(d) << d.error().texto;
  EXPECT_EQ(d->notas, std::vector<std::string>{"raster de 384 puntos de ancho en papel de 576"});
  EXPECT_TRUE(d->corte);

  Flujo justo;
  justo.raster(72, 4, 0xFF);
  justo.cortar();
  const auto j = impresora_virtual::analizar(justo.b, 576);
  ASSERT_TRUE(j) << j.error().texto;
  EXPECT_TRUE(j->notas.empty());

  Flujo ancho;
  ancho.raster(73, 4, 0xFF);
  ancho.cortar();
  const auto a = impresora_virtual::analizar(ancho.b, 576);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().texto, "raster de 73 bytes por fila: el papel tiene 72");
  EXPECT_EQ(a.error().desplazamiento, 6u);
}

TEST(ImpresoraVirtual, ElDibujoSigueElOrdenDelFlujo) {
  Flujo f;
  f.raster(72, 10, 0xFF);  // black
  f.codigo(50, "ABC-123");
  f.raster(72, 10, 0x00);  // white
  f.raster(72, 10, 0xFF);  // black
  f.cortar();
  const auto d = impresora_virtual::analizar(f.b, 576);
  ASSERT_TRUE(d) << d.error().texto;
  // Three full-width rasters, the barcode and the blank raster from `cortar`; the cut itself is
  // not a piece.
  ASSERT_EQ(d->piezas.size(), 5u);
  EXPECT_TRUE(d->piezas[1].codigo);
  EXPECT_EQ(d->piezas[1].alto, 50u);

  const auto carpeta = std::filesystem::temp_directory_path() / ("quovi_iv_" + std::to_string(::getpid()));
  ASSERT_TRUE(impresora_virtual::escribir_png(*d, 576, carpeta, "d"));
  int w = 0, h = 0, n = 0;
  // Asking for one channel gives one byte per dot, so column x of a row is `px[fila * w + x]`, and
  // 0 is black.
  unsigned char* px = stbi_load((carpeta / "d_documento.png").c_str(), &w, &h, &n, 1);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 576);
  EXPECT_EQ(h, 10 + 50 + 10 + 10 + 15);
  const auto negros = [&](int fila) {
    int k = 0;
    for (int x = 0; x < w; ++x) k += px[fila * w + x] == 0;
    return k;
  };
  EXPECT_EQ(negros(0), 576);
  EXPECT_EQ(negros(9), 576);
  // The barcode right below the first raster, at its own height.
  EXPECT_GT(negros(10), 0);
  EXPECT_LT(negros(10), 576);
  // Bars run the full height, so rows 10 and 59, the first and last of the 50, hold the same
  // number of black dots.
  EXPECT_EQ(negros(10), negros(59));
  EXPECT_EQ(negros(60), 0);
  EXPECT_EQ(negros(69), 0);
  EXPECT_EQ(negros(70), 576);
  EXPECT_EQ(negros(79), 576);
  EXPECT_EQ(negros(80), 0);
  stbi_image_free(px);
  std::error_code ec;
  std::filesystem::remove_all(carpeta, ec);
}

// The tickets differ in height so that a picture tells which run wrote it: if the second run
// numbered from 1 again, c1 would measure 20 rows instead of 18.
TEST(ImpresoraVirtual, ReiniciadaSigueLaNumeracionSinPisarDibujos) {
  const auto carpeta = std::filesystem::temp_directory_path() / ("quovi_iv_num_" + std::to_string(::getpid()));
  std::filesystem::remove_all(carpeta);
  Flujo negro;
  negro.raster(72, 3, 0xFF);
  negro.cortar();
  Flujo blanco;
  blanco.raster(72, 5, 0x00);
  blanco.cortar();
  // Each run prints one ticket, as a printer stopped and started again.
  const auto imprimir = [&](const Flujo& f) {
    impresora_virtual::Opciones o;
    o.ip = "127.0.0.43";
    o.carpeta_png = carpeta;
    auto p = impresora_virtual::ImpresoraVirtual::iniciar(o);
    ASSERT_TRUE(p) << p.error();
    auto s = plataforma::conectar_tcp((*p)->ip(), (*p)->puerto(), std::chrono::seconds(5));
    ASSERT_TRUE(s) << s.error();
    const std::string_view datos(reinterpret_cast<const char*>(f.b.data()), f.b.size());
    ASSERT_TRUE(s->escribir(datos, std::chrono::seconds(5)));
    ASSERT_TRUE(s->entregar(std::chrono::seconds(5)));
    // The stream must have arrived before the printer is stopped, or the ticket could be lost with
    // it.
    ASSERT_TRUE((*p)->esperar_flujos(1, std::chrono::seconds(10)));
    (*p)->detener();
  };
  imprimir(negro);
  imprimir(blanco);
  const auto alto = [&](const std::string& nombre) {
    int w = 0, h = 0, n = 0;
    // No picture has a height of -1, so a missing file fails the comparison.
    return stbi_info((carpeta / nombre).c_str(), &w, &h, &n) ? h : -1;
  };
  EXPECT_EQ(alto("c1_documento.png"), 3 + 15);
  EXPECT_EQ(alto("c2_documento.png"), 5 + 15);
  EXPECT_EQ(impresora_virtual::ultimo_numero_png(carpeta), 2u);
  std::error_code ec;
  std::filesystem::remove_all(carpeta, ec);
}

}  // namespace impresora_virtual_test
