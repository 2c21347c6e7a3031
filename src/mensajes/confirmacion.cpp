/*
 * Keeps one question or notice in a locked slot and draws it as a modal dialog. An asker fills the
 * slot, polls it with the same id on later frames and empties it once it has acted on an
 * acceptance. Refusing a question or dismissing a notice empties the slot during drawing, so the
 * asker then reads 0, the same as if nothing had been asked.
 */
#include "mensajes/confirmacion.hpp"

#include <algorithm>

#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/widgets.hpp"

namespace mensajes {

namespace {
// Expects the caller to hold the slot's lock and to have found it empty; setting the id is what
// marks the dialog as open.
void abrir(Confirmacion& c, std::string_view id, std::string texto, std::uint8_t tipo) {
  c.id = std::string(id);
  c.texto = std::move(texto);
  c.tipo = tipo;
  c.respuesta = 1;
}
}  // namespace

void pedir_confirmacion(sistema::Compartido<Confirmacion>& slot, std::string_view id,
                        std::string_view texto, std::uint8_t tipo) {
  auto g = slot.bloquear();
  // The first request wins, so asking again on each frame neither replaces the text nor resets an
  // answer already given.
  if (g->id) return;
  abrir(*g, id, std::string(texto), tipo);
}

void pedir_confirmacion_texto(sistema::Compartido<Confirmacion>& slot, std::string_view id,
                              std::string texto, std::uint8_t tipo) {
  auto g = slot.bloquear();
  if (g->id) return;
  abrir(*g, id, std::move(texto), tipo);
}

std::uint8_t respuesta_confirmacion(sistema::Compartido<Confirmacion>& slot, std::string_view id) {
  auto g = slot.bloquear();
  // Another asker's dialog reads as 0, so an acceptance reaches only the id that asked.
  if (!g->id || *g->id != id) return 0;
  return g->respuesta;
}

void cerrar_confirmacion(sistema::Compartido<Confirmacion>& slot) {
  auto g = slot.bloquear();
  *g = Confirmacion{};
}

void cuerpo_confirmacion(std::string_view texto, std::uint8_t tipo, std::uint8_t& respuesta,
                         const TextosConfirmacion& textos, bool& cerrar) {
  ImGui::BeginGroup();
  const float ancho_pantalla = controles_ui::disposicion::pantalla().ancho();
  // A screen 1000 wide gives 400, one 600 wide gives 300.
  const float minimo = std::min(ancho_pantalla * 0.5f, 400.0f);
  controles_ui::disposicion::ancho_minimo(minimo);
  const float w_columna = std::max(minimo, ImGui::GetContentRegionAvail().x);
  {
    // The text centred in the column.
    controles_ui::fuentes::AmbitoFuente f(25);
    const std::string t = controles_ui::texto_imgui(texto);
    // Measured while size 25 is active, since CalcTextSize uses the current font. The cap keeps
    // the offset from going negative; a text 100 wide in a column of 400 starts 150 in.
    const float w = std::min(ImGui::CalcTextSize(t.c_str()).x, w_columna);
    controles_ui::espacio(5);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (w_columna - w) * 0.5f));
  }
  controles_ui::etiqueta(texto, 25);
  controles_ui::espacio(35);
  const float fila = std::max(1.0f, w_columna - 10);
  if (tipo == 0) {
    if (controles_ui::boton(textos.aceptar + "###aceptar", ImVec2(fila, 0))) cerrar = true;
  } else {
    // With a column of 400, fila is 390 and each button 195; the gap of 10 brings the row back to
    // 400.
    const float medio = std::max(1.0f, fila * 0.5f);
    if (controles_ui::boton(textos.no + "###no", ImVec2(medio, 0))) cerrar = true;
    // 10 points after "No": a position counted from the line's start would
    // be offset again by the group's indent, and the row would grow the
    // dialog frame after frame past its right border.
    ImGui::SameLine(0, 10);
    // Accepting leaves the dialog open with answer 2 until the asker closes the slot.
    if (controles_ui::boton(textos.si + "###si", ImVec2(medio, 0))) respuesta = 2;
  }
  ImGui::EndGroup();
}

void mostrar_confirmacion(sistema::Compartido<Confirmacion>& slot, controles_ui::CapasModal& capas,
                          const TextosConfirmacion& textos) {
  auto g = slot.bloquear();
  if (!g->id) return;
  bool cerrar = false;
  controles_ui::modal(capas, kIdDialogo, [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo40,
                                 [&] { cuerpo_confirmacion(g->texto, g->tipo, g->respuesta, textos, cerrar); });
  });
  // Emptied only after the modal returns, because the body works on the slot's own text and answer
  // while it draws.
  if (cerrar) *g = Confirmacion{};
}

}  // namespace mensajes
