#pragma once
// Decimal: the exact decimal number of every amount, quantity and rate.
//
// A sign, a 96-bit unsigned mantissa and a scale of 0 to 28: the value is
// (-1)^signo × mantisa / 10^escala. The scale is part of the value's text
// (12.50 keeps two decimals) but not of its identity: 1.0 == 1.00.
//
// Arithmetic is exact while the result fits. A result whose mantissa does not
// fit at its natural scale is rounded half-to-even to fewer decimals until it
// fits; only a result whose integer part cannot fit is an overflow error.
// A zero that arithmetic produces carries no minus sign. Money never touches
// `double`; `desde_double` exists only for JSON numbers with a fraction.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "librerias/resultado.hpp"

namespace librerias {

__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

class Decimal {
 public:
  static constexpr std::uint32_t ESCALA_MAX = 28;
  /// 2^96 - 1, the largest mantissa.
  static constexpr u128 MANTISA_MAX = (static_cast<u128>(1) << 96) - 1;

  /// Zero with scale 0.
  constexpr Decimal() = default;
  /// From an integer, scale 0.
  constexpr Decimal(std::int64_t entero)  // NOLINT: implicit on purpose
      : Decimal(entero < 0 ? static_cast<u128>(-(entero + 1)) + 1 : static_cast<u128>(entero), 0, entero < 0) {}

  /// Builds from parts; fails when the mantissa or the scale is out of range.
  static Resultado<Decimal> desde_partes(u128 mantisa, std::uint32_t escala, bool negativo);

  /// Parses plain text: optional sign, digits, optional "." and fraction.
  /// Falls back to scientific notation ("1.5E3" is 1500, "-2.5e-3" is -0.0025).
  static Resultado<Decimal> desde_texto(std::string_view texto);
  /// Plain positional text only (no exponent form).
  static Resultado<Decimal> desde_texto_plano(std::string_view texto);
  /// Scientific notation only: a decimal text, "e" or "E", a signed exponent.
  static Resultado<Decimal> desde_texto_cientifico(std::string_view texto);
  /// Through the shortest decimal text that reads back as the same double:
  /// 1.10 gives 1.1. Fails on NaN, infinities and values beyond the range.
  static Resultado<Decimal> desde_double(double valor);

  /// The text form: optional "-", integer digits (at least one) and, when the
  /// scale is not 0, "." and exactly `escala()` digits. Never an exponent.
  /// The "-" follows the stored sign: a zero read as "-0.00" is written back
  /// as "-0.00" (arithmetic and rounding never make such a zero).
  std::string a_texto() const;
  /// Appends the text form to `destino` (no temporary string).
  void escribir(std::string& destino) const;

  Resultado<Decimal> sumar(const Decimal& otro) const {
    Decimal r;
    if (sumar_directo(otro, r)) [[likely]]
      return r;
    return sumar_general(otro);
  }
  Resultado<Decimal> restar(const Decimal& otro) const {
    Decimal r;
    if (restar_directo(otro, r)) [[likely]]
      return r;
    return sumar_general(otro.negado());
  }
  Resultado<Decimal> multiplicar(const Decimal& otro) const {
    Decimal r;
    if (multiplicar_directo(otro, r)) [[likely]]
      return r;
    return multiplicar_general(otro);
  }

  /// The common cases of `sumar`, `restar` and `multiplicar`, where the
  /// result is exact and cannot overflow, without a Resultado around it:
  /// true with the result in `r` (the very value the operation gives);
  /// false, `r` untouched, where the operation itself must decide.
  bool sumar_directo(const Decimal& otro, Decimal& r) const noexcept {
    if (sumar_positivos(otro, r)) [[likely]]
      return true;
    if (escala_() != otro.escala_() || mantisa_() >= LIMITE_RAPIDO || otro.mantisa_() >= LIMITE_RAPIDO) return false;
    r = sumar_rapido(otro.mantisa_(), otro.es_negativo());
    return true;
  }
  bool restar_directo(const Decimal& otro, Decimal& r) const noexcept {
    if (restar_positivos(otro, r)) [[likely]]
      return true;
    if (escala_() != otro.escala_() || mantisa_() >= LIMITE_RAPIDO || otro.mantisa_() >= LIMITE_RAPIDO) return false;
    r = sumar_rapido(otro.mantisa_(), otro.mantisa_() != 0 && !otro.negativo_());
    return true;
  }
  /// The most common case of all: both not below zero, of one scale and
  /// below 2^95 (and, to subtract, `otro` not above this). The stored forms
  /// add up or subtract as they are, sign and scale in place.
  bool sumar_positivos(const Decimal& otro, Decimal& r) const noexcept {
    if (!misma_escala_positivos(otro)) return false;
    r.bits_ = bits_ + (otro.bits_ & MANTISA_MAX);
    return true;
  }
  bool restar_positivos(const Decimal& otro, Decimal& r) const noexcept {
    if (!misma_escala_positivos(otro) || bits_ < otro.bits_) return false;
    r.bits_ = bits_ - (otro.bits_ & MANTISA_MAX);
    return true;
  }
  bool multiplicar_directo(const Decimal& otro, Decimal& r) const noexcept {
    // Both below 2^48: the product is below 2^96 and needs no rounding
    // while the scales add up to at most 28.
    if (mantisa_() >= LIMITE_PRODUCTO || otro.mantisa_() >= LIMITE_PRODUCTO || escala_() + otro.escala_() > ESCALA_MAX)
      return false;
    const u128 m = mantisa_() * otro.mantisa_();
    r = Decimal(m, escala_() + otro.escala_(), es_negativo() != otro.es_negativo() && m != 0);
    return true;
  }
  /// Fails with a division-by-zero text when `otro` is zero.
  Resultado<Decimal> dividir(const Decimal& otro) const;

  /// The quotient `dividir` gives, for a divisor that fits in 64 bits and
  /// a dividend that fits in 128 once carried to 29 decimals, without a
  /// Resultado: true with the quotient in `r`; false, `r` untouched, where
  /// `dividir` itself must decide (any other operands, a zero divisor, an
  /// overflow).
  bool dividir_directo(const Decimal& otro, Decimal& r) const noexcept;
  /// `multiplicar(otro)` rounded to `decimales` places half to even, the
  /// very value of the two steps (the product first rounded to fit, as
  /// `multiplicar` rounds it), for a product that fits in 128 bits: true
  /// with the result in `r`; false, `r` untouched, where the operations
  /// themselves must decide.
  bool multiplicar_redondeado(const Decimal& otro, std::uint32_t decimales, Decimal& r) const noexcept;

  /// Rounds to `decimales` places, half to even. Never pads: a value with
  /// that many decimals or fewer is returned unchanged.
  Decimal redondear(std::uint32_t decimales) const;
  /// Rounds to `decimales` places, half away from zero. Never pads.
  Decimal redondear_lejos_de_cero(std::uint32_t decimales) const;
  /// Sets the scale exactly: pads with zeros or rounds half to even.
  /// Fails when padding would overflow the mantissa or the scale is over 28.
  Resultado<Decimal> con_escala(std::uint32_t escala) const;
  /// Removes trailing fraction zeros (1.500 gives 1.5).
  Decimal normalizado() const;

  Decimal negado() const;
  Decimal absoluto() const;

  bool es_cero() const noexcept { return mantisa_() == 0; }
  /// True for values below zero (a zero is never negative).
  bool es_negativo() const noexcept { return negativo_() && mantisa_() != 0; }
  /// The sign bit as stored (a parsed "-0" keeps it).
  bool signo() const noexcept { return negativo_(); }
  std::uint32_t escala() const noexcept { return escala_(); }
  u128 mantisa() const noexcept { return mantisa_(); }
  /// The stored form: two values with the same bits have the same digits,
  /// scale and sign (1.0 and 1.00 differ here, unlike with ==).
  u128 bits() const noexcept { return bits_; }

  /// The integer part, truncated toward zero, when it fits in 64 bits.
  Resultado<std::int64_t> a_entero() const;
  /// An approximation for display math and charts; never for money.
  double a_double() const;

  /// Two values without a sign bit at one scale compare as their stored
  /// forms; the rest out of line.
  friend bool operator==(const Decimal& a, const Decimal& b) noexcept {
    if (a.positivos_misma_escala(b)) return a.bits_ == b.bits_;
    return comparar(a, b) == std::strong_ordering::equal;
  }
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept {
    if (a.positivos_misma_escala(b))
      return a.bits_ < b.bits_ ? std::strong_ordering::less
                               : (a.bits_ == b.bits_ ? std::strong_ordering::equal : std::strong_ordering::greater);
    return comparar(a, b);
  }

 private:
  constexpr Decimal(u128 mantisa, std::uint32_t escala, bool negativo)
      : bits_(mantisa | static_cast<u128>(escala) << 96 | static_cast<u128>(negativo) << 127) {}

  /// Mantissas below 2^95: the sum of two at one scale always fits.
  static constexpr u128 LIMITE_RAPIDO = static_cast<u128>(1) << 95;
  /// Mantissas below 2^48: the product of two always fits.
  static constexpr u128 LIMITE_PRODUCTO = static_cast<u128>(1) << 48;

  /// Both without a sign bit and of one scale.
  constexpr bool positivos_misma_escala(const Decimal& otro) const noexcept {
    return (bits_ >> 96) == (otro.bits_ >> 96) && (bits_ >> 127) == 0;
  }
  static std::strong_ordering comparar(const Decimal& a, const Decimal& b) noexcept;

  /// Both not below zero (sign bits clear), of one scale and with
  /// mantissas below LIMITE_RAPIDO.
  constexpr bool misma_escala_positivos(const Decimal& otro) const noexcept {
    constexpr u128 SIGNO_Y_TOPE = static_cast<u128>(1) << 127 | LIMITE_RAPIDO;
    return ((bits_ | otro.bits_) & SIGNO_Y_TOPE) == 0 && (bits_ >> 96) == (otro.bits_ >> 96);
  }

  /// The sum with a value of the same scale, both mantissas below
  /// LIMITE_RAPIDO: exact, nothing to round.
  Decimal sumar_rapido(u128 otra, bool otra_negativa) const {
    const bool neg = es_negativo();
    u128 m;
    bool negativo;
    if (neg == otra_negativa) {
      m = mantisa_() + otra;
      negativo = neg;
    } else if (mantisa_() >= otra) {
      m = mantisa_() - otra;
      negativo = neg;
    } else {
      m = otra - mantisa_();
      negativo = otra_negativa;
    }
    return Decimal(m, escala_(), negativo && m != 0);
  }
  Resultado<Decimal> sumar_general(const Decimal& otro) const;
  Resultado<Decimal> multiplicar_general(const Decimal& otro) const;

  // The mantissa in the low 96 bits, the scale in the 8 above them and the
  // sign in the top bit: 16 bytes, which travel in two registers.
  constexpr u128 mantisa_() const noexcept { return bits_ & MANTISA_MAX; }
  constexpr std::uint32_t escala_() const noexcept { return static_cast<std::uint32_t>(bits_ >> 96) & 0xFF; }
  constexpr bool negativo_() const noexcept { return (bits_ >> 127) != 0; }

  u128 bits_ = 0;
};

}  // namespace librerias
