#pragma once
// Small widgets several screens share: a count badge over another widget,
// a white card with a soft shadow, a plain vertical scroll area and a small
// grey heading.
#include <cstdint>
#include <functional>
#include <string_view>

#include <imgui.h>

#include "controles_ui/colores.hpp"

namespace sistema {
struct Contexto;
}

namespace controles_ui {

/// A count badge at the bottom right of `min`–`max` (the widget it marks):
/// a spinner while `ocupado`, else the count in white on `relleno`. Nothing
/// at all when the count is 0. The cursor is left where it was.
void insignia_numero(ImVec2 min, ImVec2 max, std::uint32_t cuenta, Color relleno, bool ocupado);

/// A white card with a soft shadow around `contenido`, no margins.
void marco_borde(const std::function<void()>& contenido);

/// A vertical scroll area taking all the space given; dragging scrolls it
/// unless this terminal's `pantalla_resistiva` is set.
void area_desplazable(const sistema::Contexto& ctx, const std::function<void()>& contenido);
void area_desplazable(const sistema::Contexto& ctx, std::string_view id, const std::function<void()>& contenido);

/// 5 points of space and the text `id_texto` at size 12 in grey.
void titulo_gris(sistema::Contexto& ctx, std::uint32_t id_texto);

}  // namespace controles_ui
