#pragma once
// The key button both on-screen keyboards are made of, and the cell that
// gives every key its exact size.
//
// Keys are drawn in the "button text" style: `fuentes::kBoton` points, made
// larger or smaller for a block of keys with `AmbitoTextoBoton` (the keypad
// adds 4 points, the full keyboard 3). A key may also ask to be drawn some
// points below the current button text (the clear keys).
#include <optional>
#include <string_view>

#include <imgui.h>

namespace controles_ui::ui_btn {

/// The current size of the button text style, in points.
float tamano_texto_boton();

/// For its lifetime: the button text style `delta` points larger (smaller
/// when negative) and the inner margin of buttons set to `relleno`. Nested
/// scopes add up; leaving a scope restores what was before.
class AmbitoTextoBoton {
 public:
  AmbitoTextoBoton(float delta, ImVec2 relleno);
  ~AmbitoTextoBoton();
  AmbitoTextoBoton(const AmbitoTextoBoton&) = delete;
  AmbitoTextoBoton& operator=(const AmbitoTextoBoton&) = delete;

 private:
  float anterior_;
};

/// A push button with `etiqueta` in the button text style, `reduccion`
/// points smaller when given. `tam` 0 fits the text. True when clicked this
/// frame with the primary button or tapped.
bool boton(std::string_view etiqueta, std::optional<float> reduccion = std::nullopt,
           ImVec2 tam = ImVec2(0, 0));

/// A key cell: exactly `ancho` × `alto`, filled by a key button. True when
/// the key was clicked this frame.
bool celda_tecla(std::string_view etiqueta, float ancho, float alto,
                 std::optional<float> reduccion = std::nullopt);

}  // namespace controles_ui::ui_btn
