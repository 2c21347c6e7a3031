/*
 * Lets the operator choose the default printer, storing each choice at once with no separate
 * accept step. mostrar fills the state from the stored printer and starts a search; cuerpo then
 * draws it every frame, and its controls call elegir, pulsar_ancho or cambiar_metodo, which update
 * the state before launching the store. The search job and the dialog share `lista`, locked for
 * reading, so printers can appear while the dialog is open.
 */
#include "paneles/funciones/selector_impresora.hpp"

#include <memory>

#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"
#include "sistema/impresora_predet.hpp"
#include "sistema/textos.hpp"
#include <fmt/format.h>
#include <imgui.h>
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "paneles/funciones/regla.hpp"
#include "paneles/funciones/sistema.hpp"
#include "sistema/config_interfaz.hpp"

namespace paneles::funciones::selector_impresora {

SelectorImpresora mostrar(const ::sistema::Contexto& ctx) {
  SelectorImpresora s;
  s.metodos = {modelo::MetodoCom::WinSis, modelo::MetodoCom::RsTcpIp, modelo::MetodoCom::TcpIpv4};
  if (auto p = ::sistema::obt_impresora_predet(ctx)) {
    s.metodo_com = p->metodo_com;
    s.direccion = p->direccion;
    s.ancho_puntos = p->ancho_puntos;
  }
  // Must exist before buscar, which copies the pointer into the job. That copy also keeps the list
  // alive if the selector is closed first.
  s.lista = std::make_shared<::sistema::Compartido<std::vector<ImpresoraEncontrada>>>();
  buscar(ctx, s);
  return s;
}

// The job takes the list pointer and the method by value, never the selector: mostrar returns its
// local one right after this call, and a reference could outlive it.
bool buscar(const ::sistema::Contexto& ctx, const SelectorImpresora& selector) {
  return ctx.subhilo.iniciar(
      ctx, ::sistema::texto(ctx, 311),
      [lista = selector.lista, metodo = selector.metodo_com](const ::sistema::Contexto& c,
                                                             ::sistema::Parte<std::string>) {
        librerias::impresion_escpos::buscar_impresoras_red(c, lista, metodo);
      });
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------

std::uint32_t siguiente_ancho(std::uint32_t ancho) {
  switch (ancho) {
    case 576: return 512;
    case 512: return 384;
    default: return 576;
  }
}

std::optional<modelo::interfaz::InfoImpresora> enlace(const SelectorImpresora& s) {
  if (s.direccion.empty()) return std::nullopt;
  modelo::interfaz::InfoImpresora i;
  i.metodo_com = s.metodo_com;
  i.direccion = s.direccion;
  i.ancho_puntos = s.ancho_puntos;
  return i;
}

void elegir(const ::sistema::Contexto& ctx, SelectorImpresora& s, const std::string& direccion) {
  s.direccion = direccion;
  ::sistema::lanzar_fijar_impresora_predet(ctx, enlace(s));
}

// With no address chosen enlace gives none, so the new width lives only in the state until a
// printer is picked.
void pulsar_ancho(const ::sistema::Contexto& ctx, SelectorImpresora& s) {
  s.ancho_puntos = siguiente_ancho(s.ancho_puntos);
  ::sistema::lanzar_fijar_impresora_predet(ctx, enlace(s));
}

// The address belonged to the former method, so it is emptied and the stored printer cleared. The
// method is set before buscar, which reads it from the state.
bool cambiar_metodo(const ::sistema::Contexto& ctx, SelectorImpresora& s, modelo::MetodoCom metodo) {
  if (metodo == s.metodo_com) return false;
  s.metodo_com = metodo;
  s.direccion.clear();
  ::sistema::lanzar_fijar_impresora_predet(ctx, std::nullopt);
  (void)buscar(ctx, s);
  return true;
}

std::string texto_linea(const ImpresoraEncontrada& e) {
  if (e.nombre == e.direccion) return e.nombre;
  return fmt::format("{} ({})", e.nombre, e.direccion);
}

void botones_metodo(const ::sistema::Contexto& ctx, SelectorImpresora& s) {
  std::vector<std::string> opciones;
  int sel = -1;
  for (std::size_t i = 0; i < s.metodos.size(); ++i) {
    opciones.emplace_back(modelo::etiqueta(s.metodos[i]));
    if (s.metodos[i] == s.metodo_com) sel = static_cast<int>(i);
  }
  // A stored method the selector does not offer (Bluetooth, Sunmi) is shown
  // by its label until another is chosen.
  if (sel < 0) {
    opciones.emplace_back(modelo::etiqueta(s.metodo_com));
    sel = static_cast<int>(opciones.size() - 1);
  }
  const int antes = sel;
  ImGui::PushItemWidth(140);
  const bool cambio = controles_ui::combo("###selector metodo comunicacion", sel, opciones);
  ImGui::PopItemWidth();
  // The extra entry for a method that is not offered has index metodos.size(), 3 with three
  // offered, and must not be used to index `metodos`. Choosing it again changes nothing.
  if (cambio && sel != antes && sel >= 0 && static_cast<std::size_t>(sel) < s.metodos.size())
    (void)cambiar_metodo(ctx, s, s.metodos[static_cast<std::size_t>(sel)]);
}

void cuerpo(const ::sistema::Contexto& ctx, SelectorImpresora& s) {
  controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] {
    controles_ui::registro::Ambito a("selector_impresora");
    // An empty item that holds the dialog at 500 points, the width of the two rules.
    ImGui::Dummy(ImVec2(500, 0));
    controles_ui::etiqueta(::sistema::texto(ctx, 101), controles_ui::fuentes::kTitulo2);
    regla(500);
    controles_ui::espacio(5);
    controles_ui::desplazamiento::Opciones op;
    // Dragging the list is turned off on resistive screens. The lock on the settings lasts only
    // for this statement.
    op.arrastre = !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
    op.minimo = ImVec2(64, 250);
    // A click is kept here and acted on after the area, once the list's lock is released. It is a
    // copy, since `e` refers into the locked list.
    std::optional<std::string> elegida;
    ImGui::BeginChild("##lista_selector", ImVec2(0, 250));
    controles_ui::desplazamiento::area("lista", op, [&] {
      auto lista = s.lista->bloquear();
      for (std::size_t i = 0; i < lista->size(); ++i) {
        const ImpresoraEncontrada& e = (*lista)[i];
        // Every row's label ends in the same ###linea, so the index is what tells the rows apart,
        // even two with equal names.
        controles_ui::registro::Ambito al(static_cast<int>(i));
        const std::string t = controles_ui::texto_imgui(texto_linea(e));
        const bool clic = ImGui::Selectable(fmt::format("{}###linea", t).c_str(), e.direccion == s.direccion);
        controles_ui::registro::anotar_ultimo("linea", texto_linea(e), "opcion", clic);
        if (clic) elegida = e.direccion;
      }
    });
    ImGui::EndChild();
    if (elegida) elegir(ctx, s, *elegida);
    regla(500);
    controles_ui::espacio(5);
    // The state is still in use here; the settings section drops it after the modal has been
    // drawn.
    if (controles_ui::boton(fmt::format("{}###regresar", ::sistema::texto(ctx, 6)))) s.cerrar = true;
    ImGui::SameLine();
    controles_ui::espacio_h(10);
    ImGui::SameLine();
    // The label changes with each press, and the fixed ###ancho keeps it the same button for
    // ImGui.
    if (controles_ui::boton(fmt::format("{} p###ancho", s.ancho_puntos))) pulsar_ancho(ctx, s);
    ImGui::SameLine();
    botones_metodo(ctx, s);
    ImGui::SameLine();
    controles_ui::espacio_h(10);
    ImGui::SameLine();
    if (controles_ui::boton(fmt::format("{}###prueba", ::sistema::texto(ctx, 100))))
      (void)paneles::funciones::sistema::iniciar_prueba_impresion(ctx);
  });
}

}  // namespace paneles::funciones::selector_impresora
