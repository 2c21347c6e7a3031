#include "interface/bucle.hpp"

#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/eventos.hpp"
#include "controles_ui/redibujo.hpp"
#include "sistema/texturas.hpp"

namespace interface {

namespace {

using FnGetString = const GLubyte* (*)(GLenum);
using FnViewport = void (*)(GLint, GLint, GLsizei, GLsizei);
using FnClearColor = void (*)(GLfloat, GLfloat, GLfloat, GLfloat);
using FnClear = void (*)(GLbitfield);
using FnGenTextures = void (*)(GLsizei, GLuint*);
using FnDeleteTextures = void (*)(GLsizei, const GLuint*);
using FnBindTexture = void (*)(GLenum, GLuint);
using FnTexParameteri = void (*)(GLenum, GLenum, GLint);
using FnPixelStorei = void (*)(GLenum, GLint);
using FnTexImage2D = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);

// Textures for pictures and icons: RGBA, linear filtering both ways.
sistema::texturas::FabricaTexturas fabrica_gl() {
  auto gen = reinterpret_cast<FnGenTextures>(SDL_GL_GetProcAddress("glGenTextures"));
  auto del = reinterpret_cast<FnDeleteTextures>(SDL_GL_GetProcAddress("glDeleteTextures"));
  auto bind = reinterpret_cast<FnBindTexture>(SDL_GL_GetProcAddress("glBindTexture"));
  auto param = reinterpret_cast<FnTexParameteri>(SDL_GL_GetProcAddress("glTexParameteri"));
  auto store = reinterpret_cast<FnPixelStorei>(SDL_GL_GetProcAddress("glPixelStorei"));
  auto image = reinterpret_cast<FnTexImage2D>(SDL_GL_GetProcAddress("glTexImage2D"));
  if (!gen || !del || !bind || !param || !store || !image) return {};
  sistema::texturas::FabricaTexturas f;
  f.crear = [=](const librerias::img::Imagen& img) -> ImTextureID {
    GLuint id = 0;
    gen(1, &id);
    if (id == 0) return nullptr;
    bind(GL_TEXTURE_2D, id);
    param(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    param(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    param(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    param(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    store(GL_UNPACK_ALIGNMENT, 1);
    image(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(img.ancho), static_cast<GLsizei>(img.alto), 0, GL_RGBA,
          GL_UNSIGNED_BYTE, img.rgba.data());
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
  };
  f.liberar = [del](ImTextureID t) {
    const auto id = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(t));
    del(1, &id);
  };
  return f;
}

bool software_permitido() {
  const char* v = std::getenv("QUOVI_GL_SOFTWARE");
  return v && std::string_view(v) == "1";
}

int fallo(std::string_view razon) {
  fmt::print(stderr, "quovi-pos: no se pudo iniciar la ventana: {}\n", razon);
  std::fflush(stderr);
  return 1;
}

// Tells a test harness outside the process that the first frame is on
// screen (QUOVI_AVISO_CUADRO names the file to write).
void avisar_primer_cuadro() {
  const char* ruta = std::getenv("QUOVI_AVISO_CUADRO");
  if (!ruta || !*ruta) return;
  std::ofstream f(ruta, std::ios::trunc);
  f << "cuadro\n";
}

bool es_entrada(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN: case SDL_FINGERUP: case SDL_FINGERMOTION: case SDL_WINDOWEVENT:
      return true;
    default:
      return false;
  }
}

class Sdl {
 public:
  ~Sdl() {
    if (imgui_gl) ImGui_ImplOpenGL3_Shutdown();
    if (imgui_sdl) ImGui_ImplSDL2_Shutdown();
    if (imgui) ImGui::DestroyContext();
    if (gl) SDL_GL_DeleteContext(gl);
    if (ventana) SDL_DestroyWindow(ventana);
    if (iniciado) SDL_Quit();
  }
  bool iniciado = false;
  SDL_Window* ventana = nullptr;
  SDL_GLContext gl = nullptr;
  bool imgui = false, imgui_sdl = false, imgui_gl = false;
};

}  // namespace

bool renderer_software(std::string_view r) {
  for (std::string_view s : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR "})
    if (r.find(s) != std::string_view::npos) return true;
  return false;
}

int ejecutar(const OpcionesVentana& op, const std::function<std::unique_ptr<Aplicacion>()>& fabrica) {
  Sdl sdl;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) return fallo(SDL_GetError());
  sdl.iniciado = true;
  const bool software = software_permitido();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!software) SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED |
                 SDL_WINDOW_ALLOW_HIGHDPI;
  if (op.pantalla_completa && *op.pantalla_completa) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (op.siempre_visible) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  sdl.ventana = SDL_CreateWindow(op.titulo.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 1280, 800, flags);
  if (!sdl.ventana) return fallo(SDL_GetError());
  SDL_SetWindowMinimumSize(sdl.ventana, op.ancho_minimo, op.alto_minimo);
  if (op.icono.ancho > 0 && op.icono.alto > 0) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(op.icono.rgba.data()), static_cast<int>(op.icono.ancho),
        static_cast<int>(op.icono.alto), 32, static_cast<int>(op.icono.ancho * 4),
        SDL_PIXELFORMAT_RGBA32);
    if (s) {
      SDL_SetWindowIcon(sdl.ventana, s);
      SDL_FreeSurface(s);
    }
  }
  sdl.gl = SDL_GL_CreateContext(sdl.ventana);
  if (!sdl.gl) return fallo(SDL_GetError());
  SDL_GL_MakeCurrent(sdl.ventana, sdl.gl);
  SDL_GL_SetSwapInterval(1);
  auto gl_get_string = reinterpret_cast<FnGetString>(SDL_GL_GetProcAddress("glGetString"));
  auto gl_viewport = reinterpret_cast<FnViewport>(SDL_GL_GetProcAddress("glViewport"));
  auto gl_clear_color = reinterpret_cast<FnClearColor>(SDL_GL_GetProcAddress("glClearColor"));
  auto gl_clear = reinterpret_cast<FnClear>(SDL_GL_GetProcAddress("glClear"));
  if (!gl_get_string || !gl_viewport || !gl_clear_color || !gl_clear)
    return fallo("OpenGL incompleto");
  const auto* r = gl_get_string(GL_RENDERER);
  const std::string renderer = r ? reinterpret_cast<const char*>(r) : "";
  if (renderer_software(renderer) && !software)
    return fallo(fmt::format("se requiere aceleración por hardware (OpenGL: {})", renderer));

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  sdl.imgui = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  if (!ImGui_ImplSDL2_InitForOpenGL(sdl.ventana, sdl.gl)) return fallo("backend SDL2");
  sdl.imgui_sdl = true;
  if (!ImGui_ImplOpenGL3_Init("#version 130")) return fallo("backend OpenGL3");
  sdl.imgui_gl = true;

  sistema::texturas::poner_fabrica(fabrica_gl());
  std::unique_ptr<Aplicacion> app = fabrica();
  if (!app) return fallo("sin aplicación");

  const Uint32 evento_despertar = SDL_RegisterEvents(1);
  controles_ui::redibujo::poner_despertador([evento_despertar] {
    SDL_Event e{};
    e.type = evento_despertar;
    SDL_PushEvent(&e);
  });
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));

  bool primer_cuadro = true;
  // A frame with input is followed by one more: a press and its release that
  // arrive together reach the GUI as a press in one frame, and the release
  // (the click) is only seen on the next.
  bool cuadro_extra = false;
  bool salir = false;
  std::vector<SDL_Event> nuevos;
  while (!salir) {
    const bool minimizado =
        (SDL_GetWindowFlags(sdl.ventana) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    const auto espera = controles_ui::redibujo::espera(controles_ui::redibujo::Reloj::now());
    SDL_Event e;
    int hay;
    if (cuadro_extra && !minimizado) {
      hay = SDL_PollEvent(&e);
    } else if (minimizado || !espera) {
      hay = SDL_WaitEvent(&e);
    } else {
      const auto ms = std::min<long long>(espera->count(), 60'000);
      hay = ms == 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, static_cast<int>(ms));
    }
    nuevos.clear();
    if (hay) nuevos.push_back(e);
    while (SDL_PollEvent(&e)) nuevos.push_back(e);
    bool entrada = false;
    for (const SDL_Event& ev : nuevos) {
      ImGui_ImplSDL2_ProcessEvent(&ev);
      controles_ui::eventos::agregar(ev);
      entrada = entrada || es_entrada(ev);
      if (ev.type == SDL_QUIT ||
          (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE))
        salir = true;
    }
    if (salir) break;
    if ((SDL_GetWindowFlags(sdl.ventana) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
      controles_ui::eventos::limpiar();
      continue;
    }
    const auto pendiente = controles_ui::redibujo::espera(controles_ui::redibujo::Reloj::now());
    const bool vencido = pendiente && pendiente->count() == 0;
    const bool extra = std::exchange(cuadro_extra, entrada);
    if (!entrada && !vencido && !primer_cuadro && !extra) {
      controles_ui::eventos::limpiar();
      continue;
    }

    const Preparacion prep = app->preparar_cuadro(io.Fonts[0]);
    if (prep.fuentes_cambiadas && !primer_cuadro) {
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    if (prep.pantalla_completa)
      SDL_SetWindowFullscreen(sdl.ventana, *prep.pantalla_completa ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);

    controles_ui::redibujo::comenzar_cuadro();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    const float z = app->zoom();
    if (z != 1.0f) {
      io.DisplaySize = ImVec2(io.DisplaySize.x / z, io.DisplaySize.y / z);
      io.DisplayFramebufferScale =
          ImVec2(io.DisplayFramebufferScale.x * z, io.DisplayFramebufferScale.y * z);
      if (io.MousePos.x != -FLT_MAX) io.MousePos = ImVec2(io.MousePos.x / z, io.MousePos.y / z);
    }
    ImGui::NewFrame();
    app->update();
    ImGui::Render();
    int ancho = 0, alto = 0;
    SDL_GL_GetDrawableSize(sdl.ventana, &ancho, &alto);
    gl_viewport(0, 0, ancho, alto);
    gl_clear_color(247 / 255.0f, 247 / 255.0f, 247 / 255.0f, 1.0f);
    gl_clear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(sdl.ventana);
    if (primer_cuadro) {
      primer_cuadro = false;
      avisar_primer_cuadro();
    }
    // Input needs a frame or two more for hover and press states to settle.
    if (entrada) controles_ui::redibujo::pedir(std::chrono::milliseconds(16));
    controles_ui::eventos::limpiar();
  }
  controles_ui::redibujo::poner_despertador({});
  app.reset();
  sistema::texturas::recoger_liberadas();
  sistema::texturas::poner_fabrica({});
  return 0;
}

}  // namespace interface
