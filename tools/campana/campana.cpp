// campana: writes one of the program's alert chimes as a 16-bit WAV file
// (the pre-account chime mono at 22.05 kHz, the kitchen display's stereo at
// 44.1 kHz), for the build to encode as MP3 and embed.
//
//   campana precuentas|kds SALIDA.wav
//
// Each chime is a few bell-like notes: a fundamental with two partials,
// a short attack and an exponential decay.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {


struct Nota {
  double inicio_s;
  double hz;
  double duracion_s;
};

void escribir_u32(std::FILE* f, std::uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}

void escribir_u16(std::FILE* f, std::uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("uso: campana precuentas|kds SALIDA.wav\n", stderr);
    return 2;
  }
  std::vector<Nota> notas;
  double total_s = 0;
  std::uint32_t frecuencia = 22050;
  std::uint16_t canales = 1;
  if (std::strcmp(argv[1], "precuentas") == 0) {
    notas = {{0.0, 1318.51, 0.45}, {0.22, 1046.50, 0.55}};
    total_s = 0.8;
  } else if (std::strcmp(argv[1], "kds") == 0) {
    // The kitchen display's clip: about 0.7 s, 44.1 kHz stereo (encoded at
    // 128 kbit/s by the build).
    notas = {{0.0, 880.0, 0.25}, {0.12, 1108.73, 0.25}, {0.24, 1318.51, 0.4}};
    total_s = 0.7;
    frecuencia = 44100;
    canales = 2;
  } else {
    std::fputs("campana: variante desconocida\n", stderr);
    return 2;
  }
  const auto muestras = static_cast<std::size_t>(total_s * frecuencia);
  std::vector<double> senal(muestras, 0.0);
  const double pi = std::acos(-1.0);
  for (const auto& n : notas) {
    const auto desde = static_cast<std::size_t>(n.inicio_s * frecuencia);
    const auto largo = static_cast<std::size_t>(n.duracion_s * frecuencia);
    for (std::size_t i = 0; i < largo && desde + i < muestras; ++i) {
      const double t = static_cast<double>(i) / frecuencia;
      const double ataque = std::min(1.0, t / 0.005);
      const double caida = std::exp(-t * 7.0);
      const double onda = std::sin(2 * pi * n.hz * t) + 0.4 * std::sin(2 * pi * n.hz * 2.76 * t) +
                          0.2 * std::sin(2 * pi * n.hz * 5.4 * t);
      senal[desde + i] += 0.35 * ataque * caida * onda;
    }
  }
  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f) {
    std::perror(argv[2]);
    return 1;
  }
  const std::uint32_t datos = static_cast<std::uint32_t>(muestras * 2 * canales);
  std::fwrite("RIFF", 1, 4, f);
  escribir_u32(f, 36 + datos);
  std::fwrite("WAVEfmt ", 1, 8, f);
  escribir_u32(f, 16);
  escribir_u16(f, 1);  // PCM
  escribir_u16(f, canales);
  escribir_u32(f, frecuencia);
  escribir_u32(f, frecuencia * 2u * canales);
  escribir_u16(f, static_cast<std::uint16_t>(2 * canales));
  escribir_u16(f, 16);
  std::fwrite("data", 1, 4, f);
  escribir_u32(f, datos);
  for (double v : senal) {
    const double c = std::max(-1.0, std::min(1.0, v));
    const auto m = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767)));
    for (std::uint16_t k = 0; k < canales; ++k) escribir_u16(f, m);
  }
  const bool ok = std::fclose(f) == 0;
  return ok ? 0 : 1;
}
