#include "arnes.hpp"

#include <cfloat>
#include <cstring>
#include <map>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/eventos.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/redibujo.hpp"

namespace arnes {

namespace {

// One atlas for the whole test program: building it takes a moment.
ImFontAtlas& atlas() {
  static ImFontAtlas* a = [] {
    auto* at = new ImFontAtlas();
    // Only the body sizes: other sizes are drawn scaled from them, and the
    // full atlas is checked on its own.
    const bool ok = controles_ui::fuentes::construir(*at, 1.0f, true);
    EXPECT_TRUE(ok) << "font atlas";
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    at->GetTexDataAsRGBA32(&px, &w, &h);
    at->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
    return at;
  }();
  return *a;
}

librerias::Instante inicio() {
  using namespace std::chrono;
  return librerias::Instante(sys_days(year(2024) / 3 / 15).time_since_epoch() + hours(18));
}

ImVec2 centro(const controles_ui::registro::Entrada& e) {
  return ImVec2((e.min.x + e.max.x) * 0.5f, (e.min.y + e.max.y) * 0.5f);
}

}  // namespace

std::string ids_repetidos(const std::vector<controles_ui::registro::Entrada>& entradas) {
  std::map<ImGuiID, std::vector<const controles_ui::registro::Entrada*>> por_id;
  for (const auto& e : entradas)
    if (e.id != 0) por_id[e.id].push_back(&e);
  std::string r;
  for (const auto& [id, es] : por_id) {
    if (es.size() < 2) continue;
    r += "id " + std::to_string(id) + ":";
    for (const auto* e : es) r += " \"" + e->ruta + "\"";
    r += "\n";
  }
  return r;
}

Arnes::Arnes(ImVec2 pantalla) : reloj(std::make_shared<librerias::RelojFijo>(inicio())) {
  ctx_ = ImGui::CreateContext(&atlas());
  ImGui::SetCurrentContext(ctx_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = pantalla;
  io.DeltaTime = 1.0f / 60.0f;
  io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
  // Keys as the SDL backend maps them.
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
  ImGui::GetStyle() = ImGuiStyle();
  controles_ui::registro::activar(true);
  controles_ui::eventos::limpiar();
}

Arnes::~Arnes() {
  controles_ui::registro::activar(false);
  controles_ui::eventos::limpiar();
  ImGui::DestroyContext(ctx_);
}

void Arnes::cuadro(int n) {
  for (int i = 0; i < n; ++i) {
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    reloj->avanzar(paso);
    io.DeltaTime = static_cast<float>(paso.count()) / 1000.0f;
    io.MousePos = raton_.x < 0 ? ImVec2(-FLT_MAX, -FLT_MAX) : raton_;
    for (int b = 0; b < 5; ++b) io.MouseDown[b] = botones_[b];
    io.MouseWheel = rueda_;
    rueda_ = 0;
    controles_ui::eventos::limpiar();
    for (const SDL_Event& e : pendientes_) controles_ui::eventos::agregar(e);
    pendientes_.clear();
    controles_ui::registro::comenzar_cuadro();
    controles_ui::redibujo::comenzar_cuadro();
    ImGui::NewFrame();
    controles_ui::disposicion::comenzar_cuadro();
    if (dibujar) dibujar();
    ImGui::Render();
    // Characters typed are consumed by the frame; keys stay down until released.
    io.InputQueueCharacters.resize(0);
    ++cuadros_;
    const std::string repetidos = ids_repetidos(controles_ui::registro::actual());
    EXPECT_EQ(repetidos, "") << "ids drawn twice in frame " << cuadros_;
  }
  // The record of the frame just drawn is what lookups see.
  controles_ui::registro::comenzar_cuadro();
}

const std::vector<controles_ui::registro::Entrada>& Arnes::entradas() const {
  return controles_ui::registro::anterior();
}

void Arnes::mover(ImVec2 p) {
  raton_ = p;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<Sint32>(p.x);
  e.motion.y = static_cast<Sint32>(p.y);
  pendientes_.push_back(e);
}

void Arnes::presionar(int boton) {
  botones_[boton] = true;
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = static_cast<Uint8>(SDL_BUTTON_LEFT + boton);
  e.button.x = static_cast<Sint32>(raton_.x);
  e.button.y = static_cast<Sint32>(raton_.y);
  pendientes_.push_back(e);
}

void Arnes::soltar(int boton) {
  botones_[boton] = false;
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = static_cast<Uint8>(SDL_BUTTON_LEFT + boton);
  e.button.x = static_cast<Sint32>(raton_.x);
  e.button.y = static_cast<Sint32>(raton_.y);
  pendientes_.push_back(e);
}

void Arnes::rueda(float pasos) {
  rueda_ += pasos;
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = static_cast<Sint32>(pasos);
  pendientes_.push_back(e);
}

void Arnes::tecla(SDL_Scancode t, bool abajo) {
  ImGui::SetCurrentContext(ctx_);
  ImGui::GetIO().KeysDown[t] = abajo;
  SDL_Event e{};
  e.type = abajo ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = t;
  pendientes_.push_back(e);
}

void Arnes::escribir(std::string_view texto) {
  ImGui::SetCurrentContext(ctx_);
  const std::string t(texto);
  ImGui::GetIO().AddInputCharactersUTF8(t.c_str());
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  const std::size_t n = std::min(t.size(), sizeof(e.text.text) - 1);
  std::memcpy(e.text.text, t.data(), n);
  pendientes_.push_back(e);
}

void Arnes::evento(const SDL_Event& e) { pendientes_.push_back(e); }

void Arnes::pulsar(SDL_Scancode t) {
  tecla(t, true);
  cuadro();
  tecla(t, false);
  cuadro();
}

void Arnes::clic_en(ImVec2 p) {
  mover(p);
  cuadro();
  presionar();
  cuadro();
  soltar();
  cuadro();
}

bool Arnes::clic(std::string_view que) {
  const auto* e = buscar(que);
  if (!e) {
    ADD_FAILURE() << "no widget \"" << que << "\" in frame " << cuadros_;
    return false;
  }
  clic_en(centro(*e));
  return true;
}

bool Arnes::tocar(std::string_view que) {
  const auto* e = buscar(que);
  if (!e) {
    ADD_FAILURE() << "no widget \"" << que << "\" in frame " << cuadros_;
    return false;
  }
  const ImVec2 p = centro(*e);
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.x = p.x / pantalla.x;
  f.tfinger.y = p.y / pantalla.y;
  f.tfinger.pressure = 1;
  mover(p);
  evento(f);
  cuadro();
  presionar();
  cuadro();
  f.type = SDL_FINGERUP;
  evento(f);
  soltar();
  cuadro();
  return true;
}

const controles_ui::registro::Entrada* Arnes::buscar(std::string_view que) const {
  const auto& es = entradas();
  const controles_ui::registro::Entrada* hallada = nullptr;
  const std::string sufijo = "/" + std::string(que);
  for (const auto& e : es)
    if (!hallada && e.ruta == que) hallada = &e;
  for (const auto& e : es)
    if (!hallada && e.ruta.size() > sufijo.size() && e.ruta.ends_with(sufijo)) hallada = &e;
  for (const auto& e : es)
    if (!hallada && e.etiqueta == que) hallada = &e;
  if (!hallada) return nullptr;
  // A copy that outlives the frame's record, so a test may keep it while
  // it steps further frames.
  halladas_.push_back(*hallada);
  return &halladas_.back();
}

std::string Arnes::ventana_en(ImVec2 p) const {
  ImGuiContext& g = *ctx_;
  for (int i = g.Windows.Size - 1; i >= 0; --i) {
    ImGuiWindow* w = g.Windows[i];
    if (!w->WasActive || w->Hidden) continue;
    if ((w->Flags & ImGuiWindowFlags_ChildWindow) && !(w->Flags & ImGuiWindowFlags_Popup)) continue;
    if (w->OuterRectClipped.Contains(p)) return w->Name;
  }
  return "";
}

}  // namespace arnes
