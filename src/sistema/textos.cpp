/*
 * Turns a language number and a row number into constant text. Both tables are read with the same
 * bounds check and Spanish fallback. The context forms work on the shared language number, and a
 * language step changes only that number, so later lookups pick it up.
 */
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
  // With language 3 and an empty fourth cell the result is cell 0; if that is empty too, so is the
  // result.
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
  // From 4 the sum is 5, not below NUM_IDIOMAS, so 0 is stored; the largest uint32 wraps to 0 by
  // itself.
  const std::uint32_t siguiente = *guardia + 1;
  *guardia = siguiente < NUM_IDIOMAS ? siguiente : 0;
}

std::string_view texto(const Contexto& ctx, std::uint32_t fila) { return texto(*ctx.idioma, fila); }

void siguiente_idioma(const Contexto& ctx) { siguiente_idioma(*ctx.idioma); }

namespace detalle {

// The enum's value is the row index, so rows keep the order of TextoPropio; a new enumerator needs
// its row here and a higher NUM_TEXTOS_PROPIOS.
constinit const std::array<FilaTextos, NUM_TEXTOS_PROPIOS> TABLA_TEXTOS_PROPIOS = {{
    /* CuentaCerrada */
    {"La cuenta ya está cerrada", "The account is already closed", "A conta já está fechada",
     "Le compte est déjà clôturé", "Il conto è già chiuso"},
    /* TipoCambioNoValido */
    {"El tipo de pago tiene un tipo de cambio no válido", "The payment type has an invalid exchange rate",
     "A forma de pagamento tem uma taxa de câmbio inválida", "Le mode de paiement a un taux de change non valide",
     "Il tipo di pagamento ha un tasso di cambio non valido"},
}};

}  // namespace detalle

std::string_view texto_propio_en(std::uint32_t idioma, TextoPropio t) noexcept {
  const auto fila = static_cast<std::uint32_t>(t);
  if (fila >= NUM_TEXTOS_PROPIOS || idioma >= NUM_IDIOMAS) return "";
  const detalle::FilaTextos& celdas = detalle::TABLA_TEXTOS_PROPIOS[fila];
  return celdas[idioma].empty() ? celdas[IDIOMA_ESPANOL] : celdas[idioma];
}

std::string_view texto_propio(const Contexto& ctx, TextoPropio t) { return texto_propio_en(ctx.idioma->copia(), t); }

}  // namespace sistema
