/*
 * Builds tables and label rows by moving the ImGui cursor by hand. `encabezado` and `pie` both
 * draw through `barra`, which opens a row with `tabla::fila`; the cells inside look at the top of
 * `filas_abiertas` to know whether to continue the line. `pie` shortens the window's remaining
 * area, so it has to run before `cuerpo_desplazable`, which fills what is left. The
 * `fila_etiqueta` overloads share `fila_generica`, which measures the right text first to learn
 * how much room the left item has.
 */
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/ancho_celdas.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "controles_ui/ui_etiquetas.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace controles_ui {

namespace {

// Rows of cells being drawn: whether the next cell is the row's first.
thread_local std::vector<bool> filas_abiertas;

using dibujo::Estrechar;

// A bar docked in the current area: the frame of its content with a fill,
// full width, at least 20 high.
ImVec2 barra(ImVec2 pos, float ancho, const disposicion::Margen& m, std::optional<Color> relleno,
             const std::function<void()>& contenido) {
  // The fill must lie under the content, but its height is known only once the content is laid
  // out. So the content goes to channel 1 first, the rectangle to channel 0 afterwards, and the
  // merge puts channel 0 underneath.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImDrawListSplitter capas;
  capas.Split(dl, 2);
  capas.SetCurrentChannel(dl, 1);
  ImGui::SetCursorScreenPos(pos);
  float alto = 0;
  {
    Estrechar e(pos.x + ancho, FLT_MAX);
    ImGui::BeginGroup();
    disposicion::marco(m, std::nullopt, [&] {
      // Without item spacing the cells touch, so column positions depend on the cell widths alone.
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
      tabla::fila(contenido);
      ImGui::PopStyleVar();
    });
    ImGui::EndGroup();
    // The size is that of the last item, so it must be read straight after `EndGroup`, before
    // anything else is submitted.
    alto = std::max(20.0f, ImGui::GetItemRectSize().y);
  }
  capas.SetCurrentChannel(dl, 0);
  if (relleno) dl->AddRectFilled(pos, ImVec2(pos.x + ancho, pos.y + alto), imgui(*relleno));
  capas.Merge(dl);
  return ImVec2(ancho, alto);
}

}  // namespace

void etiqueta_rica(const TextoRico& t) {
  const float tam = t.tam > 0 ? t.tam : ImGui::GetFontSize();
  {
    fuentes::AmbitoFuente f(tam, t.familia);
    const std::string s = texto_imgui(t.texto);
    if (t.color) ImGui::PushStyleColor(ImGuiCol_Text, imgui_vec4(*t.color));
    // Drawn unformatted, so a percent sign in the text appears as it is.
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    if (t.color) ImGui::PopStyleColor();
  }
  registro::anotar_ultimo(t.texto, t.texto, "etiqueta", false);
}

}  // namespace controles_ui

namespace controles_ui::tabla {

namespace {

// Must use the same size, family and conversion as `etiqueta_rica`; if the two differ, centred and
// right-aligned texts land in the wrong place.
float ancho_texto(const TextoRico& t) {
  const float tam = t.tam > 0 ? t.tam : ImGui::GetFontSize();
  fuentes::AmbitoFuente f(tam, t.familia);
  const std::string s = texto_imgui(t.texto);
  return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x;
}

void celda_generica(float ancho, Alineacion alineacion, const TextoRico& texto) {
  // True on top means that the row has no cell yet, so the first cell skips `SameLine`. Outside a
  // row the stack is empty and cells go one below the other.
  if (!filas_abiertas.empty()) {
    if (!filas_abiertas.back()) ImGui::SameLine();
    filas_abiertas.back() = false;
  }
  ImGui::BeginGroup();
  disposicion::marco(disposicion::Margen{5, 5, 4, 4}, std::nullopt, [&] {
    // The two side margins of 5 come out of the width: a cell of 80 leaves 70 for text, and one
    // under 10 leaves 0.
    const float interior = std::max(0.0f, ancho - 10.0f);
    disposicion::ancho_minimo(interior);
    contenido_celda(alineacion, texto, interior);
    registro::celda(interior);
  });
  ImGui::EndGroup();
}

}  // namespace

void fila(const std::function<void()>& contenido) {
  // A stack rather than a flag, so a row opened inside another has its own state and the outer one
  // resumes where it was.
  filas_abiertas.push_back(true);
  ImGui::BeginGroup();
  contenido();
  ImGui::EndGroup();
  filas_abiertas.pop_back();
}

void contenido_celda(Alineacion alineacion, const TextoRico& texto, float ancho) {
  if (alineacion != Alineacion::izquierda) {
    const float sobra = ancho - ancho_texto(texto);
    // With 70 of room and a text 30 wide, 40 is left over: centred shifts by 20, right-aligned by
    // 40. A text wider than the room isn't shifted and starts at the left.
    if (sobra > 0) {
      const float dx = alineacion == Alineacion::centro ? sobra * 0.5f : sobra;
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + dx);
    }
  }
  etiqueta_rica(texto);
}

void celda(float ancho, Alineacion alineacion, std::string_view texto) {
  celda_generica(ancho, alineacion, TextoRico(std::string(texto)));
}

void celda_rica(float ancho, Alineacion alineacion, const TextoRico& texto) {
  celda_generica(ancho, alineacion, texto);
}

float ancho_celda_idiomas(std::initializer_list<std::uint32_t> filas, float tam) {
  float w = 0;
  // Takes the widest text over all languages, so a column keeps its width when the language
  // changes. A widest text of 62 gives 72, from which the cell takes its margins and gets 62 back.
  for (std::uint32_t idioma = 0; idioma < sistema::NUM_IDIOMAS; ++idioma)
    for (std::uint32_t fila : filas)
      w = std::max(w, ancho_texto(TextoRico(std::string(sistema::texto_en(idioma, fila)), tam)));
  // The cell's margins: 5 on either side.
  return w + 10;
}

void encabezado(std::string_view id, std::optional<Color> relleno, const std::function<void()>& contenido) {
  registro::Ambito ambito(id);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float ancho = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const ImVec2 tam = barra(pos, ancho, disposicion::Margen{0, 0, 5, 5}, relleno.value_or(kRellenoEncabezado),
                           contenido);
  // Going back and submitting one item of the bar's full size moves the cursor below it, even
  // where the content was shorter than the minimum of 20.
  ImGui::SetCursorScreenPos(pos);
  ImGui::Dummy(tam);
}

void pie(std::string_view id, bool separador, const std::function<void()>& contenido) {
  registro::Ambito ambito(id);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID clave = ImGui::GetID("##alto_pie");
  // Before its first measure: the height of a row of text cells (the
  // cells' margins and the footer's), which most footers are.
  const float previo = mem->GetFloat(clave, std::max(20.0f, ImGui::GetTextLineHeight() + 2 * 4.0f + 2 * 8.0f));
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 disp = ImGui::GetContentRegionAvail();
  // With the cursor at 100, 300 available and a previous height of 40, the bottom is 400 and the
  // footer starts at 360. In an area shorter than the footer it starts at the cursor instead.
  const float fondo = cursor.y + std::max(disp.y, 0.0f);
  const float ancho = std::max(1.0f, disp.x);
  // The footer sits on the bottom of the area by the height it had last
  // frame; it settles on the frame after its height changed.
  const ImVec2 pos(cursor.x, std::max(cursor.y, fondo - previo));
  const ImVec2 tam = barra(pos, ancho, disposicion::Margen{0, 0, 8, 8}, std::nullopt, contenido);
  if (separador) {
    const ImU32 col = ImGui::GetColorU32(ImGuiCol_Separator);
    w->DrawList->AddLine(ImVec2(pos.x, pos.y), ImVec2(pos.x + ancho, pos.y), col, 1.0f);
  }
  // The redraw is requested just when the height changed, so a stable footer doesn't keep the
  // screen redrawing.
  if (tam.y != previo) {
    mem->SetFloat(clave, tam.y);
    redibujo::pedir(std::chrono::milliseconds(0));
  }
  // What follows has the area above the footer.
  ImGui::SetCursorScreenPos(cursor);
  // A separator takes one more point from the area above: a footer at 360 leaves it ending at 359.
  // The `min` below can't enlarge an area that was already shorter.
  const float limite = pos.y - (separador ? 1.0f : 0.0f);
  w->WorkRect.Max.y = std::min(w->WorkRect.Max.y, limite);
  w->ContentRegionRect.Max.y = std::min(w->ContentRegionRect.Max.y, limite);
  // The cursor went back above the footer, so its full height is counted here in the window's
  // content extent.
  w->DC.CursorMaxPos.y = std::max(w->DC.CursorMaxPos.y, pos.y + tam.y);
}

void cuerpo_desplazable(const sistema::Contexto& ctx, const std::function<void()>& contenido) {
  cuerpo_desplazable(ctx, "cuerpo_desplazable", contenido);
}

void cuerpo_desplazable(const sistema::Contexto& ctx, std::string_view id, const std::function<void()>& contenido) {
  // The flag is copied out first, so the temporary from `bloquear` is gone before `contenido`
  // runs.
  const bool resistiva = ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
  disposicion::marco(disposicion::Margen{0, 0, 5, 5}, std::nullopt, [&] {
    desplazamiento::Opciones op;
    op.vertical = true;
    op.arrastre = !resistiva;
    desplazamiento::area(id, op, contenido);
  });
}

}  // namespace controles_ui::tabla

namespace controles_ui {

namespace {

// The row: the right item at the right edge, 8 points, and the left item
// in a left-aligned block over the rest.
void fila_generica(const std::function<void()>& izquierda, const TextoRico& derecha) {
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const float ancho = std::max(0.0f, ImGui::GetContentRegionAvail().x);
  const float w_der = tabla::ancho_texto(derecha);
  // Starting at 10 with 300 available and a right text of 60, it is placed at 250; with an item
  // spacing of 8 the left item ends at 234. A right text wider than the row starts at the left
  // edge.
  const float x_der = std::max(inicio.x, inicio.x + ancho - w_der);
  ImGui::SetCursorScreenPos(ImVec2(x_der, inicio.y));
  etiqueta_rica(derecha);
  const float alto_der = ImGui::GetItemRectSize().y;
  const float fin_izq = std::max(inicio.x, x_der - 8.0f - ImGui::GetStyle().ItemSpacing.x);
  ImGui::SetCursorScreenPos(inicio);
  float alto_izq = 0;
  {
    Estrechar e(fin_izq, FLT_MAX);
    // The wrap position is relative to the window's content, so the screen coordinate loses the
    // window position and gains the scroll.
    ImGui::PushTextWrapPos(fin_izq - ImGui::GetWindowPos().x + ImGui::GetScrollX());
    ImGui::BeginGroup();
    izquierda();
    ImGui::EndGroup();
    ImGui::PopTextWrapPos();
    alto_izq = ImGui::GetItemRectSize().y;
  }
  // Both sides were placed by hand; one item as high as the taller side makes the next row start
  // below both.
  ImGui::SetCursorScreenPos(inicio);
  ImGui::Dummy(ImVec2(ancho, std::max(alto_izq, alto_der)));
}

}  // namespace

void fila_etiqueta(const TextoRico& izquierda, const TextoRico& derecha) {
  // The lambda borrows `izquierda`, which is fine because `fila_generica` calls it before
  // returning.
  fila_generica([&] { etiqueta_rica(izquierda); }, derecha);
}

void fila_etiqueta(const TextoRico& izquierda, std::string_view derecha) {
  fila_generica([&] { etiqueta_rica(izquierda); }, TextoRico(std::string(derecha)));
}

void fila_etiqueta(const std::function<void()>& izquierda, std::string_view derecha) {
  fila_generica(izquierda, TextoRico(std::string(derecha)));
}

void fila_etiqueta(std::string_view izquierda, std::string_view derecha) {
  fila_generica([&] { etiqueta_texto(izquierda); }, TextoRico(std::string(derecha)));
}

}  // namespace controles_ui
