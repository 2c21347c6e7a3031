#include "arnes.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <fmt/format.h>

#include <GL/gl.h>
#include <backends/imgui_impl_opengl3.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <stb_image_write.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/eventos.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "interface/aplicacion.hpp"
#include "interface/bucle.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/texturas.hpp"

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

// The gallery's window: one SDL window with an OpenGL 3 context, as large
// as the largest display a test asks for, opened once when QUOVI_GALERIA
// names a folder and a display is there. Frames are drawn into its back
// buffer by Dear ImGui's OpenGL3 renderer, as the program draws them, and
// read back.
struct Galeria {
  std::filesystem::path carpeta;
  SDL_Window* ventana = nullptr;
  SDL_GLContext gl = nullptr;
};

Galeria* galeria() {
  static Galeria* g = []() -> Galeria* {
    const char* c = std::getenv("QUOVI_GALERIA");
    if (!c || !*c) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      ADD_FAILURE() << "gallery: no display (" << SDL_GetError() << ")";
      return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    auto* r = new Galeria{c, nullptr, nullptr};
    r->ventana = SDL_CreateWindow("galeria", 0, 0, 1920, 1080, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    if (r->ventana) r->gl = SDL_GL_CreateContext(r->ventana);
    if (!r->gl) {
      ADD_FAILURE() << "gallery: no OpenGL window (" << SDL_GetError() << ")";
      return nullptr;
    }
    SDL_GL_MakeCurrent(r->ventana, r->gl);
    // The program's own textures, so that icons are filtered as on its
    // window.
    sistema::texturas::FabricaTexturas f = interface::fabrica_texturas_gl(std::make_shared<std::uint64_t>(0));
    if (!f.crear) ADD_FAILURE() << "gallery: the OpenGL context lacks a texture entry point";
    sistema::texturas::poner_fabrica(std::move(f));
    return r;
  }();
  return g;
}

// Tests whose screens still show layout faults: their frames are not yet
// put through the layout check. The list is tests/ui/revision_pendiente.txt,
// one test suite, full test name ("Suite.Test/param") or prefix ending in
// "*" a line, "#" comments; each entry goes once its screens are mended.
std::vector<std::string> lista_pendiente(const char* archivo) {
  std::vector<std::string> v;
  // Beside the fixtures' folder, whatever the working folder: some programs
  // include this file through a relative path.
  std::ifstream f(std::filesystem::path(QUOVI_FIXTURES).parent_path() / "ui" / archivo);
  for (std::string l; std::getline(f, l);) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
    if (!l.empty() && l[0] != '#') v.push_back(l);
  }
  return v;
}

bool en_lista(const std::vector<std::string>& lista) {
  const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!t) return false;
  // QUOVI_REVISAR_TODO=1 checks every test, listed or not: how a developer
  // sees what is left to mend on a listed screen.
  if (const char* c = std::getenv("QUOVI_REVISAR_TODO"); c && *c == '1') return false;
  const std::string suite = t->test_suite_name();
  const std::string completo = suite + "." + t->name();
  for (const std::string& s : lista) {
    if (s == suite || s == completo) return true;
    if (s.back() == '*' && completo.starts_with(std::string_view(s).substr(0, s.size() - 1))) return true;
  }
  return false;
}

bool revision_pendiente() {
  static const std::vector<std::string> lista = lista_pendiente("revision_pendiente.txt");
  return en_lista(lista);
}

// Tests whose screens still draw text over text or a cell's text past its
// cell: the other checks run on them, these two not yet
// (tests/ui/revision_textos_pendiente.txt, the same form).
bool revision_textos_pendiente() {
  static const std::vector<std::string> lista = lista_pendiente("revision_textos_pendiente.txt");
  return en_lista(lista);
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

namespace arnes_revision {

using controles_ui::registro::Entrada;
using controles_ui::registro::Revision;

bool interactivo(const Entrada& e) {
  static const std::set<std::string, std::less<>> clases = {
      "boton", "opcion", "combo", "casilla", "campo", "texto", "mosaico", "cat", "mesa", "deslizador", "comensales"};
  return clases.contains(e.clase);
}

ImRect caja(const Entrada& e) { return ImRect(e.min, e.max); }

ImRect visible(const Entrada& e, const Revision& v) {
  ImRect r = caja(e);
  r.ClipWithFull(ImRect(v.visible_min, v.visible_max));
  return r;
}

const Revision& revision(const std::vector<Revision>& rs, std::size_t i) {
  static const Revision vacia;
  return i < rs.size() ? rs[i] : vacia;
}

std::string rect(const ImRect& r) {
  return fmt::format("[{:.0f},{:.0f} {:.0f}x{:.0f}]", r.Min.x, r.Min.y, r.GetWidth(), r.GetHeight());
}

std::string nombre(const Entrada& e) { return "\"" + e.ruta + "\" " + rect(caja(e)); }

// Our scroll areas by the name of the window they scroll: the axes along
// which a person moves them (drag, wheel or bar), as the areas declared.
struct Ejes {
  bool x = false, y = false;
};
using Areas = std::map<std::string, Ejes, std::less<>>;

Areas areas_desplazables(const std::vector<Revision>& rs) {
  Areas a;
  for (const Revision& r : rs)
    if (!r.area_ventana.empty()) {
      Ejes& e = a[r.area_ventana];
      e.x |= r.area_x;
      e.y |= r.area_y;
    }
  return a;
}

// Whether a person can scroll `w` along `eje`: one of our areas along that
// axis, or Dear ImGui's own scrolling (the wheel or a bar up and down, a
// bar sideways).
bool se_desplaza(ImGuiWindow* w, int eje, const Areas& areas) {
  if (auto it = areas.find(std::string_view(w->Name)); it != areas.end() && (eje == 0 ? it->second.x : it->second.y))
    return true;
  const ImGuiWindowFlags f = w->Flags;
  if (eje == 1) return !(f & ImGuiWindowFlags_NoScrollWithMouse) || !(f & ImGuiWindowFlags_NoScrollbar);
  return (f & ImGuiWindowFlags_AlwaysHorizontalScrollbar) ||
         ((f & ImGuiWindowFlags_HorizontalScrollbar) && !(f & ImGuiWindowFlags_NoScrollbar));
}

// Whether `w` or a window around it can be scrolled along `eje` (0
// sideways, 1 up and down) towards `sentido` far enough to show that edge
// of `b`: a person can scroll it along that axis, and it has room left to
// scroll or `b` lies in the content it drew this frame (the range Dear
// ImGui gives it comes from the last frame's content, none in its first).
bool desplazable(ImGuiWindow* w, const ImRect& b, int eje, int sentido, const Areas& areas) {
  for (; w; w = w->ParentWindow) {
    const float s = eje == 0 ? w->Scroll.x : w->Scroll.y;
    const float m = eje == 0 ? w->ScrollMax.x : w->ScrollMax.y;
    if (se_desplaza(w, eje, areas)) {
      if (sentido > 0 ? s < m - 0.5f : s > 0.5f) return true;
      const float margen = (eje == 0 ? w->WindowPadding.x : w->WindowPadding.y) + 1;
      const float inicio = eje == 0 ? w->DC.CursorStartPos.x : w->DC.CursorStartPos.y;
      // A content size given to the window bounds its scrolling, whatever is drawn past it.
      const float dado = eje == 0 ? w->ContentSizeExplicit.x : w->ContentSizeExplicit.y;
      const float fin = dado > 0 ? inicio + dado : (eje == 0 ? w->DC.CursorMaxPos.x : w->DC.CursorMaxPos.y);
      if (sentido > 0 && (eje == 0 ? b.Max.x : b.Max.y) <= fin + margen) return true;
      if (sentido < 0 && (eje == 0 ? b.Min.x : b.Min.y) >= inicio - margen) return true;
    }
    if (!(w->Flags & ImGuiWindowFlags_ChildWindow)) break;
  }
  return false;
}

// Whether `w` is not shown this frame: it, or a window it is drawn in, is
// measuring itself.
bool oculta(ImGuiWindow* w) {
  for (; w; w = w->ParentWindow) {
    if (w->Hidden || w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0) return true;
    if (!(w->Flags & ImGuiWindowFlags_ChildWindow)) break;
  }
  return false;
}

float luminancia(ImVec4 c) {
  auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.x) + 0.7152f * lin(c.y) + 0.0722f * lin(c.z);
}

std::string en_blanco(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\t') r += c;
  return r;
}

}  // namespace arnes_revision

using namespace arnes_revision;

float contraste(ImVec4 a, ImVec4 b) {
  const float la = luminancia(a), lb = luminancia(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

std::string revisar_disposicion(const std::vector<Entrada>& entradas, const std::vector<Revision>& revisiones,
                                ImGuiContext& ctx, bool textos) {
  ImGuiContext& g = ctx;
  const ImVec2 pantalla = g.IO.DisplaySize;
  std::string r;
  // Windows larger than the display or partly off it.
  for (ImGuiWindow* w : g.Windows) {
    if (!w->Active || w->Hidden || w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0 ||
        (w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip)))
      continue;
    const ImRect c(w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y));
    if (w->Size.x > pantalla.x + 1 || w->Size.y > pantalla.y + 1)
      r += fmt::format("window \"{}\" {} larger than the display {:.0f}x{:.0f}\n", w->Name, rect(c), pantalla.x, pantalla.y);
    else if (c.Min.x < -1 || c.Min.y < -1 || c.Max.x > pantalla.x + 1 || c.Max.y > pantalla.y + 1)
      r += fmt::format("window \"{}\" {} partly off the display {:.0f}x{:.0f}\n", w->Name, rect(c), pantalla.x, pantalla.y);
  }
  struct Par {
    const Entrada* e;
    const Revision* v;
  };
  std::map<std::string, std::vector<Par>> por_ventana;
  std::map<std::string, std::vector<Par>> etiquetas;  // labels with something to read, by window
  const Areas areas = areas_desplazables(revisiones);
  for (std::size_t i = 0; i < entradas.size(); ++i) {
    const Entrada& e = entradas[i];
    const Revision& rv = revision(revisiones, i);
    if (!rv.excepcion.empty() || rv.midiendo) continue;
    // A window that is measuring itself (its first frames) is not shown.
    ImGuiWindow* w = ImGui::FindWindowByName(e.ventana.c_str());
    if (w && oculta(w)) continue;
    // An area measuring its content is not shown either.
    if (!rv.area_ventana.empty())
      if (ImGuiWindow* a = ImGui::FindWindowByName(rv.area_ventana.c_str()); a && oculta(a)) continue;
    const ImRect b = caja(e);
    if (!rv.sin_glifo.empty()) r += fmt::format("no glyph for \"{}\" in {}\n", rv.sin_glifo, nombre(e));
    if (rv.con_colores && !en_blanco(e.etiqueta).empty()) {
      const float k = contraste(rv.color_texto, rv.color_fondo);
      if (k < 3.0f) r += fmt::format("contrast {:.2f}:1 of text on its fill in {}\n", k, nombre(e));
    }
    // Against the padding the button was drawn with (a keypad's keys push
    // their own), not the style's at the end of the frame.
    const float relleno = rv.relleno_x >= 0 ? rv.relleno_x : g.Style.FramePadding.x;
    if (e.clase == "boton" && rv.ancho_texto > b.GetWidth() - 2 * relleno + 1)
      r += fmt::format("label {:.0f} px wide cut in {}\n", rv.ancho_texto, nombre(e));
    if (b.GetWidth() <= 0 || b.GetHeight() <= 0) continue;
    // Partly outside what its window shows, with nothing to scroll to it.
    if (rv.visible_max.x > rv.visible_min.x || rv.visible_max.y > rv.visible_min.y) {
      const ImRect v(rv.visible_min, rv.visible_max);
      const bool izq = b.Min.x < v.Min.x - 1 && !desplazable(w, b, 0, -1, areas);
      const bool der = b.Max.x > v.Max.x + 1 && !desplazable(w, b, 0, 1, areas);
      const bool arr = b.Min.y < v.Min.y - 1 && !desplazable(w, b, 1, -1, areas);
      const bool aba = b.Max.y > v.Max.y + 1 && !desplazable(w, b, 1, 1, areas);
      if (izq || der || arr || aba)
        r += fmt::format("{} outside the shown area {} of \"{}\"{}{}{}{}\n", nombre(e), rect(v), e.ventana,
                         izq ? " (left)" : "", der ? " (right)" : "", arr ? " (top)" : "", aba ? " (bottom)" : "");
    }
    // A cell's text wider than its cell widens the column past its heading.
    if (textos && rv.ancho_celda >= 0 && b.GetWidth() > rv.ancho_celda + 1)
      r += fmt::format("text {:.0f} px wide in a cell {:.0f} px wide in {}\n", b.GetWidth(), rv.ancho_celda, nombre(e));
    if (interactivo(e)) por_ventana[e.ventana].push_back({&e, &rv});
    if (textos && e.clase == "etiqueta" && !en_blanco(e.etiqueta).empty()) etiquetas[e.ventana].push_back({&e, &rv});
  }
  // Two entries of one window that overlap (neither inside the other).
  auto solapes = [&](const auto& grupos, const auto& linea) {
    for (const auto& [ventana, es] : grupos)
      for (std::size_t i = 0; i < es.size(); ++i)
        for (std::size_t j = i + 1; j < es.size(); ++j) {
          const Entrada& a = *es[i].e;
          const Entrada& b = *es[j].e;
          if (es[i].v->dentro_de == b.ruta || es[j].v->dentro_de == a.ruta) continue;
          ImRect x = visible(a, *es[i].v);
          x.ClipWithFull(visible(b, *es[j].v));
          if (x.GetWidth() > 1 && x.GetHeight() > 1) r += linea(a, b, x);
        }
  };
  // Interactive items that overlap.
  solapes(por_ventana, [&](const Entrada& a, const Entrada& b, const ImRect& x) {
    return fmt::format("{} overlaps {} by {}\n", nombre(a), nombre(b), rect(x));
  });
  // Text drawn over other text of the same window: neither can be read.
  solapes(etiquetas, [&](const Entrada& a, const Entrada& b, const ImRect& x) {
    return fmt::format("text {} drawn over text {} by {}\n", nombre(a), nombre(b), rect(x));
  });
  return r;
}

std::string etiquetas_vacias(const std::vector<Entrada>& espanol, const std::vector<Entrada>& otras) {
  std::map<std::string, const Entrada*> es;
  for (const Entrada& e : espanol) es.emplace(e.ruta, &e);
  std::string r;
  for (const Entrada& e : otras) {
    auto it = es.find(e.ruta);
    if (it == es.end()) continue;
    if (en_blanco(e.etiqueta).empty() && !en_blanco(it->second->etiqueta).empty())
      r += fmt::format("empty label in {} (Spanish \"{}\")\n", nombre(e), it->second->etiqueta);
  }
  return r;
}

void Arnes::foto(const std::string& nombre) {
  Galeria* g = galeria();
  if (!g) return;
  ImGui::SetCurrentContext(ctx_);
  ImDrawData* datos = ImGui::GetDrawData();
  if (!datos) return;
  const int w = static_cast<int>(ImGui::GetIO().DisplaySize.x);
  const int h = static_cast<int>(ImGui::GetIO().DisplaySize.y);
  SDL_GL_MakeCurrent(g->ventana, g->gl);
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(datos);
  glFinish();
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL's rows run bottom-up.
  std::vector<unsigned char> fila(static_cast<std::size_t>(w) * 4);
  for (int y = 0; y < h / 2; ++y) {
    unsigned char* a = px.data() + static_cast<std::size_t>(y) * w * 4;
    unsigned char* b = px.data() + static_cast<std::size_t>(h - 1 - y) * w * 4;
    std::memcpy(fila.data(), a, fila.size());
    std::memcpy(a, b, fila.size());
    std::memcpy(b, fila.data(), fila.size());
  }
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  const std::filesystem::path ruta = g->carpeta / (nombre + ".png");
  std::error_code ec;
  std::filesystem::create_directories(ruta.parent_path(), ec);
  EXPECT_NE(stbi_write_png(ruta.c_str(), w, h, 4, px.data(), w * 4), 0) << ruta;
}

std::string Arnes::revisar_esquinas(const Entrada& e) {
  const ImVec2 antes = raton_;
  const float dx = (e.max.x - e.min.x) * 0.1f, dy = (e.max.y - e.min.y) * 0.1f;
  const ImVec2 puntos[] = {{e.min.x + dx, e.min.y + dy}, {e.max.x - dx, e.min.y + dy},
                           {e.max.x - dx, e.max.y - dy}, {e.min.x + dx, e.max.y - dy}};
  std::string r;
  for (const ImVec2& p : puntos) {
    raton_ = p;
    cuadro();
    bool alcanzado = false;
    for (const auto& x : entradas())
      if (x.ruta == e.ruta) alcanzado |= x.flotando;
    if (!alcanzado) r += fmt::format("a tap at {:.0f},{:.0f} does not reach {}\n", p.x, p.y, nombre(e));
  }
  raton_ = antes;
  return r;
}

std::string Arnes::revisar_esquinas_de(std::initializer_list<std::string_view> clases) {
  std::vector<Entrada> es;
  const auto& rs = controles_ui::registro::revisiones_anterior();
  // An item under an open dialog (its dark layer or its window) is not the
  // person's to tap until the dialog closes: the dialog's own items are.
  const auto bajo_dialogo = [&](const Entrada& e) {
    const std::string encima = ventana_en(centro(e));
    return (encima.starts_with("fondo_") || encima.starts_with("ventana_")) && !e.ventana.starts_with(encima);
  };
  for (std::size_t i = 0; i < entradas().size(); ++i) {
    const Entrada& e = entradas()[i];
    const Revision& v = revision(rs, i);
    if (v.excepcion.empty() && std::find(clases.begin(), clases.end(), e.clase) != clases.end() &&
        visible(e, v).GetWidth() > 0 && visible(e, v).GetHeight() > 0 && !e.deshabilitado && !bajo_dialogo(e))
      es.push_back(e);
  }
  std::string r;
  for (const auto& e : es) r += revisar_esquinas(e);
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
  // Dear ImGui's sizes (a test applies the program's whole style where it
  // needs it) in the program's own colours: contrast is judged on what a
  // person sees, never on Dear ImGui's dark default (white on a hovered
  // button's blue at 2.99:1, a pair no screen of the program shows).
  ImGuiStyle programa;
  interface::aplicar_estilo(programa, modelo::interfaz::Configuracion{});
  ImGui::GetStyle() = ImGuiStyle();
  std::copy(std::begin(programa.Colors), std::end(programa.Colors), std::begin(ImGui::GetStyle().Colors));
  controles_ui::registro::activar(true);
  controles_ui::eventos::limpiar();
  if (galeria()) ImGui_ImplOpenGL3_Init("#version 130");
  revisar = !revision_pendiente();
  revisar_textos = !revision_textos_pendiente();
}

Arnes::~Arnes() {
  ImGui::SetCurrentContext(ctx_);
  if (galeria()) ImGui_ImplOpenGL3_Shutdown();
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
    if (galeria()) ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    controles_ui::disposicion::comenzar_cuadro();
    if (dibujar) dibujar();
    ImGui::Render();
    // Characters typed are consumed by the frame; keys stay down until released.
    io.InputQueueCharacters.resize(0);
    ++cuadros_;
    const std::string repetidos = ids_repetidos(controles_ui::registro::actual());
    EXPECT_EQ(repetidos, "") << "ids drawn twice in frame " << cuadros_;
    if (revisar) {
      const std::string disposicion = revisar_disposicion(
          controles_ui::registro::actual(), controles_ui::registro::revisiones_actual(), *ctx_, revisar_textos);
      EXPECT_EQ(disposicion, "") << "layout faults in frame " << cuadros_;
    }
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
  if (revisar && (e->clase == "mosaico" || e->clase == "mesa" || e->clase == "cat")) {
    const std::string esquinas = revisar_esquinas(*e);
    EXPECT_EQ(esquinas, "") << "taps near the corners of \"" << e->ruta << "\"";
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
