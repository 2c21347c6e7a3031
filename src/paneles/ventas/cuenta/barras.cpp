/*
 * Draws the totals block, the action bar and the print-count badge of an account. The totals are
 * worked back from the account's final total into rows, then drawn one by one. Each action in the
 * bar takes the account lock briefly to test for a closed account, unsent lines or both, and lets
 * it go before opening a dialog or starting a print. The tapped order mode is kept in the screen
 * state, where the catalogue reads it when it adds a line.
 */
#include "paneles/ventas/cuenta/barras.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/fuentes.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/formateos.hpp"
#include "modelo/ambitos.hpp"
#include "paneles/ventas/cuenta/catalogo.hpp"
#include "paneles/ventas/cuenta/impresion/ticket.hpp"
#include "sistema/contexto.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta {

using basedatos::cuentas::Cuenta;
using librerias::Decimal;

namespace {

std::string total_barras(const Decimal& d) { return librerias::formateos::monto_con_miles(d.redondear(2).normalizado()); }

// When the decimal operation fails, the left operand comes back unchanged, so the totals can still
// be drawn.
Decimal resta_barras(const Decimal& a, const Decimal& b) { return a.restar(b).value_or(a); }
Decimal suma_barras(const Decimal& a, const Decimal& b) { return a.sumar(b).value_or(a); }

}  // namespace

bool hay_sin_ordenar(const Cuenta& cuenta) {
  // An account with no lines gives false, so it passes the callers' test for unsent lines.
  return std::any_of(cuenta.partidas.begin(), cuenta.partidas.end(),
                     [](const basedatos::cuentas::Partida& p) { return p.id_ord.empty(); });
}

// The total already has the discount taken off and the extra service added, so the earlier figures
// are rebuilt from it. With total 110, discount 10 and service 20 the rows read 100, -10, 90, +20,
// 110.
std::vector<FilaTotal> filas_totales(const sistema::Contexto& ctx, const Cuenta& c) {
  std::vector<FilaTotal> v;
  if (!c.desc_glob.es_cero()) {
    v.push_back({std::string(sistema::texto(ctx, 177)), total_barras(resta_barras(suma_barras(c.total, c.desc_glob), c.srvex))});
    v.push_back({std::string(sistema::texto(ctx, 28)), "-" + total_barras(c.desc_glob)});
  }
  // This second subtotal still contains the discount's effect: it is the total without the service
  // alone. With no discount and no service the block is just the total row.
  if (!c.srvex.es_cero()) {
    v.push_back({std::string(sistema::texto(ctx, 177)), total_barras(resta_barras(c.total, c.srvex))});
    v.push_back({std::string(sistema::texto(ctx, 380)), "+" + total_barras(c.srvex)});
  }
  v.push_back({std::string(sistema::texto(ctx, 80)), total_barras(c.total), true});
  return v;
}

void totales_cuenta(const sistema::Contexto& ctx, const Cuenta& cuenta) {
  int i = 0;
  for (const FilaTotal& f : filas_totales(ctx, cuenta)) {
    // The running number keeps the rows apart in the registry, since text 177 can label two of
    // them.
    controles_ui::registro::Ambito a("total " + std::to_string(i++));
    const auto familia = f.negrita ? controles_ui::fuentes::Familia::ubuntu_bold : controles_ui::fuentes::Familia::proporcional;
    controles_ui::fila_etiqueta(controles_ui::TextoRico(f.etiqueta, 0, std::nullopt, familia),
                                controles_ui::TextoRico(f.monto, 0, std::nullopt, familia));
  }
}

void insignia_impresiones(ImVec2 min, ImVec2 max, const CuentaCompartida& cuenta) {
  std::uint32_t n = 0;
  bool imprimiendo = false;
  {
    // The count and the flag are copied under one lock, so they belong together, and the lock is
    // gone before drawing.
    auto g = cuenta->bloquear();
    n = g->num_impr;
    imprimiendo = g->imprimiendo;
  }
  controles_ui::insignia_numero(min, max, n, controles_ui::rgb(0, 0, 0), imprimiendo);
}

void selector_modo_orden(sistema::Contexto& ctx, CuentaEnPantalla& c) {
  // The mode table stays locked for the whole loop, so a caller must not hold it already.
  auto modos = ctx.sistema.modos_orden->bloquear();
  for (const auto& [id, m] : *modos) {
    if (!m.activo || m.tiene_integr) continue;
    controles_ui::registro::Ambito a("modo " + std::to_string(m.id));
    const auto fnd = modelo::colores::color_o(m.col_fnd, modelo::colores::BLANCO);
    const auto txt = modelo::colores::color_o(m.col_txt, modelo::colores::BLANCO);
    ImGui::SameLine();
    const bool clic = boton_colores_catalogo(m.nom + "###modo", fnd, txt);
    // Stored before the comparison below, so the tapped button gets its mark in this same frame.
    if (clic) c.mod_ord_actual = static_cast<std::uint32_t>(m.id);
    if (static_cast<std::uint32_t>(m.id) == c.mod_ord_actual) {
      const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
      ImDrawList* dl = ImGui::GetWindowDrawList();
      dl->AddRect(ImVec2(min.x - 2, min.y - 2), ImVec2(max.x + 2, max.y + 2), controles_ui::imgui(txt), 2, 0, 1.5f);
      const std::string pin = controles_ui::texto_imgui("📌");
      const ImVec2 t = ImGui::CalcTextSize(pin.c_str());
      dl->AddText(ImVec2(max.x - t.x, max.y - t.y), controles_ui::imgui(txt), pin.c_str());
      // The pin is painted straight into the draw list and is no widget, so its registry entry is
      // made by hand under the button's path.
      if (controles_ui::registro::activo()) {
        controles_ui::registro::Entrada e;
        e.ruta = controles_ui::registro::ruta_actual() + "/actual";
        e.etiqueta = "📌";
        e.clase = "marca";
        e.min = min;
        e.max = max;
        controles_ui::registro::anotar_entrada(std::move(e));
      }
    }
  }
}

void barra_acciones(sistema::Contexto& ctx, CuentaEnPantalla& c) {
  controles_ui::registro::Ambito ambito("acciones");
  if (controles_ui::boton(std::string(sistema::texto(ctx, 49)) + "###pagos")) {
    bool refusar = false;
    {
      auto g = c.cuenta->bloquear();
      if (refusar_cerrada(ctx, *g)) {
        refusar = true;
      } else if (hay_sin_ordenar(*g)) {
        aviso(ctx, 102);
        refusar = true;
      }
    }
    // Built after the block above has ended, with the account unlocked.
    if (!refusar) c.modal_pagos = pagos::nuevo_modal(ctx, c.id_cuenta, c.cuenta);
  }
  if (sistema::tiene_permiso(ctx, "v.impr")) {
    ImGui::SameLine();
    const bool clic = controles_ui::boton("⎙###imprimir");
    // Taken right after the button, because ImGui's item rectangle is that of the last item and
    // the badge is drawn over it later.
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    if (clic) {
      bool sin_ordenar = false;
      {
        auto g = c.cuenta->bloquear();
        sin_ordenar = hay_sin_ordenar(*g);
      }
      if (sin_ordenar) {
        aviso(ctx, 102);
      } else {
        // Started with the account lock released; the next line asks for another frame at once.
        impresion::lanzar_impresion_cuenta(ctx, c.cuenta, 1);
        controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
      }
    }
    insignia_impresiones(min, max, c.cuenta);
  }
  // The temporary guard dies with the condition, so the selector can lock the same table again
  // inside the branch.
  if (!ctx.sistema.modos_orden->bloquear()->empty()) {
    ImGui::SameLine();
    controles_ui::espacio_h(10);
    selector_modo_orden(ctx, c);
    ImGui::SameLine();
    controles_ui::espacio_h(10);
  }
  if (sistema::tiene_permiso(ctx, "v.desc")) {
    ImGui::SameLine();
    if (controles_ui::boton(std::string(sistema::texto(ctx, 28)) + "###descuentos")) {
      // Here too the lock lasts just for the condition, and the dialog is created after it is
      // released.
      if (!refusar_cerrada(ctx, *c.cuenta->bloquear())) c.modal_descuentos = nuevo_modal_descuentos(c.cuenta);
    }
  }
  if (sistema::tiene_permiso(ctx, "v.srvex")) {
    ImGui::SameLine();
    if (controles_ui::boton(std::string(sistema::texto(ctx, 380)) + "###servicios extras")) {
      if (!refusar_cerrada(ctx, *c.cuenta->bloquear()))
        c.modal_servicios_extras = nuevo_modal_servicios_extras(c.cuenta);
    }
  }
}

}  // namespace paneles::ventas::cuenta
