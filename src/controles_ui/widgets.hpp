#pragma once
// Widget wrappers. Every widget of the screens is drawn through these: they
// map symbols beyond U+FFFF to their stand-ins, and note each widget in the
// widget record (registro.hpp) for the headless tests. Labels follow Dear
// ImGui's id rules: "Cobrar###cobrar" shows "Cobrar" and keeps the id
// "cobrar" whatever the language; inside loops use `registro::Ambito`.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>

#include "controles_ui/colores.hpp"

namespace controles_ui {

/// A button; true in the frame it is clicked. `tam` 0 fits the text.
bool boton(std::string_view etiqueta, ImVec2 tam = ImVec2(0, 0));

/// A button that is drawn but takes no input while `habilitado` is false.
bool boton_habilitado(std::string_view etiqueta, bool habilitado, ImVec2 tam = ImVec2(0, 0));

/// A label in the current font, or in `tam` points and an optional colour.
void etiqueta(std::string_view texto);
void etiqueta(std::string_view texto, float tam, std::optional<Color> color = std::nullopt);

/// A label that wraps at the right edge of the available area.
void etiqueta_envuelta(std::string_view texto, float tam = 0,
                       std::optional<Color> color = std::nullopt);

/// Vertical space of `alto` points (no item spacing added).
void espacio(float alto);
/// Horizontal space of `ancho` points on the current line (a group that
/// starts with it starts with the space).
void espacio_h(float ancho);

/// A drop-down list; true when the selection changed. Its entries are noted
/// as "<combo path>/<index>" of class "opcion" while the list is open.
bool combo(std::string_view etiqueta, int& seleccion, std::span<const std::string> opciones);

/// Dear ImGui's combo box, open or not as `ImGui::BeginCombo`; while open,
/// the list's entries take no more sideways spacing than the list's own
/// margin, so a highlighted entry stays inside the list (Dear ImGui widens
/// a selectable by half the spacing on each side, and the list shows only
/// half its margin). Its entries are tall (`opcion_lista`), so the list
/// holds more than Dear ImGui's default before it scrolls. An open list
/// ends with `terminar_combo`.
bool comenzar_combo(const char* etiqueta, const char* vista);
void terminar_combo();

/// The least height of a target a finger taps.
inline constexpr float kAltoToque = 44;

/// An entry of an open drop-down list, `etiqueta` as Dear ImGui takes it:
/// `kAltoToque` high, its text centred on that height; true
/// when tapped.
bool opcion_lista(const char* etiqueta, bool elegido);

/// A check box; true when it changed.
bool casilla(std::string_view etiqueta, bool& valor);

/// An invisible area that takes clicks; true when clicked.
bool area_clic(std::string_view id, ImVec2 tam);

/// A busy spinner `tam` points high; asks for a frame a step (a quarter of
/// a second) ahead to turn.
void spinner(float tam, std::optional<Color> color = std::nullopt);

/// A spinner `tam` points high at the head of a row, centred on the row's
/// height when taller than it, then the cursor `espacio` points to its right
/// at the row's top, for what goes beside it.
void spinner_de_fila(float tam, float espacio);

/// Converts a label for Dear ImGui (symbols beyond U+FFFF mapped).
std::string texto_imgui(std::string_view s);

/// `texto` as it fits `ancho` points in the current font: whole when it
/// fits, else its longest start (whole characters) followed by "…"; "…"
/// alone when nothing more fits, and empty when not even that does.
std::string cortar_a_ancho(std::string_view texto, float ancho);

/// `texto` broken into lines at its blanks so that each line fits `ancho`
/// points in the current font, the lines joined by line feeds; a word
/// wider than `ancho` stands on a line of its own.
std::string partir_a_ancho(std::string_view texto, float ancho);

}  // namespace controles_ui
