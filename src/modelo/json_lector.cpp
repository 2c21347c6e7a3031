/*
 * Reads JSON text in one forward pass: the cursor p_ moves from ini_ to fin_, and each call
 * consumes the token it was asked for. Failures end in fallar_en, which keeps one error text, and
 * the false travels up to the caller. Strings go through escanear_texto, which hands hard cases to
 * decodificar_escape and validar_utf8_en and collects decoded text in the shared auxiliar_.
 * Opening an array or object takes a level with entrar, and the call that meets its closing
 * bracket gives it back with salir, so opens and closes must pair up. The inline calls of the
 * class try a short path first and come here, with nothing consumed, when it does not apply.
 */
#include "modelo/json_lector.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "modelo/numeros.hpp"

namespace modelo {

// Keeps pointers into entrada and copies nothing, so the input must outlive the reader and the
// views it gives out.
Lector::Lector(std::string_view entrada, bool validar_utf8)
    : ini_(entrada.data()), p_(entrada.data()), fin_(entrada.data() + entrada.size()), validar_(validar_utf8) {}

// =============================================================================
// Errors
// =============================================================================

bool Lector::fallar_en(std::size_t offset, std::string mensaje) {
  // Callers up the chain may report again while unwinding; the earliest fault is the one nearest
  // the cause, so later ones are dropped.
  if (!error_.empty()) return false;  // the first error stands
  const std::size_t total = static_cast<std::size_t>(fin_ - ini_);
  if (offset > total) offset = total;
  // Line and column are counted here by rescanning the input up to the fault, so reading itself
  // carries no line bookkeeping. In "[1,", a line break and "x", the x has offset 4: the break at
  // offset 3 makes linea 2 and inicio_linea 4, hence column 1. For "[1," ending at offset 3 the
  // column is 3.
  std::size_t linea = 1;
  std::size_t inicio_linea = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (ini_[i] == '\n') {
      ++linea;
      inicio_linea = i + 1;
    }
  }
  // Columns count bytes from 1 at the byte of the fault; at the end of input
  // they give the length of the last line.
  const std::size_t columna = offset < total ? offset - inicio_linea + 1 : offset - inicio_linea;
  error_ = fmt::format("{} at line {} column {}", mensaje, linea, columna);
  if (error_.empty()) error_ = "error";
  return false;
}

// Meant for faults found after a value was consumed, such as a wrong type or length: p_ is already
// past it, so one byte back is the value's last byte. At offset 0 there is no byte before, and 0
// is used.
bool Lector::error_en_ultimo(std::string mensaje) {
  const std::size_t pos = posicion();
  return fallar_en(pos > 0 ? pos - 1 : 0, std::move(mensaje));
}

bool Lector::error_en_siguiente(std::string mensaje) {
  saltar_blancos();
  return fallar_en(posicion(), std::move(mensaje));
}

bool Lector::error_sin_valor() {
  saltar_blancos();
  return fallar_en(posicion(), p_ == fin_ ? "EOF while parsing a value" : "expected value");
}

bool Lector::error_tipo_con(std::string_view encontrado, std::string_view esperado) {
  return error_en_ultimo(fmt::format("invalid type: {}, expected {}", encontrado, esperado));
}

bool Lector::error_tipo_numero(const Numero& n, std::string_view esperado) {
  // A number with a fraction or exponent must first convert to a double; if it does not, the range
  // error replaces the type error.
  if (!n.entero) {
    double d = 0;
    if (!numero_a_double(n.texto, d)) return error_en_ultimo("number out of range");
  }
  return error_tipo_con(describir_numero(n), esperado);
}

bool Lector::error_valor(std::string_view encontrado, std::string_view esperado) {
  return error_en_ultimo(fmt::format("invalid value: {}, expected {}", encontrado, esperado));
}

bool Lector::error_longitud(std::size_t n, std::string_view esperado) {
  return error_en_ultimo(fmt::format("invalid length {}, expected {}", n, esperado));
}

// Reads the offending scalar to its end before complaining, so a malformed one reports its own
// syntax error instead, and a sound one is reported at its last byte. For "[" and "{" nothing is
// consumed and the error points at the bracket.
bool Lector::error_tipo(std::string_view esperado) {
  saltar_blancos();
  if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a value");
  std::string encontrado;
  switch (*p_) {
    case 'n':
      ++p_;
      if (!leer_literal("ull")) return false;
      encontrado = "null";
      break;
    case 't':
      ++p_;
      if (!leer_literal("rue")) return false;
      encontrado = "boolean `true`";
      break;
    case 'f':
      ++p_;
      if (!leer_literal("alse")) return false;
      encontrado = "boolean `false`";
      break;
    case '"': {
      ++p_;
      std::string_view v;
      // Decoded with conservar true because the text is quoted in the message.
      if (!escanear_texto(v, true)) return false;
      encontrado = describir_texto(v);
      break;
    }
    case '[':
      return fallar_en(posicion(), fmt::format("invalid type: sequence, expected {}", esperado));
    case '{':
      return fallar_en(posicion(), fmt::format("invalid type: map, expected {}", esperado));
    default:
      if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) {
        Numero n;
        if (!escanear_numero(n)) return false;
        if (!n.entero) {
          double d = 0;
          if (!numero_a_double(n.texto, d)) return error_en_ultimo("number out of range");
        }
        encontrado = describir_numero(n);
        break;
      }
      return fallar_en(posicion(), "expected value");
  }
  return error_tipo_con(encontrado, esperado);
}

std::string Lector::describir_texto(std::string_view t) {
  std::string r = "string \"";
  r.reserve(t.size() + 10);
  // The bytes are taken as unsigned so that those of multi-byte characters compare above 0x20 and
  // are copied unchanged; as signed values they could look like control characters.
  for (unsigned char c : t) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      case '\0': r += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) r += fmt::format("\\u{{{:x}}}", c);
        else r.push_back(static_cast<char>(c));
    }
  }
  r.push_back('"');
  return r;
}

std::string Lector::describir_numero(const Numero& n) {
  // Integers are shown by their literal, not by magnitud, so one too large for 64 bits still
  // appears with all its digits.
  if (n.entero) return fmt::format("integer `{}`", n.texto);
  double d = 0;
  if (!numero_a_double(n.texto, d)) return fmt::format("floating point `{}`", n.texto);
  return fmt::format("floating point `{}`", texto_flotante(d));
}

// =============================================================================
// Scalars
// =============================================================================

Siguiente Lector::mirar() {
  // Only blanks are consumed. The answer rests on one character, so "txt" counts as booleano here
  // and fails later in leer_booleano.
  saltar_blancos();
  if (p_ == fin_) return Siguiente::fin;
  switch (*p_) {
    case 'n': return Siguiente::nulo;
    case 't':
    case 'f': return Siguiente::booleano;
    case '"': return Siguiente::texto;
    case '[': return Siguiente::lista;
    case '{': return Siguiente::objeto;
    default:
      if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return Siguiente::numero;
      return Siguiente::otro;
  }
}

char Lector::mirar_caracter() {
  saltar_blancos();
  return p_ == fin_ ? '\0' : *p_;
}

// The caller has consumed the first letter. The error points at the first byte that differs, and
// what follows the literal is not looked at: in "nullx" the x is left for the next call to reject.
bool Lector::leer_literal(std::string_view resto) {
  for (char c : resto) {
    if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a value");
    if (*p_ != c) return fallar_en(posicion(), "expected ident");
    ++p_;
  }
  return true;
}

bool Lector::leer_nulo(std::string_view esperado) {
  saltar_blancos();
  if (p_ != fin_ && *p_ == 'n') {
    ++p_;
    return leer_literal("ull");
  }
  return error_tipo(esperado);
}

bool Lector::leer_booleano(bool& destino, std::string_view esperado) {
  saltar_blancos();
  if (p_ != fin_) {
    if (*p_ == 't') {
      ++p_;
      // destino is written before the rest of the word is checked, so its value counts only when
      // the call returns true.
      destino = true;
      return leer_literal("rue");
    }
    if (*p_ == 'f') {
      ++p_;
      destino = false;
      return leer_literal("alse");
    }
  }
  return error_tipo(esperado);
}

bool Lector::leer_texto(std::string& destino, std::string_view esperado) {
  std::string_view v;
  if (!leer_texto_vista(v, esperado)) return false;
  // Copies the text, since the view may point into auxiliar_, which the next string with escapes
  // overwrites.
  destino.assign(v.data(), v.size());
  return true;
}

bool Lector::leer_numero_lento(Numero& destino, std::string_view esperado) {
  // leer_numero has skipped the blanks and numero_llano has consumed nothing, so the token is read
  // again from its first byte. Fractions, exponents and integers of more than 18 digits arrive
  // this way.
  if (p_ != fin_ && (*p_ == '-' || (*p_ >= '0' && *p_ <= '9'))) return escanear_numero(destino);
  return error_tipo(esperado);
}

// p_ must stand on "-" or a digit, since the first byte is read without an end check. Once it
// returns true, magnitud is meaningful only when entero is true and desborda is false: for "1.5e3"
// it holds just 1.
bool Lector::escanear_numero(Numero& n) {
  const char* inicio = p_;
  n = Numero{};
  if (*p_ == '-') {
    n.negativo = true;
    ++p_;
  }
  if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a value");
  if (*p_ == '0') {
    ++p_;
    // A leading zero must stand alone before any fraction or exponent: "0.5" passes, while "01"
    // fails at the 1.
    if (p_ != fin_ && *p_ >= '0' && *p_ <= '9') return fallar_en(posicion(), "invalid number");
  } else if (*p_ >= '1' && *p_ <= '9') {
    std::uint64_t m = 0;
    bool desborda = false;
    while (p_ != fin_ && *p_ >= '0' && *p_ <= '9') {
      const auto d = static_cast<std::uint64_t>(*p_ - '0');
      if (!desborda) {
        // Tests for overflow before multiplying. With m at 1844674407370955161, a next digit 5
        // gives a limit equal to m and still fits, reaching UINT64_MAX; a 6 lowers the limit by
        // one and sets desborda. Later digits are then consumed but not added, so the token still
        // ends where it should.
        if (m > (UINT64_MAX - d) / 10) desborda = true;
        else m = m * 10 + d;
      }
      ++p_;
    }
    n.magnitud = m;
    n.desborda = desborda;
  } else {
    return fallar_en(posicion(), "invalid number");
  }
  // Assumed an integer until a fraction or exponent shows otherwise; one that overflowed also
  // stays entero, with desborda set.
  n.entero = true;
  if (p_ != fin_ && *p_ == '.') {
    ++p_;
    if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a value");
    if (*p_ < '0' || *p_ > '9') return fallar_en(posicion(), "invalid number");
    while (p_ != fin_ && *p_ >= '0' && *p_ <= '9') ++p_;
    n.entero = false;
  }
  if (p_ != fin_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    // The sign is optional, but at least one digit must follow: "1e+" fails.
    if (p_ != fin_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a value");
    if (*p_ < '0' || *p_ > '9') return fallar_en(posicion(), "invalid number");
    while (p_ != fin_ && *p_ >= '0' && *p_ <= '9') ++p_;
    n.entero = false;
  }
  // Minus zero is a floating-point value, never an integer.
  if (n.entero && n.negativo && n.magnitud == 0 && !n.desborda) n.entero = false;
  n.texto = std::string_view(inicio, static_cast<std::size_t>(p_ - inicio));
  return true;
}

// =============================================================================
// Strings
// =============================================================================

namespace {
/// The character a one-character escape stands for ("\n" → newline), or 0:
/// "\u" and anything else.
inline char escape_simple(char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

// Gives -1 for a byte that is not a hex digit, which callers must test before using the value.
inline int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits the code point into six-bit groups behind a lead byte that tells the length: U+00E9
// becomes C3 A9. It does not check cp; decodificar_escape has already ruled out lone surrogates,
// and a joined pair cannot exceed U+10FFFF.
inline void anexar_utf8(std::string& s, std::uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}
}  // namespace

// Checks one multi-byte sequence and moves q past it, leaving q alone on failure. Lead bytes
// outside C2 to F4 are refused: 80 to BF are continuation bytes, C0 and C1 could only begin
// overlong forms, and F5 upwards lies beyond Unicode.
bool Lector::validar_utf8_en(const char*& q) {
  const auto* u = reinterpret_cast<const unsigned char*>(q);
  const auto* fin = reinterpret_cast<const unsigned char*>(fin_);
  const unsigned char c0 = u[0];
  std::size_t largo = 0;
  // Only the second byte has a range that depends on the lead byte. After E0 it starts at A0,
  // because E0 80 to E0 9F would spell characters below U+0800 that fit in two bytes; after F0 it
  // starts at 90 for the same reason.
  unsigned char min1 = 0x80, max1 = 0xBF;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    largo = 2;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    largo = 3;
    if (c0 == 0xE0) min1 = 0xA0;
    if (c0 == 0xED) max1 = 0x9F;  // no surrogates
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    largo = 4;
    if (c0 == 0xF0) min1 = 0x90;
    if (c0 == 0xF4) max1 = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return fallar_en(static_cast<std::size_t>(q - ini_), "invalid unicode code point");
  }
  for (std::size_t i = 1; i < largo; ++i) {
    // The end is tested before each byte is read, so a sequence cut off by the end of input gives
    // an EOF error rather than a read past it.
    if (u + i >= fin) return fallar_en(static_cast<std::size_t>(fin_ - ini_), "EOF while parsing a string");
    const unsigned char lo = i == 1 ? min1 : 0x80;
    const unsigned char hi = i == 1 ? max1 : 0xBF;
    if (u[i] < lo || u[i] > hi)
      return fallar_en(static_cast<std::size_t>(q - ini_ + static_cast<std::ptrdiff_t>(i)), "invalid unicode code point");
  }
  q += largo;
  return true;
}

bool Lector::decodificar_escape(bool conservar) {
  // At the byte after the backslash.
  if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a string");
  const char c = *p_++;
  const char simple = escape_simple(c);
  if (!simple && c != 'u') {
    // Steps back so that the error points at the unknown letter and not at the byte after it.
    --p_;
    return fallar_en(posicion(), "invalid escape");
  }
  if (simple) {
    if (conservar) auxiliar_.push_back(simple);
    return true;
  }
  // Reads exactly four hex digits and consumes each one only after it is accepted, so an error
  // stands on the bad digit.
  auto hex4 = [&](std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a string");
      const int h = valor_hex(*p_);
      if (h < 0) return fallar_en(posicion(), "invalid escape");
      v = v * 16 + static_cast<std::uint32_t>(h);
      ++p_;
    }
    return true;
  };
  std::uint32_t n1 = 0;
  if (!hex4(n1)) return false;
  if (!conservar) return true;  // skipped text: the escape's form only
  // A low surrogate is valid only as the second half of a pair, so meeting one first is an error.
  if (n1 >= 0xDC00 && n1 <= 0xDFFF) return error_en_ultimo("lone leading surrogate in hex escape");
  if (n1 >= 0xD800 && n1 <= 0xDBFF) {
    if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a string");
    if (*p_ != '\\') return fallar_en(posicion(), "unexpected end of hex escape");
    ++p_;
    if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a string");
    if (*p_ != 'u') return fallar_en(posicion(), "unexpected end of hex escape");
    ++p_;
    std::uint32_t n2 = 0;
    if (!hex4(n2)) return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return error_en_ultimo("lone leading surrogate in hex escape");
    anexar_utf8(auxiliar_, (((n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
    return true;
  }
  anexar_utf8(auxiliar_, n1);
  return true;
}

// Without escapes vista points into the input and nothing is copied. With escapes and conservar
// true it points into auxiliar_, until another string with escapes is decoded. With conservar
// false the escapes are not decoded and vista must be ignored, as the skipping callers do.
bool Lector::escanear_texto(std::string_view& vista, bool conservar) {
  // After the opening quotation mark. The scan runs on a local cursor (the
  // compiler keeps it in a register) and hands it back to p_ wherever a
  // helper or an error needs the position.
  const char* const inicio = p_;
  const char* const fin = fin_;
  // Start of the run of plain bytes not yet copied to auxiliar_. For a\nb the run "a" is copied at
  // the backslash, the line break is pushed, and the run "b" is copied at the closing quote.
  const char* tramo = p_;
  const char* q = p_;
  bool escapes = false;
  // Encoding is checked only for text that is kept and only in the byte reader; otherwise bytes
  // from 0x80 up pass as plain ones.
  const bool utf8 = validar_ && conservar;
  for (;;) {
    // Whole blocks of bytes while none of them is a quotation mark, a
    // backslash, a control character or (when checked) non-ASCII; a block
    // holding one stops right at it.
#if defined(__SSE2__)
    const __m128i comilla = _mm_set1_epi8('"');
    const __m128i barra = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    // A block is loaded only while 16 bytes remain, so the load stays within the input; the byte
    // loop below handles the tail.
    while (fin - q >= 16) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, comilla), _mm_cmpeq_epi8(w, barra)),
                                     _mm_cmpeq_epi8(_mm_min_epu8(w, control), w));  // w <= 0x1F
      unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m));
      if (utf8) bits |= static_cast<unsigned>(_mm_movemask_epi8(w));  // the high bits
      if (bits) {
        // The lowest set bit belongs to the first stopping byte in the block, so q lands on it and
        // the byte loop ends at once.
        q += __builtin_ctz(bits);
        break;
      }
      q += 16;
    }
#else
    constexpr std::uint64_t unos = 0x0101010101010101ULL;
    constexpr std::uint64_t altos = 0x8080808080808080ULL;
    while (fin - q >= 8) {
      std::uint64_t w;
      std::memcpy(&w, q, 8);
      const std::uint64_t comillas = w ^ (unos * '"');
      const std::uint64_t barras = w ^ (unos * '\\');
      // Each term sets the high bit of some byte when the word holds a quotation mark, a backslash
      // or a value below 0x20. A borrow can also mark a byte above a real match, so the mask only
      // tells that the word needs a closer look; q stays at its start and the byte loop finds the
      // exact place.
      std::uint64_t m = ((comillas - unos) & ~comillas) | ((barras - unos) & ~barras) | ((w - unos * 0x20) & ~w);
      m &= altos;
      if (utf8) m |= w & altos;
      if (m) break;
      q += 8;
    }
#endif
    while (q != fin) {
      const auto c = static_cast<unsigned char>(*q);
      if (c == '"' || c == '\\' || c < 0x20 || (c >= 0x80 && utf8)) break;
      ++q;
    }
    // Brings p_ up to date before any error is raised or helper called, since both take the
    // position from it.
    p_ = q;
    if (q == fin) return fallar_en(posicion(), "EOF while parsing a string");
    const auto c = static_cast<unsigned char>(*q);
    if (c == '"') {
      if (escapes) {
        // Adds the last plain run, the bytes between the final escape and the closing quote.
        if (conservar) auxiliar_.append(tramo, q);
        vista = auxiliar_;
      } else {
        vista = std::string_view(inicio, static_cast<std::size_t>(q - inicio));
      }
      p_ = q + 1;
      return true;
    }
    if (c < 0x20) return fallar_en(posicion(), "control character (\\u0000-\\u001F) found while parsing a string");
    if (c >= 0x80) {
      // A two-byte sequence (Latin letters) here; any other by the checker.
      if (c >= 0xC2 && c <= 0xDF && fin - q >= 2 && (static_cast<unsigned char>(q[1]) & 0xC0) == 0x80) {
        // tramo stays where it is, so the two bytes remain part of the current run and are copied
        // with it.
        q += 2;
        continue;
      }
      // p_ equals q here and is passed by reference: the checker itself advances it, and q then
      // catches up.
      if (!validar_utf8_en(p_)) return false;
      q = p_;
      continue;
    }
    // A backslash.
    if (conservar) {
      // Cleared at the first escape only, so a string without escapes leaves earlier decoded text
      // untouched.
      if (!escapes) auxiliar_.clear();
      auxiliar_.append(tramo, q);
    }
    escapes = true;
    if (fin - q >= 2) {
      // A one-character escape here; \u and faults by the decoder.
      if (const char simple = escape_simple(q[1])) {
        if (conservar) auxiliar_.push_back(simple);
        tramo = q = q + 2;
        continue;
      }
    }
    // Also taken when the backslash is the last byte of the input; the decoder then reports the
    // end of input.
    p_ = q + 1;
    if (!decodificar_escape(conservar)) return false;
    tramo = q = p_;
  }
}

// =============================================================================
// Arrays and objects
// =============================================================================

bool Lector::entrar() {
  // restante_ starts at 128: the 127th nested opening leaves 1 and passes, while the 128th would
  // leave 0, is undone and fails. Callers enter before consuming the bracket, so the error points
  // at it.
  if (--restante_ <= 0) {
    ++restante_;
    return fallar_en(posicion(), "recursion limit exceeded");
  }
  return true;
}

bool Lector::abrir_lista(std::string_view esperado) {
  saltar_blancos();
  if (p_ != fin_ && *p_ == '[') {
    if (!entrar()) return false;
    ++p_;
    return true;
  }
  return error_tipo(esperado);
}

bool Lector::siguiente_elemento_lento(bool& hay, bool& primero) {
  saltar_blancos();
  if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a list");
  if (*p_ == ']') {
    ++p_;
    salir();
    hay = false;
    return true;
  }
  // A comma is demanded only after an earlier element. In "[,1]" the first comma is let through
  // with hay true, and the reader of the value then rejects it.
  if (!primero) {
    if (*p_ != ',') return fallar_en(posicion(), "expected `,` or `]`");
    ++p_;
    saltar_blancos();
    if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a value");
    if (*p_ == ']') return fallar_en(posicion(), "trailing comma");
  }
  primero = false;
  hay = true;
  return true;
}

// Call this once the wanted elements are read. It fails on a further element, and a comma is
// consumed only to tell "trailing comma" from "trailing characters".
bool Lector::cerrar_lista_fija() {
  saltar_blancos();
  if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a list");
  if (*p_ == ']') {
    ++p_;
    salir();
    return true;
  }
  if (*p_ == ',') {
    ++p_;
    saltar_blancos();
    if (p_ != fin_ && *p_ == ']') return fallar_en(posicion(), "trailing comma");
  }
  return fallar_en(posicion(), "trailing characters");
}

bool Lector::abrir_objeto(std::string_view esperado) {
  saltar_blancos();
  if (p_ != fin_ && *p_ == '{') {
    if (!entrar()) return false;
    ++p_;
    return true;
  }
  return error_tipo(esperado);
}

// On success with hay true p_ stands just after the key's opening quote, so the caller must read
// the key next, in whichever form it expects. With hay false the object is closed and its level
// returned.
bool Lector::antes_de_clave(bool& hay, bool& primero) {
  saltar_blancos();
  if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing an object");
  if (*p_ == '}') {
    ++p_;
    salir();
    hay = false;
    return true;
  }
  if (!primero) {
    if (*p_ != ',') return fallar_en(posicion(), "expected `,` or `}`");
    ++p_;
    saltar_blancos();
    if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a value");
    if (*p_ == '}') return fallar_en(posicion(), "trailing comma");
  }
  primero = false;
  if (*p_ != '"') return fallar_en(posicion(), "key must be a string");
  ++p_;
  hay = true;
  return true;
}

bool Lector::siguiente_clave(bool& hay, bool& primero, std::string_view& clave) {
  if (!antes_de_clave(hay, primero)) return false;
  if (!hay) return true;
  // texto_llano consumes nothing when it gives up, so the full scan starts from the same byte.
  return texto_llano(clave) || escanear_texto(clave, true);
}


// The number must fill the quotes exactly: a blank on either side fails. Fractions and exponents
// are accepted here, so the caller has to look at destino.entero.
bool Lector::leer_clave_numero(Numero& destino) {
  if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a string");
  if (*p_ != '-' && (*p_ < '0' || *p_ > '9'))
    return fallar_en(posicion(), "invalid value: expected key to be a number in quotes");
  if (!escanear_numero(destino)) return false;
  if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a string");
  if (*p_ != '"') return fallar_en(posicion(), "expected `\"`");
  ++p_;
  return true;
}

bool Lector::dos_puntos_lento() {
  saltar_blancos();
  if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing an object");
  if (*p_ != ':') return fallar_en(posicion(), "expected `:`");
  ++p_;
  return true;
}

// A comma counts as a fault like any other byte, since the object may hold just one member.
bool Lector::cerrar_objeto_unico() {
  saltar_blancos();
  if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing an object");
  if (*p_ != '}') return fallar_en(posicion(), "expected value");
  ++p_;
  salir();
  return true;
}

// =============================================================================
// Whole values
// =============================================================================

bool Lector::saltar(bool conservar) {
  saltar_blancos();
  if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a value");
  switch (*p_) {
    case 'n': ++p_; return leer_literal("ull");
    case 't': ++p_; return leer_literal("rue");
    case 'f': ++p_; return leer_literal("alse");
    case '"': {
      ++p_;
      std::string_view v;
      return escanear_texto(v, conservar);
    }
    case '[': {
      if (!entrar()) return false;
      ++p_;
      bool primero = true;
      for (;;) {
        bool hay = false;
        if (!siguiente_elemento(hay, primero)) return false;
        if (!hay) return true;
        if (!saltar(conservar)) return false;
      }
    }
    case '{': {
      if (!entrar()) return false;
      ++p_;
      bool primero = true;
      for (;;) {
        bool hay = false;
        if (!antes_de_clave(hay, primero)) return false;
        if (!hay) return true;
        std::string_view v;
        // The order matters: each call starts where the one before it stopped, and the chain ends
        // at the first failure.
        if (!escanear_texto(v, conservar) || !dos_puntos() || !saltar(conservar)) return false;
      }
    }
    default:
      if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) {
        Numero n;
        return escanear_numero(n);
      }
      return fallar_en(posicion(), "expected value");
  }
}

// Keeps the open brackets in a string instead of on the call stack, so depth costs one byte per
// level. In [[1],2] the stack grows to two, the scalar 1 is skipped, the inner "]" pops one, and
// the comma then leads to 2.
bool Lector::saltar_valor_libre() {
  std::string abiertos;  // '[' or '{' for each container around the next value
  bool primero = false;  // the innermost container has no element yet
  for (;;) {
    saltar_blancos();
    if (p_ == fin_) return fallar_en(posicion(), "EOF while parsing a value");
    if (*p_ == '[' || *p_ == '{') {
      abiertos.push_back(*p_);
      ++p_;
      primero = true;
    } else if (!saltar(false)) {  // a scalar: no level is taken
      return false;
    }
    // Up to the next value to walk, closing what ends on the way.
    for (;;) {
      if (abiertos.empty()) return true;
      bool hay = false;
      if (abiertos.back() == '[') {
        if (!siguiente_elemento(hay, primero)) return false;
      } else {
        std::string_view v;
        if (!antes_de_clave(hay, primero)) return false;
        if (hay && (!escanear_texto(v, false) || !dos_puntos())) return false;
      }
      if (hay) break;
      --restante_;  // the close gave back a level this walk never took
      abiertos.pop_back();
      // The container just closed was itself an element of the one around it, so the next item
      // there needs a comma. One flag is enough for the whole stack for this reason.
      primero = false;
    }
  }
}

bool Lector::capturar_valor(std::string_view& texto) {
  saltar_blancos();
  // Taken after the blanks, so the captured text begins at the value's first byte. It is the raw
  // input, with quotes and escapes as written, and remains tied to the input's lifetime.
  const char* inicio = p_;
  if (!saltar(validar_)) return false;
  texto = std::string_view(inicio, static_cast<std::size_t>(p_ - inicio));
  return true;
}

// Needed after the top-level value because the readers stop at its last byte: without this call "1
// 2" would pass as 1.
bool Lector::terminar() {
  saltar_blancos();
  if (p_ != fin_) return fallar_en(posicion(), "trailing characters");
  return true;
}

}  // namespace modelo
