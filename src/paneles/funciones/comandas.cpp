#include "paneles/funciones/comandas.hpp"

#include <utility>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/vireon/cliente.hpp"
#include "modelo/pisos.hpp"
#include "paneles/menu_principal.hpp"
#include "sistema/contadores.hpp"
#include "sistema/hilos.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::comandas {

namespace dsp = controles_ui::disposicion;

DireccionOrd valor_editor(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino) {
  DireccionOrd v;
  v.origen = origen;
  v.destino = destino;
  auto pisos = ctx.sistema.pisos->bloquear();
  if (!pisos->empty()) v.piso = pisos->begin()->second.id;
  return v;
}

namespace {

std::uint32_t titulo_editor(const DireccionOrd& v) {
  if (v.origen == Origenes::Terminales) return v.destino == Destinos::Impresoras ? 60 : 62;
  return v.destino == Destinos::Impresoras ? 61 : 63;
}

}  // namespace

void abrir_editor(const ::sistema::Contexto& ctx, const DireccionOrd& valor) {
  PantallaPendiente p(::sistema::clonar_contexto(ctx), titulo_editor(valor));
  p.editor = valor;
  interface::cambiar_pantalla(ctx, std::move(p));
}

void abrir_editor_cliente(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino) {
  librerias::vireon::cliente::cambio_sincronizado(ctx,
                                                  [&] { abrir_editor(ctx, valor_editor(ctx, origen, destino)); });
}

void entrada_editor(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino) {
  if (::sistema::es_servidor_local(ctx)) {
    abrir_editor(ctx, valor_editor(ctx, origen, destino));
    return;
  }
  (void)::sistema::lanzar_trabajo(
      ctx, [origen, destino](const ::sistema::Contexto& c) { abrir_editor_cliente(c, origen, destino); });
}

void abrir_cuentas_cerradas(const ::sistema::Contexto& ctx, const librerias::tiempo::Fecha& dob) {
  PantallaPendiente p(::sistema::clonar_contexto(ctx), 57);
  p.fecha = dob;
  interface::cambiar_pantalla(ctx, std::move(p));
}

void PantallaPendiente::mostrar(::sistema::Contexto&) {
  const ::sistema::Contexto& ctx = ctx_;
  controles_ui::registro::Ambito a("pendiente");
  dsp::panel_central("pendiente", dsp::opciones_panel(std::nullopt, dsp::Margen::igual(20)), [&] {
    if (controles_ui::boton(std::string(::sistema::texto(ctx, 6)) + "###regresar"))
      interface::cambiar_pantalla(ctx, menu_principal::PantallaMenu::nueva(ctx, false));
    controles_ui::etiqueta(::sistema::texto(ctx, titulo), controles_ui::fuentes::kTitulo);
  });
}

}  // namespace paneles::funciones::comandas
