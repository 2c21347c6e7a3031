#include "interface/aplicacion.hpp"

#include <chrono>

#include "controles_ui/colores.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/redibujo.hpp"
#include "interface/pantalla_inicio.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"

namespace interface {

EstadoVentana EstadoVentana::nuevo(std::shared_ptr<librerias::Reloj> reloj) {
  EstadoVentana e;
  e.modo = std::make_shared<sistema::Compartido<ModoAplicacion>>(ModoAplicacion::normal);
  e.confirmacion = std::make_shared<sistema::Compartido<mensajes::Confirmacion>>();
  e.mensajes = mensajes::cola_proceso();
  e.capas_modal = std::make_shared<controles_ui::CapasModal>();
  e.pantalla_pendiente = std::make_shared<sistema::Compartido<std::unique_ptr<Pantalla>>>();
  e.config_interfaz = std::make_shared<sistema::Compartido<AjustesVentana>>();
  e.pantalla_completa = std::make_shared<sistema::Compartido<bool>>(false);
  e.reloj = reloj ? std::move(reloj) : librerias::reloj_actual();
  return e;
}

void aplicar_estilo(ImGuiStyle& s, const AjustesVentana& a) {
  using controles_ui::imgui_vec4;
  using controles_ui::rgb;
  s = ImGuiStyle();
  ImGui::StyleColorsLight(&s);
  ImVec4* c = s.Colors;
  const ImVec4 negro(0, 0, 0, 1);
  c[ImGuiCol_Text] = negro;
  c[ImGuiCol_WindowBg] = imgui_vec4(rgb(247, 247, 247));
  c[ImGuiCol_PopupBg] = imgui_vec4(rgb(247, 247, 247));
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_Border] = imgui_vec4(rgb(166, 177, 191));
  c[ImGuiCol_FrameBg] = imgui_vec4(rgb(240, 240, 255));
  c[ImGuiCol_FrameBgHovered] = imgui_vec4(rgb(228, 232, 250));
  c[ImGuiCol_FrameBgActive] = imgui_vec4(rgb(215, 225, 248));
  c[ImGuiCol_Button] = imgui_vec4(rgb(206, 221, 244));
  c[ImGuiCol_ButtonHovered] = imgui_vec4(rgb(186, 205, 236));
  c[ImGuiCol_ButtonActive] = imgui_vec4(rgb(160, 185, 225));
  c[ImGuiCol_Header] = imgui_vec4(rgb(206, 221, 244));
  c[ImGuiCol_HeaderHovered] = imgui_vec4(rgb(186, 205, 236));
  c[ImGuiCol_HeaderActive] = imgui_vec4(rgb(160, 185, 225));
  c[ImGuiCol_TableRowBg] = imgui_vec4(rgb(255, 255, 255));
  c[ImGuiCol_CheckMark] = negro;
  // Scroll bars in the foreground colour: no track at rest, the handle shown
  // at 0.6 and fully under the pointer or while dragged.
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ScrollbarGrab] = ImVec4(0, 0, 0, 0.6f);
  c[ImGuiCol_ScrollbarGrabHovered] = ImVec4(0, 0, 0, 1.0f);
  c[ImGuiCol_ScrollbarGrabActive] = ImVec4(0, 0, 0, 1.0f);
  s.ItemSpacing = ImVec2(8, 8);
  s.FramePadding = ImVec2(18, 12);
  s.FrameBorderSize = 1;
  s.FrameRounding = 1;
  s.GrabRounding = 1;
  s.PopupRounding = 1;
  s.WindowRounding = 2;
  s.ScrollbarSize = a.pantalla_resistiva ? std::max(a.ancho_barra_scroll, 1.0f) : 2.0f;
  s.ScrollbarRounding = 0;
  s.GrabMinSize = 12;
}

Aplicacion::Aplicacion(EstadoVentana ctx, std::unique_ptr<Pantalla> primera)
    : contexto(std::move(ctx)), pantalla(std::move(primera)) {}

Preparacion Aplicacion::preparar_cuadro(ImFontAtlas& atlas) {
  Preparacion p;
  auto g = contexto.config_interfaz->bloquear();
  if (g->aplicada) return p;
  p.pantalla_completa = contexto.pantalla_completa->copia();
  zoom_ = (g->factoraje_zoom > 0.1f && g->factoraje_zoom < 10.0f) ? g->factoraje_zoom : 1.0f;
  controles_ui::fuentes::construir(atlas, zoom_);
  p.fuentes_cambiadas = true;
  ImGuiIO& io = ImGui::GetIO();
  io.FontGlobalScale = 1.0f / zoom_;
  aplicar_estilo(ImGui::GetStyle(), *g);
  g->aplicada = true;
  return p;
}

void Aplicacion::agregar_dialogo(std::function<void(EstadoVentana&)> dialogo) {
  dialogos_.push_back(std::move(dialogo));
}

void Aplicacion::update() {
  controles_ui::disposicion::comenzar_cuadro();
  // At least one frame a second, so values changed by other threads show.
  controles_ui::redibujo::pedir(std::chrono::seconds(1));
  {
    auto g = contexto.pantalla_pendiente->bloquear();
    if (*g) pantalla = std::move(*g);
  }
  mensajes::mostrar(*contexto.mensajes, *contexto.reloj);
  const ModoAplicacion modo = contexto.modo->copia();
  if (modo == ModoAplicacion::normal) {
    if (pantalla) pantalla->mostrar(contexto);
    mensajes::mostrar_confirmacion(*contexto.confirmacion, *contexto.capas_modal);
  } else if (pantalla_actualizacion_) {
    pantalla_actualizacion_(contexto);
  }
  for (auto& d : dialogos_) d(contexto);
  controles_ui::elevar_capas(*contexto.capas_modal);
}

std::unique_ptr<Aplicacion> crear_aplicacion() {
  return std::make_unique<Aplicacion>(EstadoVentana::nuevo(), std::make_unique<PantallaInicio>());
}

}  // namespace interface
