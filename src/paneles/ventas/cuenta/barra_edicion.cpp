/*
 * Draws the editing toolbar of the account screen, one frame at a time, and applies what its
 * buttons ask. A tap either changes the account at once, launches an action, or fills a dialog
 * slot in the screen's state that later frames draw. Value and note dialogs do not remember the
 * line they were opened for: accepting locks the account again and looks up the selected line
 * anew. Changes that affect amounts are computed on a copy of the account, which replaces the
 * original only on success.
 */
#include "paneles/ventas/cuenta/barra_edicion.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/id_estable.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/descuentos.hpp"
#include "modelo/pisos.hpp"
#include "modelo/recetas.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "paneles/ventas/cuenta/barras.hpp"
#include "sistema/contexto.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace paneles::ventas::cuenta {

using basedatos::cuentas::Partida;
using controles_ui::Color;
using librerias::Decimal;

namespace {

constexpr Color kTinteEnviar = controles_ui::rgb(0xD8, 0x8A, 0x04);

// The frame of a toolbar button around `contenido`; true when tapped.
bool marco_boton_barra(std::string_view id, const std::function<void()>& contenido) {
  // The box is fixed at 60 by 53: a 50 by 43 content area with 5 of margin on each side.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 tam(50 + 2 * 5, 43 + 2 * 5);
  ImGui::PushID(id.data(), id.data() + id.size());
  const bool clic = ImGui::InvisibleButton("##boton", tam);
  const bool activo = ImGui::IsItemActive(), flotando = ImGui::IsItemHovered();
  // An icon, not a label: the id names the button and draws no text.
  controles_ui::registro::anotar_ultimo(id, "", "boton", clic);
  ImGui::PopID();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 max(p.x + tam.x, p.y + tam.y);
  dl->AddRectFilled(p, max, IM_COL32(255, 255, 255, 255), 4);
  dl->AddRect(p, max, IM_COL32(0xA6, 0xB1, 0xBF, 255), 4, 0, 1);
  // The content moves the cursor to place itself, so the layout position after the button is kept
  // here and restored at the end.
  const ImVec2 fin = ImGui::GetCursorScreenPos();
  contenido();
  // Drawn after the content so that the pressed shade also covers the icon.
  if (activo) dl->AddRectFilled(p, max, IM_COL32(0, 0, 0, 100), 4);
  if (flotando) dl->AddRect(ImVec2(p.x - 0.5f, p.y - 0.5f), ImVec2(max.x + 0.5f, max.y + 0.5f), IM_COL32(100, 100, 100, 255), 4, 0, 1);
  ImGui::SetCursorScreenPos(fin);
  return clic;
}

std::string recortar_barra(std::string_view t) {
  const auto a = t.find_first_not_of(" \t\r\n\f\v");
  // Text made only of blanks gives an empty string, which the note code takes as a request to
  // remove the note.
  if (a == std::string_view::npos) return {};
  const auto b = t.find_last_not_of(" \t\r\n\f\v");
  return std::string(t.substr(a, b - a + 1));
}

// The one selected unsent line, under the caller's lock; the refusal shown.
Partida* linea_unica(const sistema::Contexto& ctx, basedatos::cuentas::Cuenta& cuenta, bool mostrar) {
  // The pointer returned leads into the account's own lines, so it is valid only while the caller
  // keeps the lock and does not replace or resize them.
  auto r = basedatos::cuentas::obt_partidas_sel_no_ordenadas(cuenta, ctx, mostrar);
  if (!r) {
    if (!mostrar) aviso_texto(ctx, r.error());
    return nullptr;
  }
  return *r;
}

// Opens the shared numeric slot with the current value of one field of the selected line. The
// pointer to member lets quantity, multiplier and price use the same steps; the view mode is reset
// only once a line was found.
void abrir_valor(sistema::Contexto& ctx, CuentaEnPantalla& c, std::string_view clave, std::uint32_t titulo,
                 Decimal Partida::*campo, controles_ui::ModoTeclado modo) {
  auto g = c.cuenta->bloquear();
  if (refusar_cerrada(ctx, *g)) return;
  Partida* p = linea_unica(ctx, *g, true);
  if (!p) return;
  c.vista.modo_vista = 0;
  c.entrada_valor.abrir(clave, std::string(sistema::texto(ctx, titulo)), (p->*campo).a_texto(), modo, *ctx.reloj);
}

// The numeric dialog of `clave`, when the slot is open for it.
void dialogo_valor(sistema::Contexto& ctx, CuentaEnPantalla& c, std::string_view clave, CampoValor campo) {
  controles_ui::ModalEntradaNumerica& m = c.entrada_valor;
  // One slot serves three dialogs, and each is called every frame; the owner id lets only the one
  // that opened it draw.
  if (!m.abierto || m.id_dueno != controles_ui::id_de_texto(clave)) return;
  controles_ui::modal(*ctx.capas_modal, m.id, [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogoEntrada, [&] {
      controles_ui::cuerpo_entrada_numerica(ctx, m, [&] {
        const bool cancelar = controles_ui::boton(std::string(sistema::texto(ctx, 2)) + "###cancelar valor");
        ImGui::SameLine();
        const bool aceptar = controles_ui::boton(std::string(sistema::texto(ctx, 1)) + "###aceptar valor") ||
                             controles_ui::confirmado_por_enter();
        // Cancelling is tested first, so it wins if Enter arrives in the same frame. A value that
        // aplicar_valor refuses leaves the text and the dialog as they are, ready to be corrected.
        if (cancelar) {
          m.texto.clear();
          m.abierto = false;
        } else if (aceptar && aplicar_valor(ctx, campo, m.texto, c.cuenta)) {
          m.texto.clear();
          m.abierto = false;
        }
      });
    });
  });
}

void dialogo_nota(sistema::Contexto& ctx, CuentaEnPantalla& c) {
  controles_ui::ModalEntrada& m = c.entrada_nota;
  if (!m.abierto || m.id_dueno != controles_ui::id_de_texto(kEditarNota)) return;
  controles_ui::modal(*ctx.capas_modal, m.id, [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogoEntrada, [&] {
      controles_ui::cuerpo_entrada_texto(m, [&] {
        const bool cancelar = controles_ui::boton(std::string(sistema::texto(ctx, 2)) + "###cancelar nota");
        ImGui::SameLine();
        const bool aceptar = controles_ui::boton(std::string(sistema::texto(ctx, 1)) + "###aceptar nota") ||
                             controles_ui::confirmado_por_enter();
        if (cancelar) {
          m.texto.clear();
          m.abierto = false;
        } else if (aceptar && aplicar_nota(ctx, m.texto, c.cuenta)) {
          m.texto.clear();
          m.abierto = false;
        }
      });
    });
  });
  // Reached only in frames where the note dialog was open, including the one that closes it.
  m.mostrado = true;
}

}  // namespace

bool boton_barra(sistema::Contexto& ctx, std::string_view id, std::string_view imagen, float tam, Color tinte) {
  // The icon is centred in the content area: with tam 30 it starts 15 from the left and 11.5 from
  // the top, which leaves the same margins on the right and below in the 60 by 53 box.
  return marco_boton_barra(id, [&] {
    // The frame is painted through the draw list, which adds no item, so the last item is still
    // the invisible button.
    const ImVec2 min = ImGui::GetItemRectMin();
    ImGui::SetCursorScreenPos(ImVec2(min.x + 5 + (50 - tam) / 2, min.y + 5 + (43 - tam) / 2));
    sistema::imagen_textura_opc(ctx, imagen, ImVec2(tam, tam), tinte);
  });
}

Resultado<Decimal> validar_valor(const sistema::Contexto& ctx, CampoValor campo, const std::string& texto) {
  auto d = Decimal::desde_texto_plano(texto);
  if (!d) return std::unexpected(std::string(sistema::texto(ctx, 148)));
  // The lower bound depends on the field and is itself accepted, as is 99999 at the top. A typed 0
  // is therefore refused for a quantity or a multiplier but valid for a price.
  const char* piso = campo == CampoValor::cantidad ? "0.001" : campo == CampoValor::multiplicador ? "0.01" : "0";
  if (*d < *Decimal::desde_texto_plano(piso)) return std::unexpected(fmt::format("{} {}", sistema::texto(ctx, 31), piso));
  if (*d > Decimal(99999)) return std::unexpected(fmt::format("{} 99999", sistema::texto(ctx, 32)));
  return *d;
}

bool aplicar_valor(const sistema::Contexto& ctx, CampoValor campo, const std::string& texto,
                   const CuentaCompartida& cuenta) {
  // Checked before the account is locked, as the text alone decides it.
  auto v = validar_valor(ctx, campo, texto);
  if (!v) {
    aviso_texto(ctx, v.error());
    return false;
  }
  auto g = cuenta->bloquear();
  if (refusar_cerrada(ctx, *g)) return false;
  Partida* p = linea_unica(ctx, *g, false);
  if (!p) return false;
  // The change and its recomputation on a copy: a failure changes nothing.
  basedatos::cuentas::Cuenta copia = *g;
  // The copy keeps the lines in the same order, so the offset finds the same line there: a pointer
  // to the third line gives 2.
  const auto pos = static_cast<std::size_t>(p - g->partidas.data());
  Partida& q = copia.partidas[pos];
  (campo == CampoValor::cantidad ? q.cant : campo == CampoValor::multiplicador ? q.mult : q.pu) = *v;
  auto r = basedatos::cuentas::calcular_montos(copia, ctx);
  if (!r) {
    aviso_texto(ctx, r.error());
    return false;
  }
  // Taken from the live account just before it is overwritten, so the replacement does not alter
  // this one field. From the move on, p must not be used.
  copia.imprimiendo = g->imprimiendo;
  *g = std::move(copia);
  // The lines were replaced as a whole, so the index is rebuilt under the same lock.
  basedatos::cuentas::reindexar_partidas(*g);
  return true;
}

bool aplicar_nota(const sistema::Contexto& ctx, const std::string& texto, const CuentaCompartida& cuenta) {
  const std::string t = recortar_barra(texto);
  auto g = cuenta->bloquear();
  if (refusar_cerrada(ctx, *g)) return false;
  Partida* p = linea_unica(ctx, *g, false);
  if (!p) return false;
  // An empty text removes every manual note and counts as success, so the dialog closes; notes of
  // other types stay.
  if (t.empty()) {
    std::erase_if(p->notas, [](const basedatos::cuentas::Nota& n) { return n.tipo == modelo::TipoNota::Manual; });
    return true;
  }
  // The first manual note is overwritten instead of a second one being added; it is also the one
  // the note button offers for editing.
  auto it = std::find_if(p->notas.begin(), p->notas.end(),
                         [](const basedatos::cuentas::Nota& n) { return n.tipo == modelo::TipoNota::Manual; });
  if (it != p->notas.end()) {
    it->texto = t;
  } else {
    p->notas.push_back(basedatos::cuentas::Nota{modelo::TipoNota::Manual, "", t});
  }
  return true;
}

// Runs the whole toolbar for one frame. Permissions stand before the button call in each
// condition, so without the permission the button is not even drawn. Each block takes the
// account's lock in a scope of its own, because the dialogs and helpers called between blocks lock
// it again.
void barra_edicion(sistema::Contexto& ctx, CuentaEnPantalla& c) {
  controles_ui::registro::Ambito ambito("edicion");
  auto permiso = [&](std::string_view k) { return sistema::tiene_permiso(ctx, k); };
  // 1. Send.
  if (boton_barra(ctx, "enviar", "modif_ticket/ico_enviar.svg", 30, kTinteEnviar)) {
    // Reset at the tap, before the outcome is known; a refused send also leaves the view at 0.
    c.vista.modo_vista = 0;
    lanzar_comandar(ctx, c.cuenta);
  }
  controles_ui::espacio(10);
  // 2, 3. Quantity and multiplier.
  if (permiso("v.camb_cant")) {
    if (boton_barra(ctx, "cantidad", "modif_ticket/ico_cant_decimal.svg", 29, kTinteIconosCuenta))
      abrir_valor(ctx, c, kEditarCantidad, 249, &Partida::cant, controles_ui::ModoTeclado::decimal(7));
    // Called every frame, not only on the tap, since the dialog lives on after the frame that
    // opened it.
    dialogo_valor(ctx, c, kEditarCantidad, CampoValor::cantidad);
    if (boton_barra(ctx, "multiplicador", "modif_ticket/ico_multiplicador.svg", 25, kTinteIconosCuenta))
      abrir_valor(ctx, c, kEditarMultiplicador, 147, &Partida::mult, controles_ui::ModoTeclado::entero());
    dialogo_valor(ctx, c, kEditarMultiplicador, CampoValor::multiplicador);
  }
  // 4. Duplicate.
  if (boton_barra(ctx, "duplicar", "modif_ticket/ico_duplicar.svg", 24, kTinteIconosCuenta)) {
    auto g = c.cuenta->bloquear();
    if (!refusar_cerrada(ctx, *g)) {
      // The result has three outcomes: an error is shown, true reindexes and scrolls to the end,
      // and false does neither.
      auto r = basedatos::cuentas::duplicar_partidas(*g, ctx);
      if (!r) {
        aviso_texto(ctx, r.error());
      } else if (*r) {
        basedatos::cuentas::reindexar_partidas(*g);
        c.vista.desplazar_al_final = true;
      }
    }
  }
  // 5. Select all / none. Selecting changes no record, so a closed account
  // takes it too (its lines can still be looked at line by line).
  if (boton_barra(ctx, "seleccionar todo", "modif_ticket/ico_selecc_todo.svg", 24, kTinteIconosCuenta)) {
    auto g = c.cuenta->bloquear();
    // One free active line is enough to make the tap select all: with one of three selected, the
    // first tap selects the three and the next clears them. Inactive lines keep their mark.
    const bool alguna_libre =
        std::any_of(g->partidas.begin(), g->partidas.end(), [](const Partida& p) { return p.activo && !p.seleccionada; });
    for (Partida& p : g->partidas)
      if (p.activo) p.seleccionada = alguna_libre;
  }
  // 6. Delete unsent selected lines.
  if (permiso("v.borr_prod") && boton_barra(ctx, "borrar", "sistema/ico_borrar.svg", 27, kTinteIconosCuenta)) {
    auto g = c.cuenta->bloquear();
    if (!refusar_cerrada(ctx, *g)) {
      basedatos::cuentas::Cuenta copia = *g;
      const auto antes = copia.partidas.size();
      // An empty id_ord marks a line not yet sent; selected lines that were sent are kept.
      std::erase_if(copia.partidas, [](const Partida& p) { return p.seleccionada && p.id_ord.empty(); });
      // When nothing was removed the account is left alone, and the selection with it.
      if (copia.partidas.size() != antes) {
        // Clears the marks on the lines that remain, which can include sent ones that were
        // selected.
        for (Partida& p : copia.partidas) p.seleccionada = false;
        auto r = basedatos::cuentas::calcular_montos(copia, ctx);
        if (!r) {
          aviso_texto(ctx, r.error());
        } else {
          copia.imprimiendo = g->imprimiendo;
          *g = std::move(copia);
          basedatos::cuentas::reindexar_partidas(*g);
        }
      }
    }
  }
  // 7. Cancel lines.
  if (permiso("v.can_prod") && boton_barra(ctx, "anular", "modif_ticket/ico_anular.svg", 22, kTinteIconosCuenta)) {
    // Empty means the dialog may open, 0 means a refusal already shown by refusar_cerrada, and
    // another number is the text to show once the lock is released.
    std::optional<std::uint32_t> rechazo;
    {
      auto g = c.cuenta->bloquear();
      if (refusar_cerrada(ctx, *g)) {
        rechazo = 0;
      } else if (g->partidas.empty()) {
        rechazo = 222;
      } else if (hay_sin_ordenar(*g)) {
        // Tested before the selection, so an account that fails both shows text 102.
        rechazo = 102;
      } else if (std::none_of(g->partidas.begin(), g->partidas.end(), [](const Partida& p) { return p.seleccionada; })) {
        rechazo = 222;
      }
    }
    if (rechazo && *rechazo != 0) aviso(ctx, *rechazo);
    if (!rechazo) c.modal_anular = ModalAnularPartidas{};
  }
  // 8. Note.
  if (boton_barra(ctx, "nota", "modif_ticket/ico_nota.svg", 22, kTinteIconosCuenta)) {
    auto g = c.cuenta->bloquear();
    if (!refusar_cerrada(ctx, *g)) {
      if (Partida* p = linea_unica(ctx, *g, true)) {
        // Stays empty when the line has no manual note, and the dialog then opens blank.
        std::string actual;
        for (const auto& n : p->notas) {
          if (n.tipo == modelo::TipoNota::Manual) {
            actual = n.texto;
            break;
          }
        }
        c.entrada_nota.abrir(kEditarNota, std::string(sistema::texto(ctx, 47)), actual, *ctx.reloj);
      }
    }
  }
  dialogo_nota(ctx, c);
  // 9. Modifiers.
  if (boton_barra(ctx, "modificar", "modif_ticket/ico_modificar.svg", 24, kTinteIconosCuenta)) {
    // The line's values copied under the account's lock; the dialog is
    // built after it (article, ambit and recipe tables).
    std::optional<modificadores::DatosLinea> datos;
    std::optional<modificadores::LineaExistente> existente;
    {
      auto g = c.cuenta->bloquear();
      if (!refusar_cerrada(ctx, *g)) {
        if (Partida* p = linea_unica(ctx, *g, true)) {
          datos = modificadores::DatosLinea{p->id, "", 1, p->id_art, p->mult, p->cant, p->pu, p->mod_ord};
          existente = modificadores::LineaExistente{p->sub_partidas, p->notas};
        }
      }
    }
    // The view mode goes back to 0 only when the dialog opens: an article
    // without modifiers is refused (text 35) with the view as it was.
    if (datos) {
      if (auto pp = modificadores::para_articulo(ctx, std::move(*datos), existente)) {
        c.vista.modo_vista = 0;
        c.modal_modificadores = std::move(pp);
      }
    }
  }
  // 10. Free line discount: definition 1 copied, its table released
  // before the account is locked.
  if (permiso("v.desc") && permiso("v.desc.libre") &&
      boton_barra(ctx, "descuento", "modif_ticket/ico_desc_indiv.svg", 25, kTinteIconosCuenta)) {
    std::optional<modelo::descuentos::Descuento> def;
    {
      auto descuentos = ctx.sistema.descuentos->bloquear();
      if (const auto* d = descuentos->buscar(1)) def = *d;
    }
    // Without definition 1 in the table the tap does nothing.
    if (def) {
      bool alguna = false;
      {
        auto g = c.cuenta->bloquear();
        if (refusar_cerrada(ctx, *g)) {
          // Dropping the definition skips both steps below, as the refusal for a closed account
          // has already been shown.
          def.reset();
        } else {
          alguna = std::any_of(g->partidas.begin(), g->partidas.end(), [](const Partida& p) { return p.seleccionada; });
        }
      }
      if (def && !alguna) aviso(ctx, 222);
      if (def && alguna) {
        ModalDescuentoNuevo m;
        // The dialog gets its own copy of the definition and shares the account, so it needs
        // neither lock while open.
        m.descuento = std::move(*def);
        m.cuenta = c.cuenta;
        c.modal_descuento_nuevo = std::move(m);
      }
    }
  }
  // 11. Unit price.
  if (permiso("v.camb_pu") && permiso("v.camb_pu.todos")) {
    if (marco_boton_barra("precio unitario", [&] {
          const ImVec2 min = ImGui::GetItemRectMin();
          controles_ui::fuentes::AmbitoFuente f(12);
          const ImVec2 t = ImGui::CalcTextSize("Camb U");
          // Centres the text on the 60 by 53 box, whose middle is at 30 and 26.5.
          ImGui::SetCursorScreenPos(ImVec2(min.x + 30 - t.x / 2, min.y + 26.5f - t.y / 2));
          controles_ui::etiqueta("Camb U", 12, kTinteIconosCuenta);
        }))
      abrir_valor(ctx, c, kEditarPrecio, 149, &Partida::pu, controles_ui::ModoTeclado::decimal(7));
    dialogo_valor(ctx, c, kEditarPrecio, CampoValor::precio);
  }
  // 12. Move lines (tables only).
  if (permiso("v.mov_prod") && c.cuenta->bloquear()->ms != 0 &&
      boton_barra(ctx, "trasladar", "sistema/ico_transferir.svg", 32, kTinteIconosCuenta)) {
    bool valido = false;
    {
      // The lock taken in the condition above ended with that condition, so the account can be
      // locked again here.
      auto g = c.cuenta->bloquear();
      if (!refusar_cerrada(ctx, *g)) {
        // Only selected lines count: two sent ones may move while an unselected line is still
        // unsent, but one unsent line in the selection refuses the whole move.
        bool alguna = false, sin_enviar = false;
        for (const Partida& p : g->partidas) {
          if (!p.seleccionada) continue;
          alguna = true;
          if (p.id_ord.empty()) sin_enviar = true;
        }
        valido = alguna && !sin_enviar;
        if (!valido) aviso(ctx, 151);
      }
    }
    // Built after the scope above has released the account, which is handed to the dialog.
    if (valido) c.modal_trasladar = nuevo_modal_trasladar(ctx, c.cuenta);
  }
  // 13. View mode.
  if (boton_barra(ctx, "vista", "modif_ticket/ico_vista.svg", 28, kTinteIconosCuenta))
    c.vista.modo_vista = static_cast<std::uint8_t>((c.vista.modo_vista + 1) % 4);
  // The mode cycles through 0, 1, 2, 3 and back to 0; it indexes the letters below, so a further
  // mode needs a letter as well as a new modulus.
  if (c.vista.modo_vista != 0) {
    static constexpr const char* kLetrasVista[] = {"", "U", "O", "T"};
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    (void)min;
    // The badge is laid over the button's lower left corner, so the cursor is put back afterwards
    // for the next button.
    const ImVec2 fin = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetItemRectMin().x + 2, max.y - 2 - 15));
    controles_ui::disposicion::marco(controles_ui::disposicion::Margen{4, 4, 1, 1}, controles_ui::rgb(0, 0, 0),
                                     [&] { controles_ui::etiqueta(kLetrasVista[c.vista.modo_vista], 11, controles_ui::rgb(255, 255, 255)); }, 4);
    ImGui::SetCursorScreenPos(fin);
  }
  // 14. Information.
  if (boton_barra(ctx, "informacion", "sistema/ico_info.svg", 32, kTinteIconosCuenta))
    c.modales_datos = nuevo_modal_info(c.cuenta);
}

}  // namespace paneles::ventas::cuenta
