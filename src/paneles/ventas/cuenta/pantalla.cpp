#include "paneles/ventas/cuenta/pantalla.hpp"

#include <algorithm>
#include <chrono>

#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/pandora.hpp"
#include "paneles/ventas/cuenta/marco_cuenta.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta {

namespace dsp = controles_ui::disposicion;

namespace {

// The frame of the screen's central panel, and of its bottom bar.
constexpr dsp::OpcionesPanel kPanelComun{std::nullopt, dsp::Margen::igual(8), 20};
constexpr dsp::Margen kMargenBarra = dsp::Margen::simetrico(8, 2);
constexpr float kAltoMinimoBarra = 20;

// A selectable label; true in the frame it is clicked.
bool seleccionable(const std::string& etiqueta, bool elegido) {
  const std::string t = controles_ui::texto_imgui(etiqueta);
  const bool clic = ImGui::Selectable(t.c_str(), elegido, 0, ImVec2(ImGui::CalcTextSize(t.c_str(), nullptr, true).x, 0));
  controles_ui::registro::anotar(etiqueta, "opcion", clic);
  return clic;
}

}  // namespace

void PantallaCuenta::mostrar(sistema::Contexto& ctx) {
  dsp::panel_central("pantalla cuenta", kPanelComun, [&] { contenido_central(*this, ctx); });
}

bool pertenece(const basedatos::cuentas::Cuenta& cuenta, const std::optional<modelo::pisos::Mesa>& mesa,
               std::int32_t id_disp) {
  if (cuenta.cerrado) return false;
  if (mesa) return cuenta.ms == mesa->id;
  return cuenta.ms == 0 && !cuenta.precuenta && cuenta.registro.trm == id_disp;
}

void panel(PantallaCuenta& pantalla, sistema::Contexto& ctx) {
  // The bottom bar sits at the foot of the area, under a separator line, as
  // high as its content was last frame (at least 20); the area above it is
  // the body's. It is drawn in the area's own window, so it stays above
  // whatever the window holds.
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID clave = ImGui::GetID("##alto barra inferior cuenta");
  const float previo = mem->GetFloat(clave, kAltoMinimoBarra);
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const ImVec2 disp = ImGui::GetContentRegionAvail();
  const float alto = std::clamp(previo, kAltoMinimoBarra, std::max(kAltoMinimoBarra, disp.y));
  const float y = inicio.y + std::max(0.0f, disp.y - alto);
  ImGui::GetWindowDrawList()->AddLine(ImVec2(inicio.x, y), ImVec2(inicio.x + disp.x, y),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
  ImGui::SetCursorScreenPos(ImVec2(inicio.x, y));
  float medido = 0;
  {
    controles_ui::registro::Ambito ambito("cuenta barra inferior");
    ImGui::BeginGroup();
    dsp::marco(kMargenBarra, std::nullopt, [&] { barra_inferior(pantalla, ctx); });
    ImGui::EndGroup();
    medido = std::max(kAltoMinimoBarra, ImGui::GetItemRectSize().y);
  }
  if (medido != previo) {
    mem->SetFloat(clave, medido);
    controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
  }
  ImGui::SetCursorScreenPos(inicio);

  if (pantalla.id_por_cargar) {
    // The account chosen is shown when it is still open; an account that
    // left the map in the meantime keeps the one shown.
    const std::string id = std::move(*pantalla.id_por_cargar);
    pantalla.id_por_cargar.reset();
    if (ctx.sistema.cuentas->bloquear()->buscar(id)) pantalla.id_cuenta = id;
  }
}

void panel_crear_cuenta(sistema::Contexto& ctx, PantallaCuenta& pantalla) {
  if (controles_ui::boton(std::string(sistema::texto(ctx, 19)) + "###crear cuenta")) pantalla.crear_pedido = true;
}

void fila_cuentas(sistema::Contexto& ctx, PantallaCuenta& pantalla,
                  controles_ui::desplazamiento::FilaHorizontal& fila) {
  const std::int32_t id_disp = ctx.pandora->bloquear()->id_disp;
  struct Pestana {
    std::string id, nom;
  };
  std::vector<Pestana> pestanas;
  {
    // The map before any account, each account briefly.
    auto cuentas = ctx.sistema.cuentas->bloquear();
    for (const auto& [id, parte] : *cuentas) {
      auto c = parte->bloquear();
      if (pertenece(*c, pantalla.mesa, id_disp)) pestanas.push_back({id, c->nom});
    }
  }
  for (const Pestana& p : pestanas) {
    controles_ui::registro::Ambito ambito("cuenta " + p.id);
    fila.item([&] {
      if (seleccionable(p.nom, p.id == pantalla.id_cuenta)) pantalla.id_por_cargar = p.id;
    });
  }
}

}  // namespace paneles::ventas::cuenta
