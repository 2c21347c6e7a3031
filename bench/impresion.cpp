// A 30-line ticket at 576 dots (paragraphs, four-cell rows, rules, the cut)
// built to its final bytes, against the yardstick of FreeType alone loading
// and rendering the same glyphs at the same sizes (three faces opened per
// run, as a document opens them). After the runs the medians of both and
// their ratio are printed; targets: under 20 ms, at most 3 × the yardstick.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "librerias/impresion_escpos/impresion.hpp"

namespace {

using namespace librerias::impresion_escpos;
using Reloj = std::chrono::steady_clock;

std::string fmt_precio(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

/// One text run of the ticket: its text, size in points and style.
struct Pieza {
  std::string txt;
  std::uint32_t tam;
  std::uint8_t est;
};

struct Ticket {
  std::vector<Parrafo> parrafos;   // before the rows
  std::vector<FilaColumnas> filas; // the article rows
  std::vector<Parrafo> pie;        // after the rows
};

const Ticket& ticket() {
  static const Ticket t = [] {
    Ticket k;
    k.parrafos = {{"Restaurante La Esquina", 22, 1, 1},
                  {"Av. Reforma 123, Col. Centro", 14, 1, 0},
                  {"Mesa 12  ·  Comensales 4  ·  Folio 000123", 14, 1, 0},
                  {"16 Dic 2026  14:32", 14, 1, 2}};
    const char* articulos[] = {"Café americano", "Chilaquiles verdes con pollo", "Jugo de naranja",
                               "Molletes", "Enchiladas suizas", "Agua mineral", "Pan dulce", "Flan napolitano",
                               "Té de manzanilla", "Huevos rancheros", "Quesadilla de flor de calabaza",
                               "Limonada", "Tacos al pastor", "Pozole rojo", "Sopa de tortilla",
                               "Arroz con leche", "Refresco de cola", "Cerveza clara"};
    int i = 1;
    for (const char* a : articulos) {
      FilaColumnas f;
      f.agregar({8, std::to_string(i % 3 + 1), 14, 0, 0});
      f.agregar({52, a, 14, 0, 0});
      f.agregar({20, fmt_precio(i * 37.5), 14, 2, 0});
      f.agregar({20, fmt_precio(i * 37.5 * (i % 3 + 1)), 14, 2, 1});
      k.filas.push_back(std::move(f));
      ++i;
    }
    k.pie = {{"Subtotal 2,456.50", 16, 2, 0}, {"IVA 393.04", 14, 2, 0}, {"Total 2,849.54", 22, 2, 1},
             {"Gracias por su visita", 14, 1, 2}};
    return k;
  }();
  return t;
}

}  // namespace

namespace {

std::vector<double> muestras_ticket, muestras_freetype;

double mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::size_t construir() {
  const Ticket& t = ticket();
  auto d = ImpresionEscpos::nueva(MetodoCom::TcpIpv4, "127.0.0.1", 576, 1);
  for (const auto& p : t.parrafos) d.parrafo(p);
  d.linea_horizontal();
  for (const auto& f : t.filas) d.columnas(f);
  d.linea_horizontal();
  for (const auto& p : t.pie) d.parrafo(p);
  d.cortar();
  return d.bytes.size();
}

/// Every text run with the pixel size the ticket draws it at.
std::vector<std::pair<Pieza, float>> piezas() {
  const Ticket& t = ticket();
  const float escala = 576.0f * 2.2f / 576.0f;
  std::vector<std::pair<Pieza, float>> r;
  for (const auto& p : t.parrafos) r.push_back({{p.txt, p.tam, p.est}, p.tam * escala});
  for (const auto& f : t.filas)
    for (const auto& c : f.celdas)
      r.push_back({{c.txt, c.tam, c.est}, static_cast<float>(truncar_u32(c.tam * escala))});
  for (const auto& p : t.pie) r.push_back({{p.txt, p.tam, p.est}, p.tam * escala});
  return r;
}

std::size_t solo_freetype(const std::vector<std::pair<Pieza, float>>& ps) {
  FT_Library lib = nullptr;
  FT_Init_FreeType(&lib);
  FT_Face caras[3] = {};
  for (int i = 0; i < 3; ++i) {
    const auto datos = datos_fuente(static_cast<Estilo>(i));
    FT_New_Memory_Face(lib, datos.data(), static_cast<FT_Long>(datos.size()), 0, &caras[i]);
  }
  std::size_t tinta = 0;
  for (const auto& [p, s] : ps) {
    FT_Face f = caras[indice_estilo(p.est)];
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(s));
    for (const char32_t c : caracteres(p.txt)) {
      if (FT_Load_Char(f, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) tinta += f->glyph->bitmap.rows;
    }
  }
  for (auto* f : caras) FT_Done_Face(f);
  FT_Done_FreeType(lib);
  return tinta;
}

void Ticket30Lineas(benchmark::State& state) {
  for (auto _ : state) {
    const auto desde = Reloj::now();
    benchmark::DoNotOptimize(construir());
    muestras_ticket.push_back(std::chrono::duration<double>(Reloj::now() - desde).count());
  }
}
BENCHMARK(Ticket30Lineas)->UseRealTime()->Unit(benchmark::kMillisecond);

void FreeTypeMismosGlifos(benchmark::State& state) {
  const auto ps = piezas();
  for (auto _ : state) {
    const auto desde = Reloj::now();
    benchmark::DoNotOptimize(solo_freetype(ps));
    muestras_freetype.push_back(std::chrono::duration<double>(Reloj::now() - desde).count());
  }
}
BENCHMARK(FreeTypeMismosGlifos)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  const double t = mediana(muestras_ticket) * 1e3, f = mediana(muestras_freetype) * 1e3;
  std::printf("\nMedians (ms): ticket %.3f (target < 20), FreeType alone %.3f; ratio ticket / FreeType %.2f "
              "(target <= 3)\n",
              t, f, f > 0 ? t / f : 0.0);
  benchmark::Shutdown();
  return 0;
}
