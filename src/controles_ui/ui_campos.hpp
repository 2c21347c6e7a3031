#pragma once
// Input fields and their input dialogs.
//
// A text field and a numeric field behave after this terminal's setting
// `sin_teclado`. Off (a physical keyboard is there): a plain one-line text
// box edits the caller's text in place. On (a touch terminal): the field
// shows its value in a white, shadowed box; touching it opens an input
// dialog with the full on-screen keyboard or the numeric keypad and the
// buttons "Cancelar" and "Aceptar" (Enter accepts too). The dialogs of the
// fields use the two shared records of `Contexto` (`modal_texto`,
// `modal_numero`), so one text dialog and one numeric dialog opened from
// fields exist at a time; only the field whose box opened a record draws
// its dialog.
//
// Screens that open the same dialogs themselves keep records of their own
// and call the bodies here with a button row of their own.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "controles_ui/ui_teclado_completo.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"

namespace sistema {
struct Contexto;
}

namespace controles_ui {

/// The record of a plain dialog about one unsigned 32-bit value; its body
/// and buttons belong to its owner.
struct ModalValor {
  std::uint64_t id_dueno = 0;  // owner id, from the owner's text
  std::string id;              // "modal_" and id_dueno in 16 upper-case hex digits
  std::string titulo;
  std::uint32_t valor = 0;     // the value being chosen
  bool abierto = false;
};

/// Opens `m` for the owner named by `dueno`, with the title and the
/// starting value.
void abrir_modal(ModalValor& m, std::string_view dueno, std::string_view titulo, std::uint32_t valor);

/// What a value box answered this frame.
struct RespuestaCampo {
  ImGuiID id = 0;           // the box's GUI id, stable between frames
  bool clic = false;        // clicked or tapped
  bool flotando = false;    // under the pointer
  bool presionado = false;  // pressed on it now
};

/// The value box of both fields: a white frame with a soft shadow and
/// inner margins `margen` (horizontal, vertical) around `texto`, its
/// content `ancho` wide. Pressed it darkens; hovered it shows a blue edge.
RespuestaCampo campo_entrada(ImVec2 margen, float ancho, std::string_view texto);

/// A plain label of `texto` in content exactly `ancho` wide (or the
/// available width, when that is smaller).
void etiqueta_ancho(float ancho, std::string_view texto);

/// The text field. `margen_h`/`margen_v`: the caller's inner margins, if any.
void campo_texto(const sistema::Contexto& ctx, std::string_view titulo, std::optional<float> margen_h,
                 std::optional<float> margen_v, std::string& texto);

/// The numeric field; the keypad of its dialog checks each key with `modo`
/// (the plain text box does not check what is typed).
void campo_numerico(const sistema::Contexto& ctx, std::string_view titulo, std::string& texto,
                    ModoTeclado modo);

/// Whether this frame's first keyboard-key event (press or release) is
/// Enter: how the input dialogs are confirmed from the keyboard.
bool confirmado_por_enter();

/// The body of a text dialog: the title, a text box over `m.texto` (given
/// keyboard focus once, on the dialog's second frame), the full keyboard,
/// then `botones`. Its content is the screen width less 220 wide.
void cuerpo_entrada_texto(ModalEntrada& m, const std::function<void()>& botones);

/// The body of a numeric dialog: the title, the value at opening (when
/// there is one), the typed number, the keypad, then `botones`.
void cuerpo_entrada_numerica(const sistema::Contexto& ctx, ModalEntradaNumerica& m,
                             const std::function<void()>& botones);

/// The button rows of the fields' own dialogs. "Cancelar" closes the dialog
/// and leaves `destino` alone; "Aceptar" or Enter puts the typed text in
/// `destino` (trimmed of surrounding white space for the text row, exactly
/// as typed for the numeric row) and closes it.
void botones_entrada_texto(const sistema::Contexto& ctx, ModalEntrada& m, std::string& destino);
void botones_entrada_numerica(const sistema::Contexto& ctx, ModalEntradaNumerica& m, std::string& destino);

/// The content margin of both input dialogs.
inline constexpr float kMargenDialogoEntrada = 30;

}  // namespace controles_ui
