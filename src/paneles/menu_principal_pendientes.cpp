/*
 * Draws a panel's title as one heading label, leaving the region unused, and passes the
 * external-app list refresh on to the pre-accounts module.
 */
#include "paneles/menu_principal_pendientes.hpp"

#include "basedatos/precuentas_nube.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/widgets.hpp"

namespace paneles::menu_principal {

void PanelPendiente::mostrar(controles_ui::disposicion::Rect, const sistema::Contexto&) {
  controles_ui::etiqueta(texto_, controles_ui::fuentes::kTitulo);
}

void tarea_prepagos(const sistema::Contexto& ctx) { basedatos::precuentas::refrescar_listas(ctx); }

}  // namespace paneles::menu_principal
