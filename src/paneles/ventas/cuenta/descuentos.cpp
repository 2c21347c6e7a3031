/*
 * Draws the dialog that lists an account's discounts with their total, cancels one after a
 * confirmation, and adds a new one picked from the catalogue. A tap while drawing is only noted;
 * it is acted on once the list is finished and the lock held for it has been released. A picked
 * definition opens a second dialog that collects a value and a reason, validates both and passes a
 * filled record to the account operations. Both dialogs work on the same shared account, which is
 * locked in short scopes, and its closed state is tested again right before each change.
 */
#include "paneles/ventas/cuenta/descuentos.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/formateos.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/interfaz.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/contexto.hpp"
#include "sistema/ids.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta {

namespace {

using librerias::Decimal;
namespace tabla = controles_ui::tabla;
using controles_ui::Alineacion;

std::string t_desc(const sistema::Contexto& ctx, std::uint32_t id) { return std::string(sistema::texto(ctx, id)); }

// Returns a view into the caller's text, so it must not outlive that text. Only the six ASCII
// blanks are trimmed; a non-breaking space stays.
std::string_view recortar_desc(std::string_view s) {
  const auto es_blanco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && es_blanco(s.front())) s.remove_prefix(1);
  while (!s.empty() && es_blanco(s.back())) s.remove_suffix(1);
  return s;
}

// A value of 15 reads "15%" as a percentage and "15" as an amount.
std::string texto_persp(const Decimal& valor, modelo::Perspectiva p) {
  return fmt::format("{}{}", valor.a_texto(), p == modelo::Perspectiva::Porc ? "%" : "");
}

}  // namespace

ModalDescuentos nuevo_modal_descuentos(CuentaCompartida cuenta) {
  ModalDescuentos m;
  m.cuenta = std::move(cuenta);
  return m;
}

// Takes the definition by value, so the dialog keeps its own copy and needs no lock on the
// catalogue while it is open.
ModalDescuentoNuevo nuevo_modal_descuento(modelo::descuentos::Descuento definicion, CuentaCompartida cuenta) {
  ModalDescuentoNuevo n;
  n.descuento = std::move(definicion);
  n.cuenta = std::move(cuenta);
  return n;
}

// Returns the parsed value or the text id of the notice to show. Unreadable text gives 217; below
// 0.01, so zero too, gives 223 for a percentage and 112 for an amount. The upper limit applies
// only to percentages and only with `tope`: "100" passes, "100.01" gives 224, and "150" as an
// amount passes.
std::expected<Decimal, std::uint32_t> validar_valor(std::string_view valor, bool porcentaje, bool tope) {
  auto d = Decimal::desde_texto_plano(valor);
  if (!d) return std::unexpected(217u);
  static const Decimal minimo = *Decimal::desde_texto("0.01");
  if (*d < minimo) return std::unexpected(porcentaje ? 223u : 112u);
  if (tope && porcentaje && *d > Decimal(100)) return std::unexpected(224u);
  return *d;
}

// The minimum of 4 counts bytes after trimming, not letters: "  ab  " leaves 2 and gives nullopt,
// while "año" passes because ñ takes two bytes in UTF-8.
std::optional<std::string> motivo_valido(std::string_view motivo) {
  const std::string_view r = recortar_desc(motivo);
  if (r.size() < 4) return std::nullopt;
  return std::string(r);
}

std::string monto_dialogo(const Decimal& d) {
  return librerias::formateos::monto_sin_ceros(d);
}

// An inactive discount is written in red and struck through.
void celda_registrada(float ancho, Alineacion al, std::string texto, bool activo) {
  const controles_ui::Color col = activo ? controles_ui::rgb(0, 0, 0) : controles_ui::rgb(255, 0, 0);
  tabla::celda_rica(ancho, al, controles_ui::TextoRico(std::move(texto), 0, col));
  if (activo) return;
  // The line needs the rectangle of the cell just drawn, so this must follow `celda_rica`
  // directly. The last noted rectangle is preferred; ImGui's last item serves when nothing was
  // noted.
  const auto& notadas = controles_ui::registro::actual();
  ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  if (!notadas.empty()) {
    a = notadas.back().min;
    b = notadas.back().max;
  }
  const float y = (a.y + b.y) / 2;
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(a.x, y), ImVec2(b.x, y + 1), IM_COL32(255, 0, 0, 255));
}

// Both options are drawn from the one flag, so exactly one is highlighted. The "###" suffix fixes
// each ImGui id, whatever the visible text is.
void selector_modalidad(sistema::Contexto& ctx, bool& porcentaje) {
  controles_ui::registro::Ambito a("modalidad");
  const std::string p = controles_ui::texto_imgui(t_desc(ctx, 218)) + "###porcentaje";
  const std::string m = controles_ui::texto_imgui(t_desc(ctx, 11)) + "###monto";
  // Measured without the "###" part. A Selectable of width 0 would take the rest of the row and
  // leave no room for the second option beside it.
  const float w1 = ImGui::CalcTextSize(p.c_str(), nullptr, true).x, w2 = ImGui::CalcTextSize(m.c_str(), nullptr, true).x;
  bool clic = ImGui::Selectable(p.c_str(), porcentaje, 0, ImVec2(w1, 0));
  controles_ui::registro::anotar(p, "opcion", clic);
  if (clic) porcentaje = true;
  ImGui::SameLine();
  clic = ImGui::Selectable(m.c_str(), !porcentaje, 0, ImVec2(w2, 0));
  controles_ui::registro::anotar(m, "opcion", clic);
  if (clic) porcentaje = false;
}

void tabla_descuentos(ModalDescuentos& m, sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("tabla descuentos");
  const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x - 50);
  const float c0 = 0.6f * w, c1 = 0.25f * w, c2 = 0.15f * w;
  tabla::encabezado("tabla descuentos aplicados enca", std::nullopt, [&] {
    tabla::celda(c0, Alineacion::izquierda, sistema::texto(ctx, 28));
    tabla::celda(c1, Alineacion::derecha, sistema::texto(ctx, 11));
    tabla::celda(c2, Alineacion::derecha, "");
  });
  // Individual plus global discounts. The lock ends with this block because the row drawing below
  // locks the account again; if the sum fails, the total keeps its default value.
  Decimal total;
  {
    auto g = m.cuenta->bloquear();
    if (auto s = g->desc_indv.sumar(g->desc_glob)) total = *s;
  }
  tabla::pie("tabla descuentos aplicados pie", false, [&] {
    tabla::celda(c0, Alineacion::derecha, sistema::texto(ctx, 80));
    tabla::celda(c1, Alineacion::derecha, monto_dialogo(total));
    tabla::celda(c2, Alineacion::derecha, "");
  });
  // Holds a copy of the key, set while the rows are walked under the account lock and used only
  // after that lock is gone.
  std::optional<std::string> anular;
  tabla::cuerpo_desplazable(ctx, "filas descuentos", [&] {
    auto g = m.cuenta->bloquear();
    for (const auto& [clave, d] : g->descuentos) {
      controles_ui::registro::Ambito fila("descuento " + clave);
      tabla::fila([&] {
        celda_registrada(c0, Alineacion::izquierda,
                         fmt::format("{} ({}) - {}", d.nom, texto_persp(d.valor_persp, d.persp), d.descr), d.activo);
        ImGui::SameLine(0, 0);
        celda_registrada(c1, Alineacion::derecha, monto_dialogo(d.monto), d.activo);
        // Only active discounts entered by hand offer the cancel button; automatic and already
        // cancelled ones are just shown.
        if (d.activo && d.es_manual) {
          ImGui::SameLine(0, 0);
          if (controles_ui::boton("🗑###anular", ImVec2(std::max(20.0f, c2), 0))) anular = clave;
        }
      });
    }
  });
  if (anular) {
    // The answer arrives in a later frame, so the key waits in the dialog state until
    // `mostrar_modal_descuentos` reads it.
    m.seleccionado = *anular;
    mensajes::pedir_confirmacion(*ctx.confirmacion, ID_CONFIRMAR_ANULAR_DESCUENTO, sistema::texto(ctx, 221), 1);
  }
}

// There is one gap fewer than buttons: three buttons need three heights and two gaps. Zero is
// handled apart, since the formula would give a negative height.
float alto_lista_catalogo(std::size_t n) {
  if (n == 0) return 0;
  const float sep = ImGui::GetStyle().ItemSpacing.y;
  return static_cast<float>(n) * (controles_ui::kAltoToque + sep) - sep;
}

namespace {
// Below the offered list: 10 points and "Regresar".
float bajo_lista() { return ImGui::GetStyle().ItemSpacing.y + 10 + controles_ui::kAltoToque; }
}  // namespace

// Gives the table the height its rows need, cut to what the dialog can spare but never below one
// row. With a text line of 16, a frame height of 22 and a spacing of 4, the bands take 78 and two
// rows 62, so 142 are needed; with 130 left it gets 130, and with 90 left it gets the minimum,
// 112.
float alto_tabla_aplicados(std::size_t filas, std::size_t ofrecidos) {
  const ImGuiStyle& st = ImGui::GetStyle();
  // A text cell is a line and 4 points above and below; a row with its
  // cancel button is as high as the button.
  const float celda = ImGui::GetTextLineHeight() + 8;
  const float fila = std::max(celda, ImGui::GetFrameHeight());
  const float bandas = std::max(20.0f, celda + 10) + st.ItemSpacing.y + std::max(20.0f, celda + 16);
  const float n = static_cast<float>(filas);
  const float cuerpo = 10 + (filas ? n * fila + (n - 1) * st.ItemSpacing.y : 0.0f);
  const float necesita = bandas + cuerpo + 2;
  // The offered list keeps its whole height where the dialog has room;
  // the table keeps at least one row in view.
  const float debajo = st.ItemSpacing.y + 10 + alto_lista_catalogo(ofrecidos) + bajo_lista();
  const float resto = controles_ui::alto_restante_dialogo(controles_ui::kMargenDialogo30, debajo);
  return std::max(bandas + 10 + fila, std::min(necesita, resto));
}

// Shows the buttons at full height when they fit and otherwise scrolls them in the space left
// above "Regresar", keeping at least one button's height. The callback receives the width inside
// the scroll area, which the buttons should fill.
void lista_catalogo_dialogo(const sistema::Contexto& ctx, std::string_view id, std::size_t n,
                            const std::function<void(float ancho)>& botones) {
  if (n == 0) return;
  const float contenido = alto_lista_catalogo(n);
  const float resto = controles_ui::alto_restante_dialogo(controles_ui::kMargenDialogo30, bajo_lista());
  const float alto = std::min(contenido, std::max(controles_ui::kAltoToque, resto));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float ancho = std::max(190.0f, ImGui::GetContentRegionAvail().x);
  controles_ui::desplazamiento::Opciones op;
  // Scrolling by dragging is turned off when the interface settings declare a resistive screen.
  op.arrastre = !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
  op.minimo = ImVec2(ancho, alto);
  controles_ui::dibujo::Estrechar e(p.x + ancho, p.y + alto);
  controles_ui::desplazamiento::area(id, op, [&] { botones(ImGui::GetContentRegionAvail().x); });
}

// Offers active definitions of type C with a positive id; ids 1 and 2 also need the "v.desc.libre"
// permission. The entries are copied, so the catalogue lock is released before anything is drawn
// or the account is locked.
std::vector<std::pair<std::int32_t, modelo::descuentos::Descuento>> descuentos_ofrecidos(const sistema::Contexto& ctx) {
  const bool libre = sistema::tiene_permiso(ctx, "v.desc.libre");
  std::vector<std::pair<std::int32_t, modelo::descuentos::Descuento>> lista;
  auto tabla_cat = ctx.sistema.descuentos->bloquear();
  for (const auto& [id, d] : *tabla_cat) {
    if (id <= 0 || !d.activo || d.tipo != modelo::TipoDescuento::C) continue;
    if ((id == 1 || id == 2) && !libre) continue;
    lista.emplace_back(id, d);
  }
  return lista;
}

void descuentos_catalogo(ModalDescuentos& m, sistema::Contexto& ctx,
                         const std::vector<std::pair<std::int32_t, modelo::descuentos::Descuento>>& lista) {
  controles_ui::registro::Ambito a("catalogo descuentos");
  std::optional<modelo::descuentos::Descuento> elegido;
  lista_catalogo_dialogo(ctx, "lista", lista.size(), [&](float ancho) {
    for (const auto& [id, d] : lista) {
      controles_ui::registro::Ambito b("def " + std::to_string(id));
      if (controles_ui::boton(d.nom + "###elegir", ImVec2(ancho, controles_ui::kAltoToque))) elegido = d;
    }
  });
  if (!elegido) return;
  // The temporary lock ends with the condition, so the notice is shown without holding the
  // account.
  if (m.cuenta->bloquear()->cerrado) {
    aviso(ctx, 369);
    return;
  }
  m.nuevo = nuevo_modal_descuento(std::move(*elegido), m.cuenta);
}

void cuerpo_descuentos(ModalDescuentos& m, sistema::Contexto& ctx) {
  const float pantalla = ImGui::GetIO().DisplaySize.x;
  // 70 % of the screen within limits: 1000 points give 700, 800 give 600 instead of 560, and 1920
  // give 1024.
  const float ancho = std::clamp(0.7f * pantalla, 600.0f, 1024.0f);
  // Read once per frame and used for both the table height and the buttons, so the space reserved
  // matches the list drawn.
  const auto ofrecidos = descuentos_ofrecidos(ctx);
  const std::size_t aplicados = m.cuenta->bloquear()->descuentos.size();
  ImGui::Dummy(ImVec2(ancho, 0));
  controles_ui::etiqueta(sistema::texto(ctx, 28), controles_ui::fuentes::kTitulo2);
  ImGui::Separator();
  controles_ui::espacio(10);
  ImGui::BeginChild("bloque descuentos", ImVec2(ancho, alto_tabla_aplicados(aplicados, ofrecidos.size())), false,
                    ImGuiWindowFlags_NoScrollbar);
  tabla_descuentos(m, ctx);
  ImGui::EndChild();
  controles_ui::espacio(10);
  descuentos_catalogo(m, ctx, ofrecidos);
  controles_ui::espacio(10);
  if (controles_ui::boton(t_desc(ctx, 6) + "###regresar", ImVec2(0, controles_ui::kAltoToque))) m.regresar = true;
}

void mostrar_modal_descuentos(ModalDescuentos& m, sistema::Contexto& ctx) {
  controles_ui::modal(*ctx.capas_modal, "modal descuentos", [&] {
    controles_ui::registro::Ambito a("descuentos");
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] { cuerpo_descuentos(m, ctx); });
  });
  // Drawn after the first dialog's call has ended, so it is stacked on top and a definition picked
  // in this frame opens at once. It is destroyed only after its own drawing has returned, since
  // the drawing code still refers to it.
  if (m.nuevo) {
    mostrar_modal_descuento_nuevo(*m.nuevo, ctx);
    if (m.nuevo->cerrar) m.nuevo.reset();
  }
  if (mensajes::respuesta_confirmacion(*ctx.confirmacion, ID_CONFIRMAR_ANULAR_DESCUENTO) == 2) {
    // The question is closed before the attempt, so a refusal or an error leaves only its notice
    // and the same answer is not handled again in the next frame.
    mensajes::cerrar_confirmacion(*ctx.confirmacion);
    auto g = m.cuenta->bloquear();
    // The account may have been closed while the question was open.
    if (refusar_cerrada(ctx, *g)) return;
    if (auto r = basedatos::cuentas::cancelar_descuento(*g, ctx, m.seleccionado); !r) aviso_texto(ctx, r.error());
  }
}

// Without a standard rule the user picks the mode and types the value; with one, both are shown
// read-only. Either way they end up in `porcentaje` and `valor`, so accepting follows a single
// path.
void cuerpo_descuento_nuevo(ModalDescuentoNuevo& n, sistema::Contexto& ctx) {
  ImGui::Dummy(ImVec2(500, 0));
  controles_ui::etiqueta(n.descuento.nom, controles_ui::fuentes::kTitulo2);
  controles_ui::espacio(10);
  if (!n.descuento.regla_estandar) {
    controles_ui::etiqueta(sistema::texto(ctx, 219));
    selector_modalidad(ctx, n.porcentaje);
    const std::string titulo = t_desc(ctx, n.porcentaje ? 218 : 11);
    controles_ui::etiqueta(titulo);
    controles_ui::registro::Ambito a("valor");
    controles_ui::campo_numerico(ctx, titulo, n.valor, controles_ui::ModoTeclado::decimal(6));
  } else {
    const auto& regla = *n.descuento.regla_estandar;
    // Rewritten from the rule in every frame, so the fields always hold the rule's values when the
    // accept button below is handled.
    n.porcentaje = regla.perspectiva == modelo::Perspectiva::Porc;
    n.valor = regla.valor.a_texto();
    controles_ui::etiqueta(sistema::texto(ctx, n.porcentaje ? 218 : 11));
    controles_ui::etiqueta_rica(controles_ui::TextoRico(monto_dialogo(regla.valor), 0, std::nullopt,
                                                        controles_ui::fuentes::Familia::ubuntu_bold));
  }
  controles_ui::espacio(10);
  controles_ui::etiqueta(sistema::texto(ctx, 216));
  {
    controles_ui::registro::Ambito a("motivo");
    controles_ui::campo_texto(ctx, sistema::texto(ctx, 216), std::nullopt, std::nullopt, n.motivo);
  }
  controles_ui::espacio(20);
  botones_descuento_nuevo(n, ctx);
}

// Neither button destroys the dialog; they set `cerrar`, and the owner removes it after drawing.
void botones_descuento_nuevo(ModalDescuentoNuevo& n, sistema::Contexto& ctx) {
  if (controles_ui::boton(t_desc(ctx, 6) + "###regresar")) n.cerrar = true;
  ImGui::SameLine();
  if (controles_ui::boton(t_desc(ctx, 1) + "###aceptar")) aceptar_descuento_nuevo(n, ctx);
}

void mostrar_modal_descuento_nuevo(ModalDescuentoNuevo& n, sistema::Contexto& ctx) {
  controles_ui::modal(*ctx.capas_modal, "modal descuentos nuevo", [&] {
    controles_ui::registro::Ambito a("descuento nuevo");
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] { cuerpo_descuento_nuevo(n, ctx); });
  });
}

// Checks the reason, then the value, then obtains an id, and locks the account last. Each failure
// shows its notice and returns with `cerrar` unset, so the dialog stays open with what was typed.
void aceptar_descuento_nuevo(ModalDescuentoNuevo& n, const sistema::Contexto& ctx) {
  const auto motivo = motivo_valido(n.motivo);
  if (!motivo) {
    aviso(ctx, 220);
    return;
  }
  const auto valor = validar_valor(n.valor, n.porcentaje, true);
  if (!valor) {
    aviso(ctx, valor.error());
    return;
  }
  auto id = sistema::nuevo_id(ctx);
  if (!id) {
    aviso_texto(ctx, id.error());
    return;
  }
  {
    auto g = n.cuenta->bloquear();
    // Tested under the same lock that adds the discount, so the account cannot be closed between
    // the test and the change.
    if (refusar_cerrada(ctx, *g)) return;
    basedatos::cuentas::Descuento d;
    d.activo = true;
    d.id_trans = *id;
    d.id_dsc = n.descuento.id;
    d.nom = n.descuento.nom;
    d.es_manual = true;
    d.descr = *motivo;
    d.tipo = n.descuento.tipo;
    // The value is stored as entered, with its mode beside it: 15 % is kept as 15 and Porc. The
    // resulting `monto` is not set here.
    d.persp = n.porcentaje ? modelo::Perspectiva::Porc : modelo::Perspectiva::Monto;
    d.valor_persp = *valor;
    d.registro = basedatos::nuevo_registro(ctx);
    if (auto r = basedatos::cuentas::agregar_descuento(*g, ctx, std::move(d)); !r) aviso_texto(ctx, r.error());
  }
  n.cerrar = true;
}

}  // namespace paneles::ventas::cuenta
