/*
 * Fills the record of a text dialog and, independently of it, draws a keyboard that edits the
 * caller's string directly. `teclado_completo` works out one key size per call and passes it to
 * `fila_teclas` for the plain keys, while it draws the wide keys itself, joined to the rows with
 * `SameLine`. The string changes during the drawing, so code that runs later in the same frame
 * already sees the new text.
 */
#include "controles_ui/ui_teclado_completo.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/id_estable.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_btn.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"

namespace controles_ui {

void ModalEntrada::abrir(std::uint64_t dueno, std::string titulo_, std::string texto_,
                         const librerias::Reloj& reloj) {
  id_dueno = dueno;
  id = id_dialogo_entrada(reloj);
  titulo = std::move(titulo_);
  texto = std::move(texto_);
  mostrado = false;
  foco_pedido = false;
  abierto = true;
}

void ModalEntrada::abrir(std::string_view dueno, std::string titulo_, std::string texto_,
                         const librerias::Reloj& reloj) {
  abrir(id_de_texto(dueno), std::move(titulo_), std::move(texto_), reloj);
}

}  // namespace controles_ui

namespace controles_ui::ui_teclado_completo {

namespace {

using Etiquetas = std::span<const std::string_view>;

constexpr std::array<std::string_view, 10> kFila1 = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
constexpr std::array<std::string_view, 10> kFila2 = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"};
constexpr std::array<std::string_view, 10> kFila3 = {"A", "S", "D", "F", "G", "H", "J", "K", "L", "Ñ"};
constexpr std::array<std::string_view, 12> kFila4 = {"Z", "X", "C", "V", "B", "N",
                                                     "M", ",", ".", "-", "\"", "'"};
constexpr std::array<std::string_view, 1> kGuionBajo = {"_"};
constexpr std::array<std::string_view, 4> kSimbolos = {"@", "%", "&", "/"};

// A NaN compares false with everything, so it is tested by itself rather than left to the argument
// order of `std::max`.
float o_minimo(float v, float minimo) { return std::isnan(v) ? minimo : std::max(minimo, v); }

}  // namespace

TamanoTecla tamano_tecla(float ancho, float alto_pantalla) {
  // A width of 1120 gives keys of (1120 − 80) / 13 = 80. The minimums take over below a width of
  // 496 and a screen height of 750.
  return TamanoTecla{o_minimo((ancho - 80.0f) / 13.0f, 32.0f),
                     o_minimo((0.6f * alto_pantalla - 100.0f) / 7.0f, 50.0f)};
}

// Without leading space the first key calls no `SameLine` and lands at the current cursor. A
// caller can therefore continue an existing row by calling `SameLine` first, as the last row does
// for the signs.
void fila_teclas(Etiquetas etiquetas, float espacio, float ancho, float alto, std::string& texto) {
  // The leading space is exact: no item spacing after it.
  bool primero = true, tras_espacio = false;
  if (espacio > 0) {
    ImGui::Dummy(ImVec2(espacio, alto));
    tras_espacio = true;
  }
  for (const std::string_view e : etiquetas) {
    if (tras_espacio) ImGui::SameLine(0, 0);
    else if (!primero) ImGui::SameLine();
    primero = tras_espacio = false;
    if (ui_btn::celda_tecla(e, ancho, alto)) texto.append(e);
  }
}

void teclado_completo(float ancho, std::string& texto) {
  registro::Ambito ambito("teclado_completo");
  ui_btn::AmbitoTextoBoton estilo(3.0f, ImVec2(0, 0));
  const TamanoTecla t = tamano_tecla(ancho, disposicion::pantalla().alto());
  ImGui::BeginGroup();

  fila_teclas(kFila1, 0, t.ancho, t.alto, texto);
  ImGui::SameLine();
  // Removes a whole UTF-8 character: "Ñ" was appended as two bytes, and dropping just one would
  // leave a broken sequence.
  if (ui_btn::celda_tecla("⬅", 2.5f * t.ancho, t.alto)) quitar_ultimo_caracter(texto);

  fila_teclas(kFila2, 0, t.ancho, t.alto, texto);
  ImGui::SameLine();
  if (ui_btn::celda_tecla("Borrar Todo", 2.7f * t.ancho, t.alto, 6.0f)) texto.clear();

  // The growing indents of 15 and 25 stagger the letter rows.
  fila_teclas(kFila3, 15, t.ancho, t.alto, texto);
  fila_teclas(kFila4, 25, t.ancho, t.alto, texto);

  // The last row: three runs of plain keys, the space bar six keys wide.
  fila_teclas(kGuionBajo, 75, t.ancho, t.alto, texto);
  ImGui::SameLine();
  // With plain keys 80 wide, the bar is 480.
  if (ui_btn::celda_tecla(" ", 6.0f * t.ancho, t.alto)) texto.push_back(' ');
  ImGui::SameLine();
  fila_teclas(kSimbolos, 0, t.ancho, t.alto, texto);

  ImGui::EndGroup();
}

}  // namespace controles_ui::ui_teclado_completo
