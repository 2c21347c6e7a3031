#include "controles_ui/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui_internal.h>

#include "controles_ui/fuentes.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "controles_ui/simbolos.hpp"
#include "librerias/utf8.hpp"

namespace controles_ui {

std::string texto_imgui(std::string_view s) {
  if (!librerias::utf8::excede(s)) return simbolos::texto(s);
  // A long text from outside (a server's error, a file) would overflow the
  // 16-bit indices of a draw list: it is cut here, for every widget. A
  // short "##…" id suffix stays, so the widget keeps its id.
  constexpr std::size_t kSufijoMaximo = 200;
  std::size_t id = s.rfind("##");
  while (id != std::string_view::npos && id > 0 && s[id - 1] == '#') --id;  // "###id" whole
  if (id != std::string_view::npos && s.size() - id <= kSufijoMaximo)
    return simbolos::texto(librerias::utf8::recortar(s.substr(0, id)) + std::string(s.substr(id)));
  return simbolos::texto(librerias::utf8::recortar(s));
}

std::string cortar_a_ancho(std::string_view texto, float ancho) {
  const auto mide = [](std::string_view t) {
    const std::string s = texto_imgui(t);
    return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x;
  };
  if (mide(texto) <= ancho) return std::string(texto);
  // The ends of the characters, then the longest start that fits with "…".
  std::vector<std::size_t> cortes;
  for (std::size_t i = 1; i < texto.size(); ++i)
    if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80) cortes.push_back(i);
  std::size_t bajo = 0, alto = cortes.size();  // cortes[0, bajo) fit
  while (bajo < alto) {
    const std::size_t medio = (bajo + alto + 1) / 2;
    if (mide(std::string(texto.substr(0, cortes[medio - 1])) + "…") <= ancho)
      bajo = medio;
    else
      alto = medio - 1;
  }
  if (bajo > 0) return std::string(texto.substr(0, cortes[bajo - 1])) + "…";
  return mide("…") <= ancho ? std::string("…") : std::string();
}

std::string partir_a_ancho(std::string_view texto, float ancho) {
  const auto mide = [](std::string_view t) {
    const std::string s = texto_imgui(t);
    return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x;
  };
  if (mide(texto) <= ancho) return std::string(texto);
  std::string salida, linea;
  std::size_t i = 0;
  while (i < texto.size()) {
    const std::size_t fin = std::min(texto.find(' ', i), texto.size());
    const std::string_view palabra = texto.substr(i, fin - i);
    i = fin + 1;
    if (palabra.empty()) continue;
    if (linea.empty()) {
      linea = palabra;
    } else if (const std::string junta = linea + " " + std::string(palabra); mide(junta) <= ancho) {
      linea = junta;
    } else {
      salida += linea + "\n";
      linea = palabra;
    }
  }
  return salida + linea;
}

bool boton(std::string_view etiqueta, ImVec2 tam) {
  const std::string t = texto_imgui(etiqueta);
  const bool clic = ImGui::Button(t.c_str(), tam);
  registro::anotar(etiqueta, "boton", clic);
  if (registro::activo()) {
    const ImGuiCol fondo = ImGui::IsItemActive()    ? ImGuiCol_ButtonActive
                           : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                    : ImGuiCol_Button;
    registro::colores(ImGui::GetStyleColorVec4(ImGuiCol_Text), ImGui::GetStyleColorVec4(fondo));
  }
  return clic;
}

bool boton_habilitado(std::string_view etiqueta, bool habilitado, ImVec2 tam) {
  ImGui::BeginDisabled(!habilitado);
  const bool clic = boton(etiqueta, tam);
  ImGui::EndDisabled();
  return clic && habilitado;
}

namespace {
void texto_con_color(const std::string& t, std::optional<Color> color, bool envuelto) {
  if (color) ImGui::PushStyleColor(ImGuiCol_Text, imgui_vec4(*color));
  if (envuelto) ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(t.data(), t.data() + t.size());
  if (envuelto) ImGui::PopTextWrapPos();
  if (color) ImGui::PopStyleColor();
}

void anotar_etiqueta(std::string_view texto) { registro::anotar_ultimo(texto, texto, "etiqueta", false); }
}  // namespace

void etiqueta(std::string_view texto) {
  texto_con_color(texto_imgui(texto), std::nullopt, false);
  anotar_etiqueta(texto);
}

void etiqueta(std::string_view texto, float tam, std::optional<Color> color) {
  {
    fuentes::AmbitoFuente f(tam);
    texto_con_color(texto_imgui(texto), color, false);
  }
  anotar_etiqueta(texto);
}

void etiqueta_envuelta(std::string_view texto, float tam, std::optional<Color> color) {
  if (tam > 0) {
    fuentes::AmbitoFuente f(tam);
    texto_con_color(texto_imgui(texto), color, true);
  } else {
    texto_con_color(texto_imgui(texto), color, true);
  }
  anotar_etiqueta(texto);
}

void espacio(float alto) {
  // Like egui's add_space: the gap grows by `alto` on top of the item
  // spacing already left after the previous item.
  if (ImGui::GetCurrentWindow()->SkipItems) return;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  ImGui::Dummy(ImVec2(0, std::max(0.0f, alto)));
  ImGui::PopStyleVar();
}

void espacio_h(float ancho) {
  // At the start of a group (a row's item) the space starts the group: a
  // jump to the end of the line before it would make the group reach back
  // to the previous item, wider on every frame a row places it.
  ImGuiContext& g = *GImGui;
  ImGuiWindow* w = g.CurrentWindow;
  const bool inicio_grupo = !g.GroupStack.empty() && g.GroupStack.back().WindowID == w->ID &&
                            w->DC.CursorPos.x == g.GroupStack.back().BackupCursorPos.x &&
                            w->DC.CursorPos.y == g.GroupStack.back().BackupCursorPos.y &&
                            w->DC.CursorMaxPos.x == w->DC.CursorPos.x;
  if (!inicio_grupo) ImGui::SameLine(0, 0);
  ImGui::Dummy(ImVec2(ancho, 0));
  ImGui::SameLine(0, 0);
}

bool comenzar_combo(const char* etiqueta, const char* vista) {
  if (!ImGui::BeginCombo(etiqueta, vista, ImGuiComboFlags_HeightLarge)) return false;
  const ImGuiStyle& s = ImGui::GetStyle();
  // The list's margin is the frame's inner margin sideways.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(std::min(s.ItemSpacing.x, s.FramePadding.x), s.ItemSpacing.y));
  return true;
}

void terminar_combo() {
  ImGui::PopStyleVar();
  ImGui::EndCombo();
}

bool opcion_lista(const char* etiqueta, bool elegido) {
  // No item spacing: a selectable widens its box by half of it past the
  // list's edges, and the entries touch each other.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.0f, 0.5f));
  const bool clic = ImGui::Selectable(etiqueta, elegido, 0, ImVec2(0, kAltoToque));
  ImGui::PopStyleVar(2);
  return clic;
}

bool combo(std::string_view etiqueta, int& seleccion, std::span<const std::string> opciones) {
  const std::string t = texto_imgui(etiqueta);
  const std::string vista = (seleccion >= 0 && static_cast<std::size_t>(seleccion) < opciones.size())
                                ? texto_imgui(opciones[static_cast<std::size_t>(seleccion)])
                                : std::string();
  bool cambio = false;
  const bool abierto = comenzar_combo(t.c_str(), vista.c_str());
  registro::anotar(etiqueta, "combo", false);
  if (abierto) {
    registro::empujar_segmento(registro::parte_id(etiqueta));
    for (std::size_t i = 0; i < opciones.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      const bool elegido = static_cast<int>(i) == seleccion;
      const std::string o = texto_imgui(opciones[i]);
      const bool clic = opcion_lista(o.c_str(), elegido);
      registro::anotar_ultimo(std::to_string(i), opciones[i], "opcion", clic);
      if (clic) {
        seleccion = static_cast<int>(i);
        cambio = true;
      }
      if (elegido) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    registro::sacar_segmento();
    terminar_combo();
  }
  return cambio;
}

bool casilla(std::string_view etiqueta, bool& valor) {
  const std::string t = texto_imgui(etiqueta);
  const bool cambio = ImGui::Checkbox(t.c_str(), &valor);
  registro::anotar(etiqueta, "casilla", cambio);
  return cambio;
}

bool area_clic(std::string_view id, ImVec2 tam) {
  const std::string t(id);
  tam.x = std::max(tam.x, 1.0f);
  tam.y = std::max(tam.y, 1.0f);
  const bool clic = ImGui::InvisibleButton(t.c_str(), tam);
  registro::anotar(id, "area", clic);
  return clic;
}

void spinner(float tam, std::optional<Color> color) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (w->SkipItems) return;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImRect r(p, ImVec2(p.x + tam, p.y + tam));
  ImGui::ItemSize(r);
  if (!ImGui::ItemAdd(r, 0)) return;
  const float radio = tam * 0.5f - 2.0f;
  const ImVec2 c(p.x + tam * 0.5f, p.y + tam * 0.5f);
  const float t = static_cast<float>(ImGui::GetTime());
  const float inicio = t * 6.0f;
  const ImU32 col = color ? imgui(*color) : ImGui::GetColorU32(ImGuiCol_Text);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PathClear();
  constexpr int kSegmentos = 30;
  for (int i = 0; i <= kSegmentos; ++i) {
    const float a = inicio + static_cast<float>(i) / kSegmentos * 4.5f;
    dl->PathLineTo(ImVec2(c.x + std::cos(a) * radio, c.y + std::sin(a) * radio));
  }
  dl->PathStroke(col, 0, std::max(2.0f, tam / 12.0f));
  // It turns in steps: the next frame a quarter of a second ahead, not at
  // once, so that a screen left waiting behind a spinner (a kitchen display
  // searching for its server for hours) draws four frames a second, not
  // sixty. Frames drawn for other reasons turn it smoothly, since the angle
  // follows the clock.
  redibujo::pedir(std::chrono::milliseconds(250));
}

void spinner_de_fila(float tam, float espacio) {
  const float alto = ImGui::GetFrameHeight();
  const float y = ImGui::GetCursorPosY();
  if (tam < alto) ImGui::SetCursorPosY(y + (alto - tam) / 2);
  spinner(tam);
  ImGui::SameLine(0, espacio);
  ImGui::SetCursorPosY(y);
}

}  // namespace controles_ui
