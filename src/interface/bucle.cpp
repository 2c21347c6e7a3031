#include "interface/bucle.hpp"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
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
#include "interface/lienzo.hpp"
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
using FnCapacidad = void (*)(GLenum);
using FnScissor = void (*)(GLint, GLint, GLsizei, GLsizei);
using FnGenFramebuffers = void (*)(GLsizei, GLuint*);
using FnDeleteFramebuffers = void (*)(GLsizei, const GLuint*);
using FnBindFramebuffer = void (*)(GLenum, GLuint);
using FnFramebufferTexture2D = void (*)(GLenum, GLenum, GLenum, GLuint, GLint);
using FnCheckFramebufferStatus = GLenum (*)(GLenum);
using FnBlitFramebuffer = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);

template <class F>
F gl(const char* nombre) {
  return reinterpret_cast<F>(SDL_GL_GetProcAddress(nombre));
}

/// The texture entry points the texture factory and the kept picture share,
/// looked up with the context current.
struct FuncionesTextura {
  FnGenTextures gen = gl<FnGenTextures>("glGenTextures");
  FnDeleteTextures del = gl<FnDeleteTextures>("glDeleteTextures");
  FnBindTexture bind = gl<FnBindTexture>("glBindTexture");
  FnTexParameteri param = gl<FnTexParameteri>("glTexParameteri");
  FnTexImage2D image = gl<FnTexImage2D>("glTexImage2D");
  bool completas() const { return gen && del && bind && param && image; }
};

}  // namespace

// An id freed may come back holding another picture, which the frame's draw
// data cannot tell: hence the count of textures made and freed.
sistema::texturas::FabricaTexturas fabrica_texturas_gl(std::shared_ptr<std::uint64_t> cambios) {
  const FuncionesTextura t;
  auto store = gl<FnPixelStorei>("glPixelStorei");
  if (!t.completas() || !store) return {};
  sistema::texturas::FabricaTexturas f;
  f.crear = [=](const librerias::img::Imagen& img) -> ImTextureID {
    ++*cambios;
    GLuint id = 0;
    t.gen(1, &id);
    if (id == 0) return nullptr;
    t.bind(GL_TEXTURE_2D, id);
    t.param(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    t.param(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    t.param(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    t.param(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    store(GL_UNPACK_ALIGNMENT, 1);
    t.image(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(img.ancho), static_cast<GLsizei>(img.alto), 0, GL_RGBA,
          GL_UNSIGNED_BYTE, img.rgba.data());
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
  };
  f.liberar = [del = t.del, cambios](ImTextureID textura) {
    ++*cambios;
    const auto id = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(textura));
    del(1, &id);
  };
  return f;
}

namespace {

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

// The copy of a part of the back buffer to the window (x, y from the
// bottom, width, height) that GLX offers as GLX_MESA_copy_sub_buffer; empty
// where the window is not an X11 one or the extension is missing.
using CopiaParcial = std::function<void(int, int, int, int)>;

CopiaParcial copia_parcial_glx() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string_view(driver) != "x11") return {};
  using FnPantalla = void* (*)();                    // Display*
  using FnDibujable = unsigned long (*)();           // GLXDrawable
  using FnExtensiones = const char* (*)(void*, int);  // display, screen
  using FnCopiar = void (*)(void*, unsigned long, int, int, int, int);
  auto pantalla = gl<FnPantalla>("glXGetCurrentDisplay");
  auto dibujable = gl<FnDibujable>("glXGetCurrentDrawable");
  auto extensiones = gl<FnExtensiones>("glXQueryExtensionsString");
  auto copiar = gl<FnCopiar>("glXCopySubBufferMESA");
  if (!pantalla || !dibujable || !extensiones || !copiar) return {};
  void* dpy = pantalla();
  const char* lista = dpy ? extensiones(dpy, 0) : nullptr;
  if (!lista) return {};
  bool hay = false;
  std::string_view resto(lista);
  constexpr std::string_view kNombre = "GLX_MESA_copy_sub_buffer";
  while (!hay && !resto.empty()) {
    const auto fin = resto.find(' ');
    hay = resto.substr(0, fin) == kNombre;
    resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
  }
  if (!hay) return {};
  return [=](int x, int y, int ancho, int alto) {
    void* d = pantalla();
    const unsigned long w = dibujable();
    if (d && w) copiar(d, w, x, y, ancho, alto);
  };
}

// The window's kept picture: frames are drawn into a texture of our own
// (an off-screen framebuffer), whose pixels stay until drawn over, so a
// frame redraws only the zone that changed; the zone alone is then copied
// to the window where GLX can copy part of the back buffer, else the whole
// picture is and the buffers swapped. Where the driver offers no off-screen
// framebuffer every frame that changed is drawn whole into the window.
class Lienzo {
 public:
  Lienzo() {
    gen_fb_ = gl<FnGenFramebuffers>("glGenFramebuffers");
    del_fb_ = gl<FnDeleteFramebuffers>("glDeleteFramebuffers");
    bind_fb_ = gl<FnBindFramebuffer>("glBindFramebuffer");
    tex_fb_ = gl<FnFramebufferTexture2D>("glFramebufferTexture2D");
    estado_fb_ = gl<FnCheckFramebufferStatus>("glCheckFramebufferStatus");
    blit_ = gl<FnBlitFramebuffer>("glBlitFramebuffer");
    disponible_ = gen_fb_ && del_fb_ && bind_fb_ && tex_fb_ && estado_fb_ && blit_ && t_.completas();
  }
  ~Lienzo() { liberar(); }
  Lienzo(const Lienzo&) = delete;
  Lienzo& operator=(const Lienzo&) = delete;

  /// Makes the picture `ancho` × `alto` and draws into it; false where it
  /// cannot be had (the caller draws into the window). `nuevo` tells that
  /// its pixels were just made (nothing of the last frame kept).
  bool preparar(int ancho, int alto, bool& nuevo) {
    nuevo = false;
    if (!disponible_) return false;
    if (fb_ == 0 || ancho != ancho_ || alto != alto_) {
      liberar();
      nuevo = true;
      t_.gen(1, &tex_);
      t_.bind(GL_TEXTURE_2D, tex_);
      t_.param(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      t_.param(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      t_.image(GL_TEXTURE_2D, 0, GL_RGBA8, ancho, alto, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      t_.bind(GL_TEXTURE_2D, 0);
      gen_fb_(1, &fb_);
      bind_fb_(GL_FRAMEBUFFER, fb_);
      tex_fb_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
      const bool completo = estado_fb_(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      bind_fb_(GL_FRAMEBUFFER, 0);
      if (!completo || tex_ == 0 || fb_ == 0) {
        liberar();
        disponible_ = false;
        return false;
      }
      ancho_ = ancho;
      alto_ = alto;
    }
    bind_fb_(GL_FRAMEBUFFER, fb_);
    return true;
  }

  /// Copies `zona` (top-left origin) of the picture to the same place of
  /// the window's back buffer.
  void copiar(const lienzo::Zona& zona) {
    bind_fb_(GL_READ_FRAMEBUFFER, fb_);
    bind_fb_(GL_DRAW_FRAMEBUFFER, 0);
    const int y0 = alto_ - zona.y1, y1 = alto_ - zona.y0;
    blit_(zona.x0, y0, zona.x1, y1, zona.x0, y0, zona.x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }

  /// Back to drawing into the window.
  void soltar() {
    if (fb_) bind_fb_(GL_FRAMEBUFFER, 0);
  }

 private:
  void liberar() {
    if (fb_) del_fb_(1, &fb_);
    if (tex_) t_.del(1, &tex_);
    fb_ = tex_ = 0;
    ancho_ = alto_ = 0;
  }
  FnGenFramebuffers gen_fb_ = nullptr;
  FnDeleteFramebuffers del_fb_ = nullptr;
  FnBindFramebuffer bind_fb_ = nullptr;
  FnFramebufferTexture2D tex_fb_ = nullptr;
  FnCheckFramebufferStatus estado_fb_ = nullptr;
  FnBlitFramebuffer blit_ = nullptr;
  FuncionesTextura t_;
  bool disponible_ = false;
  GLuint fb_ = 0, tex_ = 0;
  int ancho_ = 0, alto_ = 0;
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
  // A maximized start: the window's first size is the display's usable
  // area (never below the minimum), so that without a window manager to
  // maximize it, as on a kiosk's bare X server, it is not larger than the
  // display and cut at its edges.
  SDL_Rect util{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 800};
  if (SDL_Rect r; SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0) util = r;
  sdl.ventana = SDL_CreateWindow(op.titulo.c_str(), util.x, util.y, std::max(util.w, op.ancho_minimo),
                                 std::max(util.h, op.alto_minimo), flags);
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
  auto gl_get_string = gl<FnGetString>("glGetString");
  auto gl_viewport = gl<FnViewport>("glViewport");
  auto gl_clear_color = gl<FnClearColor>("glClearColor");
  auto gl_clear = gl<FnClear>("glClear");
  auto gl_enable = gl<FnCapacidad>("glEnable");
  auto gl_disable = gl<FnCapacidad>("glDisable");
  auto gl_scissor = gl<FnScissor>("glScissor");
  if (!gl_get_string || !gl_viewport || !gl_clear_color || !gl_clear || !gl_enable || !gl_disable || !gl_scissor)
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

  const auto texturas_cambiadas = std::make_shared<std::uint64_t>(0);
  sistema::texturas::poner_fabrica(fabrica_texturas_gl(texturas_cambiadas));
  std::unique_ptr<Aplicacion> app = fabrica();
  if (!app) return fallo("sin aplicación");

  const Uint32 evento_despertar = SDL_RegisterEvents(1);
  controles_ui::redibujo::poner_despertador([evento_despertar] {
    SDL_Event e{};
    e.type = evento_despertar;
    SDL_PushEvent(&e);
  });
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));

  // What the window shows: the picture kept off screen and the signature of
  // the frame drawn into it. A frame whose draw data is the last one's
  // draws and shows nothing; one that changed redraws the zone that did.
  Lienzo imagen;
  const CopiaParcial copia_parcial = copia_parcial_glx();
  std::optional<lienzo::Firma> firma_previa;
  std::vector<ImVec4> recortes;
  std::uint64_t texturas_vistas = 0;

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
    // Shown, uncovered, resized…: the window shows the picture again.
    bool ventana_cambiada = false;
    for (const SDL_Event& ev : nuevos) {
      ImGui_ImplSDL2_ProcessEvent(&ev);
      controles_ui::eventos::agregar(ev);
      entrada = entrada || es_entrada(ev);
      ventana_cambiada = ventana_cambiada || ev.type == SDL_WINDOWEVENT;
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
    // New glyphs or pictures under the same ids: everything is drawn again.
    if (prep.fuentes_cambiadas) firma_previa.reset();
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
    ImDrawData* datos = ImGui::GetDrawData();
    if (*texturas_cambiadas != texturas_vistas) {
      texturas_vistas = *texturas_cambiadas;
      firma_previa.reset();
    }
    int ancho = 0, alto = 0;
    SDL_GL_GetDrawableSize(sdl.ventana, &ancho, &alto);
    lienzo::a_pixeles(*datos);
    lienzo::Firma firma = lienzo::firmar(*datos);
    // Drawn at another size than the window's (rounding under a zoom): only
    // whole pictures, so that no zone lands a pixel off.
    if (firma.ancho != ancho || firma.alto != alto) firma.parcial = false;
    bool nuevo = false;
    const bool fuera = imagen.preparar(ancho, alto, nuevo);
    if (nuevo) firma_previa.reset();  // no pixel of the last frame kept
    std::vector<lienzo::Zona> zonas = lienzo::zonas_cambiadas(firma_previa, firma);
    const bool mostrar = !zonas.empty() || ventana_cambiada || primer_cuadro;
    // The window's own buffer keeps nothing once shown: drawn whole.
    if (!fuera && mostrar) zonas = {lienzo::completa(firma)};
    const bool entera = zonas.size() == 1 && zonas[0] == lienzo::completa(firma);
    gl_viewport(0, 0, ancho, alto);
    gl_clear_color(247 / 255.0f, 247 / 255.0f, 247 / 255.0f, 1.0f);
    if (entera) {
      gl_clear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(datos);
    } else if (!zonas.empty()) {
      // One pass a zone, each with the clip rectangles narrowed to it.
      recortes.clear();
      for (int i = 0; i < datos->CmdListsCount; ++i)
        for (const ImDrawCmd& c : datos->CmdLists[i]->CmdBuffer) recortes.push_back(c.ClipRect);
      for (const lienzo::Zona& zona : zonas) {
        std::size_t k = 0;
        for (int i = 0; i < datos->CmdListsCount; ++i)
          for (ImDrawCmd& c : datos->CmdLists[i]->CmdBuffer) c.ClipRect = recortes[k++];
        gl_enable(GL_SCISSOR_TEST);
        gl_scissor(zona.x0, firma.alto - zona.y1, zona.x1 - zona.x0, zona.y1 - zona.y0);
        gl_clear(GL_COLOR_BUFFER_BIT);
        gl_disable(GL_SCISSOR_TEST);
        lienzo::recortar(*datos, zona);
        ImGui_ImplOpenGL3_RenderDrawData(datos);
      }
    }
    if (mostrar) {
      // Only the zones that changed go to the window where they can be
      // copied there alone (the rest of the window keeps its pixels).
      if (fuera && copia_parcial && !ventana_cambiada && !primer_cuadro && !entera) {
        // All copied first: the first copy to the window flushes them at once.
        for (const lienzo::Zona& zona : zonas) imagen.copiar(zona);
        for (const lienzo::Zona& zona : zonas)
          copia_parcial(zona.x0, alto - zona.y1, zona.x1 - zona.x0, zona.y1 - zona.y0);
      } else {
        if (fuera) imagen.copiar(lienzo::Zona{0, 0, ancho, alto});
        SDL_GL_SwapWindow(sdl.ventana);
      }
    }
    imagen.soltar();
    firma_previa = std::move(firma);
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
