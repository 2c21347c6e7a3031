#include "paneles/funciones/registrar_huellas.hpp"

#include <string>

#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::registrar_huellas {

RegistroHuellas nuevo(std::uint8_t tipo) {
  RegistroHuellas r;
  r.tipo = tipo;
  return r;
}

void mostrar(RegistroHuellas& r, const ::sistema::Contexto& ctx) {
  controles_ui::modal(*ctx.capas_modal, "modal registro huellas", [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] {
      controles_ui::registro::Ambito a("huellas");
      controles_ui::etiqueta(::sistema::texto(ctx, r.tipo == 0 ? 65 : 66), 22);
      controles_ui::espacio(10);
      if (controles_ui::boton(std::string(::sistema::texto(ctx, 6)) + "###regresar")) r.cerrar = true;
    });
  });
}

}  // namespace paneles::funciones::registrar_huellas
