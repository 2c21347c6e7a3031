/*
 * Records the widgets drawn in a frame in two lists kept index for index: what a widget is, in
 * `actual`, and how it was laid out, in `rev_actual`. A wrapper draws its item and calls `anotar`,
 * which reads Dear ImGui's last-item data, puts the open scopes in front of the id and appends to
 * both lists. Calls such as `celda` or `colores` then amend the newest `Revision`, so they must
 * follow their own note before another is made. `comenzar_cuadro` turns the current lists into the
 * previous ones. Everything lives in one unlocked static, so the calls belong on the thread that
 * draws.
 */
#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <imgui_internal.h>

#include "controles_ui/simbolos.hpp"
#include "controles_ui/widgets.hpp"

namespace controles_ui::registro {

namespace {
struct Estado {
  bool activo = false;
  std::vector<Entrada> actual;
  std::vector<Entrada> anterior;
  std::vector<Revision> rev_actual;    // beside `actual`, index for index
  std::vector<Revision> rev_anterior;  // beside `anterior`
  std::vector<std::string> ruta;
  // A count rather than a flag, so that closing an inner scope leaves the outer one still marking
  // its entries.
  int midiendo = 0;  // open `AmbitoMedida` scopes
};
Estado& estado() {
  static Estado e;
  return e;
}
}  // namespace

// `midiendo` is left alone, because scopes still open will lower it themselves when they end.
void activar(bool si) {
  Estado& e = estado();
  e.activo = si;
  e.actual.clear();
  e.anterior.clear();
  e.rev_actual.clear();
  e.rev_anterior.clear();
  e.ruta.clear();
}

bool activo() { return estado().activo; }

// A moved-from vector has no guaranteed content, hence the explicit clears. Clearing the path
// keeps a segment left open in one frame out of the next frame's paths.
void comenzar_cuadro() {
  Estado& e = estado();
  if (!e.activo) return;
  e.anterior = std::move(e.actual);
  e.actual.clear();
  e.rev_anterior = std::move(e.rev_actual);
  e.rev_actual.clear();
  e.ruta.clear();
}

const std::vector<Entrada>& actual() { return estado().actual; }
const std::vector<Entrada>& anterior() { return estado().anterior; }
const std::vector<Revision>& revisiones_actual() { return estado().rev_actual; }
const std::vector<Revision>& revisiones_anterior() { return estado().rev_anterior; }

// "Cobrar###btn" gives "btn", while "Cobrar##2" comes back whole, so labels that differ only after
// "##" keep distinct paths.
std::string_view parte_id(std::string_view etiqueta) {
  const auto p = etiqueta.find("###");
  if (p != std::string_view::npos) return etiqueta.substr(p + 3);
  return etiqueta;
}

// The search for "##" also stops at "###", so "Cobrar###btn" and "Cobrar##2" both show "Cobrar".
std::string_view parte_visible(std::string_view etiqueta) {
  const auto p = etiqueta.find("##");
  return p == std::string_view::npos ? etiqueta : etiqueta.substr(0, p);
}

std::string ruta_actual() {
  std::string r;
  for (const std::string& s : estado().ruta) {
    if (!r.empty()) r += '/';
    r += s;
  }
  return r;
}

namespace {
// What the current font does with `visible`: its width and the characters
// that have no glyph (drawn as the fallback box).
void medir_texto(Revision& e, std::string_view visible) {
  ImGuiContext& g = *GImGui;
  // Set before the early return, so that a widget without visible text still reports its padding.
  e.relleno_x = g.Style.FramePadding.x;
  if (!g.Font || visible.empty()) return;
  // What the wrappers draw: a text too long for a draw list is cut.
  const std::string t = texto_imgui(visible);
  e.ancho_texto = ImGui::CalcTextSize(t.data(), t.data() + t.size(), true).x;
  const char* p = t.data();
  const char* fin = t.data() + t.size();
  while (p < fin) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, p, fin);
    // Without this exit, a decoder result of zero bytes would keep the loop on the same character.
    if (n <= 0) break;
    const char* inicio = p;
    p += n;
    if (c == '\n' || c == '\r' || c == '\t' || c == ' ') continue;
    if (!g.Font->FindGlyphNoFallback(static_cast<ImWchar>(c))) e.sin_glifo.append(inicio, p);
  }
}

void marcar_recorte(Revision& e) {
  ImGuiContext& g = *GImGui;
  if (!g.CurrentWindow) return;
  e.visible_min = g.CurrentWindow->ClipRect.Min;
  e.visible_max = g.CurrentWindow->ClipRect.Max;
}

// An ImGui colour drawn with the style's alpha over an opaque `fondo`.
ImVec4 componer(ImVec4 c, ImVec4 fondo) {
  // With a style alpha of 1, white at 0.5 over black gives 0.5 in each channel.
  const float a = c.w * GImGui->Style.Alpha;
  return ImVec4(c.x * a + fondo.x * (1 - a), c.y * a + fondo.y * (1 - a), c.z * a + fondo.z * (1 - a), 1.0f);
}

// The window's own background as it shows over black.
ImVec4 fondo_ventana() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* w = g.CurrentWindow;
  ImVec4 f = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  // A child window with a fully transparent background shows its parent's, so the walk goes up to
  // the first window whose colour has some alpha. If none has, the WindowBg colour taken above
  // stands.
  for (; w; w = w->ParentWindow) {
    const ImGuiCol col = (w->Flags & ImGuiWindowFlags_Popup) ? ImGuiCol_PopupBg
                         : (w->Flags & ImGuiWindowFlags_ChildWindow) ? ImGuiCol_ChildBg
                                                                     : ImGuiCol_WindowBg;
    const ImVec4 c = ImGui::GetStyleColorVec4(col);
    if (c.w > 0) {
      f = c;
      break;
    }
  }
  return ImVec4(f.x * f.w, f.y * f.w, f.z * f.w, 1.0f);
}
}  // namespace

// The clip is saved first because PushClipRect overwrites it. The new one has no area and, with
// `false`, is not intersected with the current one; items still advance the cursor, so their size
// can be read.
AmbitoMedida::AmbitoMedida() {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  recorte_min_ = w->ClipRect.Min;
  recorte_max_ = w->ClipRect.Max;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::PushClipRect(p, p, false);
  ++estado().midiendo;
}

// PopClipRect writes the window's clip too, so the saved rectangle goes back after it. The scope
// must end in the window where it began.
AmbitoMedida::~AmbitoMedida() {
  --estado().midiendo;
  ImGui::PopClipRect();
  // Dear ImGui takes the window's clip back from its draw list, which a
  // row moving its items clips less while it draws one (traslado.hpp).
  ImGui::GetCurrentWindow()->ClipRect = ImRect(recorte_min_, recorte_max_);
}

// Stores `e.ruta` as given, without adding the open scopes.
void anotar_entrada(Entrada e) {
  if (!estado().activo) return;
  Revision r;
  r.midiendo = estado().midiendo > 0;
  marcar_recorte(r);
  // Must come before `e` is moved into the list, since it reads the label.
  medir_texto(r, e.etiqueta);
  estado().actual.push_back(std::move(e));
  estado().rev_actual.push_back(std::move(r));
}

void dentro_de(std::string_view ruta) {
  if (estado().activo && !estado().rev_actual.empty()) estado().rev_actual.back().dentro_de = std::string(ruta);
}

void celda(float ancho) {
  if (estado().activo && !estado().rev_actual.empty()) estado().rev_actual.back().ancho_celda = ancho;
}

void excepcion(std::string_view motivo) {
  if (estado().activo && !estado().rev_actual.empty()) estado().rev_actual.back().excepcion = std::string(motivo);
}

void mover_entradas(std::size_t desde, std::size_t hasta, std::string_view ventana, float dx, ImVec4 recorte) {
  Estado& e = estado();
  if (!e.activo) return;
  hasta = std::min(hasta, e.actual.size());
  for (std::size_t i = desde; i < hasta; ++i) {
    // A popup opened from the item stays where it was placed.
    if (e.actual[i].ventana != ventana) continue;
    e.actual[i].min.x += dx;
    e.actual[i].max.x += dx;
    if (i >= e.rev_actual.size()) continue;
    Revision& r = e.rev_actual[i];
    // An entry clipped by the window's own rectangle keeps it, because the window does not move;
    // only a narrower or different clip travels with its item.
    const bool propio = r.visible_min.x != recorte.x || r.visible_min.y != recorte.y ||
                        r.visible_max.x != recorte.z || r.visible_max.y != recorte.w;
    if (!propio) continue;
    r.visible_min.x = std::max(r.visible_min.x + dx, recorte.x);
    // For a window clip from 0 to 100 and an own clip from 80 to 95, moving by 10 gives 90 to 100.
    // Moving by 30 gives 110 to 110: empty, not inverted.
    r.visible_max.x = std::max(std::min(r.visible_max.x + dx, recorte.z), r.visible_min.x);
  }
}

void desplaza(std::string_view ventana, bool horizontal, bool vertical) {
  if (!estado().activo || estado().rev_actual.empty()) return;
  Revision& e = estado().rev_actual.back();
  e.area_ventana = std::string(ventana);
  e.area_x = horizontal;
  e.area_y = vertical;
}

void colores(ImVec4 texto, ImVec4 fondo) {
  if (!estado().activo || estado().rev_actual.empty()) return;
  Revision& e = estado().rev_actual.back();
  const ImVec4 base = fondo_ventana();
  // The fill is resolved first because the text lies over the result. On a black window, a white
  // fill at 0.5 becomes 0.5 grey, and black text at 0.5 over it becomes 0.25.
  e.color_fondo = componer(fondo, base);
  e.color_texto = componer(texto, e.color_fondo);
  e.con_colores = true;
}

void anotar(std::string_view etiqueta, std::string_view clase, bool activado) {
  anotar_ultimo(parte_id(etiqueta), parte_visible(etiqueta), clase, activado);
}

void anotar_ultimo(std::string_view segmento, std::string_view visible, std::string_view clase, bool activado) {
  if (!estado().activo) return;
  ImGuiContext& g = *GImGui;
  Entrada e;
  std::string ruta = ruta_actual();
  if (!ruta.empty()) ruta += '/';
  ruta += segmento;
  e.ruta = std::move(ruta);
  e.etiqueta = std::string(visible);
  e.clase = std::string(clase);
  // LastItemData describes the latest item submitted, so another item drawn before this call would
  // be recorded instead.
  e.id = g.LastItemData.ID;
  e.min = g.LastItemData.Rect.Min;
  e.max = g.LastItemData.Rect.Max;
  e.activado = activado;
  // False for a disabled item even with the pointer over it, as IsItemHovered is called without
  // flags.
  e.flotando = ImGui::IsItemHovered();
  e.deshabilitado = (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
  e.ventana = g.CurrentWindow ? g.CurrentWindow->Name : "";
  Revision r;
  r.midiendo = estado().midiendo > 0;
  marcar_recorte(r);
  medir_texto(r, visible);
  estado().actual.push_back(std::move(e));
  estado().rev_actual.push_back(std::move(r));
}

void empujar_segmento(std::string_view segmento) {
  if (estado().activo) estado().ruta.emplace_back(segmento);
}

void sacar_segmento() {
  // The path may already be empty here, when recording was switched or a frame begun while the
  // scope was open.
  if (estado().activo && !estado().ruta.empty()) estado().ruta.pop_back();
}

// The ImGui id is pushed whether or not recording is on, so widget ids are the same in both cases.
Ambito::Ambito(std::string_view segmento) {
  ImGui::PushID(segmento.data(), segmento.data() + segmento.size());
  empujar_segmento(segmento);
}

Ambito::Ambito(int indice) {
  ImGui::PushID(indice);
  empujar_segmento(std::to_string(indice));
}

Ambito::~Ambito() {
  sacar_segmento();
  ImGui::PopID();
}

}  // namespace controles_ui::registro
