/*
 * Draws an account as a ticket: a band with its hour, name and id, the scrolling lines, and a
 * totals band fixed at the bottom. vista_cuenta locks the account and the article table for the
 * drawing and passes them to lista_partidas, where a click flips a line's selection directly in
 * the account. Heights measured in one frame are kept in ImGui's storage and used in the next,
 * both to skip lines out of view and to place the totals. The rename dialog is drawn after the
 * locks are released, and accepting it hands the new name to lanzar_renombrar_cuenta.
 */
#include "paneles/ventas/cuenta/vista.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/id_estable.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/articulos.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/modos_orden.hpp"
#include "modelo/usuarios.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "paneles/ventas/cuenta/barras.hpp"
#include "paneles/ventas/cuenta/filas_detalle.hpp"
#include "sistema/contexto.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta {

namespace dsp = controles_ui::disposicion;
using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Partida;

namespace {

constexpr Color kFondoBandaVista = controles_ui::rgb(0xF0, 0xF0, 0xF0);
constexpr Color kFondoSeleccionVista = controles_ui::rgb(0xB5, 0xEA, 0xFF);
constexpr Color kFondoComensalVista = controles_ui::rgb(0xF9, 0xE2, 0xA1);
constexpr Color kFondoTiempoVista = controles_ui::rgb(0xFB, 0xF1, 0xD3);
constexpr Color kMarcaSinEnviarVista = controles_ui::rgb(0xD8, 0x8A, 0x04);
constexpr ImU32 kVeloVista = IM_COL32(0, 0, 0, 100);

// The line goes straight to the draw list, which takes no layout space; the Dummy reserves its
// pixel and moves the cursor on.
void separador_vista() {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  ImGui::GetWindowDrawList()->AddLine(p, ImVec2(p.x + w, p.y), ImGui::GetColorU32(ImGuiCol_Separator));
  ImGui::Dummy(ImVec2(w, 1));
}

void encabezado_vista(std::string_view texto, Color fondo) {
  ImGui::BeginGroup();
  dsp::marco(dsp::Margen{6, 6, 10, 10}, fondo, [&] {
    dsp::ancho_minimo(ImGui::GetContentRegionAvail().x);
    controles_ui::etiqueta(texto, 19);
  });
  ImGui::EndGroup();
}

// The lines, with the tables they name held for the list.
void lista_partidas(EstadoVistaCuenta& vista, sistema::Contexto& ctx, Cuenta& cuenta, const TablaArticulos& articulos) {
  // Rows must touch: with no spacing, the remembered row heights add up to the real length of the
  // list. Popped at the end of the function.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  // These locks last until the function returns, since the pointers found in the tables are used
  // while each row is drawn.
  auto medidas = ctx.sistema.medidas->bloquear();
  auto usuarios = ctx.sistema.usuarios->bloquear();
  auto modos = ctx.sistema.modos_orden->bloquear();
  // Discounts of type C are left out of the copy given to filas_partida, so the rows under a line
  // do not see them.
  librerias::MapaOrdenado<std::string, basedatos::cuentas::Descuento> descuentos;
  for (const auto& [k, d] : cuenta.descuentos)
    if (d.tipo != modelo::TipoDescuento::C) descuentos.insertar(k, d);
  // Taken once, so all the ages in a frame are measured against the same instant.
  const auto ahora = librerias::tiempo::segundos_desde_epoca(librerias::tiempo::ahora_local(*ctx.reloj));
  const bool cerrada = cuenta.cerrado;
  std::uint32_t comensal = 0;
  std::int32_t tiempo = 0, modo_previo = 0;
  const std::string sis = "SIS";
  for (std::size_t i = 0; i < cuenta.partidas.size(); ++i) {
    Partida& p = cuenta.partidas[i];
    controles_ui::registro::Ambito a(static_cast<int>(i));
    // Headings compare a line only with the one before it, so lines of one comensal must be
    // adjacent to share a heading. With two or more, comensales 1, 1, 2 give headings before the
    // first and third lines. This runs before the visibility test, so headings keep their place
    // when their line is skipped.
    if (cuenta.num_comensales >= 2 && p.comensal != comensal) {
      if (tiempo != 0) controles_ui::espacio(6);
      separador_vista();
      encabezado_vista(fmt::format("👤 {} {}", sistema::texto(ctx, 171), p.comensal), kFondoComensalVista);
      comensal = p.comensal;
      // Makes the new comensal repeat its tiempo heading. Without it, a comensal starting at
      // tiempo 2 right after another that ended at 2 would show none.
      tiempo = 0;
    }
    if (p.tiempo != tiempo) {
      separador_vista();
      encabezado_vista(fmt::format("🕐  {} {}", sistema::texto(ctx, 172), p.tiempo), kFondoTiempoVista);
      separador_vista();
      tiempo = p.tiempo;
    }
    const Color color = p.activo ? kNegro : kRojoAnulado;
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const float ancho = ImGui::GetContentRegionAvail().x;
    // A line outside the visible area takes the height it had when last
    // drawn, and draws nothing.
    ImGuiStorage* mem = ImGui::GetStateStorage();
    const ImGuiID clave_alto = ImGui::GetID("##alto linea");
    // A line not drawn yet is assumed to be 40 pixels high until its real height is stored.
    const float estimado = mem->GetFloat(clave_alto, 40.0f);
    if (!ImGui::IsRectVisible(inicio, ImVec2(inicio.x + ancho, inicio.y + estimado))) {
      // The empty item keeps the list's length and scroll position steady. The mode is still
      // recorded, so the first visible line compares its stripe with its true predecessor, and
      // leaving before ChannelsSplit keeps split and merge paired.
      ImGui::Dummy(ImVec2(std::max(1.0f, ancho), estimado));
      modo_previo = p.mod_ord;
      continue;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The background needs the row's height, known only after its contents are laid out. The
    // contents therefore go to channel 1 first and the background to channel 0 afterwards, which
    // the merge places underneath.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    ImGui::BeginGroup();
    const auto* art = articulos.buscar(p.id_art);
    const auto* med = medidas->buscar(p.med);
    const std::string izquierda = texto_articulo(p, art ? art->nom_art : "???", med ? med->abr_med : "???");
    std::string derecha;
    // The right column follows modo_vista: 1 is the user who registered the line, with user 0
    // shown as "SIS"; 2 is the order mode's name; 3 is the age; any other value is the subtotal.
    if (vista.modo_vista == 1) {
      if (p.registro.usu == 0) {
        derecha = sis;
      } else {
        const auto* u = usuarios->buscar(p.registro.usu);
        derecha = u ? u->alias_usu : "???";
      }
    } else if (vista.modo_vista == 2) {
      derecha = modelo::modos_orden::modo_cuenta(*modos, p.mod_ord).nom;
    } else {
      derecha = valor_columna(ctx, p, vista.modo_vista == 3 ? 3 : 0, ahora);
      if (vista.modo_vista == 3) {
        // The line's age in minutes.
        const auto alta =
            librerias::tiempo::segundos_desde_epoca(librerias::tiempo::FechaHora{p.registro.fecha, p.registro.hora});
        // The age changes with no input from the user, so a redraw is requested in one-minute
        // steps counted from the line's own time.
        controles_ui::redibujo::pedir_al_paso_desde(*ctx.reloj, std::chrono::seconds(alta), std::chrono::minutes(1));
      }
    }
    dsp::marco(dsp::Margen{11, 10, 5, 5}, std::nullopt, [&] {
      {
        FilaDetalle fila;
        // The right text is placed first, because the article's wrapped text gets the width that
        // remains, less 8 pixels of gap.
        fila.etiqueta(derecha, color, !p.activo);
        fila.bloque(std::max(1.0f, fila.restante() - 8), [&] {
          controles_ui::dibujo::EstiloEtiqueta e;
          e.color = controles_ui::a_recta(color);
          e.tachado = !p.activo;
          e.envuelto = true;
          controles_ui::dibujo::etiqueta(izquierda, e);
        });
      }
      filas_partida(articulos, p, descuentos, color, p.activo, true);
      dsp::ancho_minimo(ImGui::GetContentRegionAvail().x);
    });
    ImGui::EndGroup();
    const ImVec2 fin(inicio.x + ancho, ImGui::GetItemRectMax().y);
    // Stored for the frames in which the line is out of view: a row 62 pixels high leaves a 62
    // pixel gap when skipped.
    mem->SetFloat(clave_alto, fin.y - inicio.y);
    dl->ChannelsSetCurrent(0);
    dl->AddRectFilled(inicio, fin, controles_ui::imgui(p.seleccionada ? kFondoSeleccionVista : controles_ui::rgb(255, 255, 255)));
    const auto* m = modos->buscar(p.mod_ord);
    // White stands in both for a mode missing from the table and for a colour that cannot be read.
    const Color franja = modelo::colores::color_o(m ? m->col_fnd : "#FFFFFF", modelo::colores::BLANCO);
    // Consecutive lines of one mode show an unbroken stripe, as each starts half a pixel above its
    // row and ends one below. A change of mode starts one pixel lower, which leaves a visible cut.
    const float arriba = p.mod_ord != modo_previo ? inicio.y + 1 : inicio.y - 0.5f;
    dl->AddRectFilled(ImVec2(inicio.x, arriba), ImVec2(inicio.x + 6, fin.y + 1), controles_ui::imgui(franja));
    // A line without an order id gets an 8 pixel mark, from 10 to 2 pixels before the right edge.
    if (p.id_ord.empty())
      dl->AddRectFilled(ImVec2(inicio.x + ancho - 10, inicio.y), ImVec2(inicio.x + ancho - 2, fin.y),
                        controles_ui::imgui(kMarcaSinEnviarVista));
    dl->ChannelsMerge();
    modo_previo = p.mod_ord;
    // The click area is laid over the finished row, after the merge, so the hover veil falls on
    // top of the text. On a closed account the click is recorded but does not change the
    // selection.
    if (p.activo) {
      ImGui::SetCursorScreenPos(inicio);
      const bool clic = ImGui::InvisibleButton("##linea", ImVec2(std::max(1.0f, ancho), std::max(1.0f, fin.y - inicio.y)));
      if (ImGui::IsItemHovered()) dl->AddRectFilled(inicio, fin, kVeloVista);
      controles_ui::registro::anotar_ultimo("linea", izquierda, "linea", clic);
      if (clic && !cerrada) p.seleccionada = !p.seleccionada;
    } else {
      // A cancelled line has no button, so it cannot be selected; it is only entered in the
      // register with its rectangle and a class of its own.
      controles_ui::registro::Entrada e;
      e.ruta = controles_ui::registro::ruta_actual() + "/linea";
      e.etiqueta = izquierda;
      e.clase = "linea anulada";
      e.min = inicio;
      e.max = fin;
      controles_ui::registro::anotar_entrada(std::move(e));
    }
    // Sets the next row's start from the measured bottom, whether or not a button was placed over
    // this one.
    ImGui::SetCursorScreenPos(ImVec2(inicio.x, fin.y));
  }
  // ImGui extends the content area by items, not by cursor moves, so this one makes the final
  // position count.
  ImGui::Dummy(ImVec2(1, 1));
  ImGui::PopStyleVar();
}

void botones_renombrar(EstadoVistaCuenta& vista, sistema::Contexto& ctx) {
  const bool cancelar = controles_ui::boton(std::string(sistema::texto(ctx, 2)) + "###cancelar nombre");
  ImGui::SameLine();
  // Cancel and accept are both evaluated before either acts, so both buttons are drawn in the
  // frame of a press, and cancel wins if both are set.
  const bool aceptar = controles_ui::boton(std::string(sistema::texto(ctx, 1)) + "###aceptar nombre") ||
                       controles_ui::confirmado_por_enter();
  if (cancelar) {
    vista.entrada.abierto = false;
    vista.entrada.texto.clear();
    return;
  }
  if (!aceptar) return;
  std::string_view t = vista.entrada.texto;
  const auto a = t.find_first_not_of(" \t\r\n\f\v");
  const auto b = t.find_last_not_of(" \t\r\n\f\v");
  // Text made only of blanks finds no first character and becomes empty. For " Mesa 4 " a is 1 and
  // b is 6, so six characters are taken: "Mesa 4". The result is a copy, which lets the dialog's
  // text be cleared below.
  const std::string nombre = a == std::string_view::npos ? std::string() : std::string(t.substr(a, b - a + 1));
  // At least two bytes are needed; a shorter name leaves the dialog open with its text.
  if (nombre.size() <= 1) {
    aviso(ctx, 215);
    return;
  }
  vista.entrada.abierto = false;
  vista.entrada.texto.clear();
  lanzar_renombrar_cuenta(ctx, nombre, vista.cuenta);
}

}  // namespace

// The unit price appears as soon as the multiplier or the quantity differs from 1, and each of
// those only when it is not 1 itself. If the figures print as 2, 0.5 and 120, a line "Queso" in kg
// reads "x2  Queso (0.5kg)(@120)"; with both at 1 it is just "Queso".
std::string texto_articulo(const Partida& p, std::string_view nombre, std::string_view abr_med) {
  const librerias::Decimal uno(1);
  if (p.mult == uno && p.cant == uno) return std::string(nombre);
  const std::string mult = p.mult == uno ? "" : fmt::format("x{}  ", texto_monto(p.mult));
  const std::string cant = p.cant == uno ? "" : fmt::format("({}{})", texto_monto(p.cant), abr_med);
  return fmt::format("{}{} {}(@{})", mult, nombre, cant, texto_monto(p.pu));
}

std::string valor_columna(const sistema::Contexto& ctx, const Partida& p, std::uint8_t modo, std::int64_t ahora_seg) {
  (void)ctx;
  if (modo == 3) {
    const auto alta = librerias::tiempo::segundos_desde_epoca(librerias::tiempo::FechaHora{p.registro.fecha, p.registro.hora});
    return librerias::tiempo::duracion_hm(std::chrono::seconds(ahora_seg - alta));
  }
  return texto_monto(p.montos.subtotal);
}

void vista_cuenta(EstadoVistaCuenta& vista, sistema::Contexto& ctx) {
  controles_ui::registro::Ambito ambito("vista");
  {
    // The account before the article table: the order every account
    // operation takes them in.
    auto g = vista.cuenta->bloquear();
    auto articulos = ctx.sistema.articulos->bloquear();
    const float ancho = ImGui::GetContentRegionAvail().x;
    const ImVec2 origen = ImGui::GetCursorScreenPos();
    const float alto_total = ImGui::GetContentRegionAvail().y;
    // Top band.
    ImGui::BeginGroup();
    dsp::marco(dsp::Margen{8, 8, 5, 9}, kFondoBandaVista, [&] {
      dsp::ancho_minimo(ImGui::GetContentRegionAvail().x);
      FilaDetalle fila;
      fila.etiqueta(librerias::tiempo::hora_12h(g->registro.hora), kNegro, false);
      fila.bloque(std::max(1.0f, fila.restante() - 8), [&] { controles_ui::etiqueta_envuelta(g->nom); });
    });
    ImGui::EndGroup();
    // The right edge comes from the column's width, not the group's, so the id and the rename area
    // reach the full width.
    const ImVec2 bmin = ImGui::GetItemRectMin(), bmax(origen.x + ancho, ImGui::GetItemRectMax().y);
    {
      // The id is measured with the size it is drawn at, so that it ends 8 pixels from the band's
      // right edge.
      controles_ui::fuentes::AmbitoFuente f(9);
      const ImVec2 t = ImGui::CalcTextSize(g->id.c_str());
      ImGui::SetCursorScreenPos(ImVec2(bmax.x - 8 - t.x, bmax.y - 1 - t.y));
      controles_ui::etiqueta(g->id, 9);
    }
    separador_vista();
    // The rename area exists only on an open account and with the right; it covers the band
    // already drawn, and a click fills the dialog with the current name.
    if (!g->cerrado && sistema::tiene_permiso(ctx, "v.nom_cnt")) {
      ImGui::SetCursorScreenPos(bmin);
      const bool clic = ImGui::InvisibleButton("##nombre cuenta", ImVec2(std::max(1.0f, bmax.x - bmin.x), std::max(1.0f, bmax.y - bmin.y)));
      controles_ui::registro::anotar("nombre cuenta", "area", clic);
      if (ImGui::IsItemHovered()) ImGui::GetWindowDrawList()->AddRectFilled(bmin, bmax, kVeloVista);
      if (clic) vista.entrada.abrir(kDialogoNombreCuenta, std::string(sistema::texto(ctx, 214)), g->nom, *ctx.reloj);
    }
    // The id and the rename area moved the cursor, so the list's start is set explicitly, one
    // pixel under the band for the separator.
    ImGui::SetCursorScreenPos(ImVec2(origen.x, bmax.y + 1));
    // Totals band at the bottom, by the height it had when last drawn with
    // as many rows (its separator included); until then by a generous
    // estimate of its rows, so that the "Total" row is never cut.
    ImGuiStorage* mem = ImGui::GetStateStorage();
    const std::size_t filas = filas_totales(ctx, *g).size();
    // The row count is part of the key, so when a totals row appears or goes, the height kept for
    // the other count is not used.
    const ImGuiID clave = ImGui::GetID(fmt::format("cuenta___pie_{}", filas).c_str());
    const ImGuiStyle& st = ImGui::GetStyle();
    // With a font of 16, a vertical spacing of 4 and 3 rows this gives 3 * 24 + 10 + 4 + 1 + 8 =
    // 95 pixels. The 10 and 4 match the margins of the totals band below, and the 1 its separator.
    const float estimado = static_cast<float>(filas) * (ImGui::GetFontSize() + 2 * st.ItemSpacing.y) + 10 + 4 +
                           1 + 2 * st.ItemSpacing.y;
    const float alto_pie = std::max(20.0f, mem->GetFloat(clave, estimado));
    // The list takes what the two bands leave: from a top of 0, with 600 in all, 95 for the totals
    // and the top band ending at 50, it gets 454.
    const float alto_lista = std::max(1.0f, origen.y + alto_total - alto_pie - (bmax.y + 1));
    const ImVec2 p_lista = ImGui::GetCursorScreenPos();
    controles_ui::desplazamiento::Opciones op;
    // Dragging to scroll is turned off on resistive screens; the settings are locked just for this
    // read.
    op.arrastre = !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
    // The child's own scrollbar and wheel handling are off, because the scrolling area inside it
    // does that work.
    ImGui::BeginChild("lista cuenta", ImVec2(std::max(1.0f, ancho), alto_lista), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    controles_ui::desplazamiento::area("lineas", op, [&] {
      lista_partidas(vista, ctx, *g, *articulos);
      // A one-shot request: it must run after the lines, so that the scroll aims at the end of the
      // list, and it is cleared so the user can scroll away afterwards.
      if (vista.desplazar_al_final) {
        ImGui::SetScrollHereY(1.0f);
        vista.desplazar_al_final = false;
      }
    });
    ImGui::EndChild();
    // Computed from the list's height instead of the cursor, so item spacing cannot push the
    // totals down.
    const float y_pie = p_lista.y + alto_lista;
    ImGui::SetCursorScreenPos(ImVec2(p_lista.x, y_pie));
    separador_vista();
    ImGui::BeginGroup();
    dsp::marco(dsp::Margen{8, 8, 10, 4}, kFondoBandaVista, [&] {
      dsp::ancho_minimo(ImGui::GetContentRegionAvail().x);
      totales_cuenta(ctx, *g);
    });
    ImGui::EndGroup();
    // Measured from the separator to the band's bottom, the same span alto_pie stands for; the
    // next frame sizes the list with it.
    mem->SetFloat(clave, ImGui::GetItemRectMax().y - y_pie);
  }
  // The account and the articles are unlocked by now, so accepting the name can pass on the shared
  // account. The owner check skips an entry opened for some other dialog.
  if (vista.entrada.abierto && vista.entrada.id_dueno == controles_ui::id_de_texto(kDialogoNombreCuenta)) {
    controles_ui::modal(*ctx.capas_modal, vista.entrada.id, [&] {
      controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogoEntrada, [&] {
        controles_ui::cuerpo_entrada_texto(vista.entrada, [&] { botones_renombrar(vista, ctx); });
      });
    });
  }
}

}  // namespace paneles::ventas::cuenta
