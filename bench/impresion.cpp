// Two measurements, each with its yardstick in the same run; the medians
// and ratios are printed after the runs.
//
// 1. A 30-line ticket at 576 dots (paragraphs, four-cell rows, rules, the
//    cut) built to its final bytes, against FreeType alone loading and
//    rendering the same glyphs at the same sizes (three faces opened per
//    run, as a document opens them). Targets: under 20 ms, at most 3 × the
//    yardstick.
// 2. A kitchen ticket end to end on the local server: a 30-line order from
//    `imprimir_comanda` to the last byte at the virtual printer on
//    loopback, the day counters and the order saved in a data folder of its
//    own. Yardstick: the sum of its parts measured apart (building the
//    document, a raw loopback send of its bytes, the two saves). Targets:
//    under 300 ms, at most 1.2 × the sum.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/ordenes.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "impresora_virtual/impresora_virtual.hpp"
#include "librerias/impresion_escpos/comanda.hpp"
#include "librerias/impresion_escpos/impresion.hpp"
#include "librerias/impresion_escpos/transporte.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/menus.hpp"
#include "modelo/vars.hpp"
#include "sistema/contexto.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/prueba.hpp"

#include <filesystem>
#include <memory>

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

// ---------------------------------------------------------------------------
// The kitchen ticket end to end
// ---------------------------------------------------------------------------

std::vector<double> muestras_comanda, muestras_construir, muestras_envio, muestras_guardados;

/// A local server on a temporary data folder with the real store, a kitchen
/// printer that is a virtual printer on 127.0.0.90, and a 30-line order.
struct Cocina {
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  std::filesystem::path dir;
  std::unique_ptr<impresora_virtual::ImpresoraVirtual> impresora;
  modelo::impresoras::Impresora destino;
  basedatos::ordenes::Orden orden;
  std::size_t flujos = 0;  // connections the printer has seen end
  std::uint64_t vuelta = 0;

  Cocina() {
    char plantilla[] = "/tmp/quovi_bench_comanda_XXXXXX";
    dir = ::mkdtemp(plantilla) ? plantilla : "";
    p.ctx.carpeta = dir;
    p.ctx.enlaces = std::make_shared<const sistema::Enlaces>(basedatos::enlaces_almacen());
    impresora_virtual::Opciones o;
    o.ip = "127.0.0.90";
    auto v = impresora_virtual::ImpresoraVirtual::iniciar(o);
    if (v) impresora = std::move(*v);
    destino.id = 3;
    destino.activo = true;
    destino.metodo_com = MetodoCom::TcpIpv4;
    destino.direccion = impresora ? impresora->direccion() : "127.0.0.90:9";
    destino.ancho_puntos = 576;
    const char* nombres[] = {"Tacos al pastor", "Pozole rojo", "Enchiladas suizas", "Sopa de tortilla", "Flan"};
    for (int i = 0; i < 5; ++i) {
      modelo::menus::Articulo a;
      a.id_art = i + 1;
      a.nom_art = nombres[i];
      p.ctx.sistema.articulos->bloquear()->insertar(i + 1, a);
    }
    orden.id_ord = "B";
    orden.id_c = "C-1";
    orden.nom_c = "C1";
    orden.ms = 4;
    orden.nom_ms = "Terraza 4";
    orden.tip_disp_cat = modelo::Dispositivo::imp(5);
    orden.dispositivo = modelo::Dispositivo::imp(3);
    for (int i = 0; i < 30; ++i) {
      basedatos::ordenes::ArtGrup g;
      g.mult = i % 3 + 1;
      g.cant = 1;
      g.id_art = i % 5 + 1;
      g.tiempo = i / 10;
      if (i % 4 == 0) g.notas = {"Sin cebolla"};
      if (i % 6 == 0) g.sub_partidas = {basedatos::ordenes::SubArtGrup{-1, 2, {}, {}}};
      orden.partidas.push_back(std::move(g));
    }
    // One ticket first: the data folder, the index and the first
    // connection are made once, outside every measurement.
    const std::string clave = nueva_clave();
    p.ctx.sistema.ordenes->bloquear()->insertar(clave, orden);
    if (impresora && librerias::impresion_escpos::imprimir_comanda(p.ctx, destino, {clave})) esperar();
  }
  ~Cocina() {
    if (impresora) impresora->detener();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string nueva_clave() { return fmt_precio(static_cast<double>(++vuelta)); }
  bool esperar() { return impresora && impresora->esperar_flujos(++flujos, std::chrono::seconds(10)); }
};

Cocina& cocina() {
  static Cocina c;
  return c;
}

double segundos_desde(Reloj::time_point t) { return std::chrono::duration<double>(Reloj::now() - t).count(); }

void ComandaExtremoAExtremo(benchmark::State& state) {
  auto& c = cocina();
  if (!c.impresora) return state.SkipWithError("sin impresora virtual");
  for (auto _ : state) {
    const std::string clave = c.nueva_clave();
    c.p.ctx.sistema.ordenes->bloquear()->insertar(clave, c.orden);
    const auto desde = Reloj::now();
    auto r = librerias::impresion_escpos::imprimir_comanda(c.p.ctx, c.destino, {clave});
    if (!r || !c.esperar()) return state.SkipWithError("la comanda no llegó");
    muestras_comanda.push_back(segundos_desde(desde));
  }
}
BENCHMARK(ComandaExtremoAExtremo)->UseRealTime()->Unit(benchmark::kMillisecond);

std::vector<std::uint8_t> bytes_comanda(Cocina& c) {
  auto d = ImpresionEscpos::nueva(c.destino.metodo_com, c.destino.direccion, c.destino.ancho_puntos, 1);
  librerias::impresion_escpos::componer_comanda(c.p.ctx, d, c.orden, 1);
  d.cortar();
  return d.bytes;
}

void ComandaConstruir(benchmark::State& state) {
  auto& c = cocina();
  for (auto _ : state) {
    const auto desde = Reloj::now();
    benchmark::DoNotOptimize(bytes_comanda(c).size());
    muestras_construir.push_back(segundos_desde(desde));
  }
}
BENCHMARK(ComandaConstruir)->UseRealTime()->Unit(benchmark::kMillisecond);

void ComandaEnvioCrudo(benchmark::State& state) {
  auto& c = cocina();
  if (!c.impresora) return state.SkipWithError("sin impresora virtual");
  const auto bytes = bytes_comanda(c);
  for (auto _ : state) {
    const auto desde = Reloj::now();
    auto r = librerias::impresion_escpos::enviar_bytes(MetodoCom::TcpIpv4, c.destino.direccion, bytes, 1);
    if (!r || !c.esperar()) return state.SkipWithError("el envío falló");
    muestras_envio.push_back(segundos_desde(desde));
  }
}
BENCHMARK(ComandaEnvioCrudo)->UseRealTime()->Unit(benchmark::kMillisecond);

void ComandaDosGuardados(benchmark::State& state) {
  auto& c = cocina();
  for (auto _ : state) {
    const std::string clave = c.nueva_clave();
    const auto desde = Reloj::now();
    auto vars = c.p.ctx.sistema.vars->copia();
    auto a = sistema::guardar_vars(c.p.ctx, vars);
    auto b = basedatos::ordenes::guardar_orden(c.p.ctx, clave, c.orden);
    if (!a || !b) return state.SkipWithError("el guardado falló");
    muestras_guardados.push_back(segundos_desde(desde));
  }
}
BENCHMARK(ComandaDosGuardados)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  const double t = mediana(muestras_ticket) * 1e3, f = mediana(muestras_freetype) * 1e3;
  std::printf("\nMedians (ms): ticket %.3f (target < 20), FreeType alone %.3f; ratio ticket / FreeType %.2f "
              "(target <= 3)\n",
              t, f, f > 0 ? t / f : 0.0);
  const double e = mediana(muestras_comanda) * 1e3;
  const double partes =
      (mediana(muestras_construir) + mediana(muestras_envio) + mediana(muestras_guardados)) * 1e3;
  std::printf("Medians (ms): kitchen ticket end to end %.3f (target < 300); its parts %.3f (build %.3f, raw send "
              "%.3f, two saves %.3f); ratio %.2f (target <= 1.2)\n",
              e, partes, mediana(muestras_construir) * 1e3, mediana(muestras_envio) * 1e3,
              mediana(muestras_guardados) * 1e3, partes > 0 ? e / partes : 0.0);
  benchmark::Shutdown();
  return 0;
}
