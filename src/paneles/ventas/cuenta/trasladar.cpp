/*
 * Runs the moving of sent lines from one open account to an account on another table. The dialog
 * draws the floor plan, and a tap starts a job that takes the tapped table and fills the shared
 * selector slot. The frame code then draws the selector from that slot, and its end starts either
 * the move or the release of the tables no longer needed. Jobs and drawing meet only in shared
 * parts read under their locks, so data is copied out before a job starts. The paths that give up
 * keep only the source's table for the user, while a move keeps the destination's.
 */
#include "paneles/ventas/cuenta/trasladar.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_ui.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "paneles/ventas/modo_restaurante/pisos.hpp"
#include "sistema/contexto.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"
#include "sistema/volatil.hpp"

namespace paneles::ventas::cuenta {

namespace {

namespace reg = controles_ui::registro;
namespace dsp = controles_ui::disposicion;

// The number is copied out under the lock, which is let go before the function returns, so callers
// can take other locks freely.
std::int32_t usuario_traslado(const sistema::Contexto& ctx) {
  return static_cast<std::int32_t>(*ctx.usuario->bloquear());
}

// The user's session keeps only `mesa` of the tables it holds (none when
// it did not hold it): each other table released.
void conservar_solo_mesa(const sistema::Contexto& ctx, std::int32_t usu, std::int32_t mesa) {
  // The tables are gathered first and released after the block, so the sessions lock is no longer
  // held when liberar_mesa runs.
  std::vector<std::int32_t> otras;
  {
    auto sesiones = ctx.sesiones->bloquear();
    for (const auto& s : *sesiones) {
      if (s.usu != usu) continue;
      for (std::int32_t m : s.mesas)
        if (m != mesa && std::find(otras.begin(), otras.end(), m) == otras.end()) otras.push_back(m);
      // Only the user's first session in the list is looked at.
      break;
    }
  }
  for (std::int32_t m : otras) sistema::volatil::liberar_mesa(ctx, usu, true, m);
}

// The session keeps only the source's table (read under its lock).
void retener_origen(const sistema::Contexto& ctx, const sistema::Parte<basedatos::cuentas::Cuenta>& origen) {
  const std::int32_t usu = usuario_traslado(ctx);
  // The account's lock lasts for this statement only; the table number is a copy, so no account
  // lock is held during the releases.
  const std::int32_t ms = origen->bloquear()->ms;
  conservar_solo_mesa(ctx, usu, ms);
}

// Dragging to scroll is off on resistive screens and on otherwise.
bool arrastre_traslado(const sistema::Contexto& ctx) {
  return !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
}

}  // namespace

ModalTrasladar nuevo_modal_trasladar(const sistema::Contexto& ctx, sistema::Parte<basedatos::cuentas::Cuenta> cuenta) {
  ModalTrasladar m;
  m.cuenta = std::move(cuenta);
  auto pisos = ctx.sistema.pisos->bloquear();
  // The plan opens on the first floor in the map's order; with no floors, piso keeps its initial
  // value.
  if (!pisos->empty()) m.piso = pisos->begin()->first;
  return m;
}

// Builds the plan from three sources, floors, open accounts and sessions, each read in its own
// block so that their locks are not held together. The result is a snapshot.
std::vector<MesaPlano> mesas_plano(const sistema::Contexto& ctx, std::int32_t piso) {
  std::vector<MesaPlano> v;
  {
    auto pisos = ctx.sistema.pisos->bloquear();
    const auto* p = pisos->buscar(piso);
    // A floor that is not in the map gives an empty plan.
    if (p == nullptr) return v;
    // The groups are copied, so the loop below does not hold the vars lock.
    librerias::MapaOrdenado<std::int32_t, std::int32_t> grupos = ctx.sistema.vars->bloquear()->agrupacion_mesas;
    v.reserve(p->mesas.size());
    for (const auto& [id, mesa] : p->mesas) {
      MesaPlano mp;
      mp.dibujada = mesa;
      mp.elegida = mesa;
      // A member of a group of joined tables stands for its main table,
      // when that lies on the same floor.
      if (const auto* principal = grupos.buscar(id)) {
        // If table 5 is grouped under table 2 on this floor, 5 is drawn in its own place but a tap
        // on it chooses 2. If 2 lies on another floor, 5 keeps standing for itself.
        if (const auto* m = p->mesas.buscar(*principal)) mp.elegida = *m;
      }
      v.push_back(std::move(mp));
    }
  }
  // One pass over the open accounts: each table's first open account.
  std::unordered_map<std::int32_t, std::int32_t> usuarios;
  {
    auto cuentas = ctx.sistema.cuentas->bloquear();
    for (const auto& [id, parte] : *cuentas) {
      auto c = parte->bloquear();
      if (c->cerrado || c->ms == 0) continue;
      // try_emplace leaves an existing entry alone, so with two open accounts on a table the first
      // in map order gives the user.
      usuarios.try_emplace(c->ms, c->registro.usu);
    }
  }
  const std::int32_t usu = usuario_traslado(ctx);
  // Tables held by sessions of other users; the user's own tables get no lock mark from their own
  // session.
  std::unordered_set<std::int32_t> ajenas;
  {
    auto sesiones = ctx.sesiones->bloquear();
    for (const auto& s : *sesiones) {
      if (s.usu == usu) continue;
      ajenas.insert(s.mesas.begin(), s.mesas.end());
    }
  }
  for (MesaPlano& mp : v) {
    // Both lookups use the chosen table, so each joined table shows the account and lock of its
    // main table.
    if (auto it = usuarios.find(mp.elegida.id); it != usuarios.end()) mp.usuario_cuenta = it->second;
    mp.candado = ajenas.contains(mp.elegida.id);
  }
  return v;
}

// The job takes the table before it looks for an account there, and fills the selector slot only
// once access is settled. If the table cannot be taken, the slot and the held tables stay as they
// were.
void lanzar_elegir_mesa_destino(const sistema::Contexto& ctx, ArgsElegirMesa args) {
  lanzar_accion(ctx, [args = std::move(args)](const sistema::Contexto& c) {
    const std::int32_t usu = usuario_traslado(c);
    if (auto r = sistema::volatil::tomar_mesa(c, usu, args.mesa.id); !r) {
      aviso_texto(c, r.error());
      return;
    }
    const auto cuenta = basedatos::cuentas::obt_cuenta_abierta_mesa(c, args.mesa.id);
    bool abrir = false;
    // A table without an open account needs the right to open one. An occupied table is refused
    // only when the user holds "v.mesa_excl" and the account belongs to someone else.
    if (!cuenta) {
      abrir = sistema::tiene_permiso(c, "v.abr");
    } else if (sistema::tiene_permiso(c, "v.mesa_excl") && cuenta->usu != usu) {
      aviso(c, 301);
    } else {
      abrir = true;
    }
    if (!abrir) {
      // The table was already taken above, so a refusal must give it back; keeping only the
      // source's table does that, and still holds when both are the same table.
      retener_origen(c, args.origen);
      return;
    }
    *args.selector->bloquear() = SelectorCuentaMesa{args.mesa, std::nullopt, std::nullopt, false};
  });
}

void lanzar_trasladar(const sistema::Contexto& ctx, ArgsTrasladar args) {
  lanzar_accion(ctx, [args = std::move(args)](const sistema::Contexto& c) {
    bool alguna = false;
    {
      // Exactly the active sent lines selected at launch, in this copy.
      auto g = args.origen->bloquear();
      for (basedatos::cuentas::Partida& p : g->partidas) {
        // The marks are rewritten on every line because trasladar_partidas gets no list of ids.
        // With ids {a, b} and b lacking an id_ord, only a ends up marked, and a line marked after
        // launch is cleared.
        p.seleccionada = p.activo && !p.id_ord.empty() &&
                         std::find(args.ids.begin(), args.ids.end(), p.id) != args.ids.end();
        alguna = alguna || p.seleccionada;
      }
    }
    if (!alguna) {
      retener_origen(c, args.origen);
      aviso(c, 222);
      return;
    }
    // A failed move shows its error, yet the steps below still run: the destination's table is
    // kept and its account is opened.
    if (auto r = basedatos::cuentas::trasladar_partidas(c, args.origen, args.destino); !r) aviso_texto(c, r.error());
    conservar_solo_mesa(c, usuario_traslado(c), args.mesa.id);
    interface::cambiar_pantalla(c, nueva_pantalla(c, args.id_destino, args.mesa, true));
  });
}

void lanzar_retener_mesa(const sistema::Contexto& ctx, sistema::Parte<basedatos::cuentas::Cuenta> origen) {
  lanzar_accion(ctx, [origen = std::move(origen)](const sistema::Contexto& c) { retener_origen(c, origen); });
}

// =============================================================================
// Drawing
// =============================================================================

void encabezado_trasladar(sistema::Contexto& ctx, ModalTrasladar& m) {
  // The part after "###" fixes the widget's identity in ImGui, so the translated text can change
  // without making it another button.
  if (controles_ui::boton(std::string(sistema::texto(ctx, 6)) + "###regresar traslado")) m.regresar = true;
  ImGui::SameLine(0, 8);
  controles_ui::etiqueta(sistema::texto(ctx, 302), controles_ui::fuentes::kTitulo2);
}

void plano_destino(sistema::Contexto& ctx, ModalTrasladar& m) {
  const ImVec2 x0 = ImGui::GetCursorScreenPos();
  const ImVec2 area = ImGui::GetContentRegionAvail();
  const std::int32_t usu = usuario_traslado(ctx);
  reg::Ambito a("plano");
  // The plan is rebuilt on each draw, so changes in accounts and sessions show up in the next
  // frame.
  for (const MesaPlano& mp : mesas_plano(ctx, m.piso)) {
    // Each table as the floor map draws it: its own shape and place, the
    // name of the table it stands for.
    reg::Ambito am(static_cast<int>(mp.dibujada.id));
    modo_restaurante::DibujoMesa d;
    d.nombre = mp.elegida.nom;
    modo_restaurante::icono_de_mesa(ctx, mp.dibujada, d);
    // Tables without an open account keep the default tint.
    if (mp.usuario_cuenta)
      d.tinte = *mp.usuario_cuenta == usu ? modo_restaurante::kTinteMesaPropia : modo_restaurante::kTinteMesaAjena;
    d.retenida = mp.candado;
    const auto r = modo_restaurante::rect_mesa(mp.dibujada, x0, area.x, area.y);
    if (modo_restaurante::dibujar_mesa(ctx, d, r, fmt::format("mesa {}", mp.dibujada.id)))
      lanzar_elegir_mesa_destino(ctx, ArgsElegirMesa{mp.elegida, m.selector, m.cuenta});
  }
  // The tables are placed by absolute position, so the cursor goes back to the corner and a dummy
  // item claims the whole area for the layout. The minimum of 1 avoids an empty size.
  ImGui::SetCursorScreenPos(x0);
  ImGui::Dummy(ImVec2(std::max(1.0f, area.x), std::max(1.0f, area.y)));
}

void cuerpo_trasladar(sistema::Contexto& ctx, ModalTrasladar& m) {
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  // A 1280 by 800 display gives 1200 by 710; small displays stop at 100 each way.
  const ImVec2 tam(std::max(100.0f, pantalla.x - 80), std::max(100.0f, pantalla.y - 90));
  ImGui::BeginChild("trasladar", tam, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  encabezado_trasladar(ctx, m);
  controles_ui::espacio(12);
  basedatos::cuentas::ui_con_layout(ctx, [&](controles_ui::desplazamiento::FilaHorizontal& fila) {
    // No item spacing under the floors' selectables: each widens its box by
    // half of it on every side, past the strip that holds them.
    fila.item([&] {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
      modo_restaurante::mostrar_pisos(ctx, m.piso);
      ImGui::PopStyleVar();
    });
  });
  const ImVec2 resto = ImGui::GetContentRegionAvail();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // The background is painted before the child window begins, so the tables are drawn over it.
  ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + resto.x, p.y + resto.y), IM_COL32(0xF0, 0xF0, 0xF0, 255));
  ImGui::BeginChild("plano destino", ImVec2(std::max(1.0f, resto.x), std::max(1.0f, resto.y)), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  plano_destino(ctx, m);
  ImGui::EndChild();
  ImGui::EndChild();
}


void lista_cuentas_mesa(sistema::Contexto& ctx, SelectorCuentaMesa& s) {
  (void)ctx;
  struct Fila {
    std::string id, nom;
  };
  // Ids and names are copied out first, so neither the map nor an account stays locked while the
  // rows are drawn.
  std::vector<Fila> filas;
  {
    auto cuentas = ctx.sistema.cuentas->bloquear();
    for (const auto& [id, parte] : *cuentas) {
      auto c = parte->bloquear();
      if (c->ms == s.mesa.id && !c->cerrado) filas.push_back({id, c->nom});
    }
  }
  for (const Fila& f : filas) {
    reg::Ambito a("cuenta " + f.id);
    const std::string t = controles_ui::texto_imgui(f.nom) + "###cuenta";
    // A finger's tap high; no item spacing while it is drawn, since a
    // selectable widens its box by half of it past what the list measured.
    const ImVec2 tam(std::max(controles_ui::kAltoToque, ImGui::CalcTextSize(t.c_str(), nullptr, true).x + 16), controles_ui::kAltoToque);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    // With no choice made yet the comparison is false for every row, so none appears selected.
    const bool clic = ImGui::Selectable(t.c_str(), s.cuenta_destino == f.id, 0, tam);
    ImGui::PopStyleVar(2);
    reg::anotar(f.nom, "opcion", clic);
    // The pushed style is already popped here, so this restores the normal gap that the zero
    // spacing removed.
    controles_ui::espacio(ImGui::GetStyle().ItemSpacing.y);
    if (clic) s.cuenta_destino = f.id;
  }
}

void botones_selector_cuenta_mesa(sistema::Contexto& ctx, SelectorCuentaMesa& s) {
  if (controles_ui::boton(std::string(sistema::texto(ctx, 6)) + "###regresar selector")) {
    // Clearing the choice is what tells a return from a confirmed move: both set terminado, and
    // modal_trasladar_partidas decides by whether a destination is present.
    s.cuenta_destino.reset();
    s.terminado = true;
  }
  ImGui::SameLine();
  if (controles_ui::boton(std::string(sistema::texto(ctx, 303)) + "###trasladar selector")) {
    if (!s.cuenta_destino) {
      aviso(ctx, 304);
    } else {
      s.terminado = true;
    }
  }
}

void cuerpo_selector_cuenta_mesa(sistema::Contexto& ctx, SelectorCuentaMesa& s) {
  dsp::ancho_minimo(500);
  controles_ui::etiqueta(fmt::format("{}: {}", sistema::texto(ctx, 18), s.mesa.nom), controles_ui::fuentes::kTitulo2);
  controles_ui::espacio(20);
  controles_ui::desplazamiento::Opciones op;
  op.arrastre = arrastre_traslado(ctx);
  op.encoger_alto = true;
  ImGui::BeginChild("selector cuentas",
                    ImVec2(500, std::clamp(ImGui::GetIO().DisplaySize.y - 290 - 120, 60.0f, 2000.0f)), false);
  controles_ui::desplazamiento::area("cuentas mesa", op, [&] {
    lista_cuentas_mesa(ctx, s);
    controles_ui::espacio(10);
    if (sistema::tiene_permiso(ctx, "v.abr") &&
        controles_ui::boton(std::string(sistema::texto(ctx, 19)) + "###crear cuenta selector"))
      s.nueva_cuenta = modo_restaurante::nuevo_modal_comensales(s.mesa);
  });
  ImGui::EndChild();
  controles_ui::espacio(10);
  botones_selector_cuenta_mesa(ctx, s);
}

// Draws the move dialog and, while the slot is filled, the selector above it, then acts in the
// same frame in which the selector ends.
void modal_trasladar_partidas(sistema::Contexto& ctx, ModalTrasladar& m) {
  reg::Ambito a("trasladar");
  // 1. The move dialog.
  controles_ui::modal(*ctx.capas_modal, "modal trasladar partidas", [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo20, [&] { cuerpo_trasladar(ctx, m); });
  });
  // 2, 3. The selector and its new-account dialog, under the slot's lock
  // (the table choice fills the slot from a job on other terminals).
  std::optional<SelectorCuentaMesa> fin;
  {
    auto sel = m.selector->bloquear();
    if (!*sel) return;
    SelectorCuentaMesa& s = **sel;
    {
      reg::Ambito b("selector");
      controles_ui::modal(*ctx.capas_modal, "modal selector cuenta mesa", [&] {
        controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] { cuerpo_selector_cuenta_mesa(ctx, s); });
      });
    }
    if (s.nueva_cuenta) {
      mostrar_modal_nueva_cuenta(ctx, *s.nueva_cuenta);
      // An outer value means the dialog has ended, an inner one that it gave an account id. That
      // id becomes the chosen destination, but the selector stays open until its move button is
      // pressed.
      if (auto r = resultado_nueva_cuenta(*s.nueva_cuenta)) {
        if (*r) s.cuenta_destino = std::move(**r);
        s.nueva_cuenta.reset();
      }
    }
    if (!s.terminado) return;
    // The state is moved out and the slot emptied under one lock, so an ended selector is acted on
    // once.
    fin = std::move(s);
    sel->reset();
  }
  // 4. The selector ended: the move, or the source's table kept. The slot
  // and the map are released before the action runs.
  if (!fin->cuenta_destino) {
    lanzar_retener_mesa(ctx, m.cuenta);
    return;
  }
  std::vector<std::string> ids;
  {
    auto g = m.cuenta->bloquear();
    // Choosing the source account itself ends the selector without launching a move.
    if (g->id == *fin->cuenta_destino) return;
    for (const auto& p : g->partidas)
      if (p.seleccionada) ids.push_back(p.id);
  }
  sistema::Parte<basedatos::cuentas::Cuenta> destino;
  if (auto d = ctx.sistema.cuentas->bloquear()->buscar(*fin->cuenta_destino)) destino = *d;
  // The chosen account may have left the map since it was listed; then no move is launched.
  if (!destino) return;
  lanzar_trasladar(ctx, ArgsTrasladar{fin->mesa, *fin->cuenta_destino, m.cuenta, destino, std::move(ids)});
}

}  // namespace paneles::ventas::cuenta
