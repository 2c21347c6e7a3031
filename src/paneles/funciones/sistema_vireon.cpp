#include "paneles/funciones/sistema_vireon.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include <imgui.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::sistema {

void columna_estado_vireon(const std::function<void()>& cuerpo) {
  ImGui::BeginGroup();
  cuerpo();
  ImGui::EndGroup();
}

bool titulo_estado_vireon(const ::sistema::Contexto& ctx, float ancho) {
  // Placed by the widths measured now within `ancho`, never by the
  // window's: the dialog fits its content and would grow after its own row.
  const ImVec2 c = ImGui::GetCursorScreenPos();
  const ImGuiStyle& st = ImGui::GetStyle();
  const std::string regresar = std::string(::sistema::texto(ctx, 6)) + "###regresar vireon";
  float x = c.x + ancho -
            (ImGui::CalcTextSize(controles_ui::texto_imgui(regresar).c_str(), nullptr, true).x + 2 * st.FramePadding.x);
  ImGui::BeginGroup();
  ImGui::SetCursorScreenPos(ImVec2(x, c.y));
  const bool clic = controles_ui::boton(regresar);
  const std::string_view titulo = ::sistema::texto(ctx, 256);
  float ancho_titulo = 0;
  float alto_titulo = 0;
  {
    controles_ui::fuentes::AmbitoFuente f(controles_ui::fuentes::kTitulo2);
    ancho_titulo = ImGui::CalcTextSize(controles_ui::texto_imgui(titulo).c_str()).x;
    alto_titulo = ImGui::GetTextLineHeight();
  }
  x = std::max(c.x, x - (st.ItemSpacing.x + 8 + st.ItemSpacing.x + ancho_titulo));
  ImGui::SetCursorScreenPos(ImVec2(x, c.y + std::max(0.0f, (ImGui::GetFrameHeight() - alto_titulo) / 2)));
  controles_ui::etiqueta(titulo, controles_ui::fuentes::kTitulo2);
  ImGui::EndGroup();
  return clic;
}

void area_clientes_vireon(const ::sistema::Contexto& ctx, const std::function<void()>& filas) {
  controles_ui::desplazamiento::Opciones op;
  op.arrastre = !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
  controles_ui::desplazamiento::area("clientes vireon", op, [&] {
    ImGui::BeginGroup();
    filas();
    ImGui::EndGroup();
  });
}

}  // namespace paneles::funciones::sistema
