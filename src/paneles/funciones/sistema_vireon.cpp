#include "paneles/funciones/sistema_vireon.hpp"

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

bool titulo_estado_vireon(const ::sistema::Contexto& ctx) {
  bool regresar = false;
  controles_ui::disposicion::Fila fila("titulo estado vireon", controles_ui::disposicion::Direccion::derecha_izquierda);
  fila.item([&] { regresar = controles_ui::boton(std::string(::sistema::texto(ctx, 6)) + "###regresar vireon"); });
  fila.item([&] { controles_ui::espacio_h(8); });
  fila.item([&] { controles_ui::etiqueta(::sistema::texto(ctx, 256), controles_ui::fuentes::kTitulo2); });
  return regresar;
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
