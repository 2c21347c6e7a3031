// Frame time of the restaurant screens, headless and CPU only, each against
// a yardstick frame of plain Dear ImGui in the same run: a window drawing as
// many buttons and labels as the screen draws items. The counter "razon" is
// the screen's frame time over its yardstick's (target: at most 3).
//
// - BM_Kds: the kitchen display with 100 pending orders of 8 lines, each
//   line with a note and two sub-lines (one with a sub-line of its own), on
//   three columns, with article counters. Its yardstick draws 100 × (2 + 8
//   × 5) buttons and as many labels.
// - BM_Piso: the restaurant view's floor map with 60 tables and 400
//   accounts in the open-accounts map, 300 of them closed, with held and
//   grouped tables. Its yardstick draws 60 × 5 buttons (icon, name and
//   three badges per table) and as many labels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "kds/principal.hpp"
#include "librerias/reloj.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/menus.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/pisos.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "paneles/ventas/modo_restaurante/mapa.hpp"
#include "sistema/texturas.hpp"
#include "gui_sin_ventana.hpp"

namespace {

using Reloj = std::chrono::steady_clock;

bool g_humo = false;  // --benchmark_min_time below 0.1: the CI smoke run
using basedatos::ordenes::ArtGrup;
using basedatos::ordenes::Orden;
using basedatos::ordenes::OrdenVid;
using basedatos::ordenes::SubArtGrup;
using librerias::Decimal;

GuiSinVentana& imgui() {
  static GuiSinVentana c(ImVec2(1920, 1080));
  return c;
}

void cuadro(const std::function<void()>& cuerpo) {
  controles_ui::redibujo::comenzar_cuadro();
  ImGui::NewFrame();
  controles_ui::disposicion::comenzar_cuadro();
  cuerpo();
  ImGui::Render();
}

/// Frame time of `cuerpo`, averaged over `n` frames after a warm-up.
double por_cuadro(const std::function<void()>& cuerpo, int n) {
  for (int i = 0; i < 5; ++i) cuadro(cuerpo);
  const auto t0 = Reloj::now();
  for (int i = 0; i < n; ++i) cuadro(cuerpo);
  return std::chrono::duration<double>(Reloj::now() - t0).count() / n;
}

/// The yardstick: a window with `botones` plain buttons and as many labels.
std::function<void()> vara(int botones) {
  return [botones] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("vara", nullptr, ImGuiWindowFlags_NoDecoration);
    for (int i = 0; i < botones; ++i) {
      ImGui::PushID(i);
      ImGui::Button("1  Orden de tacos");
      ImGui::TextUnformatted("Pendientes");
      ImGui::PopID();
    }
    ImGui::End();
  };
}

/// Times `cuerpo` in the benchmark loop and sets "razon" against the
/// yardstick of `botones` items.
void medir(benchmark::State& state, const std::function<void()>& cuerpo, int botones) {
  imgui();
  const double v = por_cuadro(vara(botones), g_humo ? 3 : 50);
  for (int i = 0; i < 3; ++i) cuadro(cuerpo);  // the first frames lay out the panels and fill the caches
  std::int64_t n = 0;
  const auto t0 = Reloj::now();
  for (auto _ : state) {
    cuadro(cuerpo);
    ++n;
  }
  const double t = std::chrono::duration<double>(Reloj::now() - t0).count() / static_cast<double>(n ? n : 1);
  state.counters["cuadro_us"] = t * 1e6;
  state.counters["vara_us"] = v * 1e6;
  state.counters["razon"] = t / v;
}

// =============================================================================
// The kitchen display
// =============================================================================

Decimal dec(std::string_view t) { return *Decimal::desde_texto(t); }

struct Kds {
  Kds() : ctx(sistema::Contexto::nuevo(std::make_shared<librerias::RelojFijo>(librerias::Instante{}, 0, false),
                                        std::make_shared<mensajes::ColaMensajes>())) {
    sistema::texturas::registrar_iconos(*ctx.texturas);
    {
      auto p = ctx.pandora->bloquear();
      p->id_disp = 1;
      p->tipo_disp = modelo::TipoDisp::Vid;
    }
    modelo::pantallas_kds::Video v;
    v.activo = true;
    v.id = 1;
    v.nom = "Pantalla cocina";
    v.num_col_x_tip = 3;
    v.tiempos_alertas = {5, 10, 15};
    v.contadores = {{10, "Tacos", dec("40"), {}}, {11, "Hamburguesas", {}, {}}, {40, "Tortillas", dec("3.5"), {}}};
    ctx.sistema.videos->bloquear()->insertar(1, v);
    {
      auto art = ctx.sistema.articulos->bloquear();
      for (int id = 1; id <= 50; ++id) {
        modelo::menus::Articulo a;
        a.id_art = id;
        a.nom_art = fmt::format("Artículo {}", id);
        art->insertar(id, a);
      }
    }
    ctx.sistema.modos_orden->bloquear()->insertar(1, {1, true, "Comedor", "#2E7D32", "#FFFFFF", false});
    pantalla = kds::principal::cargar_estado(ctx);
    auto k = pantalla.estado_kds->bloquear();
    k->reloj = {{2025, 8, 12}, {21, 0, 0, 0}};
    for (int i = 0; i < 100; ++i) {
      Orden o;
      o.nom_c = fmt::format("Cuenta {}", i);
      o.mod_ord = 1;
      o.ms = i % 3 == 0 ? 7 : 0;
      o.nom_ms = "Mesa 7";
      o.registro.fecha = {2025, 8, 12};
      o.registro.hora = {20, static_cast<std::uint8_t>(i % 60), 0, 0};
      for (int l = 0; l < 8; ++l) {
        ArtGrup g;
        g.id_art = 1 + (i + l) % 50;
        g.mult = dec("2");
        g.cant = dec("1");
        g.notas = {"sin cebolla"};
        g.sub_partidas = {SubArtGrup{dec("1"), 40, {}, {SubArtGrup{dec("1"), 41, {}, {}}}},
                          SubArtGrup{dec("2"), 42, {}, {}}};
        o.partidas.push_back(std::move(g));
      }
      k->ordenes.insertar(fmt::format("S.Vid(1).{}.1", i), OrdenVid{1, false, std::move(o)});
    }
  }
  sistema::Contexto ctx;
  kds::principal::PantallaKds pantalla;
};

void BM_Kds(benchmark::State& state) {
  imgui();
  static Kds k;
  // Per order: header, mode line, then per line its row, a note and three sub-line rows.
  medir(state, [&] { k.pantalla.mostrar(k.ctx); }, 100 * (2 + 8 * 5));
}
BENCHMARK(BM_Kds)->Unit(benchmark::kMicrosecond);

// =============================================================================
// The floor map
// =============================================================================

/// One floor of 60 tables on a 10 × 6 grid, every shape in turn, and 400
/// accounts in the map: 300 closed, 100 open on 50 of the tables (two on
/// some), opened by three users, 20 of them printed; 10 tables held and 5
/// groups of two.
struct Piso {
  Piso() : ctx(sistema::Contexto::nuevo(std::make_shared<librerias::RelojFijo>(librerias::Instante{}, 0, false),
                                        std::make_shared<mensajes::ColaMensajes>())) {
    sistema::texturas::registrar_iconos(*ctx.texturas);
    {
      modelo::permisos::Permiso nivel;
      nivel.id = 1;
      nivel.stat = true;
      nivel.mapas.insertar("v.junsep", "1");
      ctx.sistema.permisos->bloquear()->insertar(1, std::move(nivel));
      auto u = ctx.sistema.usuarios->bloquear();
      for (int id = 1; id <= 3; ++id) {
        modelo::usuarios::Usuario x;
        x.id_usu = id;
        x.alias_usu = fmt::format("MESERO{}", id);
        x.prm_usu = 1;
        x.stat_usu = 1;
        u->insertar(id, x);
      }
    }
    ctx.usuario->poner(1);
    modelo::pisos::Piso salon{1, "Salón", {}};
    for (int i = 0; i < 60; ++i) {
      modelo::pisos::Mesa m;
      m.id = i + 1;
      m.nom = fmt::format("M{}", i + 1);
      m.img = std::string(modelo::pisos::FORMAS[static_cast<std::size_t>(i) % modelo::pisos::FORMAS.size()]);
      m.cor_x = Decimal(i % 10 * 10);
      m.cor_y = Decimal(i / 10 * 16);
      m.cor_w = Decimal(9);
      m.cor_h = Decimal(15);
      salon.mesas.insertar(m.id, std::move(m));
    }
    ctx.sistema.pisos->bloquear()->insertar(1, std::move(salon));
    ctx.sistema.pisos->bloquear()->insertar(2, modelo::pisos::Piso{2, "Terraza", {}});
    {
      auto v = ctx.sistema.vars->bloquear();
      for (int g = 0; g < 5; ++g) v->agrupacion_mesas.insertar(2 + g * 10, 1 + g * 10);
    }
    {
      std::vector<std::int32_t> retenidas;
      for (int i = 0; i < 10; ++i) retenidas.push_back(3 + i * 6);
      ctx.sesiones->poner({{1, 1, retenidas}, {2, 2, {}}});
    }
    for (int i = 0; i < 400; ++i) {
      basedatos::cuentas::Cuenta c;
      c.id = fmt::format("{:015}1", i);
      c.cerrado = i < 300;
      c.ms = 1 + (i * 7) % 50;
      c.nom_ms = fmt::format("M{}", c.ms);
      c.num_impr = i % 5 == 0 ? 2 : 0;
      c.registro.usu = 1 + i % 3;
      c.registro.fecha = {1969, 12, 31};
      c.registro.hora = {static_cast<std::uint8_t>(i % 24), 30, 0, 0};
      basedatos::cuentas::registrar_cuenta_abierta(ctx, std::move(c));
    }
    estado = paneles::ventas::modo_restaurante::nuevo_modo_restaurante(ctx);
  }
  sistema::Contexto ctx;
  paneles::ventas::modo_restaurante::ModoRestaurante estado;
};

void BM_Piso(benchmark::State& state) {
  imgui();
  static Piso p;
  // Per table: its icon, name and three badges (the yardstick's items).
  medir(
      state,
      [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("piso", nullptr, ImGuiWindowFlags_NoDecoration);
        paneles::ventas::modo_restaurante::pantalla(
            p.estado, p.ctx, controles_ui::disposicion::Rect{ImVec2(0, 0), ImGui::GetIO().DisplaySize});
        ImGui::End();
      },
      60 * 5);
}
BENCHMARK(BM_Piso)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--benchmark_min_time=")) g_humo = std::atof(argv[i] + 21) < 0.1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
