#include "librerias/decimal.hpp"

// Sections: constants and powers of ten · truncation and rounding · the
// 256-bit helper for wide intermediates · reading texts · writing texts ·
// comparison · arithmetic · rounding and scale · conversions.
//
// Decisions on the accepted text forms (plain notation):
//   "+5", "-5", "007", ".5" (0.5, scale 1) and "5." (5, scale 0) read;
//   "", "+", "-", ".", " 5", "5 ", "1,5", "1_000", "0x10" and "--5" do not.
//   "-0.00" reads as a zero that keeps its sign bit and its scale, and is
//   written back as "-0.00", so that a stored text survives a read and a
//   write unchanged. Arithmetic and rounding never produce such a zero.
// Scientific notation: a plain text, "e" or "E", an optional sign and at
// least one digit: "1.5E3" is 1500, "1.50e1" is 15.0, "-2.5e-3" is -0.0025.
// More than 28 decimals are rounded half to even to 28, and further while
// the mantissa does not fit; only an integer part that cannot fit fails.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace librerias {

namespace {

// ---------------------------------------------------------------------------
// Constants and powers of ten
// ---------------------------------------------------------------------------

constexpr u128 MAX = Decimal::MANTISA_MAX;
constexpr std::int64_t ESCALA_MAX = Decimal::ESCALA_MAX;

constexpr const char* TEXTO_DESBORDAMIENTO = "Desbordamiento decimal";
constexpr const char* TEXTO_DIVISION_CERO = "División entre cero";
constexpr const char* TEXTO_NO_VALIDO = "Número decimal no válido";
constexpr const char* TEXTO_ESCALA = "Escala decimal fuera de rango";

constexpr std::array<u128, 39> POT10 = [] {
  std::array<u128, 39> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

/// LIMITE_ALINEADO[k]: mantissas below it stay below 2^127 times 10^k.
constexpr std::array<u128, 39> LIMITE_ALINEADO = [] {
  std::array<u128, 39> l{};
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = ((static_cast<u128>(1) << 127) - 1) / POT10[i] + 1;
  return l;
}();

/// TOPE_ESCALAR[k]: the largest value whose product by 10^k fits in 128 bits.
constexpr std::array<u128, 39> TOPE_ESCALAR = [] {
  std::array<u128, 39> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = std::numeric_limits<u128>::max() / POT10[i];
  return t;
}();

/// n / d with its remainder for a divisor that fits in 64 bits. The generic
/// 128-bit division routine is slow; here a 64-bit or a 128-by-64-bit
/// hardware division does it.
inline u128 dividir_64(u128 n, std::uint64_t d, std::uint64_t& resto) {
  const std::uint64_t alto = static_cast<std::uint64_t>(n >> 64), bajo = static_cast<std::uint64_t>(n);
  if (alto == 0) {
    resto = bajo % d;
    return bajo / d;
  }
#if defined(__x86_64__)
  std::uint64_t q_alto = 0, h = alto;
  if (h >= d) {
    q_alto = h / d;
    h %= d;
  }
  // h < d, so the quotient of (h, bajo) by d fits in 64 bits.
  std::uint64_t q_bajo, r;
  __asm__("divq %[d]" : "=a"(q_bajo), "=d"(r) : [d] "r"(d), "a"(bajo), "d"(h) : "cc");
  resto = r;
  return (static_cast<u128>(q_alto) << 64) | q_bajo;
#else
  resto = static_cast<std::uint64_t>(n % d);
  return n / d;
#endif
}

/// n / 10^K and its remainder, K a constant: a multiplication, no division.
template <unsigned K>
inline std::uint64_t entre_pot10_fija(std::uint64_t n, std::uint64_t& resto) {
  constexpr std::uint64_t p = static_cast<std::uint64_t>(POT10[K]);
  const std::uint64_t q = n / p;
  resto = n - q * p;
  return q;
}

/// n / 10^k and its remainder for a 64-bit n and k <= 19.
inline std::uint64_t entre_pot10_64(std::uint64_t n, unsigned k, std::uint64_t& resto) {
  switch (k) {
    case 0: return entre_pot10_fija<0>(n, resto);
    case 1: return entre_pot10_fija<1>(n, resto);
    case 2: return entre_pot10_fija<2>(n, resto);
    case 3: return entre_pot10_fija<3>(n, resto);
    case 4: return entre_pot10_fija<4>(n, resto);
    case 5: return entre_pot10_fija<5>(n, resto);
    case 6: return entre_pot10_fija<6>(n, resto);
    case 7: return entre_pot10_fija<7>(n, resto);
    case 8: return entre_pot10_fija<8>(n, resto);
    case 9: return entre_pot10_fija<9>(n, resto);
    case 10: return entre_pot10_fija<10>(n, resto);
    case 11: return entre_pot10_fija<11>(n, resto);
    case 12: return entre_pot10_fija<12>(n, resto);
    case 13: return entre_pot10_fija<13>(n, resto);
    case 14: return entre_pot10_fija<14>(n, resto);
    case 15: return entre_pot10_fija<15>(n, resto);
    case 16: return entre_pot10_fija<16>(n, resto);
    case 17: return entre_pot10_fija<17>(n, resto);
    case 18: return entre_pot10_fija<18>(n, resto);
    case 19: return entre_pot10_fija<19>(n, resto);
    default: __builtin_unreachable();
  }
}

/// RECIPROCO[k] = floor((2^128 - 1) / 10^k), for dividing by a power of
/// ten through a multiplication.
constexpr std::array<u128, 39> RECIPROCO = [] {
  std::array<u128, 39> r{};
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = std::numeric_limits<u128>::max() / POT10[i];
  return r;
}();

/// The high 128 bits of the 256-bit product a × b.
inline u128 producto_alto(u128 a, u128 b) {
  const std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
  const std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
  const u128 p00 = static_cast<u128>(a0) * b0;
  const u128 p01 = static_cast<u128>(a0) * b1;
  const u128 p10 = static_cast<u128>(a1) * b0;
  const u128 p11 = static_cast<u128>(a1) * b1;
  const u128 medio = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
  return p11 + (p01 >> 64) + (p10 >> 64) + (medio >> 64);
}

/// n / 10^k and its remainder, k <= 19, exact, without a hardware
/// division: the quotient through the reciprocal falls short of the true
/// one by at most 3, and the remainder corrects it.
inline u128 entre_pot10(u128 n, unsigned k, std::uint64_t& resto) {
  if ((n >> 64) == 0) return entre_pot10_64(static_cast<std::uint64_t>(n), k, resto);
  const std::uint64_t p = static_cast<std::uint64_t>(POT10[k]);
  u128 q = producto_alto(n, RECIPROCO[k]);
  u128 r = n - q * p;
  while (r >= p) {
    ++q;
    r -= p;
  }
  resto = static_cast<std::uint64_t>(r);
  return q;
}

/// n / 10^k and its remainder, 1 <= k <= 38, exact, without a division:
/// the quotient through the reciprocal falls short by at most 3.
inline u128 entre_pot10_ancho(u128 n, unsigned k, u128& resto) {
  const u128 p = POT10[k];
  u128 q = producto_alto(n, RECIPROCO[k]);
  u128 r = n - q * p;
  while (r >= p) {
    ++q;
    r -= p;
  }
  resto = r;
  return q;
}

/// Sign, mantissa and scale of a result before it becomes a Decimal.
struct Partes {
  u128 mantisa;
  std::uint32_t escala;
  bool negativo;
};

// ---------------------------------------------------------------------------
// Truncation and rounding
// ---------------------------------------------------------------------------

enum class Modo { MitadPar, MitadLejos };

/// A magnitude truncated toward zero, with what the truncation dropped.
struct Truncado {
  u128 q;               // the kept digits
  std::int64_t escala;  // decimals of q
  unsigned digito;      // first dropped digit (0 when nothing was dropped)
  bool resto;           // whether anything after that digit was non-zero
};

/// Drops the last `k` digits (k <= 38) of `t`, keeping the rounding facts.
void soltar(Truncado& t, std::int64_t k) {
  if (k <= 0) return;
  const bool resto_previo = t.resto || t.digito != 0;
  if (k <= 19) {
    // Divisor and remainder fit in 64 bits.
    std::uint64_t r = 0, resto_digito = 0;
    t.q = entre_pot10(t.q, static_cast<unsigned>(k), r);
    t.digito = static_cast<unsigned>(entre_pot10_64(r, static_cast<unsigned>(k - 1), resto_digito));
    t.resto = resto_previo || resto_digito != 0;
    t.escala -= k;
    return;
  }
  // By 10^19 and then by 10^(k-19). The dropped part is r2 × 10^19 + r1;
  // its first digit lies in r2 (k - 1 >= 19).
  std::uint64_t r1 = 0, r2 = 0, resto_digito = 0;
  t.q = entre_pot10(entre_pot10(t.q, 19, r1), static_cast<unsigned>(k - 19), r2);
  t.digito = static_cast<unsigned>(entre_pot10_64(r2, static_cast<unsigned>(k - 20), resto_digito));
  t.resto = resto_previo || resto_digito != 0 || r1 != 0;
  t.escala -= k;
}

/// UMBRAL_SOBRA[j] = 2^96 × 10^j, for the j where that fits in 128 bits.
constexpr std::array<u128, 10> UMBRAL_SOBRA = [] {
  std::array<u128, 10> u{};
  for (std::size_t i = 0; i < u.size(); ++i) u[i] = (MAX + 1) * POT10[i];
  return u;
}();

/// UMBRAL_MAX[j] = MAX × 10^j, for the j where that fits in 128 bits: below
/// it, q / 10^j is below MAX.
constexpr std::array<u128, 10> UMBRAL_MAX = [] {
  std::array<u128, 10> u{};
  for (std::size_t i = 0; i < u.size(); ++i) u[i] = MAX * POT10[i];
  return u;
}();

/// Whether q / 10^j is still above MAX (q / p > MAX is q >= (MAX + 1) × p).
bool sobra_tras(u128 q, std::int64_t j) {
  return j < static_cast<std::int64_t>(UMBRAL_SOBRA.size()) && q >= UMBRAL_SOBRA[static_cast<std::size_t>(j)];
}

bool sube(const Truncado& t, Modo modo) {
  if (modo == Modo::MitadLejos) return t.digito >= 5;
  return t.digito > 5 || (t.digito == 5 && (t.resto || (t.q & 1) != 0));
}

/// m / 10^k (1 <= k <= 38) rounded as `soltar` and `sube` round it when
/// nothing was dropped before: the dropped part against half of 10^k tells
/// the first dropped digit and the rest apart at once.
inline u128 cociente_redondeado(u128 m, unsigned k, Modo modo) {
  u128 r = 0;
  const u128 q = entre_pot10_ancho(m, k, r);
  const u128 mitad = POT10[k] / 2;
  const bool arriba = modo == Modo::MitadLejos ? r >= mitad : (r > mitad || (r == mitad && (q & 1) != 0));
  return arriba ? q + 1 : q;
}

/// Rounds half to even to at most 28 decimals and to a mantissa that fits,
/// taking fewer decimals while it does not; fails only when the integer part
/// cannot fit. A zero result carries no minus sign.
Resultado<Partes> ajustar(Truncado t, bool negativo) {
  if (t.escala > ESCALA_MAX || t.q > MAX) {
    // The decimals beyond 28 and those the mantissa cannot hold, dropped at
    // once: the same digits as dropping them a few at a time.
    std::int64_t k = std::max<std::int64_t>(t.escala - ESCALA_MAX, 0);
    while (k < t.escala && sobra_tras(t.q, k)) ++k;
    soltar(t, k);
  }
  while (t.q > MAX) {
    if (t.escala == 0) return falla(TEXTO_DESBORDAMIENTO);
    // Drop at once the digits that must go anyway (q / 10^k still > MAX).
    std::int64_t k = 1;
    while (k < t.escala && sobra_tras(t.q, k + 1)) ++k;
    soltar(t, k);
  }
  while (sube(t, Modo::MitadPar)) {
    if (t.q < MAX) {
      ++t.q;
      break;
    }
    if (t.escala == 0) return falla(TEXTO_DESBORDAMIENTO);
    soltar(t, 1);
  }
  return Partes{t.q, static_cast<std::uint32_t>(t.escala), negativo && t.q != 0};
}

// ---------------------------------------------------------------------------
// 256-bit helper for sums at aligned scales and for products
// ---------------------------------------------------------------------------

/// An unsigned 256-bit integer in four 64-bit limbs, lowest first.
struct Ancho {
  std::array<std::uint64_t, 4> w{};

  static Ancho de(u128 v) {
    Ancho a;
    a.w[0] = static_cast<std::uint64_t>(v);
    a.w[1] = static_cast<std::uint64_t>(v >> 64);
    return a;
  }

  static Ancho producto(u128 a, u128 b) {
    const std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
    const std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
    Ancho r;
    const u128 p00 = static_cast<u128>(a0) * b0;
    const u128 p01 = static_cast<u128>(a0) * b1;
    const u128 p10 = static_cast<u128>(a1) * b0;
    const u128 p11 = static_cast<u128>(a1) * b1;
    r.w[0] = static_cast<std::uint64_t>(p00);
    u128 medio = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
    r.w[1] = static_cast<std::uint64_t>(medio);
    u128 alto = (medio >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<std::uint64_t>(p11);
    r.w[2] = static_cast<std::uint64_t>(alto);
    r.w[3] = static_cast<std::uint64_t>((alto >> 64) + (p11 >> 64));
    return r;
  }

  bool cabe_en_128() const { return w[2] == 0 && w[3] == 0; }
  u128 bajo() const { return (static_cast<u128>(w[1]) << 64) | w[0]; }

  unsigned bits() const {
    for (int i = 3; i >= 0; --i) {
      if (w[static_cast<std::size_t>(i)] != 0) {
        return static_cast<unsigned>(i) * 64 + 64 -
               static_cast<unsigned>(__builtin_clzll(w[static_cast<std::size_t>(i)]));
      }
    }
    return 0;
  }

  void sumar(const Ancho& o) {
    unsigned acarreo = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const u128 s = static_cast<u128>(w[i]) + o.w[i] + acarreo;
      w[i] = static_cast<std::uint64_t>(s);
      acarreo = static_cast<unsigned>(s >> 64);
    }
  }

  /// this -= o; requires this >= o.
  void restar(const Ancho& o) {
    unsigned prestamo = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::uint64_t a = w[i], b = o.w[i];
      const std::uint64_t d = a - b - prestamo;
      prestamo = (a < b || (a == b && prestamo != 0)) ? 1 : 0;
      w[i] = d;
    }
  }

  friend std::strong_ordering operator<=>(const Ancho& a, const Ancho& b) {
    for (int i = 3; i >= 0; --i) {
      const auto x = a.w[static_cast<std::size_t>(i)], y = b.w[static_cast<std::size_t>(i)];
      if (x != y) return x <=> y;
    }
    return std::strong_ordering::equal;
  }

  /// Divides in place by d (not 0) and returns the remainder.
  std::uint64_t dividir(std::uint64_t d) {
    std::uint64_t resto = 0;
    for (int i = 3; i >= 0; --i) {
      // resto < d, so each partial quotient fits in 64 bits.
      const u128 cur = (static_cast<u128>(resto) << 64) | w[static_cast<std::size_t>(i)];
      w[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(dividir_64(cur, d, resto));
    }
    return resto;
  }
};

/// Rounds a wide exact magnitude at scale `escala` into a fitting result.
Resultado<Partes> ajustar_ancho(Ancho v, std::int64_t escala, bool negativo) {
  Truncado t{0, escala, 0, false};
  while (!v.cabe_en_128()) {
    // Digits that must go in any case: with b bits the value is at least
    // 2^(b-1), and dropping k digits where 10^k <= 2^(b-1-96) still leaves
    // more than the mantissa holds.
    const unsigned b = v.bits();
    std::int64_t k = static_cast<std::int64_t>((b - 1 - 96) * 30103 / 100000);
    k = std::clamp<std::int64_t>(k, 1, 19);
    if (k > t.escala) {
      if (t.escala == 0) return falla(TEXTO_DESBORDAMIENTO);
      k = t.escala;
    }
    const bool resto_previo = t.resto || t.digito != 0;
    const std::uint64_t p = static_cast<std::uint64_t>(POT10[static_cast<std::size_t>(k)]);
    const std::uint64_t p1 = static_cast<std::uint64_t>(POT10[static_cast<std::size_t>(k - 1)]);
    const std::uint64_t r = v.dividir(p);
    t.digito = static_cast<unsigned>(r / p1);
    t.resto = resto_previo || (r % p1) != 0;
    t.escala -= k;
  }
  t.q = v.bajo();
  return ajustar(t, negativo);
}

// ---------------------------------------------------------------------------
// Reading texts
// ---------------------------------------------------------------------------

bool es_digito(char c) { return c >= '0' && c <= '9'; }

/// Sign, integer digits and fraction digits of a plain decimal text.
struct Plano {
  bool negativo = false;
  std::string_view entero;    // integer digits, possibly empty
  std::string_view fraccion;  // fraction digits, possibly empty
};

/// Splits an optional sign, digits, and an optional "." with digits; at
/// least one digit in all. Anything else is refused.
bool separar_plano(std::string_view s, Plano& p) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    p.negativo = s[i] == '-';
    ++i;
  }
  const std::size_t ini_entero = i;
  while (i < s.size() && es_digito(s[i])) ++i;
  p.entero = s.substr(ini_entero, i - ini_entero);
  if (i < s.size() && s[i] == '.') {
    ++i;
    const std::size_t ini_fraccion = i;
    while (i < s.size() && es_digito(s[i])) ++i;
    p.fraccion = s.substr(ini_fraccion, i - ini_fraccion);
  }
  return i == s.size() && (!p.entero.empty() || !p.fraccion.empty());
}

/// The value (entero fraccion) × 10^exponente / 10^|fraccion| as a Decimal:
/// scale |fraccion| - exponente (at least 0, at most 28), rounded half to even
/// and to fewer decimals while the mantissa does not fit.
Resultado<Partes> construir(const Plano& p, std::int64_t exponente) {
  const std::int64_t n_ent = static_cast<std::int64_t>(p.entero.size());
  const std::int64_t n_dig = n_ent + static_cast<std::int64_t>(p.fraccion.size());
  auto digito = [&](std::int64_t i) -> unsigned {
    if (i < 0 || i >= n_dig) return 0;
    const char c = i < n_ent ? p.entero[static_cast<std::size_t>(i)]
                             : p.fraccion[static_cast<std::size_t>(i - n_ent)];
    return static_cast<unsigned>(c - '0');
  };

  std::int64_t escala = static_cast<std::int64_t>(p.fraccion.size()) - exponente;
  std::int64_t largo = n_dig;  // digits, with the zeros that a positive exponent appends
  if (escala < 0) {
    largo -= escala;
    escala = 0;
  }
  const std::int64_t objetivo = std::min(escala, ESCALA_MAX);
  const std::int64_t enteros = largo - escala;        // integer digits (may be <= 0)
  const std::int64_t conservar = enteros + objetivo;  // digits to keep (may be <= 0)

  bool todo_cero = true;
  for (std::int64_t i = 0; i < n_dig && todo_cero; ++i) todo_cero = digito(i) == 0;
  if (todo_cero) return Partes{0, static_cast<std::uint32_t>(objetivo), p.negativo};

  u128 q = 0;
  std::int64_t i = 0;
  for (; i < conservar; ++i) {
    const u128 siguiente = q * 10 + digito(i);  // q <= MAX: no wrap
    if (siguiente > MAX) break;
    q = siguiente;
  }
  if (i < enteros) return falla(TEXTO_DESBORDAMIENTO);
  const std::int64_t primero_fuera = std::min(i, conservar);
  Truncado t{q, primero_fuera - enteros, digito(primero_fuera), false};
  for (std::int64_t j = std::max<std::int64_t>(primero_fuera + 1, 0); j < n_dig && !t.resto; ++j) {
    t.resto = digito(j) != 0;
  }
  return ajustar(t, p.negativo);
}

Resultado<Partes> leer_plano(std::string_view texto) {
  Plano p;
  if (!separar_plano(texto, p)) return falla(TEXTO_NO_VALIDO);
  return construir(p, 0);
}

Resultado<Partes> leer_cientifico(std::string_view texto) {
  const std::size_t e = texto.find_first_of("eE");
  if (e == std::string_view::npos) return falla(TEXTO_NO_VALIDO);
  Plano p;
  if (!separar_plano(texto.substr(0, e), p)) return falla(TEXTO_NO_VALIDO);
  std::string_view x = texto.substr(e + 1);
  bool negativo = false;
  if (!x.empty() && (x[0] == '+' || x[0] == '-')) {
    negativo = x[0] == '-';
    x.remove_prefix(1);
  }
  if (x.empty()) return falla(TEXTO_NO_VALIDO);
  // Saturates far beyond any exponent that could still give a value.
  constexpr std::int64_t TOPE = 1'000'000'000;
  std::int64_t exponente = 0;
  for (const char c : x) {
    if (!es_digito(c)) return falla(TEXTO_NO_VALIDO);
    exponente = std::min(TOPE, exponente * 10 + (c - '0'));
  }
  return construir(p, negativo ? -exponente : exponente);
}

// ---------------------------------------------------------------------------
// Writing texts
// ---------------------------------------------------------------------------

/// Writes the digits of `v` ending at `fin` (backwards); returns the start.
char* digitos(u128 v, char* fin) {
  constexpr std::uint64_t P19 = 10'000'000'000'000'000'000ULL;
  char* p = fin;
  if (v > std::numeric_limits<std::uint64_t>::max()) {
    std::uint64_t bajo = static_cast<std::uint64_t>(v % P19);
    v /= P19;
    for (int i = 0; i < 19; ++i) {
      *--p = static_cast<char>('0' + bajo % 10);
      bajo /= 10;
    }
  }
  std::uint64_t resto = static_cast<std::uint64_t>(v);
  do {
    *--p = static_cast<char>('0' + resto % 10);
    resto /= 10;
  } while (resto != 0);
  return p;
}

// ---------------------------------------------------------------------------
// Comparison
// ---------------------------------------------------------------------------

/// Compares magnitudes a/10^ea and b/10^eb.
std::strong_ordering comparar_magnitud(u128 a, std::uint32_t ea, u128 b, std::uint32_t eb) {
  if (ea == eb) return a <=> b;
  const bool a_menor_escala = ea < eb;
  const u128 p = POT10[a_menor_escala ? eb - ea : ea - eb];
  u128& escalar = a_menor_escala ? a : b;
  // When the scaled value passes 2^128 it is beyond any mantissa.
  if (escalar > TOPE_ESCALAR[a_menor_escala ? eb - ea : ea - eb]) {
    return a_menor_escala ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  escalar *= p;
  return a <=> b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and texts
// ---------------------------------------------------------------------------

Resultado<Decimal> Decimal::desde_partes(u128 mantisa, std::uint32_t escala, bool negativo) {
  if (escala > ESCALA_MAX) return falla(TEXTO_ESCALA);
  if (mantisa > MANTISA_MAX) return falla(TEXTO_DESBORDAMIENTO);
  return Decimal(mantisa, escala, negativo);
}

Resultado<Decimal> Decimal::desde_texto_plano(std::string_view texto) {
  auto p = leer_plano(texto);
  if (!p) return falla(std::move(p.error()));
  return Decimal(p->mantisa, p->escala, p->negativo);
}

Resultado<Decimal> Decimal::desde_texto_cientifico(std::string_view texto) {
  auto p = leer_cientifico(texto);
  if (!p) return falla(std::move(p.error()));
  return Decimal(p->mantisa, p->escala, p->negativo);
}

Resultado<Decimal> Decimal::desde_texto(std::string_view texto) {
  // A plain text never holds an "e", so trying the plain form first and the
  // scientific one after it comes down to choosing by that letter.
  if (texto.find_first_of("eE") == std::string_view::npos) return desde_texto_plano(texto);
  return desde_texto_cientifico(texto);
}

Resultado<Decimal> Decimal::desde_double(double valor) {
  if (!std::isfinite(valor)) return falla(TEXTO_NO_VALIDO);
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, valor);
  if (r.ec != std::errc{}) return falla(TEXTO_NO_VALIDO);
  return desde_texto(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void Decimal::escribir(std::string& destino) const {
  char buf[48];
  char* const fin = buf + sizeof buf;
  char* ini = digitos(mantisa_(), fin);
  // At least one integer digit: pad with zeros up to escala + 1 digits.
  while (fin - ini < static_cast<std::ptrdiff_t>(escala_()) + 1) *--ini = '0';
  if (negativo_()) destino.push_back('-');
  const std::size_t n = static_cast<std::size_t>(fin - ini);
  if (escala_() == 0) {
    destino.append(ini, n);
    return;
  }
  destino.append(ini, n - escala_());
  destino.push_back('.');
  destino.append(fin - escala_(), escala_());
}

std::string Decimal::a_texto() const {
  std::string s;
  escribir(s);
  return s;
}

// ---------------------------------------------------------------------------
// Comparison
// ---------------------------------------------------------------------------

std::strong_ordering Decimal::comparar(const Decimal& a, const Decimal& b) noexcept {
  const bool na = a.es_negativo(), nb = b.es_negativo();
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  const auto m = comparar_magnitud(a.mantisa_(), a.escala_(), b.mantisa_(), b.escala_());
  if (!na) return m;
  return 0 <=> m;
}

// ---------------------------------------------------------------------------
// Arithmetic
// ---------------------------------------------------------------------------

Resultado<Decimal> Decimal::sumar_general(const Decimal& otro) const {
  const bool misma_senal = es_negativo() == otro.es_negativo();
  const std::uint32_t escala = std::max(escala_(), otro.escala_());
  const u128 pa = POT10[escala - escala_()], pb = POT10[escala - otro.escala_()];

  // Fast path: both aligned mantissas below 2^127, so that neither the
  // alignment nor the sum can pass 128 bits.
  if (mantisa_() < LIMITE_ALINEADO[escala - escala_()] && otro.mantisa_() < LIMITE_ALINEADO[escala - otro.escala_()]) {
    const u128 a = mantisa_() * pa, b = otro.mantisa_() * pb;
    u128 m;
    bool negativo;
    if (misma_senal) {
      m = a + b;
      negativo = es_negativo();
    } else if (a >= b) {
      m = a - b;
      negativo = es_negativo();
    } else {
      m = b - a;
      negativo = otro.es_negativo();
    }
    if (m <= MAX) return Decimal(m, escala, negativo && m != 0);
    auto r = ajustar(Truncado{m, escala, 0, false}, negativo);
    if (!r) return falla(std::move(r.error()));
    return Decimal(r->mantisa, r->escala, r->negativo);
  }

  Ancho a = Ancho::producto(mantisa_(), pa), b = Ancho::producto(otro.mantisa_(), pb);
  bool negativo = es_negativo();
  if (misma_senal) {
    a.sumar(b);
  } else if (a >= b) {
    a.restar(b);
  } else {
    b.restar(a);
    a = b;
    negativo = otro.es_negativo();
  }
  auto r = ajustar_ancho(a, escala, negativo);
  if (!r) return falla(std::move(r.error()));
  return Decimal(r->mantisa, r->escala, r->negativo);
}


Resultado<Decimal> Decimal::multiplicar_general(const Decimal& otro) const {
  const bool negativo = es_negativo() != otro.es_negativo();
  const std::int64_t escala = static_cast<std::int64_t>(escala_()) + otro.escala_();
  constexpr u128 LIMITE_64 = static_cast<u128>(1) << 64;
  if (mantisa_() < LIMITE_64 && otro.mantisa_() < LIMITE_64) {
    const u128 m = mantisa_() * otro.mantisa_();
    if (m <= MAX && escala <= ESCALA_MAX) {
      return Decimal(m, static_cast<std::uint32_t>(escala), negativo && m != 0);
    }
    auto r = ajustar(Truncado{m, escala, 0, false}, negativo);
    if (!r) return falla(std::move(r.error()));
    return Decimal(r->mantisa, r->escala, r->negativo);
  }
  u128 m = 0;
  if (!__builtin_mul_overflow(mantisa_(), otro.mantisa_(), &m)) {
    // The product fits in 128 bits: the wide rounding would come to the same.
    auto r = ajustar(Truncado{m, escala, 0, false}, negativo);
    if (!r) return falla(std::move(r.error()));
    return Decimal(r->mantisa, r->escala, r->negativo);
  }
  auto r = ajustar_ancho(Ancho::producto(mantisa_(), otro.mantisa_()), escala, negativo);
  if (!r) return falla(std::move(r.error()));
  return Decimal(r->mantisa, r->escala, r->negativo);
}

bool Decimal::dividir_directo(const Decimal& otro, Decimal& r) const noexcept {
  // The quotient at 29 decimals in one division, then rounded as the
  // digit-by-digit loop of `dividir` rounds it. An exact quotient keeps the
  // decimals it needs and none of the zeros after them, never fewer than
  // the dividend's scale minus the divisor's.
  const u128 d = otro.mantisa_();
  if (d == 0 || (d >> 64) != 0) return false;
  const std::int64_t escala = static_cast<std::int64_t>(escala_()) - otro.escala_();
  const bool negativo = es_negativo() != otro.es_negativo();
  if (mantisa_() == 0) {
    r = Decimal(0, static_cast<std::uint32_t>(std::max<std::int64_t>(escala, 0)), false);
    return true;
  }
  if (escala < -9) return false;
  const std::size_t extra = static_cast<std::size_t>(29 - escala);
  if (mantisa_() > TOPE_ESCALAR[extra]) return false;
  std::uint64_t resto = 0;
  u128 q = dividir_64(mantisa_() * POT10[extra], static_cast<std::uint64_t>(d), resto);
  std::int64_t e = 29;
  if (resto == 0) {
    const std::int64_t minima = std::max<std::int64_t>(escala, 0);
    std::uint64_t cifra = 0;
    while (e > minima) {
      const u128 sin_cifra = entre_pot10(q, 1, cifra);
      if (cifra != 0) break;
      q = sin_cifra;
      --e;
    }
  }
  auto res = ajustar(Truncado{q, e, 0, resto != 0}, negativo);
  if (!res) return false;
  r = Decimal(res->mantisa, res->escala, res->negativo);
  return true;
}

bool Decimal::multiplicar_redondeado(const Decimal& otro, std::uint32_t decimales, Decimal& r) const noexcept {
  u128 m = 0;
  if (__builtin_mul_overflow(mantisa_(), otro.mantisa_(), &m)) return false;
  const bool negativo = es_negativo() != otro.es_negativo();
  std::int64_t escala = static_cast<std::int64_t>(escala_()) + otro.escala_();
  if (escala > ESCALA_MAX || m > MAX) {
    // As `multiplicar` fits the product: the digits that must go at once,
    // then half to even; its rarer paths (an integer part that does not fit,
    // a rounding up from the largest mantissa) are left to it.
    std::int64_t k = std::max<std::int64_t>(escala - ESCALA_MAX, 0);
    while (k < escala && sobra_tras(m, k)) ++k;
    if (k == 0 || k > 38) return false;
    // Both roundings at once, where that gives their digits: with the part
    // the two drop (below 10^total) more than 10^k away from half of
    // 10^total, the first rounding cannot move the rest onto or past the
    // half. The first rounding's result must stay below MAX, where
    // `multiplicar` would take one digit more.
    const std::int64_t total = escala - static_cast<std::int64_t>(decimales);
    const bool bajo_max =
        k >= static_cast<std::int64_t>(UMBRAL_MAX.size()) || m < UMBRAL_MAX[static_cast<std::size_t>(k)];
    if (total > k && total <= 38 && bajo_max) {
      u128 resto = 0;
      const u128 q = entre_pot10_ancho(m, static_cast<unsigned>(total), resto);
      const u128 mitad = POT10[static_cast<std::size_t>(total)] / 2, margen = POT10[static_cast<std::size_t>(k)];
      if (resto + margen < mitad || resto >= mitad + margen) {
        const u128 v = resto >= mitad ? q + 1 : q;
        r = Decimal(v, decimales, negativo && v != 0);
        return true;
      }
    }
    u128 r = 0;
    const u128 q = entre_pot10_ancho(m, static_cast<unsigned>(k), r);
    if (q > MAX) return false;
    const u128 mitad = POT10[static_cast<std::size_t>(k)] / 2;
    if (r > mitad || (r == mitad && (q & 1) != 0)) {
      if (q == MAX) return false;
      m = q + 1;
    } else {
      m = q;
    }
    escala -= k;
  }
  if (escala > static_cast<std::int64_t>(decimales)) {
    // q <= MAX / 10 before a rounding up
    m = cociente_redondeado(m, static_cast<unsigned>(escala - decimales), Modo::MitadPar);
    escala = decimales;
  }
  r = Decimal(m, static_cast<std::uint32_t>(escala), negativo && m != 0);
  return true;
}

Resultado<Decimal> Decimal::dividir(const Decimal& otro) const {
  if (otro.mantisa_() == 0) return falla(TEXTO_DIVISION_CERO);
  const bool negativo = es_negativo() != otro.es_negativo();
  std::int64_t escala = static_cast<std::int64_t>(escala_()) - otro.escala_();
  if (mantisa_() == 0) return Decimal(0, static_cast<std::uint32_t>(std::max<std::int64_t>(escala, 0)), false);

  const u128 d = otro.mantisa_();
  // Most divisors fit in 64 bits: then the hardware division does it.
  const bool d_64 = (d >> 64) == 0;
  const auto dividir_d = [d, d_64](u128 n, u128& resto) -> u128 {
    if (!d_64) {
      resto = n % d;
      return n / d;
    }
    std::uint64_t r64 = 0;
    const u128 q = dividir_64(n, static_cast<std::uint64_t>(d), r64);
    resto = r64;
    return q;
  };
  {
    Decimal directo;
    if (dividir_directo(otro, directo)) return directo;
  }

  u128 r = 0;
  u128 q = dividir_d(mantisa_(), r);  // r < d < 2^96, so r × 10^9 stays below 2^128

  // Integer digits still owed when the divisor has more decimals.
  while (escala < 0) {
    const std::int64_t k = std::min<std::int64_t>(-escala, 9);
    const u128 p = POT10[static_cast<std::size_t>(k)];
    u128 resto = 0;
    const u128 nuevo = q * p + dividir_d(r * p, resto);  // q <= MAX and p <= 10^9: no wrap
    if (nuevo > MAX) return falla(TEXTO_DESBORDAMIENTO);
    q = nuevo;
    r = resto;
    escala += k;
  }

  // Further decimals while a remainder is left and the mantissa holds them:
  // nine at a time where that surely fits, then one by one.
  while (r != 0 && escala + 9 <= ESCALA_MAX) {
    constexpr u128 P9 = 1'000'000'000;
    u128 resto = 0;
    const u128 nuevo = q * P9 + dividir_d(r * P9, resto);
    if (nuevo > MAX) break;
    q = nuevo;
    r = resto;
    escala += 9;
    if (r == 0) {
      // The remainder ran out inside this group: its trailing zeros are not
      // decimals of the quotient (the last digit taken before is non-zero).
      while (q % 10 == 0 && escala > 0) {
        q /= 10;
        --escala;
      }
    }
  }
  Truncado t{q, escala, 0, false};
  while (r != 0) {
    u128 siguiente = 0;
    const unsigned digito = static_cast<unsigned>(dividir_d(r * 10, siguiente));
    const u128 nuevo = q * 10 + digito;
    if (escala == ESCALA_MAX || nuevo > MAX) {
      t = Truncado{q, escala, digito, siguiente != 0};
      break;
    }
    q = nuevo;
    r = siguiente;
    ++escala;
    t = Truncado{q, escala, 0, false};
  }
  auto res = ajustar(t, negativo);
  if (!res) return falla(std::move(res.error()));
  return Decimal(res->mantisa, res->escala, res->negativo);
}

// ---------------------------------------------------------------------------
// Rounding and scale
// ---------------------------------------------------------------------------

namespace {
Partes redondear_partes(u128 mantisa, std::uint32_t escala, bool negativo, std::uint32_t decimales,
                        Modo modo) {
  // q <= MAX / 10 before a rounding up, so the result always fits.
  const u128 q = cociente_redondeado(mantisa, escala - decimales, modo);
  return Partes{q, decimales, negativo && q != 0};
}
}  // namespace

Decimal Decimal::redondear(std::uint32_t decimales) const {
  if (escala_() <= decimales) return *this;
  const Partes p = redondear_partes(mantisa_(), escala_(), negativo_(), decimales, Modo::MitadPar);
  return Decimal(p.mantisa, p.escala, p.negativo);
}

Decimal Decimal::redondear_lejos_de_cero(std::uint32_t decimales) const {
  if (escala_() <= decimales) return *this;
  const Partes p = redondear_partes(mantisa_(), escala_(), negativo_(), decimales, Modo::MitadLejos);
  return Decimal(p.mantisa, p.escala, p.negativo);
}

Resultado<Decimal> Decimal::con_escala(std::uint32_t escala) const {
  if (escala > ESCALA_MAX) return falla(TEXTO_ESCALA);
  if (escala < escala_()) return redondear(escala);
  const u128 p = POT10[escala - escala_()];
  if (mantisa_() > MAX / p) return falla(TEXTO_DESBORDAMIENTO);
  return Decimal(mantisa_() * p, escala, negativo_());
}

Decimal Decimal::normalizado() const {
  u128 m = mantisa_();
  std::uint32_t e = escala_();
  while (e > 0 && m % 10 == 0) {
    m /= 10;
    --e;
  }
  return Decimal(m, e, negativo_());
}

Decimal Decimal::negado() const { return Decimal(mantisa_(), escala_(), mantisa_() != 0 && !negativo_()); }

Decimal Decimal::absoluto() const { return Decimal(mantisa_(), escala_(), false); }

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

Resultado<std::int64_t> Decimal::a_entero() const {
  const u128 q = mantisa_() / POT10[escala_()];
  constexpr u128 TOPE = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
  if (es_negativo()) {
    if (q > TOPE + 1) return falla("Número fuera del rango entero");
    if (q == TOPE + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(q);
  }
  if (q > TOPE) return falla("Número fuera del rango entero");
  return static_cast<std::int64_t>(q);
}

double Decimal::a_double() const {
  // Through the text, so that the result is the double nearest the value.
  std::string s;
  escribir(s);
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

}  // namespace librerias
