// Frame time of the window, headless and CPU only: the first screen and a
// screen with 100 toasts, each against a yardstick frame of plain Dear ImGui
// (one window, one line of text). The counter "razon" is the frame's time
// over the yardstick's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "interface/aplicacion.hpp"
#include "interface/pantalla_inicio.hpp"
#include "paneles/bienvenida.hpp"
#include "sistema/texturas.hpp"
#include "mensajes/mensajes.hpp"

namespace {

using Reloj = std::chrono::steady_clock;

struct Contexto {
  Contexto() {
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 800);
    io.DeltaTime = 1.0f / 60.0f;
    controles_ui::fuentes::construir(*io.Fonts, 1.0f);
    unsigned char* px;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  }
  ~Contexto() { ImGui::DestroyContext(ctx); }
  ImGuiContext* ctx;
};

Contexto& contexto() {
  static Contexto c;
  return c;
}

template <class F>
double por_cuadro(F&& cuerpo, int n) {
  const auto t0 = Reloj::now();
  for (int i = 0; i < n; ++i) {
    ImGui::NewFrame();
    cuerpo();
    ImGui::Render();
  }
  return std::chrono::duration<double>(Reloj::now() - t0).count() / n;
}

void vara_cuerpo() {
  ImGui::Begin("vara");
  ImGui::TextUnformatted("Quovi POS");
  ImGui::End();
}

double vara() {
  static const double t = [] {
    contexto();
    por_cuadro(vara_cuerpo, 50);
    return por_cuadro(vara_cuerpo, 500);
  }();
  return t;
}

template <class F>
void medir(benchmark::State& state, F&& cuerpo) {
  contexto();
  const double v = vara();
  std::int64_t n = 0;
  const auto t0 = Reloj::now();
  for (auto _ : state) {
    ImGui::NewFrame();
    cuerpo();
    ImGui::Render();
    ++n;
  }
  const double t = std::chrono::duration<double>(Reloj::now() - t0).count() / static_cast<double>(n ? n : 1);
  state.counters["razon"] = t / v;
}

void BM_Vara(benchmark::State& state) { medir(state, vara_cuerpo); }

void BM_Bienvenida(benchmark::State& state) {
  interface::Aplicacion app(sistema::Contexto::nuevo(nullptr, std::make_shared<mensajes::ColaMensajes>()),
                            std::make_unique<paneles::bienvenida::Bienvenida>());
  sistema::texturas::registrar_iconos(*app.contexto.texturas);
  medir(state, [&] { app.update(); });
}

void BM_CienToasts(benchmark::State& state) {
  interface::Aplicacion app(sistema::Contexto::nuevo(nullptr, std::make_shared<mensajes::ColaMensajes>()),
                            std::make_unique<paneles::bienvenida::Bienvenida>());
  for (int i = 0; i < 100; ++i)
    mensajes::agregar_str(*app.contexto.mensajes, mensajes::kRojo, "Error de arranque: sin conexión 🖼");
  medir(state, [&] { app.update(); });
}

BENCHMARK(BM_Vara);
BENCHMARK(BM_Bienvenida);
BENCHMARK(BM_CienToasts);

}  // namespace

BENCHMARK_MAIN();
