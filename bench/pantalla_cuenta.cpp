// Frame time of the account screen, headless and CPU only (1024 × 700, a
// clock that stands still), NewFrame to Render. Fixture: a 300-line
// account (two sub-lines each, one nested a level deeper, a note and a
// discount share each, four diners, three courses, 20 lines unsent), 3,000
// closed accounts in the open-accounts map, 5,000 articles with a category
// of 500 tiles and a picture on every tenth article.
//
// Frames: steady (the list scrolled to its end, the 500-tile category
// shown), the results of a word matching about 1,000 articles, and the
// frame in which the search text changes (the search runs), and the move
// dialog's frame over a floor of 100 tables with 100 open accounts on them
// (beside the 3,000 closed ones) and 20 sessions holding tables. Yardstick, in
// the same run and context: Dear ImGui's demo window in its default state.
// Each benchmark's counter "razon" is its frame over the yardstick's
// (target: under 200), and the run ends with the medians and ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas_montos.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/config.hpp"
#include "modelo/pandora.hpp"
#include "paneles/ventas/cuenta/catalogo.hpp"
#include "modelo/volatil.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "paneles/ventas/cuenta/trasladar.hpp"
#include "sistema/prueba.hpp"
#include "sistema/texturas.hpp"
#include "gui_sin_ventana.hpp"

namespace {

using Reloj = std::chrono::steady_clock;
using librerias::Decimal;

GuiSinVentana& gui() {
  static GuiSinVentana c(ImVec2(1024, 700));
  return c;
}

// The shared state of the fixture, built once.
struct Fixture {
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba(
      sistema::prueba::inicio_predeterminado(), sistema::prueba::Opciones{1, modelo::TipoDisp::Trm, true, true, true, 0, false});
  paneles::ventas::cuenta::PantallaCuenta pantalla;

  Fixture() {
    sistema::Contexto& ctx = p.ctx;
    // 5,000 articles; every fifth is a "cafe" (1,000 matches).
    sistema::PorId<modelo::menus::Articulo> articulos;
    modelo::menus::Categoria grande{"grande", "Grande", "#FFFFFF", "#000000", {}};
    for (int i = 1; i <= 5000; ++i) {
      modelo::menus::Articulo a;
      a.id_art = i;
      a.nom_art = i % 5 == 0 ? fmt::format("Café especial {}", i) : fmt::format("Artículo {}", i);
      articulos.insertar(i, a);
      if (i <= 500) grande.elementos.push_back(modelo::menus::ArticuloElemento{i, Decimal(25), "#FFFFFF", "#000000"});
    }
    modelo::menus::Menu menu;
    menu.nom = "M";
    menu.elementos.push_back(grande);
    modelo::menus::Categoria resto{"resto", "Resto", "#EEEEEE", "#000000", {}};
    for (int i = 501; i <= 5000; ++i)
      resto.elementos.push_back(modelo::menus::ArticuloElemento{i, Decimal(30), "#FFFFFF", "#000000"});
    menu.elementos.push_back(resto);
    *ctx.sistema.articulos->bloquear() = std::move(articulos);
    // A picture on every tenth article (50 of the 500 tiles shown).
    {
      auto tx = ctx.texturas->bloquear();
      for (int i = 10; i <= 5000; i += 10) {
        librerias::img::Imagen img{64, 48, std::vector<std::uint8_t>(64 * 48 * 4, 200)};
        tx->texturas.insertar(fmt::format("art/{}.jpg", i),
                              sistema::texturas::Textura{sistema::texturas::nueva_textura(std::move(img)), "h", false, true});
      }
    }
    ctx.sistema.menus->bloquear()->insertar("M", menu);
    ctx.sistema.configuracion->bloquear()->menu_predet = "M";
    ctx.sistema.modos_orden->bloquear()->insertar(1, modelo::ambitos::ModoOrden{1, true, "Comedor", "#00AA00", "#FFFFFF", false});

    // 3,000 closed accounts, then the one shown.
    {
    auto cuentas = ctx.sistema.cuentas->bloquear();
    for (int i = 0; i < 3000; ++i) {
      basedatos::cuentas::Cuenta c;
      c.id = fmt::format("cerrada{}", i);
      c.cerrado = true;
      const std::string id = c.id;
      cuentas->insertar(id, sistema::nueva_parte<basedatos::cuentas::Cuenta>(std::move(c)));
    }
    basedatos::cuentas::Cuenta c;
    c.id = "abierta";
    c.nom = "C1";
    c.num_comensales = 4;
    c.usa_sep_comensales = true;
    c.usa_sep_tiempos = true;
    c.registro.trm = 1;
    basedatos::cuentas::Descuento d;
    d.activo = true;
    d.id_trans = "d1";
    d.nom = "Promo";
    d.tipo = modelo::TipoDescuento::I;
    c.descuentos.insertar("d1", d);
    for (int i = 0; i < 300; ++i) {
      basedatos::cuentas::Partida l;
      l.id = fmt::format("l{}", i);
      l.activo = true;
      l.id_art = 1 + i % 500;
      l.mult = Decimal(1 + i % 3);
      l.cant = Decimal(1);
      l.pu = Decimal(25);
      l.mod_ord = 1;
      l.comensal = static_cast<std::uint32_t>(1 + i / 75);
      l.tiempo = 1 + (i / 25) % 3;
      l.id_ord = i >= 280 ? "" : "orden";
      l.notas.push_back({modelo::TipoNota::Manual, "", "sin cebolla"});
      l.descuentos.push_back({true, "s", "d1", Decimal(1), Decimal(1), Decimal(2)});
      basedatos::cuentas::SubPartida s1;
      s1.id = "s1";
      s1.id_art = 7;
      s1.cant = Decimal(1);
      basedatos::cuentas::SubPartida s2 = s1;
      s2.id = "s2";
      s2.cant = Decimal(-1);
      s2.sub_partidas.push_back(s1);
      l.sub_partidas = {s1, s2};
      c.partidas.push_back(std::move(l));
    }
    (void)basedatos::cuentas::calcular_montos(c, ctx);
    cuentas->insertar("abierta", sistema::nueva_parte<basedatos::cuentas::Cuenta>(std::move(c)));
    }
    pantalla = paneles::ventas::cuenta::nueva_pantalla(ctx, std::string("abierta"), std::nullopt, true);
    gui();
    for (int i = 0; i < 3; ++i) cuadro();
    pantalla.cargada->vista.desplazar_al_final = true;
    cuadro();
  }

  void cuadro() {
    ImGui::NewFrame();
    controles_ui::disposicion::comenzar_cuadro();
    controles_ui::disposicion::panel_central("pantalla", {}, [&] { paneles::ventas::cuenta::panel(pantalla, p.ctx); });
    controles_ui::elevar_capas(*p.ctx.capas_modal);
    ImGui::Render();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double vara() {
  static const double t = [] {
    gui();
    auto uno = [] {
      ImGui::NewFrame();
      ImGui::ShowDemoWindow();
      ImGui::Render();
    };
    for (int i = 0; i < 20; ++i) uno();
    const auto t0 = Reloj::now();
    for (int i = 0; i < 300; ++i) uno();
    return std::chrono::duration<double>(Reloj::now() - t0).count() / 300;
  }();
  return t;
}

std::map<std::string, double>& tiempos() {
  static std::map<std::string, double> m;
  return m;
}

template <class F>
void medir(benchmark::State& state, const char* nombre, F&& cuerpo) {
  const double v = vara();
  std::int64_t n = 0;
  const auto t0 = Reloj::now();
  for (auto _ : state) {
    cuerpo();
    ++n;
  }
  const double t = std::chrono::duration<double>(Reloj::now() - t0).count() / static_cast<double>(n ? n : 1);
  state.counters["razon"] = t / v;
  state.counters["us"] = t * 1e6;
  tiempos()[nombre] = t;
}

void BM_Vara(benchmark::State& state) {
  gui();
  medir(state, "vara", [] {
    ImGui::NewFrame();
    ImGui::ShowDemoWindow();
    ImGui::Render();
  });
}

void BM_Estable(benchmark::State& state) {
  Fixture& f = fixture();
  f.pantalla.cargada->busqueda.clear();
  f.cuadro();
  medir(state, "estable", [&] { f.cuadro(); });
}

void BM_Resultados(benchmark::State& state) {
  Fixture& f = fixture();
  f.pantalla.cargada->busqueda.clear();
  f.cuadro();
  // The search runs when the field's text changes; here it is filled
  // directly, as the field would.
  {
    f.pantalla.cargada->busqueda = "cafe";
    auto res = f.pantalla.cargada->resultados->bloquear();
    res->clear();
    auto articulos = f.p.ctx.sistema.articulos->bloquear();
    auto menus = f.p.ctx.sistema.menus->bloquear();
    paneles::ventas::cuenta::buscar_en_menu(menus->buscar("M")->elementos, "", {"cafe"}, *articulos, *res);
  }
  f.cuadro();
  medir(state, "resultados", [&] { f.cuadro(); });
  f.pantalla.cargada->busqueda.clear();
}

void BM_CambioBusqueda(benchmark::State& state) {
  Fixture& f = fixture();
  bool par = false;
  medir(state, "cambio", [&] {
    // The frame in which the text changes: the search of the whole menu.
    par = !par;
    const std::string texto = par ? "cafe" : "caf";
    {
      auto res = f.pantalla.cargada->resultados->bloquear();
      res->clear();
      auto articulos = f.p.ctx.sistema.articulos->bloquear();
      auto menus = f.p.ctx.sistema.menus->bloquear();
      paneles::ventas::cuenta::buscar_en_menu(menus->buscar("M")->elementos, "",
                                              paneles::ventas::cuenta::palabras_busqueda(texto), *articulos, *res);
    }
    f.pantalla.cargada->busqueda = texto;
    f.cuadro();
  });
  f.pantalla.cargada->busqueda.clear();
}

void BM_Trasladar(benchmark::State& state) {
  Fixture& f = fixture();
  sistema::Contexto& ctx = f.p.ctx;
  {
    // One floor of 100 tables (ten rows of ten), an open account on each,
    // 20 sessions of other users holding five tables each.
    modelo::pisos::Piso piso{1, "Salón", {}};
    for (int i = 1; i <= 100; ++i) {
      const int x = (i - 1) % 10, y = (i - 1) / 10;
      piso.mesas.insertar(i, modelo::pisos::Mesa{i, fmt::format("M{}", i), "b-1", Decimal(x * 10), Decimal(y * 10),
                                                 Decimal(8), Decimal(8), 0});
    }
    ctx.sistema.pisos->bloquear()->insertar(1, piso);
    auto cuentas = ctx.sistema.cuentas->bloquear();
    for (int i = 1; i <= 100; ++i) {
      basedatos::cuentas::Cuenta c;
      c.id = fmt::format("mesa{}", i);
      c.nom = fmt::format("C{}", i);
      c.ms = i;
      c.registro.usu = i % 3;
      cuentas->insertar(c.id, sistema::nueva_parte<basedatos::cuentas::Cuenta>(std::move(c)));
    }
    auto sesiones = ctx.sesiones->bloquear();
    sesiones->clear();
    for (int u = 1; u <= 20; ++u) {
      modelo::volatil::SesionUsuario s{u, 1, {}};
      for (int k = 0; k < 5; ++k) s.mesas.push_back((u - 1) * 5 + k + 1);
      sesiones->push_back(std::move(s));
    }
  }
  auto origen = f.pantalla.cargada->cuenta;
  f.pantalla.cargada->modal_trasladar = paneles::ventas::cuenta::nuevo_modal_trasladar(ctx, origen);
  for (int i = 0; i < 3; ++i) f.cuadro();
  medir(state, "trasladar", [&] { f.cuadro(); });
  f.pantalla.cargada->modal_trasladar.reset();
}

BENCHMARK(BM_Vara);
BENCHMARK(BM_Estable);
BENCHMARK(BM_Resultados);
BENCHMARK(BM_CambioBusqueda);
BENCHMARK(BM_Trasladar);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double v = tiempos()["vara"] > 0 ? tiempos()["vara"] : vara();
  for (const char* n : {"estable", "resultados", "cambio", "trasladar"}) {
    const double t = tiempos()[n];
    std::printf("pantalla_cuenta %-10s %8.1f us  razon %6.1f (objetivo < 2000 us y < 200)\n", n, t * 1e6, t / v);
  }
  return 0;
}
