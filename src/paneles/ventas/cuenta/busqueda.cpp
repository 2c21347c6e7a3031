// The catalogue's search: the normalisation of the words and names it
// compares, and the walk over the menu. Our own table, no locale: the Latin
// letters with diacritics map to their base letters, computed once from the
// Unicode names of U+00C0–U+024F and U+1E00–U+1EFF.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paneles/ventas/cuenta/catalogo.hpp"

namespace paneles::ventas::cuenta {

namespace {

// U+00C0 to U+024F, "|" between code points.
constexpr std::string_view kLatinoBasico =
    "a|a|a|a|a|a|ae|c|e|e|e|e|i|i|i|i|d|n|o|o|o|o|o||o|u|u|u|u|y|th|ss|a|a|a|a|a|a|ae|c|e|e|e|e"
    "|i|i|i|i|d|n|o|o|o|o|o||o|u|u|u|u|y|th|y|a|a|a|a|a|a|c|c|c|c|c|c|c|c|d|d|d|d|e|e|e|e|e|e|e"
    "|e|e|e|g|g|g|g|g|g|g|g|h|h|h|h|i|i|i|i|i|i|i|i|i|i|ij|ij|j|j|k|k|k|l|l|l|l|l|l|l|l|l|l|n|n"
    "|n|n|n|n|n|n|n|o|o|o|o|o|o|oe|oe|r|r|r|r|r|r|s|s|s|s|s|s|s|s|t|t|t|t|t|t|u|u|u|u|u|u|u|u|u"
    "|u|u|u|w|w|y|y|y|z|z|z|z|z|z|s|b|b|b|b|||o|c|c|d|d|d|d||e||e|f|f|g||hv||i|k|k|l||m|n|n|o|o"
    "|o|oi|oi|p|p||||||t|t|t|t|u|u||v|y|y|z|z||||||||||||||dz|d|dz|lj|l|lj|nj|n|nj|a|a|i|i|o|o|"
    "u|u|u|u|u|u|u|u|u|u|e|a|a|a|a|ae|ae|g|g|g|g|k|k|o|o|o|o|||j|dz|d|dz|g|g|||n|n|a|a|ae|ae|o|"
    "o|a|a|a|a|e|e|e|e|i|i|i|i|o|o|o|o|r|r|r|r|u|u|u|u|s|s|t|t|||h|h|n|d|ou|ou|z|z|a|a|e|e|o|o|"
    "o|o|o|o|o|o|y|y|l|n|t|j|db|qp|a|c|c|l|t|s|z|||b|u|v|e|e|j|j||q|r|r|y|y"
;
// U+1E00 to U+1EFF, "|" between code points.
constexpr std::string_view kLatinoAdicional =
    "a|a|b|b|b|b|b|b|c|c|d|d|d|d|d|d|d|d|d|d|e|e|e|e|e|e|e|e|e|e|f|f|g|g|h|h|h|h|h|h|h|h|h|h|i|"
    "i|i|i|k|k|k|k|k|k|l|l|l|l|l|l|l|l|m|m|m|m|m|m|n|n|n|n|n|n|n|n|o|o|o|o|o|o|o|o|p|p|p|p|r|r|"
    "r|r|r|r|r|r|s|s|s|s|s|s|s|s|s|s|t|t|t|t|t|t|t|t|u|u|u|u|u|u|u|u|u|u|v|v|v|v|w|w|w|w|w|w|w|"
    "w|w|w|x|x|x|x|y|y|z|z|z|z|z|z|h|t|w|y|a|s|s|s|ss||a|a|a|a|a|a|a|a|a|a|a|a|a|a|a|a|a|a|a|a|"
    "a|a|a|a|e|e|e|e|e|e|e|e|e|e|e|e|e|e|e|e|i|i|i|i|o|o|o|o|o|o|o|o|o|o|o|o|o|o|o|o|o|o|o|o|o|"
    "o|o|o|u|u|u|u|u|u|u|u|u|u|u|u|u|u|y|y|y|y|y|y|y|y|ll|ll|v|v|y|y"
;

// The entry of code point `cp` in a table of "|"-separated entries from
// `base`.
std::string_view entrada_tabla_latina(std::string_view tabla, char32_t base, char32_t cp) {
  // Skips one separator for each code point past the base. U+00C6 is 6 past U+00C0, so six bars
  // are skipped and the entry is "ae". Two bars in a row make an empty entry, as for U+00D7, and
  // that character vanishes from the text. A table that ends too soon also gives an empty entry.
  std::size_t indice = cp - base, inicio = 0;
  while (indice > 0) {
    inicio = tabla.find('|', inicio);
    if (inicio == std::string_view::npos) return {};
    ++inicio;
    --indice;
  }
  const std::size_t fin = tabla.find('|', inicio);
  return tabla.substr(inicio, fin == std::string_view::npos ? std::string_view::npos : fin - inicio);
}

// The offsets of each entry, built once.
struct TablaLatina {
  // Views into the constant tables above, which live as long as the program, so no text is copied.
  std::vector<std::string_view> entradas;
  char32_t base;
  TablaLatina(std::string_view t, char32_t b, std::size_t n) : base(b) {
    entradas.reserve(n);
    // Each lookup walks the table from its start; that cost is paid once here, and later reads are
    // plain indexing.
    for (std::size_t i = 0; i < n; ++i) entradas.push_back(entrada_tabla_latina(t, b, b + static_cast<char32_t>(i)));
  }
};

const TablaLatina& tabla_basica() {
  // The 400 entries match the range test in normalizar_palabra, U+00C0 up to but not including
  // U+0250. Widening that test without this count would index past the end.
  static const TablaLatina t(kLatinoBasico, 0xC0, 0x250 - 0xC0);
  return t;
}
const TablaLatina& tabla_adicional() {
  static const TablaLatina t(kLatinoAdicional, 0x1E00, 0x100);
  return t;
}

// Decodes one UTF-8 sequence at `i`; false for a malformed one (then `i`
// moves past one byte). Overlong forms and surrogates are malformed.
bool decodificar_utf8(std::string_view s, std::size_t& i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  char32_t minimo = 0;
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    // The lead byte gives the number of continuation bytes, the first bits and the smallest value
    // that needs this length. For C3 A9 the lead leaves 3, and 3 shifted by six plus 0x29 gives
    // U+00E9.
    n = 1, cp = b0 & 0x1F, minimo = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 2, cp = b0 & 0x0F, minimo = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 3, cp = b0 & 0x07, minimo = 0x10000;
  } else {
    // A continuation byte with no lead, or a byte from F8 up, cannot start a sequence.
    ++i;
    return false;
  }
  // The last continuation byte sits at i + n, so this refuses a sequence cut off by the end of the
  // text before the loop reads it.
  if (i + n >= s.size()) {
    ++i;
    return false;
  }
  for (std::size_t k = 1; k <= n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Moves one byte and not the whole sequence, so a good character right after the bad lead is
      // kept: C3 41 still yields "A".
      ++i;
      return false;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // C0 80 would decode to 0, below the minimum 0x80 of its length, and is refused here.
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += n + 1;
  return true;
}

bool es_blanco_busqueda(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; }

}  // namespace

// Both the typed words and the article names must go through this, or they would not compare
// equal. Characters outside the handled ranges are dropped, among them combining accents, so "é"
// gives "e" whether it is stored as one code point or two.
std::string normalizar_palabra(std::string_view palabra) {
  std::string r;
  r.reserve(palabra.size());
  std::size_t i = 0;
  while (i < palabra.size()) {
    char32_t cp = 0;
    // The decoder has already moved past the bad byte, so the loop still advances.
    if (!decodificar_utf8(palabra, i, cp)) continue;
    if (cp < 0x80) {
      const char ch = static_cast<char>(cp);
      r.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
    } else if (cp >= 0xC0 && cp < 0x250) {
      r += tabla_basica().entradas[cp - 0xC0];
    } else if (cp >= 0x1E00 && cp < 0x1F00) {
      r += tabla_adicional().entradas[cp - 0x1E00];
    } else if (cp == 0x20AC) {
      r += "EUR";
    }
  }
  // Trim white space at both ends.
  std::size_t a = 0, b = r.size();
  while (a < b && es_blanco_busqueda(r[a])) ++a;
  while (b > a && es_blanco_busqueda(r[b - 1])) --b;
  return r.substr(a, b - a);
}

std::vector<std::string> palabras_busqueda(std::string_view texto) {
  std::vector<std::string> v;
  std::size_t inicio = 0;
  // Splits at the space character alone; a tab inside a word stays in it. Doubled spaces and words
  // made entirely of dropped characters come out empty and are left out, so they do not narrow the
  // search. The last piece sets the start past the size, which ends the loop.
  while (inicio <= texto.size()) {
    std::size_t fin = texto.find(' ', inicio);
    if (fin == std::string_view::npos) fin = texto.size();
    std::string p = normalizar_palabra(texto.substr(inicio, fin - inicio));
    if (!p.empty()) v.push_back(std::move(p));
    inicio = fin + 1;
  }
  return v;
}

void buscar_en_menu(const std::vector<modelo::menus::Elemento>& elementos, const std::string& ruta,
                    const std::vector<std::string>& palabras,
                    const sistema::PorId<modelo::menus::Articulo>& articulos, Resultados& resultados) {
  // Walks depth first and files each match under the path of its category, such as "Bebidas /
  // Frías"; an article at the top level goes under the path passed in. An article placed in two
  // categories is listed in both. The results are added to and not cleared, which is the caller's
  // task.
  for (const modelo::menus::Elemento& e : elementos) {
    if (const auto* cat = std::get_if<modelo::menus::Categoria>(&e)) {
      const std::string sub = ruta.empty() ? cat->nom : ruta + " / " + cat->nom;
      buscar_en_menu(cat->elementos, sub, palabras, articulos, resultados);
      continue;
    }
    const auto& art = std::get<modelo::menus::ArticuloElemento>(e);
    const modelo::menus::Articulo* a = articulos.buscar(art.id);
    // A menu entry whose article is not in the table cannot be matched by name and is passed over.
    if (!a) continue;
    const std::string nombre = normalizar_palabra(a->nom_art);
    bool todas = true;
    for (const std::string& p : palabras) {
      // Each word may stand anywhere in the name and in any order: "sol caf" finds "Café soluble".
      // With no words at all, each known article would match.
      if (nombre.find(p) == std::string::npos) {
        todas = false;
        break;
      }
    }
    if (todas) resultados[ruta].push_back(art);
  }
}

const modelo::menus::Categoria* buscar_categoria(const std::vector<modelo::menus::Elemento>& elementos,
                                                 std::string_view id) {
  for (const modelo::menus::Elemento& e : elementos) {
    const auto* cat = std::get_if<modelo::menus::Categoria>(&e);
    if (!cat) continue;
    // A category is tested before its contents, so the first match in menu order wins. The pointer
    // leads into the menu itself and holds as long as that menu is unchanged.
    if (cat->id == id) return cat;
    if (const auto* dentro = buscar_categoria(cat->elementos, id)) return dentro;
  }
  return nullptr;
}

}  // namespace paneles::ventas::cuenta
