/*
 * Turns a fixed table of report sections into the buttons the operator may use, and a click into a
 * change of screen. The sub-panel keeps no list of its own: on each frame it draws the heading,
 * filters the table by permission again and draws what is left. The clicked button's report value
 * picks the screen, which is built with a new state and given to the screen switch.
 */
#include "paneles/menu_principal_reportes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/fuentes.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "paneles/reportes/asistencias_por_empleado.hpp"
#include "paneles/reportes/cuentas_por_usuario.hpp"
#include "paneles/reportes/productos_vendidos.hpp"
#include "paneles/reportes/ventas_generales.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace paneles::menu_principal {

namespace dsp = controles_ui::disposicion;

namespace {

// The button array has a fixed size so that the table can be constexpr. A section with fewer than
// three buttons leaves the remaining slots with an empty permission, so loops must stop at
// num_botones; a fourth button needs a wider array.
struct SeccionFija {
  std::string_view permiso;
  std::uint32_t titulo;
  std::array<BotonReporte, 3> botones;
  std::size_t num_botones;
};

constexpr std::array<SeccionFija, 2> kSecciones = {{
    {"rep.resum",
     272,
     {{{"rep.resum.vnt", 273, Reporte::VentasGenerales},
       {"rep.resum.mix", 274, Reporte::ProductosVendidos},
       {"rep.resum.emp_mesa", 276, Reporte::CuentasPorUsuario}}},
     3},
    {"rep.emp", 277, {{{"rep.emp.asist", 278, Reporte::AsistenciasPorEmpleado}}}, 1},
}};

}  // namespace

std::vector<SeccionReporte> secciones_visibles(const sistema::Contexto& ctx) {
  std::vector<SeccionReporte> v;
  for (const auto& s : kSecciones) {
    if (!sistema::tiene_permiso(ctx, s.permiso)) continue;
    SeccionReporte sec{s.titulo, {}};
    for (std::size_t i = 0; i < s.num_botones; ++i)
      if (sistema::tiene_permiso(ctx, s.botones[i].permiso)) sec.botones.push_back(s.botones[i]);
    // The section is kept even when none of its buttons passed, so its heading can appear with no
    // buttons under it.
    v.push_back(std::move(sec));
  }
  return v;
}

void abrir_reporte(const sistema::Contexto& ctx, Reporte reporte) {
  namespace r = paneles::reportes;
  // There is no default case, so a compiler with switch warnings on can point out a new report
  // that lacks its case here.
  switch (reporte) {
    case Reporte::VentasGenerales:
      interface::cambiar_pantalla(ctx, r::ventas_generales::VentasGenerales(r::ventas_generales::nuevo(ctx)));
      return;
    case Reporte::ProductosVendidos:
      interface::cambiar_pantalla(ctx, r::productos_vendidos::ProductosVendidos(r::productos_vendidos::nuevo(ctx)));
      return;
    case Reporte::CuentasPorUsuario:
      interface::cambiar_pantalla(ctx,
                                  r::cuentas_por_usuario::CuentasPorUsuario(r::cuentas_por_usuario::nuevo(ctx)));
      return;
    case Reporte::AsistenciasPorEmpleado:
      interface::cambiar_pantalla(
          ctx, r::asistencias_por_empleado::AsistenciasPorEmpleado(r::asistencias_por_empleado::nuevo(ctx)));
      return;
  }
}

namespace {
constexpr float kAltoMinimoTituloReportes = 20;
}  // namespace

void MenuReportes::mostrar(dsp::Rect, const sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("reportes");
  // The heading strip across the body, at least 20 high: "Reportes" in the
  // heading style.
  {
    // The strip's height is known only after the label is drawn, so the start is kept, the bottom
    // is read from the last item, and the cursor goes back to lay one Dummy over the whole strip.
    // A bottom 15 below the start gives a height of 20; one 38 below gives 38.
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const float ancho = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    dsp::marco(dsp::Margen::igual(10), std::nullopt, [&] {
      controles_ui::etiqueta(sistema::texto(ctx, 271), controles_ui::fuentes::kTitulo);
    });
    const float alto = std::max(kAltoMinimoTituloReportes, ImGui::GetItemRectMax().y - inicio.y);
    ImGui::SetCursorScreenPos(inicio);
    ImGui::Dummy(ImVec2(ancho, alto));
  }
  // The sections line up with the heading, 10 points in.
  controles_ui::area_desplazable(ctx, "lista_reportes", [&] {
    dsp::marco(dsp::Margen{10, 10, 0, 10}, std::nullopt, [&] { secciones(ctx); });
  });
}

void MenuReportes::secciones(const sistema::Contexto& ctx) {
  for (const SeccionReporte& s : secciones_visibles(ctx)) {
    // Keyed by the title's text row and not by position, so a section keeps its key whichever
    // other sections the operator sees.
    controles_ui::registro::Ambito as(static_cast<int>(s.titulo));
    controles_ui::espacio(8);
    controles_ui::etiqueta_rica(controles_ui::TextoRico(std::string(sistema::texto(ctx, s.titulo)), 22, std::nullopt,
                                                        controles_ui::fuentes::Familia::ubuntu_bold));
    controles_ui::espacio(6);
    {
      dsp::Fila fila("botones", dsp::Direccion::envolvente);
      for (const BotonReporte& b : s.botones) {
        fila.item([&] {
          controles_ui::fuentes::AmbitoFuente f(16);
          // 175 wide, or as wide as its label needs where a language's is longer.
          const std::string_view visible = sistema::texto(ctx, b.texto);
          // Measured after the size 16 font is set, so the width matches the label as drawn. With
          // a frame padding of 8, a label 120 wide needs 136 and the button stays at 175; one 170
          // wide gives 186.
          const float etiqueta = ImGui::CalcTextSize(controles_ui::texto_imgui(visible).c_str()).x;
          const float ancho = std::max(175.0f, std::ceil(etiqueta + 2 * ImGui::GetStyle().FramePadding.x));
          if (controles_ui::boton(fmt::format("{}###{}", visible, b.permiso), ImVec2(ancho, controles_ui::kAltoToque)))
            abrir_reporte(ctx, b.reporte);
        });
      }
    }
    controles_ui::espacio(6);
  }
}

}  // namespace paneles::menu_principal
