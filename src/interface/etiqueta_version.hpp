#pragma once
// The short version label the login, main-menu and kitchen-display screens
// draw: "Quovi", three spaces, "v" and the version, three spaces, the cloud
// synchronizer's clock glyph, four spaces and the picture-loading progress
// ("🖼 37%", empty when no picture job runs).
#include <functional>
#include <string>

#include "controles_ui/colores.hpp"
#include "sistema/contexto.hpp"

namespace interface {

/// The clock text of the cloud synchronizer: one clock glyph, and a warning
/// mark (with the failure text when `detalle` is set) after a failed run.
using RelojSincronizador = std::function<std::string(const sistema::Contexto&, bool detalle)>;

/// Replaces the clock text (tests); an empty function restores the
/// synchronizer's own, `sincronizador::reloj`.
// Test seam: poner_reloj.
void poner_reloj(RelojSincronizador reloj);

/// The clock text for this frame.
std::string reloj_sincronizador(const sistema::Contexto& ctx, bool detalle);

/// The label's text.
std::string texto_version(const sistema::Contexto& ctx, bool detalle);

/// Draws the label in the current window at `tam` points in `color`;
/// `detalle` goes to the clock.
void etiqueta_version(const sistema::Contexto& ctx, float tam, controles_ui::Color color, bool detalle);

}  // namespace interface
