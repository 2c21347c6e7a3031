#include "controles_ui/registro.hpp"

#include <string>
#include <utility>

#include <imgui_internal.h>

namespace controles_ui::registro {

namespace {
struct Estado {
  bool activo = false;
  std::vector<Entrada> actual;
  std::vector<Entrada> anterior;
  std::vector<std::string> ruta;
};
Estado& estado() {
  static Estado e;
  return e;
}
}  // namespace

void activar(bool si) {
  Estado& e = estado();
  e.activo = si;
  e.actual.clear();
  e.anterior.clear();
  e.ruta.clear();
}

bool activo() { return estado().activo; }

void comenzar_cuadro() {
  Estado& e = estado();
  if (!e.activo) return;
  e.anterior = std::move(e.actual);
  e.actual.clear();
  e.ruta.clear();
}

const std::vector<Entrada>& actual() { return estado().actual; }
const std::vector<Entrada>& anterior() { return estado().anterior; }

std::string_view parte_id(std::string_view etiqueta) {
  const auto p = etiqueta.find("###");
  if (p != std::string_view::npos) return etiqueta.substr(p + 3);
  return etiqueta;
}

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

void anotar_entrada(Entrada e) {
  if (!estado().activo) return;
  estado().actual.push_back(std::move(e));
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
  e.id = g.LastItemData.ID;
  e.min = g.LastItemData.Rect.Min;
  e.max = g.LastItemData.Rect.Max;
  e.activado = activado;
  e.flotando = ImGui::IsItemHovered();
  e.deshabilitado = (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
  e.ventana = g.CurrentWindow ? g.CurrentWindow->Name : "";
  estado().actual.push_back(std::move(e));
}

void empujar_segmento(std::string_view segmento) {
  if (estado().activo) estado().ruta.emplace_back(segmento);
}

void sacar_segmento() {
  if (estado().activo && !estado().ruta.empty()) estado().ruta.pop_back();
}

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
