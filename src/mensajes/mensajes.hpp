#pragma once
// Toasts: short coloured boxes of text over whatever screen is shown. Any
// thread posts one by appending a Mensaje to the process-wide queue; the
// frame update draws the queue once per frame with `mostrar`. A toast fades
// in for 100 ms, stays for its lifetime, fades out over 200 ms and is then
// removed; one without a lifetime stays until it is clicked. A click closes
// any toast at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controles_ui/colores.hpp"
#include "librerias/reloj.hpp"
#include "sistema/compartido.hpp"

namespace mensajes {

using controles_ui::Color;

/// Colours and lifetimes of the toasts.
inline constexpr Color kRojo = controles_ui::rgb(223, 90, 90);    // failures, refusals
inline constexpr Color kVerde = controles_ui::rgb(86, 200, 74);   // completed operations
inline constexpr Color kAmbar = controles_ui::rgb(209, 166, 29);  // warnings
inline constexpr float kVidaCorta = 6000;   // ms: passing failures and warnings
inline constexpr float kVidaLarga = 10000;  // ms: completed operations

/// One toast.
struct Mensaje {
  bool temporal = false;        // it has a lifetime
  float duracion_ms = 0;        // the lifetime; meaningful only when temporal
  std::string texto;
  librerias::Instante creado;   // when it was posted
  std::int32_t desfase_seg = 0; // local offset from UTC at that instant
  Color color;                  // fill, straight alpha
  bool cerrado = false;         // done: removed on the next drawing step
  std::uint64_t serie = 0;      // posting number: the stable id of its widget
};

/// The most toasts the queue holds: past it the oldest one with a lifetime
/// goes (the oldest of all only when none has a lifetime).
inline constexpr std::size_t kMaxMensajes = 50;

/// The queue: toasts in posting order, oldest first, at most `kMaxMensajes`.
/// A toast equal to one still shown (same text and colour) is merged into
/// it: that toast stays, at full opacity, its lifetime counted again, and
/// moves to the end of the queue as the newest post.
struct Cola {
  std::vector<Mensaje> mensajes;
  std::uint64_t siguiente = 1;  // next posting number
};
using ColaMensajes = sistema::Compartido<Cola>;

/// The process-wide queue, created on first use.
std::shared_ptr<ColaMensajes> cola_proceso();

/// Posting. Each locks the queue, reads the clock and appends a toast;
/// `duracion_ms` absent means no lifetime. They never fail.
void agregar(ColaMensajes& cola, Color color, std::string texto,
             std::optional<float> duracion_ms = std::nullopt,
             const librerias::Reloj& reloj = *librerias::reloj_actual());
void agregar_str(ColaMensajes& cola, Color color, std::string_view texto,
                 std::optional<float> duracion_ms = std::nullopt,
                 const librerias::Reloj& reloj = *librerias::reloj_actual());

/// The opacity of a toast at `ahora` (0 to 1). Sets `cerrado` when its
/// fade-out is over.
float opacidad(Mensaje& m, librerias::Instante ahora);

/// Draws the queue for this frame (after removing the closed toasts). Asks
/// for the next frame within 16 ms while any toast exists.
void mostrar(ColaMensajes& cola, const librerias::Reloj& reloj = *librerias::reloj_actual());

/// One toast's text inside its box, in white at the given opacity.
void etiqueta_mensaje(const std::string& texto, float opacidad, float ancho_max);

/// The name of the toast area's window.
inline constexpr const char* kAreaMensajes = "##area_mensajes";

}  // namespace mensajes
