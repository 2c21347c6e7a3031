#include "sistema/textos.hpp"

#include "sistema/contexto.hpp"

namespace sistema {

std::string_view nombre_idioma(std::uint32_t idioma) noexcept {
  if (idioma >= NUM_IDIOMAS) return "???????";
  return NOMBRES_IDIOMAS[idioma];
}

std::string_view texto_en(std::uint32_t idioma, std::uint32_t fila) noexcept {
  if (fila >= NUM_TEXTOS || idioma >= NUM_IDIOMAS) return "";
  const detalle::FilaTextos& celdas = detalle::TABLA_TEXTOS[fila];
  return celdas[idioma].empty() ? celdas[IDIOMA_ESPANOL] : celdas[idioma];
}

std::string_view texto(Compartido<std::uint32_t>& idioma, std::uint32_t fila) {
  const std::uint32_t actual = idioma.copia();
  return texto_en(actual, fila);
}

void siguiente_idioma(Compartido<std::uint32_t>& idioma) {
  // Read and store under one hold of the lock, so that two steps taken at
  // the same time from different threads both count.
  auto guardia = idioma.bloquear();
  const std::uint32_t siguiente = *guardia + 1;
  *guardia = siguiente < NUM_IDIOMAS ? siguiente : 0;
}

std::string_view texto(const Contexto& ctx, std::uint32_t fila) { return texto(*ctx.idioma, fila); }

void siguiente_idioma(const Contexto& ctx) { siguiente_idioma(*ctx.idioma); }

}  // namespace sistema
