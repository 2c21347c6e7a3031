#pragma once
// How record rules that build operator-facing words reach the text table:
// the caller passes a lookup from a row number to the text in the current
// language (`sistema::texto` bound to the shared language, or a fixed table
// in tests).
#include <cstdint>
#include <functional>
#include <string_view>

namespace modelo {

using BuscarTexto = std::function<std::string_view(std::uint32_t fila)>;

}  // namespace modelo
