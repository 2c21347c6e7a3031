/*
 * Runs the dialog that asks how many diners sit at a table and starts the creation of their
 * account. Each frame the body edits the typed text and the button row then reads it, so a tap
 * uses that frame's text. A valid number goes to an account action, which answers only through two
 * shared slots: the id, then the flag that ends the dialog. The owner polls those slots after
 * drawing.
 */
#include "paneles/ventas/cuenta/nueva_cuenta.hpp"

#include <charconv>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "controles_ui/colores.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/interfaz.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas {

// For example "+12" gives 12 and "007" gives 7, while "-3", "4 " and a lone "+" give 1.
Resultado<std::uint32_t> leer_comensales(const sistema::Contexto& ctx, std::string_view texto) {
  if (texto.empty()) return std::unexpected(std::string(sistema::texto(ctx, 33)));
  std::string_view d = texto;
  // `from_chars` accepts no leading plus. Only one is dropped, so "++4" fails the digit test and
  // counts as 1.
  if (d.front() == '+') d.remove_prefix(1);
  std::uint32_t n = 0;
  const bool digitos = !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digitos) return 1u;
  const auto [fin, ec] = std::from_chars(d.data(), d.data() + d.size(), n);
  // 5000000000 overflows 32 bits and gives 1 here, while 10000 fits and reaches the upper-limit
  // message below.
  if (ec != std::errc() || fin != d.data() + d.size()) return 1u;
  if (n == 0) return std::unexpected(fmt::format("{} 1", sistema::texto(ctx, 31)));
  if (n > 9999) return std::unexpected(fmt::format("{} 9999", sistema::texto(ctx, 32)));
  return n;
}

void lanzar_nueva_cuenta(const sistema::Contexto& ctx, ArgsNuevaCuenta args) {
  // The action owns its arguments, since it may run after this call has returned.
  cuenta::lanzar_accion(ctx, [args = std::move(args)](const sistema::Contexto& c) {
    auto nueva = basedatos::cuentas::nueva_cuenta(c, args.mesa, args.comensales);
    if (!nueva) {
      cuenta::aviso_texto(c, nueva.error());
    } else {
      if (!nueva->guardado) cuenta::aviso_texto(c, nueva->guardado.error());
      *args.id_nueva->bloquear() = nueva->id;
    }
    // Set last and on failure too: a reader that sees true finds the id already stored, and a
    // failed creation still ends the dialog.
    args.creada->poner(true);
  });
}

void cuerpo_nueva_cuenta(const sistema::Contexto& ctx, ModalNuevaCuenta& m) {
  namespace reg = controles_ui::registro;
  controles_ui::etiqueta(fmt::format("{}: {}", sistema::texto(ctx, 18), m.mesa.nom));
  controles_ui::espacio(15);
  controles_ui::etiqueta(fmt::format("{}:", sistema::texto(ctx, 24)));
  const bool sin_teclado = ctx.sistema.config_interfaz->bloquear()->sin_teclado;
  if (!sin_teclado) {
    // Asked once, just before the field it applies to; repeated each frame, it would keep pulling
    // the focus back.
    if (m.pedir_foco) {
      ImGui::SetKeyboardFocusHere();
      m.pedir_foco = false;
    }
    ImGui::SetNextItemWidth(300);
    const bool cambio = ImGui::InputText("##comensales", &m.texto_comensales);
    reg::anotar_ultimo("comensales", m.texto_comensales, "texto", cambio);
  } else {
    controles_ui::etiqueta(m.texto_comensales, controles_ui::fuentes::kTitulo2, controles_ui::rgb(0x00, 0x00, 0x8B));
    controles_ui::ui_teclado_numerico::teclado_numerico(ctx, m.texto_comensales, controles_ui::ModoTeclado::entero());
  }
  controles_ui::espacio(10);
}

void botones_nueva_cuenta(const sistema::Contexto& ctx, ModalNuevaCuenta& m) {
  // Cancelling sets the flag without an id, which the owner reads as closed with no account.
  if (controles_ui::boton(std::string(sistema::texto(ctx, 2)) + "###cancelar nueva cuenta")) m.creada->poner(true);
  ImGui::SameLine();
  if (!controles_ui::boton(std::string(sistema::texto(ctx, 19)) + "###crear nueva cuenta")) return;
  // One creation per dialog: a tap while one runs does nothing.
  if (m.creando) return;
  auto n = leer_comensales(ctx, m.texto_comensales);
  if (!n) {
    cuenta::aviso_texto(ctx, n.error());
    return;
  }
  m.creando = true;
  lanzar_nueva_cuenta(ctx, ArgsNuevaCuenta{m.id_nueva, m.creada, m.mesa.id, *n});
}

void mostrar_modal_nueva_cuenta(const sistema::Contexto& ctx, ModalNuevaCuenta& m) {
  controles_ui::registro::Ambito a("nueva_cuenta_comensales");
  controles_ui::modal(*ctx.capas_modal, "nueva_cuenta_comensales", [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo25, [&] {
      cuerpo_nueva_cuenta(ctx, m);
      botones_nueva_cuenta(ctx, m);
    });
  });
}

std::optional<std::optional<std::string>> resultado_nueva_cuenta(ModalNuevaCuenta& m) {
  if (!*m.creada->bloquear()) return std::nullopt;
  std::optional<std::string> id;
  // The swap empties the slot, so a second call returns an engaged result holding no id.
  std::swap(id, *m.id_nueva->bloquear());
  return id;
}

}  // namespace paneles::ventas

namespace paneles::ventas::modo_restaurante {

// Each dialog gets fresh slots from the member initializers, so an action started by an earlier
// one cannot close it.
ModalNuevaCuenta nuevo_modal_comensales(const modelo::pisos::Mesa& mesa) {
  ModalNuevaCuenta m;
  m.mesa = mesa;
  return m;
}

}  // namespace paneles::ventas::modo_restaurante
