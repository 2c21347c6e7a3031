/*
 * Lets the user edit four interface values in the panel's own state and compares them with the
 * active configuration in each frame drawn. The comparison runs after the controls have written
 * their edits, so the button follows a change within the same frame. A click hands over a copy of
 * the whole configuration with those four fields replaced.
 */
#include "paneles/funciones/config_sistema.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/piezas.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/interfaz.hpp"
#include "paneles/funciones/funciones.hpp"
#include "sistema/config_interfaz.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::config_sistema {

namespace piezas = controles_ui::piezas;

namespace {

/// The zoom in hundredths, its two-decimal value.
long centesimas_zoom(float v) { return std::lround(static_cast<double>(v) * 100.0); }

}  // namespace

bool aplicar_habilitado(const Funciones& f, const modelo::interfaz::Configuracion& a) {
  // The zoom is compared in hundredths, so float noise from the slider's 0.01 steps does not count
  // as an edit: 1.004 and 1.0 both round to 100, while 1.01 gives 101. The bar width gets no such
  // rounding.
  return f.sin_teclado != a.sin_teclado || centesimas_zoom(f.factoraje_zoom) != centesimas_zoom(a.factoraje_zoom) ||
         f.pantalla_resistiva != a.pantalla_resistiva || f.ancho_barra_scroll != a.ancho_barra_scroll;
}

modelo::interfaz::Configuracion editada(const Funciones& f, const ::sistema::Contexto& ctx) {
  // Starting from the active configuration keeps the values of the fields this panel does not
  // edit.
  modelo::interfaz::Configuracion c = ctx.sistema.config_interfaz->copia();
  c.sin_teclado = f.sin_teclado;
  c.factoraje_zoom = f.factoraje_zoom;
  c.pantalla_resistiva = f.pantalla_resistiva;
  c.ancho_barra_scroll = f.ancho_barra_scroll;
  return c;
}

void aplicar(const Funciones& f, const ::sistema::Contexto& ctx) {
  ::sistema::lanzar_fijar_config_interfaz(ctx, editada(f, ctx));
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
}

void mostrar(std::string_view titulo, const ::sistema::Contexto& ctx, Funciones& f) {
  controles_ui::registro::Ambito a("interfaz");
  controles_ui::etiqueta(titulo, 20);
  controles_ui::espacio(15);
  const float ancho = piezas::ancho_deslizadores(ImGui::GetContentRegionAvail().x);
  controles_ui::etiqueta(::sistema::texto(ctx, 30));
  piezas::deslizador("zoom", ancho, f.factoraje_zoom, 0.5, 1.5, 0.01);
  // ImGui takes the widget's identity from the part after ###, so the label can change with the
  // language and the box stays the same widget.
  controles_ui::casilla(fmt::format("{}###resistiva", ::sistema::texto(ctx, 258)), f.pantalla_resistiva);
  controles_ui::espacio(10);
  if (f.pantalla_resistiva) controles_ui::etiqueta(::sistema::texto(ctx, 259));
  piezas::fila_ancho_barra(f.pantalla_resistiva, ancho, f.ancho_barra_scroll);
  controles_ui::casilla(fmt::format("{}###teclado", ::sistema::texto(ctx, 98)), f.sin_teclado);
  controles_ui::espacio(20);
  const bool habilitado = aplicar_habilitado(f, ctx.sistema.config_interfaz->copia());
  ImGui::PushStyleColor(ImGuiCol_Text, habilitado ? ImVec4(0, 0, 0, 1) : ImVec4(220 / 255.f, 220 / 255.f, 220 / 255.f, 1));
  const bool clic = controles_ui::boton_habilitado(fmt::format("{}###aplicar", ::sistema::texto(ctx, 97)), habilitado);
  // Nothing to apply reads as a faded light grey on the button, a pair
  // below the 3:1 floor kept on purpose.
  if (!habilitado) controles_ui::registro::excepcion("nothing to apply: its text is RGB 220, 220, 220 on the disabled button");
  ImGui::PopStyleColor();
  // The click is checked against `habilitado` as well, so with nothing edited no change is
  // launched.
  if (clic && habilitado) aplicar(f, ctx);
}

}  // namespace paneles::funciones::config_sistema
