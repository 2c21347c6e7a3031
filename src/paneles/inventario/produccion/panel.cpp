/*
 * Shows the open production orders as a grid of cards per category, and draws the two production
 * dialogs over them. Clicks do not load anything themselves: they start background requests that
 * receive the panel's slots, and the panel reads those slots under their locks in each frame. A
 * card click is first noted and launched after the list is unlocked. The dialogs come last, and
 * each one that closes is destroyed after its slot's lock is released.
 */
#include "paneles/inventario/produccion/panel.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/fuentes.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "paneles/inventario/produccion/nueva.hpp"
#include "paneles/inventario/produccion/orden.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::inventario::produccion {

namespace {

void tarjetas_categoria(const bp::InfCategorias& cat, const librerias::tiempo::FechaHora& ahora,
                        std::optional<std::string>& pedida) {
  // Without spacing, the card widths add up to exactly one line. The visible gaps come from the
  // margin inside each card.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  const RejillaTarjetas r = rejilla_tarjetas(ImGui::GetContentRegionAvail().x);
  std::size_t i = 0;
  for (const bp::InfOrdenMini& o : cat.ordenes) {
    // Every card but the first of a line continues the line: with three per line, cards 0, 3 and 6
    // start a new one.
    if (i % r.por_linea != 0) ImGui::SameLine(0, 0);
    controles_ui::registro::Ambito a(static_cast<int>(i++));
    const bool clic = tarjeta_orden(o.id, r.ancho, [&] {
      using controles_ui::TextoRico;
      controles_ui::fila_etiqueta(TextoRico(o.nom, 16), TextoRico(tiempo_orden(o.fecha_ap, ahora), 15));
      controles_ui::redibujo::pedir_al_paso(librerias::tiempo::duracion_entre(o.fecha_ap, ahora),
                                            std::chrono::seconds(1));  // its age in seconds
      controles_ui::espacio(12);
      controles_ui::fila_etiqueta(TextoRico("👤 " + o.nom_usu_ap, 15, controles_ui::rgb(150, 150, 150)),
                                  etiqueta_lotes_tarjeta(o.num_lotes));
    });
    // The click is just noted, because the list being walked is still locked by the caller.
    if (clic) pedida = o.id;
  }
  ImGui::PopStyleVar();
}

}  // namespace

// The line less 3 is divided into as many cards of at least 250 as fit. 803 gives 800 / 250 = 3
// cards of about 266.7. 203 would give none, so one card takes all 200.
RejillaTarjetas rejilla_tarjetas(float disponible) {
  const float w = std::max(1.0f, disponible - 3);
  const auto n = static_cast<std::size_t>(std::floor(w / 250));
  return RejillaTarjetas{std::max<std::size_t>(n, 1), w / static_cast<float>(std::max<std::size_t>(n, 1))};
}

std::string tiempo_orden(const librerias::tiempo::FechaHora& desde, const librerias::tiempo::FechaHora& ahora) {
  return librerias::tiempo::duracion_hms(librerias::tiempo::duracion_entre(desde, ahora));
}

std::string texto_lotes_tarjeta(const librerias::Decimal& num_lotes) {
  return "x" + librerias::impresion_escpos::numero_corto(num_lotes, 2);
}

controles_ui::TextoRico etiqueta_lotes_tarjeta(const librerias::Decimal& num_lotes) {
  return controles_ui::TextoRico(texto_lotes_tarjeta(num_lotes), 14, controles_ui::rgb(130, 130, 130),
                                 controles_ui::fuentes::Familia::ubuntu_bold);
}

std::unique_ptr<PanelProduccion> PanelProduccion::nuevo(const sistema::Contexto& ctx) {
  // The constructor is private, which rules out make_unique, so the object is created here by
  // hand.
  std::unique_ptr<PanelProduccion> p(new PanelProduccion(RanurasProduccion::crear()));
  (void)lanzar_actualizar_ordenes(p->ranuras(), ctx);
  return p;
}

PanelProduccion::~PanelProduccion() {
  // A viewer or dialog holds copies of the slots: emptying them breaks the
  // cycle. What comes out is dropped outside the locks.
  std::optional<VisorOrden> v;
  std::optional<NuevaOrden> n;
  // Each lock is a temporary that ends with its statement, while the values taken out live until
  // the end of the destructor.
  v = std::exchange(*visor->bloquear(), std::nullopt);
  n = std::exchange(*nueva->bloquear(), std::nullopt);
}

void PanelProduccion::mostrar(controles_ui::disposicion::Rect, const sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("produccion");
  const auto ahora = librerias::tiempo::ahora_local(*ctx.reloj);
  {
    // Header: "Nueva Orden" at the right end, the heading on the left.
    const std::string etiqueta = fmt::format("{}###nueva_orden", sistema::texto(ctx, 353));
    // The last argument makes ImGui leave out the text after "##", so the id part does not widen
    // the measure. The padding on both sides is added to match a button's width.
    const float ancho_boton = ImGui::CalcTextSize(etiqueta.c_str(), nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
    controles_ui::etiqueta(sistema::texto(ctx, 348), controles_ui::fuentes::kTitulo2);
    ImGui::SameLine(0, 8);
    const float x = ImGui::GetWindowContentRegionMax().x - ancho_boton;
    // The button moves right but never left: in a narrow window it stays after the heading instead
    // of covering it.
    if (x > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(x);
    if (controles_ui::boton(etiqueta)) (void)lanzar_cargar_grupos(ranuras(), ctx);
  }
  std::optional<std::string> pedida;
  controles_ui::area_desplazable(ctx, "ordenes_produccion", [&] {
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + 10, ImGui::GetCursorPosY() + 10));
    ImGui::BeginGroup();
    ImGui::PushItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x - 10));
    // Local to this lambda, so the orders are unlocked before the request below is launched.
    auto cats = ordenes->bloquear();
    int i = 0;
    for (const bp::InfCategorias& cat : *cats) {
      controles_ui::registro::Ambito ac(i++);
      controles_ui::etiqueta(cat.nom, controles_ui::fuentes::kTitulo2);
      controles_ui::espacio(6);
      ImGui::Separator();
      controles_ui::espacio(6);
      tarjetas_categoria(cat, ahora, pedida);
    }
    ImGui::PopItemWidth();
    ImGui::EndGroup();
  });
  // At most one order is requested per frame.
  if (pedida) (void)lanzar_consultar_orden(ranuras(), ctx, std::move(*pedida));
  {
    // Declared before the lock so that it is destroyed after it: locals go in reverse order, and a
    // closed dialog is dropped with the slot already unlocked.
    std::optional<NuevaOrden> fuera;
    auto n = nueva->bloquear();
    fuera = mostrar_modal_nueva_orden(*n, ctx);
  }
  {
    // The same order of declarations as above, for the viewer's slot.
    std::optional<VisorOrden> fuera;
    auto v = visor->bloquear();
    fuera = mostrar_modal_visor_orden(*v, ctx);
  }
}

}  // namespace paneles::inventario::produccion
