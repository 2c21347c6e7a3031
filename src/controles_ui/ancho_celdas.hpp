#pragma once
// The width of a table column that holds fixed texts: wide enough for each of
// them in every interface language, so that switching the language never
// lets a heading or a status word spill out of its cell.
#include <cstdint>
#include <initializer_list>

namespace controles_ui::tabla {

/// The cell width (`celda`'s, margins included) that holds each of the text
/// table's rows `filas`, in every language, at `tam` points (0: the current
/// text size).
[[nodiscard]] float ancho_celda_idiomas(std::initializer_list<std::uint32_t> filas, float tam = 0);

}  // namespace controles_ui::tabla
