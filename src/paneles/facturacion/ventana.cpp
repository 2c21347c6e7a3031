/*
 * Draws the invoice window in one of two views, chosen again each frame from the shared
 * `facturado` flag: the form with its invoice button, or the confirmation with printing. Buttons
 * either set `cerrar` or start a job in the worker slot, so the view changes in a later frame,
 * once a job has set the flag. The form's scroll area gets its height from the previous frame's
 * measurement, kept in Dear ImGui's state storage, and a changed measurement asks for another
 * frame.
 */
#include "paneles/facturacion/ventana.hpp"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <string>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "basedatos/cuentas.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/widgets.hpp"
#include "paneles/facturacion/solicitud.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace paneles::facturacion {

namespace {

namespace dsp = controles_ui::disposicion;

constexpr float kMargenFactura = controles_ui::kMargenDialogo30;
// The ok icon's tint, "#13bf23".
constexpr controles_ui::Color kVerdeFacturada = controles_ui::rgb(0x13, 0xbf, 0x23);

// What follows "###" alone forms the widget's id, so the button stays the same one when its
// visible text changes.
std::string boton_factura(const sistema::Contexto& ctx, std::uint32_t texto, std::string_view id) {
  return fmt::format("{}###{}", sistema::texto(ctx, texto), id);
}

}  // namespace

// A screen 500 wide gives 350, raised to 400; 800 gives 560; 1000 gives 700, cut to 600.
float ancho_por_hacer(float pantalla) { return std::clamp(pantalla * 0.7f, 400.0f, 600.0f); }

float alto_maximo_por_hacer(float pantalla) { return std::max(pantalla - 200.0f, 64.0f); }

void titulo_facturar(sistema::Contexto& ctx) {
  controles_ui::etiqueta(sistema::texto(ctx, 326), controles_ui::fuentes::kTitulo2);
}

void cuerpo_por_hacer(sistema::Contexto& ctx, ModalFacturacion& m) {
  const dsp::Rect pantalla = dsp::pantalla();
  const float ancho = ancho_por_hacer(pantalla.ancho());
  const float inicio_y = ImGui::GetCursorScreenPos().y;
  dsp::ancho_minimo(ancho);
  ImGui::PushItemWidth(ancho);
  {
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    float libre = inicio.x;
    {
      // Items run from right to left, so the first one, "regresar", ends up at the right edge with
      // "facturar" to its left.
      dsp::Fila fila("encabezado", dsp::Direccion::derecha_izquierda);
      fila.item([&] {
        if (controles_ui::boton(boton_factura(ctx, 6, "regresar"))) m.cerrar = true;
      });
      fila.item([&] {
        // The button comes first in the condition, so it is drawn even without a dialog; a click
        // then does nothing.
        if (controles_ui::boton(boton_factura(ctx, 326, "facturar")) && m.dialogo) m.dialogo->facturar(ctx, m.facturado);
      });
      // A gap as an item of its own: no SameLine inside a row's item, which
      // would carry the row's width over to the next frame.
      fila.item([&] { ImGui::Dummy(ImVec2(8, 1)); });
      libre = fila.libre_hasta();
    }
    // The heading in a left-aligned column over the rest of the row.
    const ImVec2 debajo = ImGui::GetCursorScreenPos();
    // Goes back to the start of the row. The buttons had to be drawn first, since the width left
    // for the heading is known only afterwards.
    ImGui::SetCursorScreenPos(inicio);
    ImGui::BeginGroup();
    {
      // The lower bound keeps the column at least one pixel wide when the buttons take up the row.
      controles_ui::dibujo::Estrechar e(std::max(inicio.x + 1, libre), FLT_MAX);
      titulo_facturar(ctx);
    }
    ImGui::EndGroup();
    // The heading may wrap below the buttons, so the form starts under whichever of the two
    // reaches lower.
    const float fin = std::max(debajo.y, ImGui::GetItemRectMax().y + ImGui::GetStyle().ItemSpacing.y);
    ImGui::SetCursorScreenPos(ImVec2(debajo.x, fin));
  }
  // The form scrolls inside what is left of the height limit; the area is
  // as high as its content was last frame, within that limit. Until it is
  // measured it takes the whole limit: the dialog then only shrinks to it,
  // never grows past what its window showed the frame before.
  const float usado = ImGui::GetCursorScreenPos().y - inicio_y;
  // On a screen 768 high the whole may take 568; a heading that used 60 leaves 508 for the form.
  const float limite = std::max(alto_maximo_por_hacer(pantalla.alto()) - usado, 64.0f);
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID clave = ImGui::GetID("alto_formulario");
  const float previo = mem->GetFloat(clave, limite);
  const float alto = std::clamp(previo, 64.0f, limite);
  float medido = previo;
  ImGui::BeginChild("marco_formulario", ImVec2(ancho, alto), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  controles_ui::area_desplazable(ctx, "campos", [&] {
    ImGui::PushItemWidth(-1);
    if (m.dialogo) m.dialogo->mostrar(ctx);
    ImGui::PopItemWidth();
    // The cursor position counts from the top of the content and includes the scroll offset, so
    // scrolling does not alter the measurement.
    medido = ImGui::GetCursorPosY();
  });
  ImGui::EndChild();
  ImGui::PopItemWidth();
  // Compares with the stored value, not the clamped `alto`. A form 900 high under a limit of 508
  // stores 900 once and settles; compared with 508 it would ask for a new frame forever.
  if (medido != previo) {
    mem->SetFloat(clave, medido);
    controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
  }
}

void vista_realizada(sistema::Contexto& ctx, ModalFacturacion& m) {
  const float ancho = ImGui::GetContentRegionAvail().x;
  // In 300 of width the 70-wide icon moves 115 to the right; content wider than the space stays at
  // the left edge.
  const auto centrar = [&](float w) { ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((ancho - w) * 0.5f, 0.0f)); };
  centrar(70);
  sistema::imagen_textura_opc(ctx, "sistema/ico_ok.svg", ImVec2(70, 70), kVerdeFacturada);
  controles_ui::espacio(10);
  const std::string_view hecho = sistema::texto(ctx, 335);
  // The end is passed explicitly because a string_view need not be null-terminated.
  centrar(ImGui::CalcTextSize(hecho.data(), hecho.data() + hecho.size()).x);
  controles_ui::etiqueta(hecho);
  controles_ui::espacio(45);
  // Two equal buttons with a gap of 10: a width of 300 gives 145 each.
  const float celda = (ImGui::GetContentRegionAvail().x - 10) * 0.5f;
  if (controles_ui::boton(boton_factura(ctx, 27, "imprimir"), ImVec2(celda, 0))) (void)iniciar_impresion_plantilla(m, ctx);
  ImGui::SameLine(0, 10);
  if (controles_ui::boton(boton_factura(ctx, 6, "regresar"), ImVec2(celda, 0))) m.cerrar = true;
}

void columna_realizada(sistema::Contexto& ctx, ModalFacturacion& m) {
  dsp::ancho_minimo(300);
  ImGui::BeginGroup();
  vista_realizada(ctx, m);
  ImGui::EndGroup();
}

void modal_facturacion(sistema::Contexto& ctx, ModalFacturacion& m) {
  controles_ui::registro::Ambito a("factura");
  // The flag is read once, so a job that sets it midway cannot change the view within a frame. A
  // missing flag counts as not invoiced.
  const bool facturado = m.facturado ? m.facturado->copia() : false;
  if (facturado) {
    controles_ui::modal(*ctx.capas_modal, "modal facturacion realizada", [&] {
      controles_ui::cuerpo_dialogo(kMargenFactura, [&] { columna_realizada(ctx, m); });
    });
  } else {
    controles_ui::modal(*ctx.capas_modal, "modal facturacion por hacer", [&] {
      controles_ui::cuerpo_dialogo(kMargenFactura, [&] { cuerpo_por_hacer(ctx, m); });
    });
  }
}

// False covers both a modal without an account and a busy worker slot. The id is copied first, so
// the account is unlocked again before the job starts.
bool iniciar_impresion_plantilla(const ModalFacturacion& m, const sistema::Contexto& ctx) {
  if (!m.cuenta) return false;
  std::string id_c = m.cuenta->bloquear()->id;
  return iniciar_imprimir_plantilla(ctx, std::move(id_c));
}

}  // namespace paneles::facturacion
