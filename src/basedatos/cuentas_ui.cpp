#include "basedatos/cuentas_ui.hpp"

#include <fmt/format.h>

#include "controles_ui/disposicion.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::cuentas {

void ui_con_layout(sistema::Contexto& ctx,
                   const std::function<void(controles_ui::desplazamiento::FilaHorizontal&)>& contenido) {
  const bool resistiva = ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
  controles_ui::desplazamiento::Opciones op;
  op.horizontal = true;
  op.vertical = false;
  op.encoger_ancho = true;
  op.encoger_alto = true;
  op.arrastre = !resistiva;
  // Several strips in one scope get ids of their own, in drawing order.
  const int n = controles_ui::desplazamiento::ocurrencia("##franja");
  controles_ui::desplazamiento::area(n == 0 ? std::string("franja") : fmt::format("franja_{}", n), op, [&] {
    // Right to left inside a right-to-left row: the first item at the right end.
    controles_ui::desplazamiento::FilaHorizontal fila(controles_ui::disposicion::en_fila_derecha_izquierda());
    contenido(fila);
  });
}

}  // namespace basedatos::cuentas
