#pragma once
// A black 8-bit grey PNG of any size, a few bytes per 258 pixels: the
// picture "bomb" of the tests (a small file that decodes to gigabytes). The
// zero rows are one literal and repeated copies of the previous 258 bytes,
// in one fixed-Huffman deflate block.
#include <cstdint>
#include <string_view>
#include <vector>

namespace prueba {

inline std::uint32_t crc32_png(const std::uint8_t* d, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= d[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

inline std::vector<std::uint8_t> png_negro(std::uint32_t ancho, std::uint32_t alto) {
  // The zlib stream of ancho × alto zero pixels, each row led by filter 0.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::uint32_t acumulado = 0;
  int bits = 0;
  auto bit = [&](std::uint32_t b) {
    acumulado |= (b & 1u) << bits;
    if (++bits == 8) {
      z.push_back(static_cast<std::uint8_t>(acumulado));
      acumulado = 0;
      bits = 0;
    }
  };
  auto codigo = [&](std::uint32_t c, int n) {  // Huffman codes go most significant bit first
    for (int i = n - 1; i >= 0; --i) bit(c >> i);
  };
  bit(1);  // last block
  bit(1);  // fixed Huffman codes (BTYPE 01, least significant bit first)
  bit(0);
  const std::uint64_t total = static_cast<std::uint64_t>(alto) * (static_cast<std::uint64_t>(ancho) + 1);
  codigo(0x30, 8);  // literal 0
  std::uint64_t resto = total - 1;
  for (; resto >= 258; resto -= 258) {
    codigo(0xC5, 8);  // length 258 (symbol 285)
    codigo(0, 5);     // distance 1
  }
  for (; resto > 0; --resto) codigo(0x30, 8);
  codigo(0, 7);  // end of block
  while (bits != 0) bit(0);
  const std::uint32_t adler = (static_cast<std::uint32_t>(total % 65521) << 16) | 1u;
  for (int i = 3; i >= 0; --i) z.push_back(static_cast<std::uint8_t>(adler >> (8 * i)));

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 3; i >= 0; --i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
  };
  auto trozo = [&](std::string_view tipo, const std::vector<std::uint8_t>& datos) {
    be32(png, static_cast<std::uint32_t>(datos.size()));
    const std::size_t inicio = png.size();
    png.insert(png.end(), tipo.begin(), tipo.end());
    png.insert(png.end(), datos.begin(), datos.end());
    be32(png, crc32_png(png.data() + inicio, png.size() - inicio));
  };
  std::vector<std::uint8_t> ihdr;
  be32(ihdr, ancho);
  be32(ihdr, alto);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey, deflate, no filter set, not interlaced
  trozo("IHDR", ihdr);
  trozo("IDAT", z);
  trozo("IEND", {});
  return png;
}

}  // namespace prueba
