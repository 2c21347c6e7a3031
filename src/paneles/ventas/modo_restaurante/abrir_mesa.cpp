/*
 * Carries out clicks on restaurant tables. A click is packed into a `ClicMesa`, and `decidir_mesa`
 * handles it directly on the local server or inside a queued, synchronized job elsewhere. The
 * decision takes hold of the target table first, then branches on the mode to open or offer an
 * account, join tables or separate one. View and jobs share the dialog and main-table slots
 * through locks, so a job's result appears in the view's next frames. Holds outlive the click in
 * several branches and are given back by a mode change or the dialog's end.
 */
#include "paneles/ventas/modo_restaurante/abrir_mesa.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/pantalla.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/vars.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "paneles/ventas/modo_restaurante/pisos.hpp"
#include "paneles/ventas/trabajos_cliente.hpp"
#include "sistema/contadores.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"
#include "sistema/volatil.hpp"

namespace paneles::ventas::modo_restaurante {

namespace {

using modelo::pisos::Mesa;

// Clicks and releases share this one queue, so a release cannot overtake a click made before it.
ColaTrabajos& cola_piso() {
  static ColaTrabajos* c = new ColaTrabajos();  // never destroyed: jobs may outlive exit
  return *c;
}

void aviso_piso(const sistema::Contexto& ctx, std::string texto, std::optional<float> vida = VIDA_AVISO_PISO_MS) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), vida, *ctx.reloj);
}

std::int32_t usuario_piso(const sistema::Contexto& ctx) { return static_cast<std::int32_t>(ctx.usuario->copia()); }

void liberar_todas(const sistema::Contexto& ctx) { sistema::volatil::liberar_mesa(ctx, usuario_piso(ctx), false, 0); }

// Joins table `c` to the main table `m`: the open accounts of `c` move to
// `m` with a move record and are saved; the group entry is recorded.
void juntar_mesas(const sistema::Contexto& ctx, const Mesa& m, const Mesa& c) {
  // The handles are copied so that the map's lock ends with the block; the saves below then hold
  // only one account's lock at a time.
  std::vector<sistema::Parte<basedatos::cuentas::Cuenta>> de_la_mesa;
  {
    auto mapa = ctx.sistema.cuentas->bloquear();
    for (const auto& [id, parte] : *mapa) de_la_mesa.push_back(parte);
  }
  for (const auto& parte : de_la_mesa) {
    // Saved under its lock, as every save of an account: a save of the same
    // account in between can never be overwritten by an older copy.
    auto cuenta = parte->bloquear();
    // A closed account keeps its table: it is history, not a seat.
    if (cuenta->ms != c.id || cuenta->cerrado) continue;
    // The record keeps the origin, the account the destination: joining table 7 to 3 leaves
    // `traslado.ms` 7 and `cuenta->ms` 3.
    basedatos::cuentas::InfoTrasladosMesa traslado;
    traslado.registro = basedatos::cuentas::nuevo_sello(ctx);
    traslado.ms = c.id;
    traslado.nom_ms = c.nom;
    cuenta->ms = m.id;
    cuenta->nom_ms = m.nom;
    cuenta->traslados_mesa.push_back(std::move(traslado));
    if (auto r = basedatos::cuentas::guardar_cuenta(ctx, *cuenta); !r) aviso_piso(ctx, r.error());
  }
  auto vars = ctx.sistema.vars->bloquear();
  // The key is the member and the value its main table, here 7 -> 3; `grupo_de` in the map relies
  // on this direction.
  vars->agrupacion_mesas.insertar(c.id, m.id);
  if (auto r = basedatos::guardar_vars(*vars, ctx); !r) aviso_piso(ctx, r.error());
}

void separar_mesa(const sistema::Contexto& ctx, const Mesa& c) {
  auto vars = ctx.sistema.vars->bloquear();
  vars->agrupacion_mesas.quitar(c.id);
  if (auto r = basedatos::guardar_vars(*vars, ctx); !r) aviso_piso(ctx, r.error());
}

}  // namespace

void abrir_mesa(ModoRestaurante& estado, const sistema::Contexto& ctx, const Mesa& objetivo, const Mesa& pulsada,
                bool agrupada) {
  // Filled by position, so the order must follow the fields of `ClicMesa`. Mode and floor are
  // snapshots of the moment of the click.
  ClicMesa clic{estado.modo, estado.piso, estado.modal_nueva_cuenta, estado.mesa_principal, objetivo, pulsada,
                agrupada};
  if (sistema::es_servidor_local(ctx)) {
    decidir_mesa(ctx, clic);
    return;
  }
  cola_piso().lanzar(ctx, [clic = std::move(clic)](const sistema::Contexto& c) { tarea_abrir_mesa(c, clic); });
}

void decidir_mesa(const sistema::Contexto& ctx, const ClicMesa& clic) {
  const std::int32_t u = usuario_piso(ctx);
  const Mesa& t = clic.objetivo;
  const Mesa& c = clic.pulsada;
  // Every mode needs the hold first; when it is refused, nothing else has been touched and the
  // notice is enough.
  if (auto r = sistema::volatil::tomar_mesa(ctx, u, t.id); !r) {
    aviso_piso(ctx, r.error());
    return;
  }
  switch (clic.modo) {
    case 0: {
      // `t` is the group's main table, so clicking any member finds the account of the whole
      // group.
      const auto cuenta = basedatos::cuentas::obt_cuenta_abierta_mesa(ctx, t.id);
      if (!cuenta) {
        if (!sistema::tiene_permiso(ctx, "v.abr")) {
          liberar_todas(ctx);
          return;
        }
        // The hold stays while the dialog is open; `terminar_modal_nueva_cuenta` releases it if no
        // account results.
        clic.modal_nueva_cuenta->poner(nuevo_modal_comensales(t));
        return;
      }
      // This permission restricts: whoever has it is turned away from accounts whose `usu` is
      // another user.
      if (sistema::tiene_permiso(ctx, "v.mesa_excl") && cuenta->usu != u) {
        aviso_piso(ctx, std::string(sistema::texto(ctx, 301)));
        liberar_todas(ctx);
        return;
      }
      // The last argument is false only for a click from the lost-table list, where `piso` is -1.
      interface::cambiar_pantalla(ctx, cuenta::nueva_pantalla(ctx, std::nullopt, t, clic.piso != -1));
      return;
    }
    case 1: {
      Mesa m;
      {
        auto principal = clic.mesa_principal->bloquear();
        if (!*principal) {
          *principal = t;  // the first click chooses the main table
          return;
        }
        // Copied out so the slot is not locked while the join saves accounts.
        m = **principal;
      }
      if (m.id == t.id) return;
      if (clic.agrupada) {
        // A table of another group: the chosen main table is let go, and
        // stays chosen.
        sistema::volatil::liberar_mesa(ctx, u, true, m.id);
        return;
      }
      // The main table stays chosen, so clicks on 3, 7 and 8 record 7 -> 3 and 8 -> 3.
      juntar_mesas(ctx, m, c);
      return;
    }
    case 2:
      // With 7 -> 3, a click on 7 gives `c` 7 and `t` 3 and removes the entry; a click on 3 gives
      // 3 twice, and a main table has no entry of its own to remove.
      if (clic.agrupada && c.id != t.id) separar_mesa(ctx, c);
      liberar_todas(ctx);
      return;
    default:
      return;
  }
}

void tarea_abrir_mesa(sistema::Contexto ctx, ClicMesa clic) {
  // `clic` is captured by reference, so the decision must run before `sincronizar_cambio` returns.
  sincronizar_cambio(ctx, [&clic](const sistema::Contexto& c) { decidir_mesa(c, clic); });
}

void tarea_liberar_mesas(sistema::Contexto ctx) { sincronizar_cambio(ctx, liberar_todas); }

void liberar_mesas(const sistema::Contexto& ctx) {
  if (sistema::es_servidor_local(ctx)) {
    liberar_todas(ctx);
    return;
  }
  cola_piso().lanzar(ctx, [](const sistema::Contexto& c) { tarea_liberar_mesas(c); });
}

float juntar_separar(ModoRestaurante& estado, const sistema::Contexto& ctx, float borde_derecho) {
  namespace reg = controles_ui::registro;
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const float pad = ImGui::GetStyle().FramePadding.x;
  const float sep = ImGui::GetStyle().ItemSpacing.x;
  // A selectable answers in a box half the item spacing larger on every
  // side: the row stands that far inside the right and top edges, so every
  // toggle is whole and reachable at the edge of its window.
  const float derecha = sep - std::floor(sep * 0.5f);
  const float arriba = std::floor(ImGui::GetStyle().ItemSpacing.y * 0.5f);
  float x = borde_derecho - derecha;
  struct Conmutador {
    std::uint32_t texto;
    std::uint8_t modo;
    const char* id;
  };
  for (const Conmutador k : {Conmutador{342, 2, "separar"}, Conmutador{341, 1, "juntar"}}) {
    const std::string visible(sistema::texto(ctx, k.texto));
    // ImGui takes the identity from what follows `###`, so the toggle keeps its id when the text
    // changes.
    const std::string etiqueta = controles_ui::texto_imgui(visible) + "###" + k.id;
    const ImVec2 tam = ImGui::CalcTextSize(etiqueta.c_str(), nullptr, true);
    const float ancho = std::max(controles_ui::kAltoToque, tam.x + 2 * pad);
    x -= ancho;
    ImGui::SetCursorScreenPos(ImVec2(x, inicio.y + arriba));
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    const bool clic =
        ImGui::Selectable(etiqueta.c_str(), estado.modo == k.modo, 0, ImVec2(ancho, controles_ui::kAltoToque));
    ImGui::PopStyleVar();
    reg::anotar_ultimo(k.id, visible, "opcion", clic);
    if (clic) cambiar_modo(ctx, estado.modo, k.modo, estado.mesa_principal);
    x -= sep;
  }
  ImGui::SetCursorScreenPos(inicio);
  // The loop also subtracts a gap after the last toggle, which is taken back here. With edge 500,
  // `sep` 8, `derecha` 4 and widths 80 and 70, `x` ends at 330 and the result is 162.
  return borde_derecho - x - sep;
}

void cambiar_modo(const sistema::Contexto& ctx, std::uint8_t& modo, std::uint8_t nuevo,
                  const sistema::Parte<std::optional<Mesa>>& mesa_principal) {
  // From mode 1, pressing 1 gives 0 and pressing 2 gives 2.
  modo = modo == nuevo ? 0 : nuevo;
  mesa_principal->poner(std::nullopt);
  liberar_mesas(ctx);
}

void terminar_modal_nueva_cuenta(const sistema::Contexto& ctx, ModalNuevaCuenta estado) {
  std::optional<std::string> id;
  // The swap empties the slot and holds its lock for this statement only, so the screen change
  // runs unlocked.
  std::swap(id, *estado.id_nueva->bloquear());
  if (id) {
    interface::cambiar_pantalla(ctx, cuenta::nueva_pantalla(ctx, std::move(id), estado.mesa, true));
    return;
  }
  liberar_mesas(ctx);
}

bool esperar_trabajos_piso(std::chrono::milliseconds limite) { return cola_piso().esperar(limite); }

}  // namespace paneles::ventas::modo_restaurante
