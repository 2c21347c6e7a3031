#include "controles_ui/desplazamiento.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

#include <imgui_internal.h>

#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "controles_ui/traslado.hpp"

namespace controles_ui::desplazamiento {

namespace {

// What this file remembers from one area to the next within a frame. Frame
// numbers restart in every ImGui context, so it lives with its context (made
// on first use, freed when the context shuts down): one context never reads
// another's frame.
struct EstadoContexto {
  // Occurrences of each base id in frame `cuadro`.
  int cuadro = -1;
  std::unordered_map<ImGuiID, int> cuenta;
  // The frame whose press a drag has claimed: the innermost area under it
  // claims it first (inner areas end before the outer ones), so nested
  // areas never scroll together.
  int cuadro_reclamado = -1;
};

void liberar_estado(ImGuiContext*, ImGuiContextHook* gancho) {
  delete static_cast<EstadoContexto*>(gancho->UserData);
  gancho->UserData = nullptr;
}

EstadoContexto& estado_contexto() {
  ImGuiContext& g = *GImGui;
  for (ImGuiContextHook& h : g.Hooks)
    if (h.Callback == liberar_estado && h.UserData != nullptr) return *static_cast<EstadoContexto*>(h.UserData);
  auto* estado = new EstadoContexto();
  ImGuiContextHook gancho;
  gancho.Type = ImGuiContextHookType_Shutdown;
  gancho.Callback = liberar_estado;
  gancho.UserData = estado;
  ImGui::AddContextHook(&g, &gancho);
  return *estado;
}

const ImGuiID kCandidato = ImHashStr("##arrastre_candidato");
const ImGuiID kArrastrando = ImHashStr("##arrastrando");
const ImGuiID kAnchoContenido = ImHashStr("##ancho_contenido");
const ImGuiID kAltoContenido = ImHashStr("##alto_contenido");
const ImGuiID kEstadoBarras = ImHashStr("##estado_barras");

// The scroll bars' state, which gives the opacity of their track.
enum EstadoBarras : int { kReposo = 0, kActiva = 1, kBajoPuntero = 2 };

// This frame's state of the scroll bars of the current window: under the
// pointer (a bar hovered or being dragged), active (the pointer over the
// area or its content being dragged), or at rest.
int estado_barras(ImGuiWindow* w) {
  ImGuiContext& g = *GImGui;
  for (const ImGuiAxis eje : {ImGuiAxis_X, ImGuiAxis_Y}) {
    if (!(eje == ImGuiAxis_X ? w->ScrollbarX : w->ScrollbarY)) continue;
    if (g.ActiveId == ImGui::GetWindowScrollbarID(w, eje)) return kBajoPuntero;
    if (g.HoveredWindow == w && ImGui::GetWindowScrollbarRect(w, eje).Contains(g.IO.MousePos)) return kBajoPuntero;
  }
  if (w->StateStorage.GetBool(kArrastrando) ||
      ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
    return kActiva;
  return kReposo;
}

float medida(bool desplaza, bool encoger, float disponible, float contenido, float minimo) {
  if (desplaza) {
    const float limite = std::max(disponible, minimo);
    return encoger ? std::min(contenido, limite) : limite;
  }
  return encoger ? contenido : disponible;
}

// The drag step, run inside the area after its content.
void arrastrar(const Opciones& op) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* w = g.CurrentWindow;
  ImGuiStorage* mem = &w->StateStorage;
  const ImGuiIO& io = g.IO;
  if (!op.arrastre || !(op.horizontal || op.vertical)) {
    mem->SetBool(kCandidato, false);
    mem->SetBool(kArrastrando, false);
    return;
  }
  if (io.MouseClicked[0]) {
    const bool encima = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                               ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const bool en_barra = g.ActiveId != 0 && (g.ActiveId == ImGui::GetWindowScrollbarID(w, ImGuiAxis_X) ||
                                              g.ActiveId == ImGui::GetWindowScrollbarID(w, ImGuiAxis_Y));
    int& reclamado = estado_contexto().cuadro_reclamado;
    const bool libre = reclamado != g.FrameCount;
    const bool candidato = encima && !en_barra && libre;
    if (candidato) reclamado = g.FrameCount;
    mem->SetBool(kCandidato, candidato);
    mem->SetBool(kArrastrando, false);
  }
  if (!io.MouseDown[0]) {
    mem->SetBool(kCandidato, false);
    mem->SetBool(kArrastrando, false);
    return;
  }
  if (!mem->GetBool(kCandidato)) return;
  if (!mem->GetBool(kArrastrando)) {
    const ImVec2 d(io.MousePos.x - io.MouseClickedPos[0].x, io.MousePos.y - io.MouseClickedPos[0].y);
    const float recorrido = std::max(op.horizontal ? std::fabs(d.x) : 0.0f, op.vertical ? std::fabs(d.y) : 0.0f);
    if (recorrido <= kUmbralArrastre) return;
    mem->SetBool(kArrastrando, true);
    // The press becomes a drag: whatever it pressed is let go, so its
    // release is no tap. The content jumps to where the pointer is.
    ImGui::ClearActiveID();
    if (op.horizontal) ImGui::SetScrollX(w->Scroll.x - d.x);
    if (op.vertical) ImGui::SetScrollY(w->Scroll.y - d.y);
    redibujo::pedir(std::chrono::milliseconds(0));
    return;
  }
  if (g.ActiveId != 0) ImGui::ClearActiveID();
  if (op.horizontal) ImGui::SetScrollX(w->Scroll.x - io.MouseDelta.x);
  if (op.vertical) ImGui::SetScrollY(w->Scroll.y - io.MouseDelta.y);
  redibujo::pedir(std::chrono::milliseconds(0));
}

}  // namespace

void arrastrar_ventana(bool horizontal, bool vertical) {
  Opciones op;
  op.horizontal = horizontal;
  op.vertical = vertical;
  arrastrar(op);
}

FilaHorizontal::FilaHorizontal(bool derecha_izquierda)
    : inicio_(ImGui::GetCursorScreenPos()), derecha_izquierda_(derecha_izquierda) {
  if (derecha_izquierda_) {
    id_ = ImGui::GetID("##fila_horizontal_di");
    ancho_previo_ = ImGui::GetStateStorage()->GetFloat(id_, 0.0f);
    x_ = inicio_.x + ancho_previo_;
    ideal_previo_ = ImGui::GetCurrentWindow()->DC.IdealMaxPos.x;
  }
  ImGui::BeginGroup();
}

FilaHorizontal::~FilaHorizontal() {
  if (derecha_izquierda_) {
    // Each item where this frame's widths put it, the first at the right
    // end of the row: an item whose width changed, or that of an item
    // right of it, moves there now.
    const float sep = ImGui::GetStyle().ItemSpacing.x;
    float derecha = inicio_.x + ancho_;
    float extremo = inicio_.x;
    for (Pieza& p : piezas_) {
      const float x = derecha - p.ancho;
      if (p.tramo && p.tramo->mover(x - p.x)) p.x = x;
      extremo = std::max(extremo, p.x + p.ancho);
      derecha = x - sep;
    }
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    w->DC.CursorMaxPos.x = extremo;
    w->DC.IdealMaxPos.x = std::max(ideal_previo_, extremo);
    if (ancho_ != ancho_previo_) {
      ImGui::GetStateStorage()->SetFloat(id_, ancho_);
      controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
    }
    // The row as wide as its items, counted from its start.
    ImGui::SetCursorScreenPos(inicio_);
    ImGui::Dummy(ImVec2(std::max(ancho_, 0.0f), items_ == 0 ? ImGui::GetFrameHeight() : alto_));
  } else if (items_ == 0) {
    // An empty row still takes the height of an interactive widget.
    ImGui::Dummy(ImVec2(0, ImGui::GetFrameHeight()));
  }
  ImGui::EndGroup();
}

void FilaHorizontal::item(const std::function<void()>& cuerpo) {
  if (!derecha_izquierda_) {
    if (items_ > 0) ImGui::SameLine();
    ImGui::PushID(items_);
    ImGui::BeginGroup();
    cuerpo();
    ImGui::EndGroup();
    ImGui::PopID();
    ++items_;
    return;
  }
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID clave = ImHashData(&items_, sizeof(items_), id_);
  // An item whose width is not known yet is drawn unseen this frame: placed
  // by no width it would cover its neighbour.
  const bool medido = mem->GetFloat(clave, -1.0f) >= 0;
  const float previo = std::max(mem->GetFloat(clave, 0.0f), 0.0f);
  const float sep = ImGui::GetStyle().ItemSpacing.x;
  // Drawn where last frame's widths put it; the row moves it at its end
  // once every width of this frame is known.
  const float x = x_ - previo;
  ImGui::SetCursorScreenPos(ImVec2(x, inicio_.y));
  Pieza pieza;
  pieza.x = x;
  ImGui::PushID(items_);
  {
    std::optional<registro::AmbitoMedida> medida;
    if (!medido)
      medida.emplace();
    else
      pieza.tramo.emplace();
    ImGui::BeginGroup();
    cuerpo();
    ImGui::EndGroup();
    if (pieza.tramo) pieza.tramo->cerrar();
  }
  ImGui::PopID();
  const ImVec2 tam = ImGui::GetItemRectSize();
  if (!medido || tam.x != previo) {
    mem->SetFloat(clave, tam.x);
    controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
  }
  pieza.ancho = tam.x;
  piezas_.push_back(std::move(pieza));
  ancho_ += tam.x + (items_ > 0 ? sep : 0.0f);
  alto_ = std::max(alto_, tam.y);
  x_ = x - sep;
  ++items_;
}

int ocurrencia(std::string_view base) {
  ImGuiContext& g = *GImGui;
  EstadoContexto& ocurrencias = estado_contexto();
  if (ocurrencias.cuadro != g.FrameCount) {
    ocurrencias.cuadro = g.FrameCount;
    ocurrencias.cuenta.clear();
  }
  const ImGuiID clave = ImGui::GetID(base.data(), base.data() + base.size());
  return ocurrencias.cuenta[clave]++;
}

ImGuiID id_automatico(std::string_view base) {
  const int indice = ocurrencia(base);
  const ImGuiID clave = ImGui::GetID(base.data(), base.data() + base.size());
  return indice == 0 ? clave : ImHashData(&indice, sizeof(indice), clave);
}

namespace {

// The bars in the foreground colour: the track 0 / 0.4 / 0.7 opaque and the
// handle 0 / 0.6 / 1.0 at rest, while the child is active and under the
// pointer. Dear ImGui draws the bars as the child begins, so by last
// frame's state, which the parent keeps under the child's id. Returns that
// state; the caller begins the child and pops the four colours.
int empujar_barras(ImGuiID id_hijo) {
  ImGuiStorage* mem = &ImGui::GetCurrentWindow()->StateStorage;
  const ImGuiID clave = ImHashData(&kEstadoBarras, sizeof(ImGuiID), id_hijo);
  const int previo = mem->GetInt(clave, kReposo);
  constexpr float kPista[] = {0.0f, 0.4f, 0.7f};
  constexpr float kAsa[] = {0.0f, 0.6f, 1.0f};
  const ImVec4 frente = ImGui::GetStyleColorVec4(ImGuiCol_Text);
  const auto opaco = [&](float a) { return ImVec4(frente.x, frente.y, frente.z, a); };
  ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, opaco(kPista[previo]));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, opaco(kAsa[previo]));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, opaco(kAsa[kBajoPuntero]));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, opaco(kAsa[kBajoPuntero]));
  return previo;
}

// Inside the child, after its content: its bars' state for the next frame
// (`mem` is the parent's storage), and a redraw when it changed.
void anotar_barras(ImGuiStorage* mem, ImGuiID id_hijo, int previo) {
  if (const int barras = estado_barras(ImGui::GetCurrentWindow()); barras != previo) {
    mem->SetInt(ImHashData(&kEstadoBarras, sizeof(ImGuiID), id_hijo), barras);
    redibujo::pedir(std::chrono::milliseconds(0));
  }
}

}  // namespace

void hijo(const char* id, ImVec2 tam, bool borde, ImGuiWindowFlags flags, const std::function<void()>& cuerpo) {
  ImGuiStorage* mem = &ImGui::GetCurrentWindow()->StateStorage;
  const ImGuiID id_hijo = ImGui::GetID(id);
  const int previo = empujar_barras(id_hijo);
  ImGui::BeginChild(id, tam, borde, flags);
  ImGui::PopStyleColor(4);
  cuerpo();
  anotar_barras(mem, id_hijo, previo);
  ImGui::EndChild();
}

void area(std::string_view id, const Opciones& op, const std::function<void()>& cuerpo) {
  ImGuiWindow* padre = ImGui::GetCurrentWindow();
  const ImGuiID id_area = ImGui::GetID(id.data(), id.data() + id.size());
  ImGuiStorage* mem = &padre->StateStorage;
  const ImGuiID clave_ancho = ImHashData(&kAnchoContenido, sizeof(ImGuiID), id_area);
  const ImGuiID clave_alto = ImHashData(&kAltoContenido, sizeof(ImGuiID), id_area);
  // Never measured yet: the area has not been drawn before.
  const bool medida_conocida = mem->GetFloat(clave_ancho, -1.0f) >= 0.0f;
  const ImVec2 contenido(std::max(mem->GetFloat(clave_ancho, 0.0f), 0.0f), std::max(mem->GetFloat(clave_alto, 0.0f), 0.0f));

  const ImVec2 disp = ImGui::GetContentRegionAvail();
  // The area's size for a content of size `c`.
  auto tam_para = [&](ImVec2 c) {
    ImVec2 t(medida(op.horizontal, op.encoger_ancho, disp.x, c.x, op.minimo.x),
             medida(op.vertical, op.encoger_alto, disp.y, c.y, op.minimo.y));
    // A horizontal bar takes room below the content of an area fitted to it.
    if (op.barras && op.horizontal && op.encoger_alto && c.x > t.x) t.y += ImGui::GetStyle().ScrollbarSize;
    if (op.barras && op.vertical && op.encoger_ancho && c.y > t.y) t.x += ImGui::GetStyle().ScrollbarSize;
    // Dear ImGui reads a size of 0 as "all that is left".
    return ImVec2(std::max(t.x, 1.0f), std::max(t.y, 1.0f));
  };
  const ImVec2 tam = tam_para(contenido);

  ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings;
  if (op.horizontal) flags |= ImGuiWindowFlags_HorizontalScrollbar;
  if (!op.vertical) flags |= ImGuiWindowFlags_NoScrollWithMouse;
  if ((!op.vertical && !op.horizontal) || !op.barras) flags |= ImGuiWindowFlags_NoScrollbar;

  const std::string segmento(id);
  const int barras_previo = empujar_barras(id_area);
  ImGui::BeginChild(id_area, tam, false, flags);
  ImGui::PopStyleColor(4);
  // An area fitted to its content measures it in its first frame and shows
  // from the next, as Dear ImGui does with a window fitted to its content:
  // until then it has no size to show it in.
  if (!medida_conocida && (op.encoger_ancho || op.encoger_alto)) {
    ImGui::GetCurrentWindow()->Hidden = true;
    redibujo::pedir(std::chrono::milliseconds(0));
  }
  registro::empujar_segmento(segmento);
  cuerpo();
  registro::sacar_segmento();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // Sideways areas take the wheel themselves: Dear ImGui gives a wheel turn
  // over an area without vertical scrolling to the window below.
  if (op.horizontal && !op.vertical && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
    const float rueda = ImGui::GetIO().MouseWheel;
    if (rueda != 0) ImGui::SetScrollX(w->Scroll.x - rueda * 5.0f * ImGui::GetFontSize());
  }
  arrastrar(op);
  anotar_barras(mem, id_area, barras_previo);
  const ImVec2 medido(w->DC.CursorMaxPos.x - w->DC.CursorStartPos.x,
                      w->DC.CursorMaxPos.y - w->DC.CursorStartPos.y);
  const std::string nombre_ventana = w->Name;
  // Content grown past the size it was given along an axis that fits it
  // and does not scroll would show cut: the area measures it unseen this
  // frame and takes its size in the next.
  if ((!op.horizontal && op.encoger_ancho && medido.x > tam.x + 0.5f) ||
      (!op.vertical && op.encoger_alto && medido.y > tam.y + 0.5f)) {
    w->Hidden = true;
    redibujo::pedir(std::chrono::milliseconds(0));
  }
  // Dear ImGui decides next frame's scroll bars by this frame's inner size:
  // after a frame measuring unseen, the size the area takes next.
  const bool midiendo = w->Hidden;
  const ImVec2 siguiente = tam_para(medido);
  if (midiendo)
    w->InnerRect.Max = ImVec2(w->InnerRect.Min.x + siguiente.x - w->ScrollbarSizes.x,
                              w->InnerRect.Min.y + siguiente.y - w->ScrollbarSizes.y);
  ImGui::EndChild();
  const ImRect caja = GImGui->LastItemData.Rect;
  const bool flotando = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  if (midiendo) {
    // What holds the area (a row placing its items by their widths) lays it
    // out at the size it shows with from the next frame.
    ImGui::SetCursorScreenPos(caja.Min);
    ImGui::Dummy(siguiente);
  }
  if (!medida_conocida || medido.x != contenido.x || medido.y != contenido.y) {
    mem->SetFloat(clave_ancho, medido.x);
    mem->SetFloat(clave_alto, medido.y);
    // An area fitted to its content settles on the next frame.
    if (op.encoger_ancho || op.encoger_alto) redibujo::pedir(std::chrono::milliseconds(0));
  }
  if (registro::activo()) {
    registro::Entrada e;
    const std::string ruta = registro::ruta_actual();
    e.ruta = ruta.empty() ? segmento : ruta + "/" + segmento;
    e.etiqueta = segmento;
    e.clase = "area";
    e.id = id_area;
    e.min = caja.Min;
    e.max = caja.Max;
    e.flotando = flotando;
    e.ventana = padre->Name;
    registro::anotar_entrada(std::move(e));
    registro::desplaza(nombre_ventana, op.horizontal, op.vertical);
  }
}

}  // namespace controles_ui::desplazamiento
