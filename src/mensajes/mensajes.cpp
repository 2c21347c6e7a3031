#include "mensajes/mensajes.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "controles_ui/simbolos.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/utf8.hpp"

namespace mensajes {

namespace {

constexpr float kFundido = 100;   // ms of fade-in
constexpr float kSalida = 200;    // ms of fade-out
constexpr float kTamTexto = 19;
const ImVec2 kMargenInterior(20, 15);
const ImVec2 kMargenExterior(55, 10);

void poner(ColaMensajes& cola, Color color, std::string texto, std::optional<float> duracion,
           const librerias::Reloj& reloj) {
  // A text from outside may be of any length: the toast shows its start,
  // standard error gets it whole (up to 64 KiB).
  if (librerias::utf8::excede(texto)) {
    const std::string_view entero = librerias::utf8::prefijo(texto);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(entero.size()), entero.data());
    texto = librerias::utf8::recortar(texto);
  }
  const librerias::Instante ahora = reloj.ahora();
  Mensaje m;
  m.temporal = duracion.has_value();
  m.duracion_ms = duracion.value_or(0.0f);
  m.texto = std::move(texto);
  m.creado = ahora;
  m.desfase_seg = reloj.desfase_local(ahora);
  m.color = color;
  auto g = cola.bloquear();
  auto& lista = g->mensajes;
  for (auto it = lista.begin(); it != lista.end(); ++it) {
    Mensaje& igual = *it;
    if (igual.cerrado || igual.color != m.color || igual.texto != m.texto) continue;
    // Shown again: at full opacity once faded in, its lifetime from now on;
    // a toast that waits for its click keeps waiting.
    const auto fundido = std::chrono::milliseconds(static_cast<int>(kFundido));
    if (ahora - igual.creado >= fundido) {
      igual.creado = ahora - fundido;
      igual.desfase_seg = m.desfase_seg;
    }
    igual.temporal = igual.temporal && m.temporal;
    igual.duracion_ms = std::max(igual.duracion_ms, m.duracion_ms);
    // The newest post: last in the queue, as a new toast would be.
    std::rotate(it, it + 1, lista.end());
    return;
  }
  m.serie = g->siguiente++;
  lista.push_back(std::move(m));
  // Past the cap the oldest toast that times out goes: one without a
  // lifetime waits to be acknowledged and goes only when every toast held
  // is of that kind.
  while (lista.size() > kMaxMensajes) {
    auto fuera = std::find_if(lista.begin(), lista.end(), [](const Mensaje& x) { return x.temporal; });
    lista.erase(fuera == lista.end() ? lista.begin() : fuera);
  }
}

// A soft shadow: rings of decreasing opacity around the box.
void sombra(ImDrawList* dl, ImVec2 min, ImVec2 max, float redondeo, float opac) {
  const ImVec2 kDesplazamiento(2, 2);
  constexpr float kDifuminado = 8, kExtension = 2, kAlfa = 60;
  min = ImVec2(min.x + kDesplazamiento.x - kExtension, min.y + kDesplazamiento.y - kExtension);
  max = ImVec2(max.x + kDesplazamiento.x + kExtension, max.y + kDesplazamiento.y + kExtension);
  constexpr int kPasos = 4;
  for (int i = kPasos; i >= 1; --i) {
    const float e = kDifuminado * 0.5f * static_cast<float>(i) / kPasos;
    const Color c = controles_ui::multiplicar(Color{0, 0, 0, static_cast<std::uint8_t>(kAlfa / kPasos)}, opac);
    dl->AddRectFilled(ImVec2(min.x - e, min.y - e), ImVec2(max.x + e, max.y + e),
                      controles_ui::imgui_premultiplicado(c), redondeo + e);
  }
}

}  // namespace

std::shared_ptr<ColaMensajes> cola_proceso() {
  static const std::shared_ptr<ColaMensajes> cola = std::make_shared<ColaMensajes>();
  return cola;
}

void agregar(ColaMensajes& cola, Color color, std::string texto, std::optional<float> duracion_ms,
             const librerias::Reloj& reloj) {
  poner(cola, color, std::move(texto), duracion_ms, reloj);
  // Posted from any thread: the toast shows on the next frame.
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
}

void agregar_str(ColaMensajes& cola, Color color, std::string_view texto,
                 std::optional<float> duracion_ms, const librerias::Reloj& reloj) {
  poner(cola, color, std::string(texto), duracion_ms, reloj);
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
}

namespace {

/// When the toast's look changes next: none while it waits for its click.
std::optional<std::chrono::milliseconds> proximo_cambio(const Mensaje& m, librerias::Instante ahora) {
  constexpr auto kCuadro = std::chrono::milliseconds(16);
  const auto ms = static_cast<float>(std::chrono::duration_cast<std::chrono::milliseconds>(ahora - m.creado).count());
  if (ms < kFundido) return kCuadro;
  if (!m.temporal) return std::nullopt;  // shown whole until clicked
  if (ms < m.duracion_ms) return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(m.duracion_ms - ms)));
  if (ms < m.duracion_ms + kSalida) return kCuadro;
  return std::chrono::milliseconds(0);  // faded: it goes on the next frame
}

}  // namespace

float opacidad(Mensaje& m, librerias::Instante ahora) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ahora - m.creado).count();
  const float transcurrido = static_cast<float>(ms);
  float o;
  if (transcurrido < kFundido) {
    o = transcurrido / kFundido;
  } else if (m.temporal) {
    if (m.duracion_ms > transcurrido) {
      o = 1.0f;
    } else {
      const float pasado = transcurrido - m.duracion_ms;
      if (pasado < kSalida) {
        o = (kSalida - pasado) / kSalida;
      } else {
        m.cerrado = true;
        o = 0.0f;
      }
    }
  } else {
    o = 1.0f;
  }
  // A clock set back makes the elapsed time negative: the toast stays
  // invisible until the clock passes its posting instant again.
  return std::clamp(o, 0.0f, 1.0f);
}

void etiqueta_mensaje(const std::string& texto, float opac, float ancho_max) {
  const Color blanco = controles_ui::multiplicar(controles_ui::rgb(255, 255, 255), opac);
  ImGui::PushStyleColor(ImGuiCol_Text, controles_ui::imgui_vec4(controles_ui::a_recta(blanco)));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ancho_max);
  ImGui::TextUnformatted(texto.data(), texto.data() + texto.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void mostrar(ColaMensajes& cola, const librerias::Reloj& reloj) {
  auto g = cola.bloquear();
  auto& lista = g->mensajes;
  // Closed toasts go first: an area drawn empty would keep a size of its own
  // and show the next toast outside it.
  std::erase_if(lista, [](const Mensaje& m) { return m.cerrado; });
  if (lista.empty()) return;
  const librerias::Instante ahora = reloj.ahora();
  // Frames while a toast fades in or out; a toast shown whole asks for
  // the one frame at which its fade-out starts, and none while it waits for
  // its click.
  for (const Mensaje& m : lista)
    if (auto plazo = proximo_cambio(m, ahora)) controles_ui::redibujo::pedir(*plazo);

  // Every box is measured before the area opens, and the area is given the
  // size they take in this frame: sized by its last frame's content, it cut
  // a toast just added (or one shown after none) for a frame.
  const float ancho_pantalla = ImGui::GetMainViewport()->Size.x;
  const float ancho_texto =
      std::max(50.0f, ancho_pantalla - 2 * (kMargenExterior.x + kMargenInterior.x));
  std::vector<std::string> textos;
  std::vector<ImVec2> tam_textos;
  textos.reserve(lista.size());
  tam_textos.reserve(lista.size());
  ImVec2 area(0, 30);
  {
    controles_ui::fuentes::AmbitoFuente fuente(kTamTexto);
    for (const Mensaje& m : lista) {
      textos.push_back(controles_ui::texto_imgui(m.texto));
      const ImVec2 t = ImGui::CalcTextSize(textos.back().c_str(), nullptr, false, ancho_texto);
      tam_textos.push_back(t);
      area.x = std::max(area.x, t.x + 2 * (kMargenInterior.x + kMargenExterior.x));
      area.y += t.y + 2 * (kMargenInterior.y + kMargenExterior.y);
    }
  }

  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(area);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // The area itself lets the pointer through: only the toasts' boxes (each
  // a child window of exactly its box) take it, so the 30 points above them,
  // their margins and the gaps between them never hide what is below (the
  // top bars' "Regresar" lies under them).
  ImGui::Begin(kAreaMensajes, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMouseInputs);
  ImGui::PopStyleVar(2);
  controles_ui::primer_plano(ImGui::GetCurrentWindow()->ID);
  controles_ui::registro::empujar_segmento("mensajes");
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::Dummy(ImVec2(0, 30));
  for (std::size_t i = 0; i < lista.size(); ++i) {
    Mensaje& m = lista[i];
    const float o = opacidad(m, ahora);
    controles_ui::fuentes::AmbitoFuente fuente(kTamTexto);
    const std::string& texto = textos[i];
    const ImVec2 tam_texto = tam_textos[i];
    const ImVec2 arriba = ImGui::GetCursorScreenPos();
    const ImVec2 min(arriba.x + kMargenExterior.x, arriba.y + kMargenExterior.y);
    const ImVec2 max(min.x + tam_texto.x + 2 * kMargenInterior.x,
                     min.y + tam_texto.y + 2 * kMargenInterior.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    sombra(dl, min, max, 2, o);
    dl->AddRectFilled(min, max, controles_ui::imgui_premultiplicado(controles_ui::multiplicar(m.color, o)), 2);
    // The box is a window of its own that takes the pointer; its text and its
    // click are inside it.
    ImGui::SetCursorScreenPos(min);
    ImGui::PushID(static_cast<int>(m.serie & 0x7FFFFFFF));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild("##caja", ImVec2(max.x - min.x, max.y - min.y), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGui::SetCursorScreenPos(ImVec2(min.x + kMargenInterior.x, min.y + kMargenInterior.y));
    etiqueta_mensaje(texto, o, ancho_texto);
    // The whole box takes the click.
    ImGui::SetCursorScreenPos(min);
    const bool clic = ImGui::InvisibleButton("##mensaje", ImVec2(max.x - min.x, max.y - min.y));
    controles_ui::registro::Entrada e;
    e.ruta = "mensajes/" + std::to_string(m.serie);
    e.etiqueta = m.texto;
    e.clase = "mensaje";
    e.id = GImGui->LastItemData.ID;
    e.min = min;
    e.max = max;
    e.activado = clic;
    e.flotando = ImGui::IsItemHovered();
    e.ventana = ImGui::GetCurrentWindow()->Name;
    controles_ui::registro::anotar_entrada(std::move(e));
    // White on the toast's colour, once faded in (a fading toast is on its
    // way in or out). Green and amber are the toasts' own colours, whose
    // white text falls short of 3:1 (2.15:1 and 2.29:1): kept as given.
    if (o >= 1.0f) {
      controles_ui::registro::colores(ImVec4(1, 1, 1, 1), controles_ui::imgui_vec4(m.color));
      if (m.color == kVerde || m.color == kAmbar)
        controles_ui::registro::excepcion("white on the toasts' own green or amber, below 3:1, kept as given");
    }
    ImGui::EndChild();
    ImGui::PopID();
    if (clic) m.cerrado = true;
    ImGui::Dummy(ImVec2(max.x - arriba.x + kMargenExterior.x, kMargenExterior.y));
  }
  ImGui::PopStyleVar();
  controles_ui::registro::sacar_segmento();
  ImGui::End();
}

}  // namespace mensajes
