#include "paneles/ventas/cuenta/pantalla.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/cuenta/barra_edicion.hpp"
#include "paneles/ventas/cuenta/barras.hpp"
#include "paneles/ventas/cuenta/catalogo.hpp"
#include "paneles/ventas/cuenta/marco_cuenta.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "paneles/ventas/cuenta/vista.hpp"
#include "sistema/contexto.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace paneles::ventas::cuenta {

namespace dsp = controles_ui::disposicion;

namespace {

// The frame of the screen's central panel, and of its bottom bar.
constexpr dsp::OpcionesPanel kPanelComunCuenta{std::nullopt, dsp::Margen::igual(8), 20};
constexpr dsp::Margen kMargenBarraCuenta = dsp::Margen::simetrico(8, 2);
constexpr float kAltoMinimoBarraCuenta = 20;
// The body's columns.
constexpr float kAnchoVistaCuenta = 310;
// The toolbar: its buttons, its margins and the scroll bar beside them
// (as wide as the style makes it).
float ancho_barra_edicion() { return 50 + 2 * 5 + 2 * 5 + ImGui::GetStyle().ScrollbarSize; }
constexpr float kAnchoComensales = 45 + 2 * 5;
constexpr float kAnchoTiempos = 40 + 2 * 5;

constexpr ImGuiWindowFlags kHijoCuenta = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

// An account's tab: a selectable label as high as a finger's tap and at
// least as wide, its text centred; true in the frame it is clicked.
bool seleccionable_cuenta(const std::string& etiqueta, bool elegido) {
  const std::string t = controles_ui::texto_imgui(etiqueta);
  const float ancho = ImGui::CalcTextSize(t.c_str(), nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
  // No item spacing while it is drawn: a selectable widens its box by half
  // of it on every side, past what the row measured for it.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
  const bool clic = ImGui::Selectable(t.c_str(), elegido, 0, ImVec2(std::max(controles_ui::kAltoToque, ancho), controles_ui::kAltoToque));
  ImGui::PopStyleVar(2);
  controles_ui::registro::anotar(etiqueta, "opcion", clic);
  return clic;
}

// A selectable label drawn as a frameless button, so that its corners take
// the style's frame rounding (a selectable ignores it): the selection's
// colours when chosen, only the hover and press colours otherwise.
bool boton_redondeado(const std::string& etiqueta, bool elegido, ImVec2 tam) {
  ImGui::PushStyleColor(ImGuiCol_Button, elegido ? ImGui::GetStyleColorVec4(ImGuiCol_Header) : ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::GetStyleColorVec4(ImGuiCol_HeaderHovered));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImGui::GetStyleColorVec4(ImGuiCol_HeaderActive));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0, 0.5f));
  const bool clic = ImGui::Button(etiqueta.c_str(), tam);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(3);
  return clic;
}

// A child window `tam` large at the cursor, noted as a panel; the cursor
// moves to its right.
void hijo_cuenta(const char* id, ImVec2 tam, float margen, const std::function<void()>& cuerpo) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margen, margen));
  ImGui::BeginChild(id, ImVec2(std::max(1.0f, tam.x), std::max(1.0f, tam.y)), false,
                    kHijoCuenta | (margen > 0 ? ImGuiWindowFlags_AlwaysUseWindowPadding : 0));
  ImGui::PopStyleVar();
  controles_ui::registro::empujar_segmento(id);
  cuerpo();
  controles_ui::registro::sacar_segmento();
  ImGui::EndChild();
}

bool arrastre_cuenta(const sistema::Contexto& ctx) {
  return !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
}

}  // namespace

void aviso(const sistema::Contexto& ctx, std::uint32_t id_texto) {
  mensajes::agregar_str(*ctx.mensajes, mensajes::kRojo, sistema::texto(ctx, id_texto), mensajes::kVidaCorta,
                        *ctx.reloj);
}

void aviso_texto(const sistema::Contexto& ctx, std::string_view texto) {
  mensajes::agregar_str(*ctx.mensajes, mensajes::kRojo, texto, mensajes::kVidaCorta, *ctx.reloj);
}

bool refusar_cerrada(const sistema::Contexto& ctx, const basedatos::cuentas::Cuenta& cuenta) {
  if (!cuenta.cerrado) return false;
  aviso(ctx, 369);
  return true;
}

void PantallaCuenta::mostrar(sistema::Contexto& ctx) {
  dsp::panel_central("pantalla cuenta", kPanelComunCuenta, [&] { contenido_central(*this, ctx); });
  // A closing that leaves this screen on (an app's pre-account) asks here
  // whether to print its ticket.
  basedatos::cuentas::atender_modal_impr_ticket(ctx, pagos::acciones(ctx));
}

bool pertenece(const basedatos::cuentas::Cuenta& cuenta, const std::optional<modelo::pisos::Mesa>& mesa,
               std::int32_t id_disp) {
  if (cuenta.cerrado) return false;
  if (mesa) return cuenta.ms == mesa->id;
  return cuenta.ms == 0 && !cuenta.precuenta && cuenta.registro.trm == id_disp;
}

PantallaCuenta nueva_pantalla(const sistema::Contexto& ctx, std::optional<std::string> id_cuenta,
                              std::optional<modelo::pisos::Mesa> mesa, bool ofrecer) {
  PantallaCuenta p;
  if (id_cuenta) {
    p.id_por_cargar = std::move(id_cuenta);
  } else {
    const std::int32_t id_disp = ctx.pandora->bloquear()->id_disp;
    auto cuentas = ctx.sistema.cuentas->bloquear();
    for (const auto& [id, parte] : *cuentas) {
      if (pertenece(*parte->bloquear(), mesa, id_disp)) {
        p.id_por_cargar = id;
        break;
      }
    }
  }
  p.puede_crear = ofrecer && sistema::tiene_permiso(ctx, "v.abr");
  p.mesa = std::move(mesa);
  return p;
}

CuentaEnPantalla cargar_cuenta(const sistema::Contexto& ctx, CuentaCompartida cuenta, bool con_mesa) {
  CuentaEnPantalla c;
  std::optional<std::int32_t> ultimo_modo;
  bool comensales = false, tiempos = false;
  {
    auto g = cuenta->bloquear();
    basedatos::cuentas::reindexar_partidas(*g);
    if (!g->partidas.empty()) ultimo_modo = g->partidas.back().mod_ord;
    comensales = g->usa_sep_comensales;
    tiempos = g->usa_sep_tiempos;
    c.id_cuenta = g->id;
    c.indice_articulos = g->indice_articulos;
  }
  if (ultimo_modo) {
    c.mod_ord_actual = static_cast<std::uint32_t>(*ultimo_modo);
  } else {
    // The catalogue's table after the account, never inside it.
    auto modos = ctx.sistema.modos_orden->bloquear();
    for (const auto& [id, m] : *modos) {
      if (m.activo) {
        c.mod_ord_actual = static_cast<std::uint32_t>(m.id);
        break;
      }
    }
  }
  c.comensal_actual = comensales ? 1 : 0;
  c.tiempo_actual = tiempos ? 1 : 0;
  c.vista.cuenta = cuenta;
  c.cuenta = std::move(cuenta);
  c.con_mesa = con_mesa;
  return c;
}

void panel(PantallaCuenta& pantalla, sistema::Contexto& ctx) {
  // 1. The bottom strip sits at the foot of the area, under a separator
  // line, as high as its content was last frame (at least 20); the area
  // above it is the body's.
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID clave = ImGui::GetID("##alto barra inferior cuenta");
  // Until it is measured, the strip is as high as its parts are laid out.
  const float previo = mem->GetFloat(
      clave, kMargenBarraCuenta.arriba + kMargenBarraCuenta.abajo +
                 alto_barra_inferior());
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const ImVec2 disp = ImGui::GetContentRegionAvail();
  const float alto = std::clamp(previo, kAltoMinimoBarraCuenta, std::max(kAltoMinimoBarraCuenta, disp.y));
  const float y = inicio.y + std::max(0.0f, disp.y - alto);
  ImGui::GetWindowDrawList()->AddLine(ImVec2(inicio.x, y), ImVec2(inicio.x + disp.x, y),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
  ImGui::SetCursorScreenPos(ImVec2(inicio.x, y));
  float medido = 0;
  {
    controles_ui::registro::Ambito ambito("cuenta barra inferior");
    ImGui::BeginGroup();
    dsp::marco(kMargenBarraCuenta, std::nullopt, [&] { barra_inferior(pantalla, ctx); });
    ImGui::EndGroup();
    medido = std::max(kAltoMinimoBarraCuenta, ImGui::GetItemRectSize().y);
  }
  if (medido != previo) {
    mem->SetFloat(clave, medido);
    controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
  }
  ImGui::SetCursorScreenPos(inicio);

  if (pantalla.crear_pedido) {
    pantalla.crear_pedido = false;
    if (!pantalla.mesa) {
      // Counter sales: the account is made at once, with one diner.
      auto nueva = basedatos::cuentas::nueva_cuenta(ctx, 0, 1);
      if (!nueva) {
        aviso_texto(ctx, nueva.error());
      } else {
        if (!nueva->guardado)
          aviso_texto(ctx, nueva->guardado.error());
        pantalla.id_por_cargar = nueva->id;
      }
    } else {
      pantalla.modal_nueva_cuenta = modo_restaurante::nuevo_modal_comensales(*pantalla.mesa);
    }
  }

  // 2. The new-account dialog; the account it created is loaded at once.
  if (pantalla.modal_nueva_cuenta) {
    mostrar_modal_nueva_cuenta(ctx, *pantalla.modal_nueva_cuenta);
    if (auto r = resultado_nueva_cuenta(*pantalla.modal_nueva_cuenta)) {
      pantalla.modal_nueva_cuenta.reset();
      pantalla.id_por_cargar = std::move(*r);
    }
  }

  // 3. The pending load.
  if (pantalla.id_por_cargar) {
    const std::string id = std::move(*pantalla.id_por_cargar);
    pantalla.id_por_cargar.reset();
    CuentaCompartida parte;
    if (auto c = ctx.sistema.cuentas->bloquear()->buscar(id)) parte = *c;
    if (parte) {
      pantalla.cargada = cargar_cuenta(ctx, std::move(parte), pantalla.mesa.has_value());
      pantalla.id_cuenta = id;
    }
  }

  // 4. The body above the strip.
  if (pantalla.cargada) {
    ImGui::SetCursorScreenPos(inicio);
    const ImVec2 tam(disp.x, std::max(1.0f, y - inicio.y - 1));
    controles_ui::registro::Ambito ambito("cuenta");
    hijo_cuenta("cuerpo", tam, 0, [&] { cuerpo(*pantalla.cargada, ctx); });
    ImGui::SetCursorScreenPos(inicio);
  }
}

void cuerpo(CuentaEnPantalla& c, sistema::Contexto& ctx) {
  // The menu table stays locked for the whole body: the catalogue reads
  // the chosen menu in place.
  std::string menu_predet = ctx.sistema.configuracion->bloquear()->menu_predet;
  auto menus = ctx.sistema.menus->bloquear();
  const modelo::menus::Menu* menu = nullptr;
  if (auto m = menus->buscar(menu_predet)) menu = &*m;

  const ImVec2 origen = ImGui::GetCursorScreenPos();
  const ImVec2 disp = ImGui::GetContentRegionAvail();
  const float ancho_vista = std::clamp(kAnchoVistaCuenta, 96.0f, std::max(96.0f, disp.x));
  hijo_cuenta("vista", ImVec2(ancho_vista, disp.y), 0, [&] { vista_cuenta(c.vista, ctx); });

  const float x0 = origen.x + ancho_vista;
  const float resto = std::max(1.0f, disp.x - ancho_vista);
  // The top panel: the action bar and, for a table, the exit button. A
  // resistive screen cannot drag the bar: it shows its scroll bar under it.
  const bool resistiva = !arrastre_cuenta(ctx);
  const float alto_barra_scroll = resistiva ? ImGui::GetStyle().ScrollbarSize : 0.0f;
  const float alto_barra = std::max(20.0f, std::max(c.con_mesa ? 44.0f + 2 * 5 : 0.0f,
                                                    ImGui::GetFrameHeight() + alto_barra_scroll) + 8);
  ImGui::SetCursorScreenPos(ImVec2(x0, origen.y));
  hijo_cuenta("arriba", ImVec2(resto, alto_barra), 4, [&] {
    const float ancho_salir = c.con_mesa ? 44.0f + 2 * 5 + 8 : 0.0f;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    if (c.con_mesa) {
      ImGui::SetCursorScreenPos(ImVec2(p.x + w - ancho_salir + 8, p.y));
      boton_salir(ctx, c);
    }
    ImGui::SetCursorScreenPos(p);
    // The buttons run on past the bar's width once the order modes fill
    // it: the bar scrolls sideways, by dragging on a touch screen.
    controles_ui::desplazamiento::Opciones op;
    op.horizontal = true;
    op.vertical = false;
    op.arrastre = !resistiva;
    op.barras = resistiva;
    controles_ui::dibujo::Estrechar e(p.x + std::max(1.0f, w - ancho_salir), p.y + alto_barra - 8);
    controles_ui::desplazamiento::area("barra acciones", op, [&] { barra_acciones(ctx, c); });
  });

  const float y1 = origen.y + alto_barra;
  const float alto = std::max(1.0f, disp.y - alto_barra);
  float x = x0;
  ImGui::SetCursorScreenPos(ImVec2(x, y1));
  hijo_cuenta("edicion", ImVec2(ancho_barra_edicion(), alto), 5, [&] {
    controles_ui::desplazamiento::Opciones op;
    op.arrastre = arrastre_cuenta(ctx);
    // Every account opens its bar at the start (the send button in view),
    // wherever the last account left it.
    if (c.barra_al_inicio) {
      ImGui::SetNextWindowScroll(ImVec2(0, 0));
      c.barra_al_inicio = false;
    }
    controles_ui::desplazamiento::area("barra", op, [&] { barra_edicion(ctx, c); });
  });
  x += ancho_barra_edicion();
  bool comensales = false, tiempos = false;
  {
    auto g = c.cuenta->bloquear();
    comensales = g->usa_sep_comensales && g->num_comensales >= 2;
    tiempos = g->usa_sep_tiempos;
  }
  if (comensales) {
    ImGui::SetCursorScreenPos(ImVec2(x, y1));
    hijo_cuenta("comensales", ImVec2(kAnchoComensales, alto), 5, [&] { selector_comensal(ctx, c); });
    x += kAnchoComensales;
  }
  if (tiempos) {
    ImGui::SetCursorScreenPos(ImVec2(x, y1));
    hijo_cuenta("tiempos", ImVec2(kAnchoTiempos, alto), 5, [&] { selector_tiempo(c); });
    x += kAnchoTiempos;
  }
  // The catalogue's grids count their columns as if both were shown.
  c.reserva_catalogo = (comensales ? 0.0f : kAnchoComensales) + (tiempos ? 0.0f : kAnchoTiempos);
  ImGui::SetCursorScreenPos(ImVec2(x, y1));
  hijo_cuenta("catalogo", ImVec2(std::max(1.0f, origen.x + disp.x - x), alto), 0,
              [&] { catalogo(c, ctx, menu); });

  // The dialogs, in slot order; a later one lies over an earlier one.
  if (c.modal_pagos) {
    pagos::modal_pagos(*c.modal_pagos, ctx);
    if (c.modal_pagos->cerrar) c.modal_pagos.reset();
  }
  // A line with nothing to choose comes from the catalogue already
  // accepted: it is added on the frame after its tap, never in it.
  const bool del_cuadro = std::exchange(c.prepartida_del_cuadro, false);
  if (c.modal_modificadores && !(del_cuadro && c.modal_modificadores->cerrado)) {
    modificadores::modal(*c.modal_modificadores, ctx);
    if (c.modal_modificadores->cerrado) {
      std::unique_ptr<Prepartida> pp = std::move(c.modal_modificadores);
      if (pp->aceptado) agregar_prepartida(ctx, c, *pp);
    }
  }
  if (c.modal_anular) {
    // Cancelling needs an active selected line of this account: checked
    // when "Anular" is pressed and again under the account's lock.
    const auto hay_seleccion = [&] {
      auto g = c.cuenta->bloquear();
      return std::any_of(g->partidas.begin(), g->partidas.end(),
                         [](const basedatos::cuentas::Partida& l) { return l.activo && l.seleccionada; });
    };
    dialogo_anular_partidas(ctx, *c.modal_anular, [&]() -> Resultado<void> {
      if (!hay_seleccion()) return std::unexpected(std::string(sistema::texto(ctx, 222)));
      return {};
    });
    if (c.modal_anular->cerrado) {
      ModalAnularPartidas m = std::move(*c.modal_anular);
      c.modal_anular.reset();
      if (m.aceptado) {
        auto g = c.cuenta->bloquear();
        const bool alguna = std::any_of(g->partidas.begin(), g->partidas.end(),
                                        [](const basedatos::cuentas::Partida& l) { return l.activo && l.seleccionada; });
        if (!alguna) {
          aviso(ctx, 222);
        } else if (!refusar_cerrada(ctx, *g)) {
          auto r = basedatos::cuentas::anular_partidas(*g, ctx, m.tipo, m.motivo);
          basedatos::cuentas::reindexar_partidas(*g);
          if (!r) aviso_texto(ctx, r.error());
        }
      }
    }
  }
  if (c.modal_trasladar) {
    modal_trasladar_partidas(ctx, *c.modal_trasladar);
    if (c.modal_trasladar->regresar) c.modal_trasladar.reset();
  }
  if (c.modal_descuentos) {
    mostrar_modal_descuentos(*c.modal_descuentos, ctx);
    if (c.modal_descuentos->regresar) c.modal_descuentos.reset();
  }
  if (c.modal_descuento_nuevo) {
    mostrar_modal_descuento_nuevo(*c.modal_descuento_nuevo, ctx);
    if (c.modal_descuento_nuevo->cerrar) c.modal_descuento_nuevo.reset();
  }
  if (c.modal_servicios_extras) {
    mostrar_modal_servicios_extras(*c.modal_servicios_extras, ctx);
    if (c.modal_servicios_extras->regresar) c.modal_servicios_extras.reset();
  }
  if (c.modales_datos) {
    mostrar_modales_datos(*c.modales_datos, ctx);
    if (c.modales_datos->regresar) c.modales_datos.reset();
  }
}

void agregar_prepartida(const sistema::Contexto& ctx, CuentaEnPantalla& c, const Prepartida& pp) {
  // The article table first, then the account: never the other way round.
  basedatos::cuentas::Partida linea;
  {
    auto articulos = ctx.sistema.articulos->bloquear();
    linea = basedatos::cuentas::nueva_partida(pp.id, ctx, *articulos, pp.id_art, pp.mult, pp.cant, pp.pu,
                                              pp.mod_ord, c.comensal_actual,
                                              static_cast<std::int32_t>(c.tiempo_actual));
  }
  linea.sub_partidas = pp.sub_partidas;
  linea.notas = pp.notas;
  auto g = c.cuenta->bloquear();
  if (refusar_cerrada(ctx, *g)) return;
  auto r = basedatos::cuentas::insertar_partida(*g, ctx, std::move(linea));
  if (!r) {
    aviso_texto(ctx, r.error());
    return;
  }
  c.vista.desplazar_al_final = true;
}

void panel_crear_cuenta(sistema::Contexto& ctx, PantallaCuenta& pantalla) {
  if (controles_ui::boton(std::string(sistema::texto(ctx, 19)) + "###crear cuenta",
                          ImVec2(std::max(0.0f, ImGui::GetContentRegionAvail().x), controles_ui::kAltoToque)))
    pantalla.crear_pedido = true;
}

void fila_cuentas(sistema::Contexto& ctx, PantallaCuenta& pantalla,
                  controles_ui::desplazamiento::FilaHorizontal& fila) {
  const std::int32_t id_disp = ctx.pandora->bloquear()->id_disp;
  struct Pestana {
    std::string id, nom;
  };
  std::vector<Pestana> pestanas;
  {
    // The map before any account, each account briefly.
    auto cuentas = ctx.sistema.cuentas->bloquear();
    for (const auto& [id, parte] : *cuentas) {
      auto c = parte->bloquear();
      if (pertenece(*c, pantalla.mesa, id_disp)) pestanas.push_back({id, c->nom});
    }
  }
  const std::string& mostrada = pantalla.cargada ? pantalla.cargada->id_cuenta : pantalla.id_cuenta;
  for (const Pestana& p : pestanas) {
    controles_ui::registro::Ambito ambito("cuenta " + p.id);
    fila.item([&] {
      if (seleccionable_cuenta(p.nom, p.id == mostrada)) pantalla.id_por_cargar = p.id;
    });
  }
}

void boton_salir(sistema::Contexto& ctx, CuentaEnPantalla& c) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(5, 5));
  ImGui::PushID("salir");
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const bool clic = ImGui::InvisibleButton("##salir", ImVec2(44 + 10, 44 + 10));
  // An icon, not a label: the id names the button and draws no text.
  controles_ui::registro::anotar_ultimo("salir", "", "boton", clic);
  ImGui::SetCursorScreenPos(ImVec2(p.x + 5, p.y + 5));
  sistema::imagen_textura_opc(ctx, "sistema/ico_salir.svg", ImVec2(44, 44), controles_ui::rgb(0x98, 0x3c, 0x3c));
  ImGui::PopID();
  ImGui::PopStyleVar();
  if (!clic) return;
  bool sin_ordenar = false;
  {
    auto g = c.cuenta->bloquear();
    sin_ordenar = std::any_of(g->partidas.begin(), g->partidas.end(),
                              [](const basedatos::cuentas::Partida& l) { return l.id_ord.empty(); });
  }
  if (sin_ordenar) {
    aviso(ctx, 102);
    return;
  }
  interface::cambiar_pantalla(ctx, menu_principal::PantallaMenu::nueva(ctx, false));
}

void selector_comensal(sistema::Contexto& ctx, CuentaEnPantalla& c) {
  (void)ctx;
  const std::uint32_t n = c.cuenta->bloquear()->num_comensales;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 12));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 12);
  controles_ui::etiqueta("👤");
  const float w = ImGui::GetContentRegionAvail().x;
  for (std::uint32_t i = 1; i <= n; ++i) {
    controles_ui::registro::Ambito a("comensal " + std::to_string(i));
    const std::string t = std::to_string(i);
    const bool clic = boton_redondeado(t, i == c.comensal_actual, ImVec2(w, ImGui::GetFrameHeight()));
    controles_ui::registro::anotar(t, "opcion", clic);
    if (clic) c.comensal_actual = i;
  }
  ImGui::PopStyleVar(2);
}

void selector_tiempo(CuentaEnPantalla& c) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 12));
  controles_ui::etiqueta("🕐");
  const float w = ImGui::GetContentRegionAvail().x;
  for (std::uint32_t i = 1; i <= 4; ++i) {
    controles_ui::registro::Ambito a("tiempo " + std::to_string(i));
    const std::string t = fmt::format("T{}", i);
    const bool clic = ImGui::Selectable(t.c_str(), i == c.tiempo_actual, 0, ImVec2(w, ImGui::GetFrameHeight()));
    controles_ui::registro::anotar(t, "opcion", clic);
    if (clic) c.tiempo_actual = i;
  }
  ImGui::PopStyleVar();
}

}  // namespace paneles::ventas::cuenta
