#include "paneles/ventas/modo_restaurante/mapa.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/pagos_cierre.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/piezas.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "paneles/ventas/modo_restaurante/abrir_mesa.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "paneles/ventas/modo_restaurante/pisos.hpp"
#include "sistema/nombres.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace paneles::ventas::modo_restaurante {

namespace {

namespace reg = controles_ui::registro;
namespace fnt = controles_ui::fuentes;
using controles_ui::Color;
using modelo::pisos::Mesa;
using modelo::pisos::Piso;

/// The main menu's sub-panel around the state.
class PanelRestaurante final : public menu_principal::PanelMenu {
 public:
  explicit PanelRestaurante(const sistema::Contexto& ctx) : estado_(nuevo_modo_restaurante(ctx)) {}
  void mostrar(controles_ui::disposicion::Rect region, const sistema::Contexto& ctx) override {
    pantalla(estado_, ctx, region);
  }
  std::string_view titulo() const override { return menu_principal::OPCION_RESTAURANTE; }

 private:
  ModoRestaurante estado_;
};

/// The group of `mesa` on `piso`: the main table, or none.
std::optional<Mesa> grupo_de(const sistema::Contexto& ctx, const Piso& piso, const Mesa& mesa) {
  std::optional<std::int32_t> principal;
  {
    auto vars = ctx.sistema.vars->bloquear();
    if (const auto* m = vars->agrupacion_mesas.buscar(mesa.id)) {
      principal = *m;
    } else {
      for (const auto& [miembro, p] : vars->agrupacion_mesas) {
        if (p == mesa.id) {
          principal = mesa.id;
          break;
        }
      }
    }
  }
  if (!principal) return std::nullopt;
  if (const auto* m = piso.mesas.buscar(*principal)) return *m;
  return std::nullopt;
}

bool retenida_por_alguien(const sistema::Contexto& ctx, std::int32_t mesa) {
  auto sesiones = ctx.sesiones->bloquear();
  for (const auto& s : *sesiones)
    if (std::find(s.mesas.begin(), s.mesas.end(), mesa) != s.mesas.end()) return true;
  return false;
}

/// One table of the map: its view drawn as every plan draws a table; a tap
/// opens it.
void dibujar_mesa(ModoRestaurante& estado, const sistema::Contexto& ctx, const Piso& piso, const Mesa& t,
                  ImVec2 origen, ImVec2 tam) {
  reg::Ambito ambito(static_cast<int>(t.id));
  const VistaMesa v = vista_mesa(estado, ctx, piso, t);
  if (v.cuenta) {
    // Its account's age changes at its next unit.
    const auto edad = librerias::tiempo::duracion_entre({v.cuenta->fecha, v.cuenta->hora}, estado.ahora);
    controles_ui::redibujo::pedir_al_paso(edad, librerias::tiempo::paso_duracion_corta(edad));
  }
  DibujoMesa d;
  d.nombre = v.mostrada.nom;
  d.textura = v.textura;
  d.icono = v.icono;
  d.tinte = v.tinte;
  d.con_cuenta = v.cuenta.has_value();
  d.usuario = v.usuario;
  d.tiempo = v.tiempo;
  d.impresiones = v.cuenta ? v.cuenta->num_impr : 0;
  d.retenida = v.retenida;
  if (v.agrupada) d.principal = v.principal;
  if (modo_restaurante::dibujar_mesa(ctx, d, rect_mesa(t, origen, tam.x, tam.y), "mesa"))
    abrir_mesa(estado, ctx, v.mostrada, t, v.agrupada);
}

/// The lost-table list: one button per lost table, wrapping, in an area
/// that scrolls up and down.
void lista_perdidas(ModoRestaurante& estado, const sistema::Contexto& ctx) {
  controles_ui::espacio(10);
  controles_ui::desplazamiento::Opciones op;
  op.vertical = true;
  op.arrastre = !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
  controles_ui::desplazamiento::area("perdidas", op, [&] {
    // The list is copied: a click may change the state it came from.
    const std::vector<Mesa> perdidas = estado.mesas_perdidas;
    controles_ui::piezas::fila_mesas_perdidas([&](controles_ui::disposicion::Fila& fila) {
      for (const Mesa& m : perdidas) {
        fila.item([&] {
          reg::Ambito a(static_cast<int>(m.id));
          const std::string visible = fmt::format("⚠  {}", m.nom);
          controles_ui::fuentes::AmbitoFuente f(28);
          const bool clic = ImGui::Button((controles_ui::texto_imgui(visible) + "###perdida").c_str());
          reg::anotar_ultimo("perdida", visible, "boton", clic);
          if (clic) abrir_mesa(estado, ctx, m, m, false);
        });
      }
    });
  });
}

/// The new-account dialog as the floor draws it: its frame for this frame
/// and, once it has finished, its state taken out of the slot.
std::optional<ModalNuevaCuenta> dialogo_nueva_cuenta(std::optional<ModalNuevaCuenta>& ranura,
                                                    const sistema::Contexto& ctx) {
  if (!ranura) return std::nullopt;
  if (!*ranura->creada->bloquear()) mostrar_modal_nueva_cuenta(ctx, *ranura);
  if (!*ranura->creada->bloquear()) return std::nullopt;
  std::optional<ModalNuevaCuenta> fin = std::move(ranura);
  ranura.reset();
  return fin;
}

}  // namespace

ModoRestaurante nuevo_modo_restaurante(const sistema::Contexto& ctx) {
  ModoRestaurante e;
  auto pisos = ctx.sistema.pisos->bloquear();
  e.piso = pisos->empty() ? 0 : pisos->en(0).first;
  return e;
}

std::unique_ptr<menu_principal::PanelMenu> nuevo_panel(const sistema::Contexto& ctx) {
  liberar_mesas(ctx);
  return std::make_unique<PanelRestaurante>(ctx);
}

void preparar_cuadro(ModoRestaurante& estado, const sistema::Contexto& ctx) {
  estado.mesas_perdidas.clear();
  estado.cuentas_mesa.clear();
  auto mapa = ctx.sistema.cuentas->bloquear();
  auto pisos = ctx.sistema.pisos->bloquear();
  for (const auto& [id, parte] : *mapa) {
    auto c = parte->bloquear();
    if (c->cerrado || c->ms == 0) continue;
    if (!estado.cuentas_mesa.contiene(c->ms))
      estado.cuentas_mesa.insertar(
          c->ms, basedatos::cuentas::CuentaMesa{c->id, c->registro.fecha, c->registro.hora, c->registro.usu,
                                                c->num_impr});
    bool en_piso = false;
    for (const auto& [pid, p] : *pisos) {
      if (p.mesas.contiene(c->ms)) {
        en_piso = true;
        break;
      }
    }
    if (en_piso) continue;
    const bool vista = std::any_of(estado.mesas_perdidas.begin(), estado.mesas_perdidas.end(),
                                   [&](const Mesa& m) { return m.id == c->ms; });
    if (!vista) {
      Mesa m;
      m.id = c->ms;
      m.nom = c->nom_ms;
      estado.mesas_perdidas.push_back(std::move(m));
    }
  }
}

VistaMesa vista_mesa(const ModoRestaurante& estado, const sistema::Contexto& ctx, const Piso& piso,
                     const Mesa& mesa) {
  VistaMesa v;
  const std::optional<Mesa> principal = grupo_de(ctx, piso, mesa);
  v.agrupada = principal.has_value();
  v.principal = principal && principal->id == mesa.id;
  v.mostrada = principal ? *principal : mesa;
  if (const auto* c = estado.cuentas_mesa.buscar(v.mostrada.id)) v.cuenta = *c;
  v.retenida = retenida_por_alguien(ctx, v.mostrada.id);
  // The clicked table's own shape, even when it shows its group's data.
  DibujoMesa forma;
  icono_de_mesa(ctx, mesa, forma);
  v.textura = std::move(forma.textura);
  v.icono = std::move(forma.icono);
  if (v.cuenta) {
    const auto yo = static_cast<std::int32_t>(ctx.usuario->copia());
    v.tinte = v.cuenta->usu == yo ? kTintePropia : kTinteAjena;
    v.usuario = sistema::nombre_usuario_corto(ctx, static_cast<std::uint32_t>(v.cuenta->usu));
    const librerias::tiempo::FechaHora abierta{v.cuenta->fecha, v.cuenta->hora};
    v.tiempo = librerias::tiempo::duracion_corta(librerias::tiempo::duracion_entre(abierta, estado.ahora));
  }
  return v;
}

void mapa_mesas(const sistema::Contexto& ctx, std::int32_t piso, ModoRestaurante& estado) {
  const ImVec2 origen = ImGui::GetCursorScreenPos();
  const ImVec2 tam = ImGui::GetContentRegionAvail();
  // The map claims the whole area.
  ImGui::Dummy(ImVec2(std::max(1.0f, tam.x), std::max(1.0f, tam.y)));
  std::optional<Piso> copia;
  {
    auto pisos = ctx.sistema.pisos->bloquear();
    if (const auto* p = pisos->buscar(piso)) copia = *p;
  }
  if (!copia) return;
  reg::empujar_segmento("mapa");
  for (const auto& [id, t] : copia->mesas) dibujar_mesa(estado, ctx, *copia, t, origen, tam);
  reg::sacar_segmento();
}

void entrada_mesas_perdidas(const sistema::Contexto& ctx, std::uint8_t modo, std::int32_t& piso,
                            const std::vector<Mesa>& mesas_perdidas) {
  if (modo != 0) return;
  controles_ui::desplazamiento::Opciones op;
  op.horizontal = true;
  op.vertical = false;
  op.encoger_ancho = false;
  op.encoger_alto = false;
  op.arrastre = !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
  // The row is one selectable high (and a scroll bar's width more when the
  // floors overflow it last frame): known before it is drawn, so the row
  // stands whole from its first frame.
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID clave_ancho = ImGui::GetID("##ancho fila pisos");
  const float ancho_previo = mem->GetFloat(clave_ancho, 0.0f);
  const float disponible = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const float alto = controles_ui::kAltoToque + ImGui::GetStyle().ItemSpacing.y +
                     (ancho_previo > disponible + 0.5f ? ImGui::GetStyle().ScrollbarSize : 0.0f);
  float ancho = 0;
  ImGui::BeginChild("fila", ImVec2(disponible, alto), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  controles_ui::desplazamiento::area("fila pisos", op, [&] {
    con_holgura_selectables([&] { mostrar_pisos(ctx, piso); });
    ancho = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetScrollX();
  });
  ImGui::EndChild();
  if (ancho != ancho_previo) {
    mem->SetFloat(clave_ancho, ancho);
    controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
  }
  if (mesas_perdidas.empty()) return;
  con_holgura_selectables([&] {
    const std::string visible = fmt::format("⚠  {}", sistema::texto(ctx, 384));
    const std::string etiqueta = controles_ui::texto_imgui(visible) + "###mesas_perdidas";
    const ImVec2 t = ImGui::CalcTextSize(etiqueta.c_str(), nullptr, true);
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    const bool clic = ImGui::Selectable(etiqueta.c_str(), piso == -1, 0,
                                        ImVec2(t.x + 2 * ImGui::GetStyle().FramePadding.x, controles_ui::kAltoToque));
    ImGui::PopStyleVar();
    reg::anotar_ultimo("mesas_perdidas", visible, "opcion", clic);
    if (clic) piso = -1;
  });
}

void pantalla(ModoRestaurante& estado, const sistema::Contexto& ctx, controles_ui::disposicion::Rect area) {
  // 1-2. The frame's time and lists.
  estado.ahora = librerias::tiempo::ahora_local(*ctx.reloj);
  preparar_cuadro(estado, ctx);

  ImGui::SetCursorScreenPos(area.min);
  ImGui::BeginChild("restaurante", ImVec2(std::max(1.0f, area.ancho()), std::max(1.0f, area.alto())), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  reg::empujar_segmento("restaurante");

  // 3. The toolbar, right to left: the toggles, 10 and 8 points, then the
  // floor selector filling the rest of the row.
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const float ancho = ImGui::GetContentRegionAvail().x;
  float ancho_conmutadores = 0;
  if (estado.piso != -1 && sistema::tiene_permiso(ctx, "v.junsep"))
    ancho_conmutadores = juntar_separar(estado, ctx, inicio.x + ancho) + 10 + 8;
  // The toggles' row: their frame and the half spacing their boxes take
  // above and below it.
  const float alto_conmutadores = controles_ui::kAltoToque + ImGui::GetStyle().ItemSpacing.y;
  {
    // The block is a child as wide as what is left; its height is the one
    // its content had in the last frame.
    ImGuiStorage* mem = ImGui::GetStateStorage();
    const ImGuiID clave = ImGui::GetID("##alto selector pisos");
    // At least the floors' row, and the lost tables' under it when there
    // are any: each one selectable and its boxes' half spacing.
    const float fila = controles_ui::kAltoToque + ImGui::GetStyle().ItemSpacing.y;
    const bool con_perdidas = estado.modo == 0 && !estado.mesas_perdidas.empty();
    const float previo = std::max(mem->GetFloat(clave, 0.0f),
                                  con_perdidas ? 2 * fila + ImGui::GetStyle().ItemSpacing.y : fila);
    ImGui::SetCursorScreenPos(inicio);
    ImGui::BeginChild("selector", ImVec2(std::max(1.0f, ancho - ancho_conmutadores), std::max(1.0f, previo)), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    reg::empujar_segmento("selector");
    ImGui::BeginGroup();
    entrada_mesas_perdidas(ctx, estado.modo, estado.piso, estado.mesas_perdidas);
    ImGui::EndGroup();
    const float medido = std::max(1.0f, ImGui::GetItemRectSize().y);
    reg::sacar_segmento();
    ImGui::EndChild();
    if (medido != previo) {
      mem->SetFloat(clave, medido);
      controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
    }
    ImGui::SetCursorScreenPos(
        ImVec2(inicio.x, inicio.y + std::max(previo, alto_conmutadores) + ImGui::GetStyle().ItemSpacing.y));
  }

  if (estado.piso == -1) {
    // 4. The lost tables.
    lista_perdidas(estado, ctx);
  } else {
    // 5. The map in its frame.
    const Color fondo = estado.modo == 0 ? kFondoMapa : kFondoMapaJunsep;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, controles_ui::imgui(fondo));
    ImGui::BeginChild("marco mapa", ImVec2(0, 0), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    anotar_pieza("marco", estado.modo == 0 ? "F0F0F0" : "FAE1E1", ImGui::GetWindowPos(),
                 ImVec2(ImGui::GetWindowPos().x + ImGui::GetWindowSize().x,
                        ImGui::GetWindowPos().y + ImGui::GetWindowSize().y));
    mapa_mesas(ctx, estado.piso, estado);
    ImGui::EndChild();
    ImGui::PopStyleColor();
  }
  reg::sacar_segmento();
  ImGui::EndChild();

  // 6. The new-account dialog; a client job that fills the slot waits for
  // it meanwhile.
  std::optional<ModalNuevaCuenta> fin;
  {
    auto ranura = estado.modal_nueva_cuenta->bloquear();
    fin = dialogo_nueva_cuenta(*ranura, ctx);
  }
  if (fin) terminar_modal_nueva_cuenta(ctx, std::move(*fin));

  // 7. The print-ticket question left by a closing.
  basedatos::cuentas::atender_modal_impr_ticket(ctx, paneles::ventas::cuenta::pagos::acciones(ctx));
}

}  // namespace paneles::ventas::modo_restaurante
