#include "controles_ui/disposicion.hpp"

#include <algorithm>
#include <cfloat>
#include <optional>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "controles_ui/traslado.hpp"

namespace controles_ui::disposicion {

namespace {

Rect& libre() {
  static Rect r;
  return r;
}

constexpr ImGuiWindowFlags kPanel = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoBringToFrontOnFocus |
                                    ImGuiWindowFlags_NoFocusOnAppearing |
                                    ImGuiWindowFlags_NoScrollWithMouse;

enum class Borde { superior, inferior, izquierdo, derecho, central };

// Shrinks the window's work and content areas by the margins while `cuerpo`
// runs, so that "available width" inside means inside the margins.
class Recorte {
 public:
  Recorte(float derecha, float abajo) : w_(ImGui::GetCurrentWindow()) {
    work_ = w_->WorkRect;
    content_ = w_->ContentRegionRect;
    w_->WorkRect.Max.x -= derecha;
    w_->ContentRegionRect.Max.x -= derecha;
    w_->WorkRect.Max.y -= abajo;
    w_->ContentRegionRect.Max.y -= abajo;
  }
  ~Recorte() {
    w_->WorkRect = work_;
    w_->ContentRegionRect = content_;
  }
  Recorte(const Recorte&) = delete;
  Recorte& operator=(const Recorte&) = delete;

 private:
  ImGuiWindow* w_;
  ImRect work_, content_;
};

void panel(std::string_view id, Borde borde, float ancho, const OpcionesPanel& op,
           const std::function<void()>& cuerpo) {
  Rect& r = libre();
  const std::string nombre(id);
  ImVec2 pos = r.min;
  ImVec2 tam_min, tam_max;
  switch (borde) {
    case Borde::superior:
    case Borde::inferior:
      tam_min = ImVec2(r.ancho(), std::min(op.minimo, r.alto()));
      tam_max = ImVec2(r.ancho(), std::max(r.alto(), 0.0f));
      break;
    case Borde::izquierdo:
    case Borde::derecho: {
      const float a = std::clamp(std::max(ancho, op.minimo), 0.0f, std::max(r.ancho(), 0.0f));
      tam_min = ImVec2(a, r.alto());
      tam_max = ImVec2(a, r.alto());
      if (borde == Borde::derecho) pos.x = r.max.x - a;
      break;
    }
    case Borde::central:
      tam_min = tam_max = ImVec2(std::max(r.ancho(), 0.0f), std::max(r.alto(), 0.0f));
      break;
  }
  // A bottom panel is placed by the height it takes this frame: Dear ImGui
  // fits it to the content it drew last frame (the panel has no padding),
  // which its window memory gives before Begin.
  ImVec2 tam_previo(0, 0);
  float alto_contenido = 0;
  if (ImGuiWindow* w = ImGui::FindWindowByName(nombre.c_str())) {
    tam_previo = w->Size;
    alto_contenido = w->WasActive ? IM_FLOOR(w->DC.CursorMaxPos.y - w->DC.CursorStartPos.y) : w->Size.y;
  }
  if (borde == Borde::inferior) {
    const float alto = std::min(std::max(tam_min.y, alto_contenido), tam_max.y);
    pos.y = r.max.y - alto;
  }
  ImGui::SetNextWindowPos(pos);
  ImGuiWindowFlags flags = kPanel;
  if (borde == Borde::superior || borde == Borde::inferior) {
    ImGui::SetNextWindowSizeConstraints(tam_min, tam_max);
    flags |= ImGuiWindowFlags_AlwaysAutoResize;
  } else {
    ImGui::SetNextWindowSize(tam_min);
  }
  if (op.relleno) ImGui::PushStyleColor(ImGuiCol_WindowBg, imgui(*op.relleno));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::Begin(nombre.c_str(), nullptr, flags);
  ImGui::PopStyleVar(4);
  if (op.relleno) ImGui::PopStyleColor();
  registro::empujar_segmento(id);
  marco(op.margen, std::nullopt, cuerpo);
  registro::sacar_segmento();
  const ImVec2 tam = ImGui::GetWindowSize();
  ImGui::End();
  // A panel that fits its content settles a frame after the content changed.
  if (tam.x != tam_previo.x || tam.y != tam_previo.y) redibujo::pedir(std::chrono::milliseconds(0));
  switch (borde) {
    case Borde::superior: r.min.y = std::min(r.max.y, r.min.y + tam.y); break;
    case Borde::inferior: r.max.y = std::max(r.min.y, r.max.y - tam.y); break;
    case Borde::izquierdo: r.min.x = std::min(r.max.x, r.min.x + tam.x); break;
    case Borde::derecho: r.max.x = std::max(r.min.x, r.max.x - tam.x); break;
    case Borde::central: break;
  }
}

}  // namespace

void comenzar_cuadro() {
  const ImGuiViewport* v = ImGui::GetMainViewport();
  libre() = Rect{v->Pos, ImVec2(v->Pos.x + v->Size.x, v->Pos.y + v->Size.y)};
}

Rect pantalla() {
  const ImGuiViewport* v = ImGui::GetMainViewport();
  return Rect{v->Pos, ImVec2(v->Pos.x + v->Size.x, v->Pos.y + v->Size.y)};
}

Rect disponible() { return libre(); }

void panel_superior(std::string_view id, const OpcionesPanel& op, const std::function<void()>& c) {
  panel(id, Borde::superior, 0, op, c);
}
void panel_inferior(std::string_view id, const OpcionesPanel& op, const std::function<void()>& c) {
  panel(id, Borde::inferior, 0, op, c);
}
void panel_izquierdo(std::string_view id, float ancho, const OpcionesPanel& op,
                     const std::function<void()>& c) {
  panel(id, Borde::izquierdo, ancho, op, c);
}
void panel_derecho(std::string_view id, float ancho, const OpcionesPanel& op,
                   const std::function<void()>& c) {
  panel(id, Borde::derecho, ancho, op, c);
}
void panel_central(std::string_view id, const OpcionesPanel& op, const std::function<void()>& c) {
  panel(id, Borde::central, 0, op, c);
}

void marco(const Margen& m, std::optional<Color> relleno, const std::function<void()>& cuerpo,
           float redondeo) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImDrawList* dl = w->DrawList;
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  ImDrawListSplitter capas;
  if (relleno) {
    capas.Split(dl, 2);
    capas.SetCurrentChannel(dl, 1);
  }
  ImVec2 fin;
  {
    Recorte recorte(m.derecha, m.abajo);
    ImGui::SetCursorScreenPos(ImVec2(inicio.x + m.izquierda, inicio.y + m.arriba));
    ImGui::BeginGroup();
    cuerpo();
    ImGui::EndGroup();
    fin = ImGui::GetItemRectMax();
  }
  fin.x = std::max(fin.x, inicio.x + m.izquierda) + m.derecha;
  fin.y = std::max(fin.y, inicio.y + m.arriba) + m.abajo;
  if (relleno) {
    capas.SetCurrentChannel(dl, 0);
    dl->AddRectFilled(inicio, fin, imgui(*relleno), redondeo);
    capas.Merge(dl);
  }
  // The frame is one item of its full size.
  ImGui::SetCursorScreenPos(inicio);
  ImGui::Dummy(ImVec2(fin.x - inicio.x, fin.y - inicio.y));
}

void ancho_minimo(float ancho) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->DC.CursorMaxPos.x = std::max(w->DC.CursorMaxPos.x, w->DC.CursorPos.x + ancho);
}

void columna_limitada(float ancho_max, const std::function<void()>& cuerpo) {
  const float disp = ImGui::GetContentRegionAvail().x;
  const float ancho = std::max(0.0f, std::min(disp, ancho_max));
  const float margen = (disp - ancho) * 0.5f;
  marco(Margen{margen, margen, 0, 0}, std::nullopt, cuerpo);
}

void celda(float ancho, const std::function<void()>& cuerpo) {
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  ImGui::BeginGroup();
  marco(Margen{5, 5, 4, 4}, std::nullopt, [&] {
    ImGui::PushItemWidth(std::max(1.0f, ancho - 10));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(1.0f, ancho - 10));
    cuerpo();
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
  });
  ImGui::EndGroup();
  // The cell is exactly `ancho` wide, whatever its content.
  const float alto = ImGui::GetItemRectSize().y;
  ImGui::SetCursorScreenPos(inicio);
  ImGui::Dummy(ImVec2(ancho, alto));
}

void region(float ancho, const std::function<void()>& cuerpo) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const float derecha = std::max(0.0f, w->ContentRegionRect.Max.x - (inicio.x + ancho));
  ImGui::BeginGroup();
  {
    Recorte recorte(derecha, 0);
    cuerpo();
  }
  ImGui::EndGroup();
  const float alto = ImGui::GetItemRectSize().y;
  ImGui::SetCursorScreenPos(inicio);
  ImGui::Dummy(ImVec2(ancho, alto));
}

// --- rows --------------------------------------------------------------

namespace {
/// The directions of the rows whose items are being drawn, innermost last.
std::vector<Direccion>& direcciones_filas() {
  static std::vector<Direccion> d;
  return d;
}
}  // namespace

bool en_fila_derecha_izquierda() {
  const auto& d = direcciones_filas();
  return !d.empty() && d.back() == Direccion::derecha_izquierda;
}

Fila::Fila(std::string_view id, Direccion dir) : dir_(dir) {
  id_ = ImGui::GetID(id.data(), id.data() + id.size());
  origen_ = ImGui::GetCursorScreenPos();
  izquierda_ = origen_.x;
  derecha_ = origen_.x + ImGui::GetContentRegionAvail().x;
  y_ = origen_.y;
  x_ = dir_ == Direccion::derecha_izquierda ? derecha_ : izquierda_;
  if (dir_ == Direccion::derecha_izquierda) {
    // Items wider together than the region run past its right edge, not
    // past its left one: a window fitted to its content grows to take
    // them, and a window that scrolls sideways reaches them.
    ancho_previo_ = std::max(ImGui::GetStateStorage()->GetFloat(id_, 0.0f), 0.0f);
    derecha_ = std::max(derecha_, izquierda_ + ancho_previo_);
    x_ = derecha_;
  }
  if (dir_ == Direccion::centrada) {
    // Never measured: the row measures itself unseen this frame.
    midiendo_ = ImGui::GetStateStorage()->GetFloat(id_, -1.0f) < 0;
    ancho_previo_ = std::max(ImGui::GetStateStorage()->GetFloat(id_, 0.0f), 0.0f);
    x_ = izquierda_ + std::max(0.0f, (derecha_ - izquierda_ - ancho_previo_) * 0.5f);
  }
}

void Fila::item(const std::function<void()>& cuerpo) {
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID clave = ImHashData(&indice_, sizeof(indice_), id_);
  // An item never measured is drawn unseen this frame: placed by a width
  // it does not have yet, it would show over its neighbours or past the
  // row's edge. It shows from the next frame, as a new window does.
  const bool medido = mem->GetFloat(clave, -1.0f) >= 0;
  const float previo = std::max(mem->GetFloat(clave, 0.0f), 0.0f);
  const float sep = ImGui::GetStyle().ItemSpacing.x;
  ImVec2 pos;
  switch (dir_) {
    case Direccion::derecha_izquierda:
      pos = ImVec2(x_ - previo, y_);
      break;
    case Direccion::centrada:
      pos = ImVec2(x_, y_);
      break;
    case Direccion::envolvente:
      if (x_ > izquierda_ && x_ + previo > derecha_) {
        y_ += alto_linea_ + ImGui::GetStyle().ItemSpacing.y;
        x_ = izquierda_;
        alto_linea_ = 0;
      }
      pos = ImVec2(x_, y_);
      break;
  }
  ImGui::SetCursorScreenPos(pos);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const float max_previo = w->DC.CursorMaxPos.x, ideal_previo = w->DC.IdealMaxPos.x;
  // A right-to-left item is drawn where last frame's width puts it and
  // moved when its width changed, so it shows in place on this frame.
  std::optional<traslado::Tramo> tramo;
  ImGui::PushID(indice_);
  {
    // A right-to-left item has all the room left of the previous one: an
    // item that takes what is available (a strip fitted to its content)
    // would otherwise never outgrow the width it had last frame.
    const ImRect trabajo = w->WorkRect, region = w->ContentRegionRect;
    if (dir_ == Direccion::derecha_izquierda)
      w->WorkRect.Max.x = w->ContentRegionRect.Max.x = pos.x + std::max(0.0f, x_ - izquierda_);
    std::optional<registro::AmbitoMedida> medida;
    if (!medido || midiendo_)
      medida.emplace();
    else if (dir_ == Direccion::derecha_izquierda)
      tramo.emplace();
    ImGui::BeginGroup();
    direcciones_filas().push_back(dir_);
    cuerpo();
    direcciones_filas().pop_back();
    ImGui::EndGroup();
    if (tramo) tramo->cerrar();
    w->WorkRect = trabajo;
    w->ContentRegionRect = region;
  }
  ImGui::PopID();
  const ImVec2 tam = ImGui::GetItemRectSize();
  if (tramo && tramo->mover(previo - tam.x)) {
    const float dx = previo - tam.x;
    pos.x += dx;
    ImGuiLastItemData& ultimo = GImGui->LastItemData;
    for (ImRect* r : {&ultimo.Rect, &ultimo.NavRect, &ultimo.DisplayRect}) {
      r->Min.x += dx;
      r->Max.x += dx;
    }
    w->DC.CursorMaxPos.x = std::max(max_previo, pos.x + tam.x);
    w->DC.IdealMaxPos.x = std::max(ideal_previo, pos.x + tam.x);
  }
  if (!medido || tam.x != previo) {
    mem->SetFloat(clave, tam.x);
    redibujo::pedir(std::chrono::milliseconds(0));
  }
  alto_linea_ = std::max(alto_linea_, tam.y);
  switch (dir_) {
    case Direccion::derecha_izquierda:
      x_ = pos.x - sep;
      ancho_total_ += tam.x + (indice_ > 0 ? sep : 0.0f);
      break;
    case Direccion::centrada:
      x_ = pos.x + tam.x + sep;
      ancho_total_ += tam.x + (indice_ > 0 ? sep : 0.0f);
      break;
    case Direccion::envolvente: x_ = pos.x + tam.x + sep; break;
  }
  ++indice_;
}

Fila::~Fila() {
  const bool suma = dir_ == Direccion::centrada || dir_ == Direccion::derecha_izquierda;
  if (suma && (midiendo_ || ancho_total_ != ancho_previo_)) {
    ImGui::GetStateStorage()->SetFloat(id_, ancho_total_);
    redibujo::pedir(std::chrono::milliseconds(0));
  }
  // Leave the cursor below the row, the row counted as one item, as wide
  // as the region or, right to left, as its items when they are wider.
  const float ancho = std::max(derecha_ - izquierda_, dir_ == Direccion::derecha_izquierda ? ancho_total_ : 0.0f);
  ImGui::SetCursorScreenPos(origen_);
  ImGui::Dummy(ImVec2(std::max(1.0f, ancho), (y_ - origen_.y) + alto_linea_));
}

}  // namespace controles_ui::disposicion
