/*
 * Draws a dialog about one shared account and lets the user change its number of diners and the
 * user in its opening stamp. Each frame the screen calls `mostrar_modales_datos`, which draws the
 * main dialog and then whichever sub-dialog is open. The sub-dialogs edit only their own state in
 * `ModalInfoCuenta`; accepting hands the value to an account action, which locks the account again
 * and changes it there. Drawing code copies what it needs under a lock and starts actions or opens
 * dialogs after releasing it.
 */
#include "paneles/ventas/cuenta/info_cuenta.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/guardar_fijos.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/id_estable.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/pandora.hpp"
#include "modelo/usuarios.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/nombres.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta {

namespace {

std::string t_info(const sistema::Contexto& ctx, std::uint32_t id) { return std::string(sistema::texto(ctx, id)); }

void caption_info(std::string_view texto) { controles_ui::etiqueta(texto, 12, controles_ui::rgb(90, 90, 90)); }

std::string nombre_en_tabla(const sistema::PorId<modelo::usuarios::Usuario>& usuarios, std::uint32_t id) {
  if (id == 0) return "SISTEMA";
  const auto* u = usuarios.buscar(static_cast<std::int32_t>(id));
  return u ? u->nom_usu : std::string("???");
}

/// Saves the account only when every line was sent (the caller holds it).
void guardar_si_enviada(const sistema::Contexto& c, const basedatos::cuentas::Cuenta& g) {
  // With a line still unsent the change stays in the shared account in memory, and nothing is
  // written here.
  if (!basedatos::cuentas::todas_enviadas(g)) return;
  // A failed save is only reported: the new value stays in the account in memory.
  if (auto r = basedatos::cuentas::guardar_cuenta(c, g); !r) aviso_texto(c, r.error());
}

}  // namespace

ModalInfoCuenta nuevo_modal_info(CuentaCompartida cuenta) {
  ModalInfoCuenta m;
  m.cuenta = std::move(cuenta);
  return m;
}

// One leading plus is dropped by hand because `from_chars` does not take it: "+12" gives 12, while
// "+" and "++5" give 31. The number is unsigned, so "-5" is refused with 31 as well.
std::expected<std::uint32_t, std::uint32_t> leer_comensales(std::string_view texto) {
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  std::uint64_t n = 0;
  const char* fin = texto.data() + texto.size();
  auto [p, ec] = std::from_chars(texto.data(), fin, n);
  // This test comes before the range test. On overflow `from_chars` still moves `p` past all the
  // digits, so a huge number followed by a letter is refused as not a number (31), and only a pure
  // run of digits gets 32.
  if (texto.empty() || ec == std::errc::invalid_argument || p != fin) return std::unexpected(31u);
  if (ec == std::errc::result_out_of_range) return std::unexpected(32u);
  if (n == 0) return std::unexpected(31u);
  // The 64-bit value is limited before it is narrowed: 9999 passes, 10000 gives 32.
  if (n > 9999) return std::unexpected(32u);
  return static_cast<std::uint32_t>(n);
}

std::vector<std::uint32_t> usuarios_elegibles(const sistema::PorId<modelo::usuarios::Usuario>& usuarios,
                                              const sistema::PorId<modelo::permisos::Permiso>& niveles,
                                              std::uint32_t operador, std::int32_t id_suc) {
  using modelo::usuarios::rango_de;
  // The operator's rank is worked out once and compared strictly. With rank 2 the list offers
  // users of rank 3 and up, not those of rank 2 or 1.
  const std::int32_t mi_rango = rango_de(usuarios, niveles, static_cast<std::int32_t>(operador));
  std::vector<std::uint32_t> v;
  for (const auto& [id, u] : usuarios) {
    const auto uid = static_cast<std::uint32_t>(id);
    // The operator is accepted before the other tests, so being inactive or of another branch does
    // not take them off the list. An operator with no row in the table is not added.
    if (uid == operador ||
        (id >= 2 && u.stat_usu == 1 && u.suc_usu == id_suc && rango_de(usuarios, niveles, id) > mi_rango))
      v.push_back(uid);
  }
  return v;
}

void lanzar_fijar_comensales(const sistema::Contexto& ctx, CuentaCompartida cuenta, std::uint32_t numero) {
  lanzar_accion(ctx, [cuenta = std::move(cuenta), numero](const sistema::Contexto& c) {
    // The lock is held from the closed check to the save, so the account cannot be closed in
    // between by code that takes the same lock. The lambda owns its own handle, which keeps the
    // action independent of the dialog's state.
    auto g = cuenta->bloquear();
    if (refusar_cerrada(c, *g)) return;
    g->num_comensales = numero;
    guardar_si_enviada(c, *g);
  });
}

void lanzar_fijar_usuario(const sistema::Contexto& ctx, CuentaCompartida cuenta, std::uint32_t usuario) {
  lanzar_accion(ctx, [cuenta = std::move(cuenta), usuario](const sistema::Contexto& c) {
    auto g = cuenta->bloquear();
    if (refusar_cerrada(c, *g)) return;
    // Only the user of the opening stamp is replaced; the rest of `registro` stays as it was.
    g->registro.usu = usuario;
    guardar_si_enviada(c, *g);
  });
}

void datos_info_cuenta(ModalInfoCuenta& m, sistema::Contexto& ctx) {
  const bool puede_usuario = sistema::tiene_permiso(ctx, "v.addmodifusu_c");
  bool abrir_usuario = false, abrir_comensales = false;
  std::uint32_t usu = 0, comensales = 0;
  {
    // The account stays locked while its fields are drawn. The values needed later are copied out,
    // and taps are only noted in the two flags.
    auto g = m.cuenta->bloquear();
    usu = g->registro.usu;
    comensales = g->num_comensales;
    caption_info("Id");
    controles_ui::etiqueta(g->id);
    controles_ui::espacio(9);
    caption_info(sistema::texto(ctx, 297));
    controles_ui::etiqueta(basedatos::texto_registro(g->registro));
    controles_ui::espacio(9);
    caption_info(sistema::texto(ctx, 298));
    const std::string nombre = sistema::nombre_usuario(ctx, usu);
    if (puede_usuario) {
      // The part after "###" alone makes the ImGui id, so the button keeps its identity when the
      // name on it changes.
      if (controles_ui::boton(nombre + "###usuario")) abrir_usuario = true;
    } else {
      controles_ui::registro::Ambito a("usuario");
      controles_ui::etiqueta(nombre);
    }
    controles_ui::espacio(9);
    caption_info(sistema::texto(ctx, 287));
    // The button is drawn in any case, but with `ms` at 0 a tap on it opens nothing.
    if (controles_ui::boton(std::to_string(comensales) + "###comensales") && g->ms != 0) abrir_comensales = true;
    controles_ui::espacio(9);
  }
  // Both sub-dialogs start from the account's present value: the selector with the user's id, the
  // keypad with the number as text.
  if (abrir_usuario) controles_ui::abrir_modal(m.usuario, DUENO_USUARIO, sistema::texto(ctx, 298), usu);
  if (abrir_comensales)
    m.comensales.abrir(DUENO_COMENSALES, t_info(ctx, 287), std::to_string(comensales),
                       controles_ui::ModoTeclado::entero(), *ctx.reloj);
}

void cuerpo_info_cuenta(ModalInfoCuenta& m, sistema::Contexto& ctx) {
  // Four fifths of the screen up to a limit: a screen 600 wide gives 480, one 1000 wide gives 550.
  // The empty item below holds the dialog at that width.
  const float ancho = std::min(0.8f * ImGui::GetIO().DisplaySize.x, 550.0f);
  ImGui::Dummy(ImVec2(ancho, 0));
  {
    const std::string regresar = t_info(ctx, 6) + "###regresar";
    // The last argument makes ImGui measure only the text before "###". Adding the padding on both
    // sides gives the button's width, needed before it is drawn to place it against the right
    // edge.
    const float w = ImGui::CalcTextSize(controles_ui::texto_imgui(regresar).c_str(), nullptr, true).x +
                    2 * ImGui::GetStyle().FramePadding.x;
    const ImVec2 p = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(p.x + std::max(0.0f, ancho - w), p.y));
    if (controles_ui::boton(regresar)) m.regresar = true;
    const float bajo_boton = ImGui::GetCursorPosY();
    ImGui::SetCursorPos(p);
    controles_ui::etiqueta(sistema::texto(ctx, 296), controles_ui::fuentes::kTitulo2);
    // The title is lower than the button beside it: what follows starts
    // under the button.
    if (ImGui::GetCursorPosY() < bajo_boton) ImGui::SetCursorPosY(bajo_boton);
  }
  datos_info_cuenta(m, ctx);
}

void botones_comensales(ModalInfoCuenta& m, sistema::Contexto& ctx) {
  // Cancelling returns at once, so an Enter in the same frame cannot also accept the number.
  if (controles_ui::boton(t_info(ctx, 2) + "###cancelar")) {
    m.comensales.texto.clear();
    m.comensales.abierto = false;
    return;
  }
  ImGui::SameLine();
  const bool aceptar = controles_ui::boton(t_info(ctx, 1) + "###aceptar") || controles_ui::confirmado_por_enter();
  if (!aceptar) return;
  const auto n = leer_comensales(m.comensales.texto);
  if (!n) {
    // The refusal code picks both the text and the limit shown with it: 31 goes with 1, 32 with
    // 9999. The keypad stays open with the typed text so that it can be corrected.
    aviso_texto(ctx, fmt::format("{} {}", sistema::texto(ctx, n.error()), n.error() == 31 ? 1 : 9999));
    return;
  }
  lanzar_fijar_comensales(ctx, m.cuenta, *n);
  m.comensales.texto.clear();
  m.comensales.abierto = false;
}

void lista_usuarios_cuenta(ModalInfoCuenta& m, sistema::Contexto& ctx,
                           const sistema::PorId<modelo::usuarios::Usuario>& usuarios,
                           const std::vector<std::uint32_t>& elegibles) {
  (void)ctx;
  for (std::uint32_t id : elegibles) {
    controles_ui::registro::Ambito a("usuario " + std::to_string(id));
    const std::string t = controles_ui::texto_imgui(nombre_en_tabla(usuarios, id)) + "###elegir";
    const bool clic = controles_ui::opcion_lista(t.c_str(), m.usuario.valor == id);
    controles_ui::registro::anotar(t, "opcion", clic);
    // Picking a row changes only the selector's value; the account is untouched until the choice
    // is accepted.
    if (clic) m.usuario.valor = id;
  }
}

void selector_usuario_cuenta(ModalInfoCuenta& m, sistema::Contexto& ctx) {
  const float ancho = std::min(0.75f * ImGui::GetIO().DisplaySize.x, 560.0f);
  // Each of these two locks lasts for its own statement only, so neither is held when the user and
  // level tables are locked below.
  const std::uint32_t operador = *ctx.usuario->bloquear();
  const std::int32_t id_suc = ctx.sistema.identidad->bloquear()->id_suc;
  bool aceptar = false;
  {
    auto usuarios = ctx.sistema.usuarios->bloquear();
    auto niveles = ctx.sistema.permisos->bloquear();
    // The list is built again in each frame, so a change in the user or level table shows while
    // the selector is open.
    const auto elegibles = usuarios_elegibles(*usuarios, *niveles, operador, id_suc);
    ImGui::Dummy(ImVec2(ancho, 0));
    const std::string regresar = t_info(ctx, 6) + "###regresar";
    const float w = ImGui::CalcTextSize(controles_ui::texto_imgui(regresar).c_str(), nullptr, true).x +
                    2 * ImGui::GetStyle().FramePadding.x;
    const ImVec2 p = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(p.x + std::max(0.0f, ancho - w), p.y));
    if (controles_ui::boton(regresar)) m.usuario.abierto = false;
    const float bajo_boton = ImGui::GetCursorPosY();
    ImGui::SetCursorPos(p);
    controles_ui::etiqueta(m.usuario.titulo, controles_ui::fuentes::kTitulo2);
    if (ImGui::GetCursorPosY() < bajo_boton) ImGui::SetCursorPosY(bajo_boton);
    // The closed combo names the current value even when that user is not among the eligible ones,
    // as can happen with the account's present user.
    const std::string cara = controles_ui::texto_imgui(nombre_en_tabla(*usuarios, m.usuario.valor));
    ImGui::SetNextItemWidth(ancho);
    {
      controles_ui::registro::Ambito a("lista usuarios");
      if (ImGui::BeginCombo("##usuarios", cara.c_str(), ImGuiComboFlags_HeightLarge)) {
        lista_usuarios_cuenta(m, ctx, *usuarios, elegibles);
        ImGui::EndCombo();
      }
      controles_ui::registro::anotar(cara + "##usuarios", "combo", false);
    }
    controles_ui::espacio(25);
    aceptar = controles_ui::boton(t_info(ctx, 1) + "###aceptar") || controles_ui::confirmado_por_enter();
  }
  // The change starts once the user and level tables are released.
  if (aceptar && m.usuario.abierto) {
    lanzar_fijar_usuario(ctx, m.cuenta, m.usuario.valor);
    m.usuario.abierto = false;
  }
}

void mostrar_modales_datos(ModalInfoCuenta& m, sistema::Contexto& ctx) {
  controles_ui::modal(*ctx.capas_modal, "modal info cuenta", [&] {
    controles_ui::registro::Ambito a("info cuenta");
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] { cuerpo_info_cuenta(m, ctx); });
  });
  // The owner id is compared too, so a keypad opened under another owner's name is not drawn here.
  // Since this runs after the main dialog's body, a sub-dialog opened by a tap there is drawn in
  // the same frame.
  if (m.comensales.abierto && m.comensales.id_dueno == controles_ui::id_de_texto(DUENO_COMENSALES)) {
    controles_ui::modal(*ctx.capas_modal, m.comensales.id, [&] {
      controles_ui::registro::Ambito a("comensales");
      controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] {
        controles_ui::cuerpo_entrada_numerica(ctx, m.comensales, [&] { botones_comensales(m, ctx); });
      });
    });
  }
  if (m.usuario.abierto && m.usuario.id_dueno == controles_ui::id_de_texto(DUENO_USUARIO)) {
    controles_ui::modal(*ctx.capas_modal, m.usuario.id, [&] {
      controles_ui::registro::Ambito a("selector usuario");
      controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] { selector_usuario_cuenta(m, ctx); });
    });
  }
}

}  // namespace paneles::ventas::cuenta
