#include "paneles/funciones/config_sistema.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/interfaz.hpp"
#include "paneles/funciones/funciones.hpp"
#include "sistema/config_interfaz.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::config_sistema {

namespace {

/// The zoom in hundredths, its two-decimal value.
long centesimas_zoom(float v) { return std::lround(static_cast<double>(v) * 100.0); }

}  // namespace

bool aplicar_habilitado(const Funciones& f, const modelo::interfaz::Configuracion& a) {
  return f.sin_teclado != a.sin_teclado || centesimas_zoom(f.factoraje_zoom) != centesimas_zoom(a.factoraje_zoom) ||
         f.pantalla_resistiva != a.pantalla_resistiva || f.ancho_barra_scroll != a.ancho_barra_scroll;
}

modelo::interfaz::Configuracion editada(const Funciones& f, const ::sistema::Contexto& ctx) {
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

void ajustar_paso(float& v, float min, float max, float paso) {
  // Whole steps counted as an integer and divided once: n / 100 is the
  // float nearest to the two-decimal text, as the stored value is.
  const double por_unidad = std::round(1.0 / static_cast<double>(paso));
  const double pasos = std::round(static_cast<double>(v) * por_unidad);
  v = std::clamp(static_cast<float>(pasos / por_unidad), min, max);
}

namespace {

/// A slider over `v` from `min` to `max` in steps of `paso`; true when moved.
bool deslizador_config(std::string_view id, float ancho, float& v, float min, float max, float paso,
                       const char* formato) {
  ImGui::PushItemWidth(ancho);
  const std::string etiqueta = fmt::format("##{}", id);
  bool cambio = ImGui::SliderFloat(etiqueta.c_str(), &v, min, max, formato);
  ImGui::PopItemWidth();
  if (cambio) ajustar_paso(v, min, max, paso);
  controles_ui::registro::anotar(fmt::format("###{}", id), "deslizador", cambio);
  return cambio;
}

}  // namespace

void mostrar(std::string_view titulo, const ::sistema::Contexto& ctx, Funciones& f) {
  controles_ui::registro::Ambito a("interfaz");
  controles_ui::etiqueta(titulo, 20);
  controles_ui::espacio(15);
  const float ancho = std::clamp(0.4f * ImGui::GetContentRegionAvail().x, 80.0f, 300.0f);
  controles_ui::etiqueta(::sistema::texto(ctx, 30));
  deslizador_config("zoom", ancho, f.factoraje_zoom, 0.5f, 1.5f, 0.01f, "%.2f");
  controles_ui::casilla(fmt::format("{}###resistiva", ::sistema::texto(ctx, 258)), f.pantalla_resistiva);
  controles_ui::espacio(10);
  if (f.pantalla_resistiva) {
    controles_ui::etiqueta(::sistema::texto(ctx, 259));
    deslizador_config("ancho_barra", ancho, f.ancho_barra_scroll, 2.0f, 30.0f, 1.0f, "%.0f");
  }
  controles_ui::casilla(fmt::format("{}###teclado", ::sistema::texto(ctx, 98)), f.sin_teclado);
  controles_ui::espacio(20);
  const bool habilitado = aplicar_habilitado(f, ctx.sistema.config_interfaz->copia());
  ImGui::PushStyleColor(ImGuiCol_Text, habilitado ? ImVec4(0, 0, 0, 1) : ImVec4(220 / 255.f, 220 / 255.f, 220 / 255.f, 1));
  const bool clic = controles_ui::boton_habilitado(fmt::format("{}###aplicar", ::sistema::texto(ctx, 97)), habilitado);
  // Nothing to apply reads as a faded light grey on the button, a pair
  // below the 3:1 floor kept on purpose.
  if (!habilitado) controles_ui::registro::excepcion("nothing to apply: its text is RGB 220, 220, 220 on the disabled button");
  ImGui::PopStyleColor();
  if (clic && habilitado) aplicar(f, ctx);
}

}  // namespace paneles::funciones::config_sistema
