#pragma once
// Localized fixed texts and the current interface language.
//
// Every fixed text the operator sees (labels, buttons, titles, messages,
// ticket captions) comes from one built-in table by row number, in the
// current language. The table is constant and lives in the program image:
// looking a text up never allocates, and the view it gives stays valid for
// the whole run. Every text, empty ones included, ends in a NUL byte right
// after its last character, so its data() may go straight to an interface
// that takes a C string.
//
// A cell left empty in a language gives the row's Spanish cell, so a screen
// never shows a blank label for a text that exists in Spanish.
#include <array>
#include <cstdint>
#include <string_view>

#include "sistema/compartido.hpp"

namespace sistema {

/// Rows of the text table, numbered 0 to NUM_TEXTOS - 1.
inline constexpr std::uint32_t NUM_TEXTOS = 400;
/// Interface languages, numbered 0 to NUM_IDIOMAS - 1.
inline constexpr std::uint32_t NUM_IDIOMAS = 5;

/// Language numbers, in the order of the table's columns.
inline constexpr std::uint32_t IDIOMA_ESPANOL = 0;
inline constexpr std::uint32_t IDIOMA_INGLES = 1;
inline constexpr std::uint32_t IDIOMA_PORTUGUES = 2;
inline constexpr std::uint32_t IDIOMA_FRANCES = 3;
inline constexpr std::uint32_t IDIOMA_ITALIANO = 4;

/// Each language's name in that language, as the language button shows it.
inline constexpr std::array<std::string_view, NUM_IDIOMAS> NOMBRES_IDIOMAS = {
    "Español", "English", "Português", "Français", "Italiano"};

/// The name of a language; "???????" for a number that names none.
[[nodiscard]] std::string_view nombre_idioma(std::uint32_t idioma) noexcept;

/// The text of a row in a given language, else its Spanish cell. A row of
/// NUM_TEXTOS or more, or a language of NUM_IDIOMAS or more, gives "".
[[nodiscard]] std::string_view texto_en(std::uint32_t idioma, std::uint32_t fila) noexcept;

/// The text of a row in the current language: the language is read under
/// its lock, which is released before the lookup.
[[nodiscard]] std::string_view texto(Compartido<std::uint32_t>& idioma, std::uint32_t fila);

/// Moves the current language to the next one: Spanish, English,
/// Portuguese, French, Italian and back to Spanish. A value outside the
/// range steps to Spanish.
void siguiente_idioma(Compartido<std::uint32_t>& idioma);

struct Contexto;

/// The text of a row in the context's current language (`idioma`).
[[nodiscard]] std::string_view texto(const Contexto& ctx, std::uint32_t fila);

/// Steps the context's language to the next one.
void siguiente_idioma(const Contexto& ctx);

// --- the program's own texts -------------------------------------------------
// Refusals this program shows beyond the fixed table above, which keeps its
// rows as they are. Same guarantees: constant, in the program image, every
// view NUL-terminated, an empty cell gives the Spanish one.

/// The program's own texts, one per refusal.
enum class TextoPropio : std::uint32_t {
  CuentaCerrada,       // "La cuenta ya está cerrada"
  TipoCambioNoValido,  // "El tipo de pago tiene un tipo de cambio no válido"
};
/// How many there are.
inline constexpr std::uint32_t NUM_TEXTOS_PROPIOS = 2;

/// An own text in a given language, else its Spanish cell; "" for a value
/// outside the enum or a language of NUM_IDIOMAS or more.
[[nodiscard]] std::string_view texto_propio_en(std::uint32_t idioma, TextoPropio t) noexcept;

/// An own text in the context's current language.
[[nodiscard]] std::string_view texto_propio(const Contexto& ctx, TextoPropio t);

namespace detalle {

/// One row of the table: a cell per language, in language order.
using FilaTextos = std::array<std::string_view, NUM_IDIOMAS>;

/// The table itself, cells as written; read it through texto_en.
extern constinit const std::array<FilaTextos, NUM_TEXTOS> TABLA_TEXTOS;

/// The own texts, by `TextoPropio`; read them through texto_propio_en.
extern constinit const std::array<FilaTextos, NUM_TEXTOS_PROPIOS> TABLA_TEXTOS_PROPIOS;

}  // namespace detalle

}  // namespace sistema
