#pragma once
// The widget record. While recording is on, every widget wrapper notes what it
// drew in this frame: its path (the scopes it was drawn in and its own id),
// its visible label, Dear ImGui's id, its rectangle and its state. The
// headless tests find widgets here by path, label or id; the record is also
// where duplicated ids show up, since ImGui 1.86 has no detector of its own.
// Recording is off in the program, so the wrappers cost nothing there.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace controles_ui::registro {

/// One widget drawn in the frame.
struct Entrada {
  std::string ruta;      // scopes and the widget's id, joined by "/"
  std::string etiqueta;  // the visible text (what precedes "##"/"###")
  std::string clase;     // "boton", "etiqueta", "combo", "opcion", "casilla", "area" …
  ImGuiID id = 0;        // Dear ImGui's id of the widget
  ImVec2 min{}, max{};   // screen rectangle
  bool activado = false; // clicked / changed in this frame
  bool flotando = false; // under the pointer
  bool deshabilitado = false;
  std::string ventana;   // name of the window it was drawn in
};

/// Turns recording on or off (off by default). Clears the record.
void activar(bool si);
bool activo();

/// Starts a new frame: the entries of the previous frame are kept apart
/// (`anterior`) and the current list starts empty.
void comenzar_cuadro();

/// The entries of the frame being drawn, and of the last finished frame.
const std::vector<Entrada>& actual();
const std::vector<Entrada>& anterior();

/// The id part of a label: the text after "###" when present, else the
/// whole label; and the visible part: the text before "##".
std::string_view parte_id(std::string_view etiqueta);
std::string_view parte_visible(std::string_view etiqueta);

/// The current path of scopes ("Cuenta/lineas/3").
std::string ruta_actual();

/// Notes the last item Dear ImGui drew under `etiqueta`.
void anotar(std::string_view etiqueta, std::string_view clase, bool activado);
/// Notes the last item Dear ImGui drew at path segment `segmento` under the
/// current path, shown as `visible`.
void anotar_ultimo(std::string_view segmento, std::string_view visible, std::string_view clase, bool activado);
/// Notes an entry with explicit values.
void anotar_entrada(Entrada e);

/// One scope: pushes an ImGui id and a path segment for its lifetime. Use
/// one inside every loop over rows (`Ambito a(i);`).
class Ambito {
 public:
  explicit Ambito(std::string_view segmento);
  explicit Ambito(int indice);
  ~Ambito();
  Ambito(const Ambito&) = delete;
  Ambito& operator=(const Ambito&) = delete;
};

/// Path segments pushed without an ImGui id (windows push their own).
void empujar_segmento(std::string_view segmento);
void sacar_segmento();

}  // namespace controles_ui::registro
