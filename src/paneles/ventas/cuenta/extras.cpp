/*
 * Draws the dialog that lists an account's service extras and offers the catalogue's, and makes
 * the changes the operator asks for. On each frame the table and the offered buttons only record
 * what was tapped, and the question, the entry dialog or the account action starts after the
 * drawing loop. The account is shared with background actions, so it is read and changed under
 * short locks, and an added extra is checked at the tap and again inside the action. The entry
 * dialog and its action share one close flag: either "Regresar" or the finished action sets it,
 * and the drawing code then drops the dialog.
 */
#include "paneles/ventas/cuenta/extras.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/partidas_operaciones.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "mensajes/confirmacion.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "paneles/ventas/cuenta/descuentos.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/contexto.hpp"
#include "sistema/nombres.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta {

namespace {

namespace tabla = controles_ui::tabla;
using controles_ui::Alineacion;

std::string t_srvex(const sistema::Contexto& ctx, std::uint32_t id) { return std::string(sistema::texto(ctx, id)); }

/// The change of the adding action: the closed account and the duplicate
/// refused again, then the extra; `cerrar` set when given.
void agregar_servicio_en(const sistema::Contexto& c, const CuentaCompartida& cuenta, std::int32_t id_srvex,
                         const modelo::servicios::ServExtra& def, const sistema::Parte<bool>& cerrar) {
  {
    // The state may have changed since the tap, so both refusals are decided again under the same
    // lock as the insertion. Two quick taps on one fixed extra can both pass the first check, but
    // the second action finds the extra active and gives notice 381. The lock ends with this
    // block, before the flag is touched.
    auto g = cuenta->bloquear();
    if (refusar_cerrada(c, *g)) {
    } else if (servicio_registrado(*g, id_srvex)) {
      aviso(c, 381);
    } else if (auto r = basedatos::cuentas::agregar_serv_extra(*g, c, id_srvex, def); !r) {
      aviso_texto(c, r.error());
    }
  }
  // The flag is set after a refusal or an error too, so the entry dialog closes whatever the
  // outcome. A fixed extra has no entry dialog and passes null here.
  if (cerrar) cerrar->poner(true);
}

}  // namespace

ModalServiciosExtras nuevo_modal_servicios_extras(CuentaCompartida cuenta) {
  ModalServiciosExtras m;
  m.cuenta = std::move(cuenta);
  return m;
}

bool servicio_registrado(const basedatos::cuentas::Cuenta& cuenta, std::int32_t id_srvex) {
  // Cancelled entries stay in the map with `activo` false and do not count, so an extra can be
  // added again once its earlier entry is cancelled.
  return std::any_of(cuenta.servicios_extras.begin(), cuenta.servicios_extras.end(),
                     [&](const auto& e) { return e.second.activo && e.second.id_srvex == id_srvex; });
}

void tabla_servicios_extras(ModalServiciosExtras& m, sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("tabla servicios");
  const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x - 50);
  // The shares add up to the whole width: with 650 available, w is 600 and the columns are 360,
  // 150 and 90. Header, footer and rows use the same three widths, which keeps them aligned.
  const float c0 = 0.6f * w, c1 = 0.25f * w, c2 = 0.15f * w;
  tabla::encabezado("tabla servicios_extras aplicados enca", std::nullopt, [&] {
    tabla::celda(c0, Alineacion::izquierda, sistema::texto(ctx, 382));
    tabla::celda(c1, Alineacion::derecha, sistema::texto(ctx, 11));
    tabla::celda(c2, Alineacion::derecha, "");
  });
  // The total is copied and the lock released at the end of this statement. The rows below take
  // the same lock again, so it must not still be held there.
  const librerias::Decimal total = m.cuenta->bloquear()->srvex;
  tabla::pie("tabla servicios_extras aplicados pie", false, [&] {
    tabla::celda(c0, Alineacion::derecha, sistema::texto(ctx, 80));
    tabla::celda(c1, Alineacion::derecha, monto_dialogo(total));
    tabla::celda(c2, Alineacion::derecha, "");
  });
  // A tap is kept as a copy of the key, because the loop's `clave` refers into the map and may be
  // used only while the account is locked.
  std::optional<std::string> anular;
  tabla::cuerpo_desplazable(ctx, "filas servicios", [&] {
    auto g = m.cuenta->bloquear();
    for (const auto& [clave, s] : g->servicios_extras) {
      // Every row's button has the same id, so the key in this scope is what tells one row's
      // button from another's.
      controles_ui::registro::Ambito fila("servicio " + clave);
      tabla::fila([&] {
        // The value is shown as it was entered, next to the amount it came to: 10 as a percentage
        // reads "name (10%)", and as an amount "name (10)".
        celda_registrada(c0, Alineacion::izquierda,
                         fmt::format("{} ({}{})", sistema::nombre_articulo(ctx, s.id_art), s.valor_persp.a_texto(),
                                     s.persp == modelo::Perspectiva::Porc ? "%" : ""),
                         s.activo);
        ImGui::SameLine(0, 0);
        celda_registrada(c1, Alineacion::derecha, monto_dialogo(s.montos.total), s.activo);
        if (s.activo) {
          ImGui::SameLine(0, 0);
          if (controles_ui::boton("🗑###anular", ImVec2(std::max(20.0f, c2), 0))) anular = clave;
        }
      });
    }
  });
  if (anular) {
    // The key is stored because the answer arrives on a later frame, when
    // mostrar_modal_servicios_extras uses it to cancel the entry.
    m.seleccionado = *anular;
    mensajes::pedir_confirmacion(*ctx.confirmacion, ID_CONFIRMAR_ANULAR_SERVICIO, sistema::texto(ctx, 383), 1);
  }
}

std::vector<std::pair<std::int32_t, modelo::servicios::ServExtra>> servicios_ofrecidos(const sistema::Contexto& ctx) {
  std::vector<std::pair<std::int32_t, modelo::servicios::ServExtra>> activos;
  // Definitions are copied out under the catalogue's lock, so the dialog can draw and pass them on
  // without holding it.
  auto cat = ctx.sistema.servicios_extras->bloquear();
  for (const auto& [id, s] : *cat)
    if (s.activo) activos.emplace_back(static_cast<std::int32_t>(id), s);
  return activos;
}

void servicios_extras_catalogo(ModalServiciosExtras& m, sistema::Contexto& ctx,
                               const std::vector<std::pair<std::int32_t, modelo::servicios::ServExtra>>& activos) {
  controles_ui::registro::Ambito a("catalogo servicios");
  std::optional<std::pair<std::int32_t, modelo::servicios::ServExtra>> elegido;
  lista_catalogo_dialogo(ctx, "lista", activos.size(), [&](float ancho) {
    for (const auto& [id, s] : activos) {
      controles_ui::registro::Ambito b("def " + std::to_string(id));
      if (controles_ui::boton(sistema::nombre_articulo(ctx, s.id_art) + "###elegir", ImVec2(ancho, controles_ui::kAltoToque)))
        elegido = std::pair{id, s};
    }
  });
  // Acting after the list is drawn means a tap opens the entry dialog or starts the action outside
  // the button loop. The chosen definition is a copy, so it can be moved.
  if (elegido) lanzar_agregar_servicio_extra_catalogo(m, ctx, elegido->first, std::move(elegido->second));
}

void lanzar_agregar_servicio_extra_catalogo(ModalServiciosExtras& m, const sistema::Contexto& ctx,
                                            std::int32_t id_srvex, modelo::servicios::ServExtra definicion) {
  {
    // This early check spares the operator from typing a value that would be refused. Its block
    // releases the account before the entry dialog is opened or the action launched.
    auto g = m.cuenta->bloquear();
    if (refusar_cerrada(ctx, *g)) return;
    if (servicio_registrado(*g, id_srvex)) {
      aviso(ctx, 381);
      return;
    }
  }
  if (definicion.editable) {
    ModalServicioExtraNuevo n;
    // The text must be taken from the definition before the next line moves it away. The new
    // object also brings its own close flag, initially false, so an earlier dialog's flag cannot
    // close this one.
    n.valor = definicion.valor_persp.a_texto();
    n.servicio = std::move(definicion);
    n.cuenta = m.cuenta;
    n.id_srvex = id_srvex;
    m.nuevo = std::move(n);
    return;
  }
  lanzar_accion(ctx, [cuenta = m.cuenta, id_srvex, def = std::move(definicion)](const sistema::Contexto& c) {
    agregar_servicio_en(c, cuenta, id_srvex, def, nullptr);
  });
}

void cuerpo_servicios_extras(ModalServiciosExtras& m, sistema::Contexto& ctx) {
  const float pantalla = ImGui::GetIO().DisplaySize.x;
  // The width is 70 % of the screen within limits: a screen of 800 gives 560, raised to 600; 1280
  // gives 896; 1600 gives 1120, cut to 1024.
  const float ancho = std::clamp(0.7f * pantalla, 600.0f, 1024.0f);
  const auto ofrecidos = servicios_ofrecidos(ctx);
  // Cancelled extras are counted as well, since the table still shows them as struck-through rows.
  const std::size_t aplicados = m.cuenta->bloquear()->servicios_extras.size();
  ImGui::Dummy(ImVec2(ancho, 0));
  controles_ui::etiqueta(sistema::texto(ctx, 380), controles_ui::fuentes::kTitulo2);
  ImGui::Separator();
  controles_ui::espacio(10);
  ImGui::BeginChild("bloque servicios", ImVec2(ancho, alto_tabla_aplicados(aplicados, ofrecidos.size())), false,
                    ImGuiWindowFlags_NoScrollbar);
  tabla_servicios_extras(m, ctx);
  ImGui::EndChild();
  controles_ui::espacio(10);
  servicios_extras_catalogo(m, ctx, ofrecidos);
  controles_ui::espacio(10);
  if (controles_ui::boton(t_srvex(ctx, 6) + "###regresar", ImVec2(0, controles_ui::kAltoToque))) m.regresar = true;
}

void cuerpo_servicio_extra_nuevo(ModalServicioExtraNuevo& n, sistema::Contexto& ctx) {
  ImGui::Dummy(ImVec2(500, 0));
  controles_ui::etiqueta(sistema::nombre_articulo(ctx, n.servicio.id_art), controles_ui::fuentes::kTitulo2);
  controles_ui::espacio(15);
  controles_ui::etiqueta(sistema::texto(ctx, 219));
  // The modality lives in the dialog's copy of the definition. It is turned into a bool for the
  // shared buttons and back on every frame, so accepting reads the latest choice.
  bool porcentaje = n.servicio.persp == modelo::Perspectiva::Porc;
  selector_modalidad(ctx, porcentaje);
  n.servicio.persp = porcentaje ? modelo::Perspectiva::Porc : modelo::Perspectiva::Monto;
  controles_ui::espacio(10);
  const std::string titulo = t_srvex(ctx, porcentaje ? 218 : 11);
  controles_ui::etiqueta(titulo);
  {
    controles_ui::registro::Ambito a("valor");
    controles_ui::campo_numerico(ctx, titulo, n.valor, controles_ui::ModoTeclado::decimal(6));
  }
  controles_ui::espacio(30);
  botones_servicio_extra_nuevo(n, ctx);
}

void botones_servicio_extra_nuevo(ModalServicioExtraNuevo& n, sistema::Contexto& ctx) {
  if (controles_ui::boton(t_srvex(ctx, 6) + "###regresar")) n.cerrar->poner(true);
  ImGui::SameLine();
  if (controles_ui::boton(t_srvex(ctx, 1) + "###aceptar")) lanzar_agregar_servicio_extra(n, ctx);
}

void lanzar_agregar_servicio_extra(ModalServicioExtraNuevo& n, const sistema::Contexto& ctx) {
  const bool porcentaje = n.servicio.persp == modelo::Perspectiva::Porc;
  // With the upper limit off, a percentage of 150 is accepted here. On an error the function
  // returns without setting the flag, so the dialog stays open with the typed text.
  const auto valor = validar_valor(n.valor, porcentaje, false);
  if (!valor) {
    aviso(ctx, valor.error());
    return;
  }
  n.servicio.valor_persp = *valor;
  // The action gets its own copies of the definition and id, so later changes in the dialog do not
  // reach it. Only the account and the close flag are shared.
  lanzar_accion(ctx, [cuenta = n.cuenta, id = n.id_srvex, def = n.servicio, cerrar = n.cerrar](
                         const sistema::Contexto& c) { agregar_servicio_en(c, cuenta, id, def, cerrar); });
}

void mostrar_modal_servicio_extra_nuevo(ModalServiciosExtras& m, sistema::Contexto& ctx) {
  if (!m.nuevo) return;
  controles_ui::modal(*ctx.capas_modal, "modal servicio extra nuevo", [&] {
    controles_ui::registro::Ambito a("servicio nuevo");
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] { cuerpo_servicio_extra_nuevo(*m.nuevo, ctx); });
  });
  // The flag is read after the modal has been drawn, because the drawing callback still refers to
  // the dialog's state. The temporary lock ends with the condition, before reset() drops this
  // side's hold on the flag.
  if (*m.nuevo->cerrar->bloquear()) m.nuevo.reset();
}

void mostrar_modal_servicios_extras(ModalServiciosExtras& m, sistema::Contexto& ctx) {
  controles_ui::modal(*ctx.capas_modal, "modal servicios extras", [&] {
    controles_ui::registro::Ambito a("servicios");
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] { cuerpo_servicios_extras(m, ctx); });
  });
  mostrar_modal_servicio_extra_nuevo(m, ctx);
  if (mensajes::respuesta_confirmacion(*ctx.confirmacion, ID_CONFIRMAR_ANULAR_SERVICIO) == 2) {
    // The question is closed before the account is checked, so a refusal on the closed account
    // also ends it and the same answer is not handled again next frame.
    mensajes::cerrar_confirmacion(*ctx.confirmacion);
    auto g = m.cuenta->bloquear();
    if (refusar_cerrada(ctx, *g)) return;
    if (auto r = basedatos::cuentas::cancelar_serv_extra(*g, ctx, m.seleccionado); !r) aviso_texto(ctx, r.error());
  }
}

}  // namespace paneles::ventas::cuenta
