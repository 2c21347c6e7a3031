#pragma once
// Lector: the strict one-pass pull reader under every record reader.
//
// It walks one JSON document token by token, straight from the input, and
// never builds a tree. Values under keys a record does not declare are
// skipped (checked for well-formedness only). Arrays and objects nest at most
// 127 deep, the outermost counted. Every error carries its line and column.
//
// Two modes: the byte reader (data files, sync bodies) checks that every key
// and every kept string is valid UTF-8; the text reader (cloud replies) takes
// input that was validated before. On valid UTF-8 both accept the same
// documents and give the same values.
//
// Every reading call returns false on failure, after recording the error
// text; the caller returns false at once. Nothing throws.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace modelo {

/// A JSON number token as it stands in the input.
struct Numero {
  std::string_view texto;     // the literal, e.g. "-12" or "1.5e3"
  bool entero = false;        // no fraction, no exponent and not "-0"
  bool negativo = false;      // a leading "-"
  bool desborda = false;      // integer digits beyond 64 bits
  std::uint64_t magnitud = 0; // absolute value of an integer that fits 64 bits
};

/// What the next value is, judged by its first character.
enum class Siguiente : std::uint8_t {
  nulo,      // n
  booleano,  // t or f
  numero,    // - or a digit
  texto,     // "
  lista,     // [
  objeto,    // {
  fin,       // end of input
  otro,      // anything else: not the start of a value
};

class Lector {
 public:
  static constexpr int PROFUNDIDAD_MAX = 127;

  /// `validar_utf8` selects the byte reader; false is the text reader.
  Lector(std::string_view entrada, bool validar_utf8);
  static Lector de_bytes(std::string_view entrada) { return Lector(entrada, true); }
  static Lector de_texto(std::string_view entrada) { return Lector(entrada, false); }

  bool valida_utf8() const noexcept { return validar_; }

  // --- looking ahead -------------------------------------------------------
  /// Skips whitespace and classifies the next value without consuming it.
  Siguiente mirar();
  /// Skips whitespace and gives the next byte ('\0' at the end of input).
  char mirar_caracter();

  // --- scalars -------------------------------------------------------------
  /// The literal null. Anything else fails with invalid type (`esperado`).
  [[nodiscard]] bool leer_nulo(std::string_view esperado);
  /// true or false; anything else fails with invalid type (`esperado`).
  [[nodiscard]] bool leer_booleano(bool& destino, std::string_view esperado = "a boolean");
  /// A JSON string decoded into `destino` (replacing its content); anything
  /// else fails with invalid type (`esperado`).
  [[nodiscard]] bool leer_texto(std::string& destino, std::string_view esperado = "a string");
  /// A JSON string as a view: into the input when it holds no escape, else
  /// into a scratch buffer valid until the next string is read.
  [[nodiscard]] bool leer_texto_vista(std::string_view& vista, std::string_view esperado = "a string") {
    saltar_blancos();
    if (p_ != fin_ && *p_ == '"') {
      ++p_;
      return texto_llano(vista) || escanear_texto(vista, true);
    }
    return error_tipo(esperado);
  }
  /// A JSON number token; anything else fails with invalid type (`esperado`).
  [[nodiscard]] bool leer_numero(Numero& destino, std::string_view esperado) {
    saltar_blancos();
    return numero_llano(destino) || leer_numero_lento(destino, esperado);
  }

  // --- arrays --------------------------------------------------------------
  /// "[" (one level of depth); anything else fails with invalid type.
  [[nodiscard]] bool abrir_lista(std::string_view esperado);
  /// Before each element: `hay` is true when one follows, false after "]"
  /// (which gives the level back). `primero` starts true for each array.
  [[nodiscard]] bool siguiente_elemento(bool& hay, bool& primero) {
    // Compact input: the next element starts right here, or after a comma.
    const char* q = p_ + (primero ? 0 : 1);
    if (q < fin_ && (primero || *p_ == ',') && static_cast<unsigned char>(*q) > ' ' && *q != ']') {
      p_ = q;
      primero = false;
      hay = true;
      return true;
    }
    return siguiente_elemento_lento(hay, primero);
  }
  /// After the last element a fixed-size array wants: "]" or
  /// "trailing characters" / "trailing comma".
  [[nodiscard]] bool cerrar_lista_fija();

  // --- objects -------------------------------------------------------------
  /// "{" (one level of depth); anything else fails with invalid type.
  [[nodiscard]] bool abrir_objeto(std::string_view esperado);
  /// Before each member: when `hay`, `clave` holds the decoded key (a view
  /// as in `leer_texto_vista`); the caller then reads ":" with `dos_puntos`.
  /// After "}" `hay` is false and the level is given back. `primero` starts
  /// true for each object.
  [[nodiscard]] bool siguiente_clave(bool& hay, bool& primero, std::string_view& clave);
  /// For keys read by their kind (integer map keys): stops after the opening
  /// quotation mark of the key; the caller reads the key's content with
  /// `leer_clave_numero` and then calls `dos_puntos`.
  [[nodiscard]] bool siguiente_clave_abierta(bool& hay, bool& primero) {
    // Compact input: the key's quotation mark right here, or after a comma.
    const char* q = p_ + (primero ? 0 : 1);
    if (q < fin_ && (primero || *p_ == ',') && *q == '"') {
      p_ = q + 1;
      primero = false;
      hay = true;
      return true;
    }
    return antes_de_clave(hay, primero);
  }
  /// After `siguiente_clave_abierta`: when the key is exactly `nombre` (a
  /// name with no quotation mark, backslash, control character or byte
  /// beyond ASCII), consumes it and its closing quote and returns true; else
  /// reads nothing. A record's reader tries the field it expects next, and
  /// skips the scan of the key.
  [[gnu::always_inline]] bool clave_prevista(std::string_view nombre) noexcept {
    const std::size_t n = nombre.size();
    if (static_cast<std::size_t>(fin_ - p_) <= n || p_[n] != '"') return false;
    const char* a = p_;
    const char* b = nombre.data();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return false;
    }
    for (; i < n; ++i)
      if (a[i] != b[i]) return false;
    p_ += n + 1;
    return true;
  }
  /// After `siguiente_clave_abierta`: reads the key as `siguiente_clave` does.
  [[nodiscard]] bool leer_clave_abierta(std::string_view& clave) {
    return texto_llano(clave) || escanear_texto(clave, true);
  }
  /// After a string's opening quotation mark: when the string is exactly one
  /// of `nombres` (plain names, as for `clave_prevista`), consumes it and its
  /// closing quote and gives its position; else reads nothing and gives the
  /// count of names. The first name that matches is given.
  std::size_t texto_previsto(const std::string_view* nombres, std::size_t cuantos) noexcept {
    const std::size_t resto = static_cast<std::size_t>(fin_ - p_);
    for (std::size_t i = 0; i < cuantos; ++i) {
      const std::size_t n = nombres[i].size();
      if (resto > n && p_[n] == '"' && std::memcmp(p_, nombres[i].data(), n) == 0) {
        p_ += n + 1;
        return i;
      }
    }
    return cuantos;
  }
  /// Skips whitespace; true (consuming it) when a quotation mark follows.
  bool abrir_texto() noexcept {
    saltar_blancos();
    if (p_ == fin_ || *p_ != '"') return false;
    ++p_;
    return true;
  }
  /// After `abrir_texto`: the string as `leer_texto_vista` gives it.
  [[nodiscard]] bool leer_texto_abierto(std::string_view& vista) {
    return texto_llano(vista) || escanear_texto(vista, true);
  }
  /// Reads an integer key's content up to and including its closing quote.
  [[nodiscard]] bool leer_clave_numero(Numero& destino);
  /// The ":" after a key.
  [[nodiscard]] bool dos_puntos() {
    if (p_ != fin_ && *p_ == ':') {
      ++p_;
      return true;
    }
    return dos_puntos_lento();
  }
  /// After the single member of an enumeration object: "}" (the level is
  /// given back); anything else fails with "expected value".
  [[nodiscard]] bool cerrar_objeto_unico();

  // --- whole values --------------------------------------------------------
  /// Skips one value of any kind, checking only that it is well-formed.
  [[nodiscard]] bool saltar_valor() { return saltar(false); }
  /// Skips one value as `saltar_valor` does, without recursion and without
  /// counting its arrays and objects against the depth limit: any depth.
  [[nodiscard]] bool saltar_valor_libre();
  /// Reads one value of any kind and gives its exact text in the input; the
  /// byte reader checks the UTF-8 of its strings, since the text is kept.
  [[nodiscard]] bool capturar_valor(std::string_view& texto);
  /// After the top-level value: nothing but whitespace may follow.
  [[nodiscard]] bool terminar();

  // --- errors --------------------------------------------------------------
  /// Fails with invalid type: describes (and consumes) the next value as
  /// "what was found". Always returns false.
  bool error_tipo(std::string_view esperado);
  /// Fails with "invalid type: {encontrado}, expected {esperado}" at the
  /// last byte read.
  bool error_tipo_con(std::string_view encontrado, std::string_view esperado);
  /// Fails with invalid type for a number token already read ("number out
  /// of range" for one beyond the double range).
  bool error_tipo_numero(const Numero& n, std::string_view esperado);
  /// Fails with "invalid value: {encontrado}, expected {esperado}" at the
  /// last byte read.
  bool error_valor(std::string_view encontrado, std::string_view esperado);
  /// Fails with "invalid length {n}, expected {esperado}" at the last byte read.
  bool error_longitud(std::size_t n, std::string_view esperado);
  /// Fails with the given message at the last byte read.
  bool error_en_ultimo(std::string mensaje);
  /// Fails with "expected value" at the next byte ("EOF while parsing a
  /// value" at the end of input).
  bool error_sin_valor();
  /// Fails with the given message at the next byte (syntax errors).
  bool error_en_siguiente(std::string mensaje);

  bool fallo() const noexcept { return !error_.empty(); }
  /// The error text, ending " at line L column C".
  const std::string& error() const noexcept { return error_; }
  /// Moves the error text out.
  std::string tomar_error() { return std::move(error_); }

  /// Byte offset of the next unread byte.
  std::size_t posicion() const noexcept { return static_cast<std::size_t>(p_ - ini_); }
  /// Bytes of input not yet read.
  std::size_t por_leer() const noexcept { return static_cast<std::size_t>(fin_ - p_); }
  /// Arrays and objects open around the next byte (0 at the top level).
  int profundidad() const noexcept { return PROFUNDIDAD_MAX + 1 - restante_; }

  /// "found" descriptions in the system's wording.
  static std::string describir_texto(std::string_view texto);     // string "…"
  static std::string describir_numero(const Numero& n);            // integer `…` / floating point `…`

 private:
  [[gnu::always_inline]] void saltar_blancos() noexcept {
    while (p_ < fin_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r')) ++p_;
  }
  bool fallar_en(std::size_t offset_error, std::string mensaje);
  bool entrar();            // one level deeper, or "recursion limit exceeded"
  void salir() noexcept { ++restante_; }
  bool leer_literal(std::string_view resto);  // after its first byte
  bool saltar(bool conservar);                // conservar: strings are kept
  bool antes_de_clave(bool& hay, bool& primero);  // up to a key's opening quote
  bool escanear_numero(Numero& destino);      // at '-' or a digit
  bool leer_numero_lento(Numero& destino, std::string_view esperado);
  bool siguiente_elemento_lento(bool& hay, bool& primero);
  bool dos_puntos_lento();
  /// At the next byte: the common number, an integer of at most 18 digits
  /// ended by a byte that cannot continue it, read as `escanear_numero`
  /// reads it. False reads nothing.
  [[gnu::always_inline]] bool numero_llano(Numero& n) noexcept {
    const char* q = p_;
    const bool negativo = q != fin_ && *q == '-';
    if (negativo) ++q;
    const char* const digitos = q;
    std::uint64_t m = 0;
    while (q != fin_ && *q >= '0' && *q <= '9') m = m * 10 + static_cast<std::uint64_t>(*q++ - '0');
    const auto cuantos = q - digitos;
    if (cuantos == 0 || cuantos > 18 || (*digitos == '0' && cuantos > 1)) return false;
    if (q != fin_ && (*q == '.' || *q == 'e' || *q == 'E')) return false;
    n.texto = std::string_view(p_, static_cast<std::size_t>(q - p_));
    n.negativo = negativo;
    n.desborda = false;
    n.magnitud = m;
    n.entero = !(negativo && m == 0);  // minus zero is a floating-point value
    p_ = q;
    return true;
  }
  bool escanear_texto(std::string_view& vista, bool conservar);  // after the opening quote
  /// After a kept string's opening quote: the common string, which ends
  /// within the next 16 bytes with nothing to decode or check before its
  /// closing quote, read without the general scan. False reads nothing.
  [[gnu::always_inline]] bool texto_llano(std::string_view& vista) noexcept {
#if defined(__SSE2__)
    if (fin_ - p_ < 16) return false;
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
    const auto comillas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_set1_epi8('"'))));
    if (comillas == 0) return false;
    const __m128i control = _mm_set1_epi8(0x1F);
    auto otros = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(w, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(_mm_min_epu8(w, control), w))));
    if (validar_) otros |= static_cast<unsigned>(_mm_movemask_epi8(w));
    const unsigned antes = (comillas & (0u - comillas)) - 1;  // the bytes before the first quote
    if (otros & antes) return false;
    const auto n = static_cast<std::size_t>(__builtin_ctz(comillas));
    vista = std::string_view(p_, n);
    p_ += n + 1;
    return true;
#else
    (void)vista;
    return false;
#endif
  }
  bool decodificar_escape(bool conservar);
  bool validar_utf8_en(const char*& q);       // at a byte >= 0x80

  const char* ini_;
  const char* p_;
  const char* fin_;
  int restante_ = PROFUNDIDAD_MAX + 1;  // levels left; opening one at 1 fails
  bool validar_;
  std::string auxiliar_;                // decoded text of a string with escapes
  std::string error_;                   // empty while no error
};

}  // namespace modelo
