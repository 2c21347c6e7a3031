/*
 * Runs each input field along one of two paths picked by `sin_teclado`: a text box editing the
 * caller's string in place, or a value box that opens a shared dialog record. In the second path a
 * click stores the box's id in the record, and the field whose id matches draws the dialog from
 * its own call, so the dialog shows only in frames where that field is drawn. Typing changes the
 * record's text, and the caller's string changes only when the button row accepts. Each body draws
 * its buttons last, after the keyboard has run for the frame.
 */
#include "controles_ui/ui_campos.hpp"

#include <algorithm>
#include <string>

#include <SDL.h>
#include <fmt/format.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/eventos.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/id_estable.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace controles_ui {

namespace {

constexpr Color kBordeActivo = rgb(111, 148, 202);

// The object `bloquear` returns lasts only to the end of this statement, so the setting is not
// held while the field is drawn.
bool sin_teclado(const sistema::Contexto& ctx) { return ctx.sistema.config_interfaz->bloquear()->sin_teclado; }

// Puts the text cursor at the end, nothing selected, once.
int cursor_al_final(ImGuiInputTextCallbackData* datos) {
  bool* pendiente = static_cast<bool*>(datos->UserData);
  // The callback runs only while the box is active, so the request waits until then. It is cleared
  // after one use; otherwise the cursor would be forced to the end every frame and could not be
  // moved.
  if (pendiente && *pendiente) {
    datos->CursorPos = datos->SelectionStart = datos->SelectionEnd = datos->BufTextLen;
    *pendiente = false;
  }
  return 0;
}

// A one-line text box with inner margins `margen`, `ancho` wide (0: the
// toolkit's default width). True when its text changed. With `al_final`
// set, the cursor goes to the end of the text the first time the box is
// active (typing then appends to the text instead of replacing it).
bool caja_texto(ImGuiID id, std::string_view nombre, ImVec2 margen, float ancho, std::string& texto,
                bool* al_final = nullptr) {
  // Every box has the same inner label "##caja", so the pushed id is what keeps two boxes in one
  // window apart.
  ImGui::PushID(static_cast<int>(id));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, margen);
  if (ancho > 0) ImGui::SetNextItemWidth(ancho);
  const bool cambio = al_final ? ImGui::InputText("##caja", &texto, ImGuiInputTextFlags_CallbackAlways,
                                                  cursor_al_final, al_final)
                               : ImGui::InputText("##caja", &texto);
  ImGui::PopStyleVar();
  ImGui::PopID();
  // This notes the last item submitted, so no other widget may come between it and the `InputText`
  // above.
  registro::anotar_ultimo(nombre, texto, "texto", cambio);
  return cambio;
}

std::string recortado(std::string_view s) {
  constexpr std::string_view kBlancos = " \t\n\r\f\v";
  const auto a = s.find_first_not_of(kBlancos);
  // Text of blanks alone gives an empty string. For "  12 " the first kept index is 2 and the last
  // is 3, so 3 - 2 + 1 = 2 characters are returned.
  if (a == std::string_view::npos) return {};
  const auto b = s.find_last_not_of(kBlancos);
  return std::string(s.substr(a, b - a + 1));
}

}  // namespace

void abrir_modal(ModalValor& m, std::string_view dueno, std::string_view titulo, std::uint32_t valor) {
  m.id_dueno = id_de_texto(dueno);
  // The number is padded to 16 digits: an owner id of 0x2A gives "modal_000000000000002A".
  m.id = fmt::format("modal_{:016X}", m.id_dueno);
  m.titulo = std::string(titulo);
  m.valor = valor;
  m.abierto = true;
}

void etiqueta_ancho(float ancho, std::string_view texto) {
  // With `ancho` 300 and 200 available, the content is 200 wide; the outer limit keeps the width
  // from going negative when no room is left.
  const float w = std::max(0.0f, std::min(ancho, ImGui::GetContentRegionAvail().x));
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  // The group serves only to measure the label's height. The cursor then goes back and a dummy of
  // the fixed width takes the label's place in the layout.
  ImGui::BeginGroup();
  etiqueta(texto);
  ImGui::EndGroup();
  const float alto = ImGui::GetItemRectSize().y;
  // The content is exactly `w` wide, whatever the text's width.
  ImGui::SetCursorScreenPos(inicio);
  ImGui::Dummy(ImVec2(w, alto));
}

RespuestaCampo campo_entrada(ImVec2 margen, float ancho, std::string_view texto) {
  RespuestaCampo r;
  r.id = desplazamiento::id_automatico("##campo_entrada");
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImDrawList* dl = w->DrawList;
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  ImDrawListSplitter capas;
  // The box's size is known only after its text is laid out, yet its background must lie beneath.
  // The text goes to channel 1 first, the shadow and fill to channel 0, and the merge puts channel
  // 0 underneath.
  capas.Split(dl, 2);
  capas.SetCurrentChannel(dl, 1);
  disposicion::marco(disposicion::Margen::simetrico(margen.x, margen.y), std::nullopt,
                     [&] { etiqueta_ancho(ancho, texto); });
  // Reads the last item's rectangle, so it must directly follow the frame.
  const ImRect caja(inicio, ImGui::GetItemRectMax());
  capas.SetCurrentChannel(dl, 0);
  dibujo::sombra(dl, caja.Min, caja.Max, 2, dibujo::Sombra{ImVec2(0.6f, 0.6f), 4, 0.5f, Color{0, 0, 0, 120}});
  dl->AddRectFilled(caja.Min, caja.Max, IM_COL32(255, 255, 255, 255), 2);
  capas.Merge(dl);

  // The box senses clicks over its whole area.
  ImGui::SetCursorScreenPos(inicio);
  ImGui::ItemSize(caja.GetSize());
  // A box clipped out of view skips this block and answers false to everything. When it is added,
  // it becomes the last item, which the callers then note in the record.
  if (ImGui::ItemAdd(caja, r.id)) {
    bool flotando = false, presionado = false;
    r.clic = ImGui::ButtonBehavior(caja, r.id, &flotando, &presionado);
    r.flotando = flotando;
    r.presionado = presionado;
    // Drawn after the merge, so the dark veil covers the text as well as the background.
    if (presionado)
      dl->AddRectFilled(caja.Min, caja.Max, IM_COL32(0, 0, 0, 150), 2);
    if (presionado || flotando) dl->AddRect(caja.Min, caja.Max, imgui(kBordeActivo), 2, 0, 1.0f);
  }
  return r;
}

bool confirmado_por_enter() {
  for (const SDL_Event& e : eventos::del_cuadro()) {
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) continue;
    const SDL_Scancode k = e.key.keysym.scancode;
    // The first key event decides, whatever follows it: a "5" pressed before Enter in the same
    // frame gives false. Letting go of Enter counts as much as pressing it.
    return k == SDL_SCANCODE_RETURN || k == SDL_SCANCODE_KP_ENTER || k == SDL_SCANCODE_RETURN2;
  }
  return false;
}

// --- bodies ------------------------------------------------------------

void cuerpo_entrada_texto(ModalEntrada& m, const std::function<void()>& botones) {
  // A screen 1280 wide gives content 1060 wide; the limit of 1 keeps the width positive on very
  // narrow screens.
  const float ancho = std::max(1.0f, disposicion::pantalla().ancho() - 220.0f);
  ImGui::BeginGroup();
  disposicion::ancho_minimo(ancho);
  // The wrap position is measured in window coordinates, so the cursor's own offset is added to
  // the width.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ancho);
  etiqueta(m.titulo, fuentes::kTitulo);
  ImGui::PopTextWrapPos();
  espacio(10);
  {
    ImGuiStorage* mem = ImGui::GetStateStorage();
    // The flag lives in the window's storage because the box may become active in a later frame
    // than the request. The pointer is good only until a new key enters that storage, so its last
    // use comes before the keyboard's width is stored.
    bool* al_final = mem->GetBoolRef(ImGui::GetID("##cursor_al_final"), false);
    caja_texto(ImGui::GetID("entrada_texto"), "entrada_texto", ImVec2(14, 10), ancho, m.texto, al_final);
    // `campo_texto` sets `mostrado` after drawing the dialog, which makes it true from the second
    // frame. The -1 below means the item just submitted, so this block must stay right after the
    // text box.
    if (m.mostrado && !m.foco_pedido) {
      // Focus goes to the text box once, on the dialog's second frame; from
      // then on the physical keyboard types at the end of the text.
      ImGui::SetKeyboardFocusHere(-1);
      m.foco_pedido = true;
      *al_final = true;
    }
  }
  espacio(10);
  {
    // The keyboard centred in the content, by the width it had last frame.
    ImGuiStorage* mem = ImGui::GetStateStorage();
    const ImGuiID clave = ImGui::GetID("##ancho_teclado");
    // The first frame has no measured width and uses `ancho`, which means no shift. Later, a
    // keyboard 900 wide in content of 1060 moves right by (1060 - 900) / 2 = 80.
    const float previo = mem->GetFloat(clave, ancho);
    const float x = ImGui::GetCursorPosX();
    if (previo < ancho) ImGui::SetCursorPosX(x + (ancho - previo) * 0.5f);
    ImGui::BeginGroup();
    ui_teclado_completo::teclado_completo(ancho, m.texto);
    ImGui::EndGroup();
    const float medido = ImGui::GetItemRectSize().x;
    // A new frame is asked for only when the width changed, so the centring corrects itself at
    // once and a steady width does not keep redrawing.
    if (medido != previo) {
      mem->SetFloat(clave, medido);
      redibujo::pedir(std::chrono::milliseconds(0));
    }
  }
  espacio(25);
  botones();
  ImGui::EndGroup();
}

void cuerpo_entrada_numerica(const sistema::Contexto& ctx, ModalEntradaNumerica& m,
                             const std::function<void()>& botones) {
  ImGui::BeginGroup();
  {
    // The title centred over the content (the window's width of last frame).
    fuentes::AmbitoFuente f(fuentes::kCuerpo * 1.3f);
    const std::string t = texto_imgui(m.titulo);
    // Text is measured in the current font, so this must stay inside the font scope. A title 300
    // wide with 400 available moves right by 50; one wider than the room starts at the left.
    const float w = ImGui::CalcTextSize(t.c_str()).x;
    const float disp = ImGui::GetContentRegionAvail().x;
    if (disp > w) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (disp - w) * 0.5f);
    etiqueta(m.titulo);
  }
  if (!m.valor_actual.empty()) {
    etiqueta(fmt::format("{}:  {}", sistema::texto(ctx, 150), m.valor_actual));
    espacio(10);
  }
  dibujo::marco_con_borde(disposicion::Margen::simetrico(20, 10), rgb(255, 255, 255), 0.5f,
                          rgb(190, 190, 190), 0, [&] { etiqueta(m.texto); });
  espacio(10);
  ui_teclado_numerico::teclado_numerico(ctx, m.texto, m.modo);
  espacio(25);
  botones();
  ImGui::EndGroup();
}

// --- button rows -------------------------------------------------------

void botones_entrada_texto(const sistema::Contexto& ctx, ModalEntrada& m, std::string& destino) {
  // Dear ImGui takes the id from "###" onwards, so the button stays the same one when its
  // translated label changes.
  if (boton(std::string(sistema::texto(ctx, 2)) + "###cancelar")) {
    m.abierto = false;
    m.texto.clear();
  }
  const bool enter = confirmado_por_enter();
  ImGui::SameLine();
  const bool aceptar = boton(std::string(sistema::texto(ctx, 1)) + "###aceptar");
  // `abierto` is tested again because "Cancelar" may have been clicked in this same frame. Without
  // the test, an Enter arriving with it would overwrite `destino` with the text just cleared.
  if ((aceptar || enter) && m.abierto) {
    destino = recortado(m.texto);
    m.texto.clear();
    m.abierto = false;
  }
}

void botones_entrada_numerica(const sistema::Contexto& ctx, ModalEntradaNumerica& m, std::string& destino) {
  if (boton(std::string(sistema::texto(ctx, 2)) + "###cancelar")) {
    m.abierto = false;
    m.texto.clear();
  }
  const bool enter = confirmado_por_enter();
  ImGui::SameLine();
  const bool aceptar = boton(std::string(sistema::texto(ctx, 1)) + "###aceptar");
  // As in the text row, a cancel in this frame wins over Enter. The text must be copied before it
  // is cleared.
  if ((aceptar || enter) && m.abierto) {
    destino = m.texto;
    m.texto.clear();
    m.abierto = false;
  }
}

// --- fields ------------------------------------------------------------

void campo_texto(const sistema::Contexto& ctx, std::string_view titulo, std::optional<float> margen_h,
                 std::optional<float> margen_v, std::string& texto) {
  const std::string nombre = fmt::format("campo:{}", titulo);
  if (!sin_teclado(ctx)) {
    caja_texto(desplazamiento::id_automatico("##campo_texto"), nombre,
               ImVec2(margen_h.value_or(12.0f), margen_v.value_or(9.0f)), 0, texto);
    return;
  }
  // The value box adds 6 and 1 to the caller's margins. The text box's defaults of 12 and 9 would
  // become 18 and 10, the very values used here when none are given.
  const ImVec2 margen(margen_h ? *margen_h + 6.0f : 18.0f, margen_v ? *margen_v + 1.0f : 10.0f);
  const RespuestaCampo r = campo_entrada(margen, 300, texto);
  registro::anotar_ultimo(nombre, texto, "campo", r.clic);
  if (r.clic) ctx.modal_texto->bloquear()->abrir(r.id, std::string(titulo), texto, *ctx.reloj);

  // Taken after the click's statement has released the record, then held while the dialog is
  // drawn. A click therefore shows its dialog in the same frame.
  auto m = ctx.modal_texto->bloquear();
  if (m->abierto && m->id_dueno == r.id) {
    modal(*ctx.capas_modal, m->id, [&] {
      cuerpo_dialogo(kMargenDialogoEntrada, [&] {
        cuerpo_entrada_texto(*m, [&] { botones_entrada_texto(ctx, *m, texto); });
      });
    });
    // Set only after the body has run, so the body sees false on its first frame and asks for
    // focus on the next.
    m->mostrado = true;
  }
}

void campo_numerico(const sistema::Contexto& ctx, std::string_view titulo, std::string& texto,
                    ModoTeclado modo) {
  const std::string nombre = fmt::format("campo:{}", titulo);
  if (!sin_teclado(ctx)) {
    caja_texto(desplazamiento::id_automatico("##campo_numerico"), nombre, ImVec2(12, 9), 0, texto);
    return;
  }
  const RespuestaCampo r = campo_entrada(ImVec2(18, 10), 120, texto);
  registro::anotar_ultimo(nombre, texto, "campo", r.clic);
  if (r.clic) ctx.modal_numero->bloquear()->abrir(r.id, std::string(titulo), texto, modo, *ctx.reloj);

  auto m = ctx.modal_numero->bloquear();
  // Needs no `mostrado` step, since the numeric body has no text box to focus.
  if (m->abierto && m->id_dueno == r.id) {
    modal(*ctx.capas_modal, m->id, [&] {
      cuerpo_dialogo(kMargenDialogoEntrada, [&] {
        cuerpo_entrada_numerica(ctx, *m, [&] { botones_entrada_numerica(ctx, *m, texto); });
      });
    });
  }
}

}  // namespace controles_ui
