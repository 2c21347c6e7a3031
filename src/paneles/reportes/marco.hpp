#pragma once
// What the report screens share: their state (one business date in a date
// selector and the refresh flag), the frame each draws every frame (the top
// bar with "Regresar", the title, the date selector and the print button;
// the grey central panel) and the white card their bodies sit in.
//
// On the first frame and on the first frame after every accepted date, a
// terminal that is not the local server refreshes its records from the
// local server (`sistema::lanzar_sincronizar`); the body draws at once from
// what the terminal holds and shows the pulled accounts as they arrive.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "controles_ui/colores.hpp"
#include "controles_ui/ui_selector_fecha.hpp"
#include "librerias/decimal.hpp"
#include "librerias/tiempo.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::reportes {

using librerias::tiempo::Fecha;

/// The state of an open report screen (also the closed-accounts screen's).
/// The selector's `id` is the screen's name, `ano_max` the last year it
/// offers (the year of the business date at opening, never changed), and
/// `fecha` the business date the report covers.
struct EstadoReporte {
  controles_ui::SelectorFecha selector;
  bool sincronizar = true;  // the next frame clears it and starts the refresh

  const std::string& nombre() const { return selector.id; }
  const Fecha& fecha() const { return selector.fecha; }
};

/// A state on the current business date (`dob` of the day counters, read
/// under their lock), with `sincronizar` set.
EstadoReporte nuevo_estado(const sistema::Contexto& ctx, std::string nombre);

/// Starts the refresh when `sincronizar` is set, clearing it. True when it
/// was set.
bool revisar_sincronizar(const sistema::Contexto& ctx, EstadoReporte& e);

/// The date selector over the state: an accepted date sets `sincronizar`.
void selector(sistema::Contexto& ctx, EstadoReporte& e);

/// The grey of the report panels: RGB (247, 247, 247).
inline constexpr controles_ui::Color kGrisPanel = controles_ui::rgb(247, 247, 247);

/// One screen's fixed texts.
struct Marco {
  std::string_view id_panel;     // the top panel's id
  std::uint32_t titulo;          // text row of the title
  std::uint32_t boton_imprimir;  // text row of the print button
  bool desde_derecha = false;    // the bar laid out from its right edge (the attendance report)
};

/// Steps 1 and 2 of every frame: the refresh when due, then the top panel
/// (fill #F7F7F7, margin 15): "Regresar" (back to the main menu with a
/// fresh menu state), 8 points, the title as a heading, the date selector
/// and the print button; from the right edge instead with `desde_derecha`,
/// the title, selector and button then left of "Regresar". True when the
/// print button was pressed.
bool barra_superior(sistema::Contexto& ctx, EstadoReporte& e, const Marco& m);

/// The central panel: fill #F7F7F7, margin 15, filling what is left.
void panel_central(std::string_view id, const std::function<void()>& cuerpo);

/// A white card: fill white, margin 15, corner radius 4, a black shadow
/// (alpha 75) offset (2, 2), blur 8.5 and spread 1.5. It is `ancho` wide
/// and `alto` high (the available size when none), and its content has the
/// inside of it. `sombra` false: the plain card of a filter column.
void tarjeta(std::string_view id, std::optional<float> ancho, std::optional<float> alto,
             const std::function<void()>& cuerpo, bool sombra = true);

/// A header cell: the title at size 16 in grey RGB (90, 90, 90).
void celda_titulo(float ancho, std::uint8_t alineacion, std::string_view texto);

/// A body cell: `alineacion` 0 left, 1 centre, 2 right.
void celda(float ancho, std::uint8_t alineacion, std::string_view texto);

/// For its lifetime, buttons and drop-down lists drawn in the current font
/// are at least a finger's 44 points high (their vertical inner margin grows
/// to fit); wider margins are kept.
class AlturaTactil {
 public:
  AlturaTactil();
  ~AlturaTactil();
  AlturaTactil(const AlturaTactil&) = delete;
  AlturaTactil& operator=(const AlturaTactil&) = delete;
};

/// The row lists' look for their area: separators RGB (220, 220, 220) and no
/// spacing between items, so that rows and cells touch.
class EstiloFilas {
 public:
  EstiloFilas();
  ~EstiloFilas();
  EstiloFilas(const EstiloFilas&) = delete;
  EstiloFilas& operator=(const EstiloFilas&) = delete;
};

/// `a` += `b`, exactly. A sum beyond the decimal's range (far beyond any
/// branch's figures) keeps `a` as it was.
inline void sumar(librerias::Decimal& a, const librerias::Decimal& b) {
  if (auto r = a.sumar(b)) a = *r;
}

/// Starts `cuerpo` on a detached thread with a clone of `ctx` and the date:
/// the print buttons' launcher. Nothing it throws escapes.
void lanzar_impresion(const sistema::Contexto& ctx, Fecha fecha,
                      void (*cuerpo)(const sistema::Contexto&, Fecha));

}  // namespace paneles::reportes
