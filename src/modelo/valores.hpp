#pragma once
// The JSON form of every plain value kind: the trait `modelo::Json<T>` with
// one reader and one writer per type, and the key kinds of the maps.
//
//   bool                         true / false                     "a boolean"
//   int8..int64, uint8..uint64   plain integer numbers            "i32", "u64", …
//   float                        any number, written shortest     "f32"
//   std::string                  a string                         "a string"
//   librerias::Decimal           a string at its own scale; reads strings,
//                                integers and other numbers       "a Decimal type …"
//   tiempo::Fecha                "%Y-%m-%d"                       "a formatted date string"
//   tiempo::Hora                 "%H:%M:%S[.fff|.ffffff|.fffffffff]" "a formatted time string"
//   tiempo::FechaHora            "%Y-%m-%d %H:%M:%S" (date-time carried as text)
//   std::optional<T>             null or T
//   std::vector<T>               an array                          "a sequence"
//   std::pair<A,B>, std::tuple<A,B,C>  an array of exactly 2 / 3   "a tuple of size N"
//   librerias::MapaOrdenado<K,V> an object, in insertion order     "a map"
//                                K: int32_t, uint8_t, std::string or a unit
//                                enumeration (its names as keys)
//   ValorJson                    any JSON value, kept as its text
//
// Records and enumerations get their `Json<T>` from their descriptors
// (registro.hpp). A reader writes into a freshly value-initialised object.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/json_escritor.hpp"
#include "modelo/json_lector.hpp"

namespace modelo {

/// The JSON form of a type: `static bool leer(Lector&, T&)` and
/// `static void escribir(Escritor&, const T&)`.
///
/// Partial specializations choose by `std::enable_if_t` on the second
/// parameter, not by requires-clauses: g++ 12 gives the specializations of a
/// template with two or more constrained partial specializations internal
/// linkage, so no reader could be compiled once and shared between units.
template <class T, class = void>
struct Json;

/// Any JSON value, kept as the exact text it had in the input (a ticket
/// template the cloud sends, for instance). Written back as is; an empty
/// text is written as null.
struct ValorJson {
  std::string texto;
  friend bool operator==(const ValorJson&, const ValorJson&) = default;
};

namespace detalle {

template <class T>
inline constexpr bool es_entero_json =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
    !std::is_same_v<T, wchar_t>;

template <class T>
constexpr std::string_view nombre_entero() {
  if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
  else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
  else if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  else if constexpr (std::is_signed_v<T>) return sizeof(T) == 8 ? "i64" : "i32";
  else return sizeof(T) == 8 ? "u64" : "u32";
}

/// Checks an integer token against the range of T and stores it. On a
/// fraction, an exponent or -0: invalid type; out of range: invalid value.
template <class T>
bool entero_de_numero(Lector& l, const Numero& n, T& destino) {
  constexpr std::string_view esperado = nombre_entero<T>();
  if (!n.entero) return l.error_tipo_numero(n, esperado);
  if (!n.desborda) {
    if (!n.negativo) {
      if (n.magnitud <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        destino = static_cast<T>(n.magnitud);
        return true;
      }
    } else if constexpr (std::is_signed_v<T>) {
      constexpr std::uint64_t limite =
          static_cast<std::uint64_t>(-(std::numeric_limits<T>::min() + 1)) + 1;
      if (n.magnitud <= limite) {
        destino = static_cast<T>(-static_cast<std::int64_t>(n.magnitud - 1) - 1);
        return true;
      }
    }
  }
  return l.error_valor(Lector::describir_numero(n), esperado);
}

template <class T>
struct EsOptional : std::false_type {};
template <class T>
struct EsOptional<std::optional<T>> : std::true_type {
  using Interior = T;
};

}  // namespace detalle

// --- scalars -----------------------------------------------------------------

template <>
struct Json<bool> {
  static bool leer(Lector& l, bool& v) { return l.leer_booleano(v); }
  static void escribir(Escritor& e, bool v) { e.booleano(v); }
};

template <class T>
struct Json<T, std::enable_if_t<detalle::es_entero_json<T>>> {
  static bool leer(Lector& l, T& v) {
    Numero n;
    if (!l.leer_numero(n, detalle::nombre_entero<T>())) return false;
    return detalle::entero_de_numero(l, n, v);
  }
  static void escribir(Escritor& e, T v) { e.entero(v); }
};

template <>
struct Json<float> {
  static bool leer(Lector& l, float& v);
  static void escribir(Escritor& e, float v) { e.flotante(v); }
};

template <>
struct Json<std::string> {
  static bool leer(Lector& l, std::string& v) { return l.leer_texto(v); }
  static void escribir(Escritor& e, const std::string& v) { e.texto(v); }
};

template <>
struct Json<librerias::Decimal> {
  static bool leer(Lector& l, librerias::Decimal& v);
  static void escribir(Escritor& e, const librerias::Decimal& v);
};

template <>
struct Json<librerias::tiempo::Fecha> {
  static bool leer(Lector& l, librerias::tiempo::Fecha& v);
  static void escribir(Escritor& e, const librerias::tiempo::Fecha& v);
};

template <>
struct Json<librerias::tiempo::Hora> {
  static bool leer(Lector& l, librerias::tiempo::Hora& v);
  static void escribir(Escritor& e, const librerias::tiempo::Hora& v);
};

/// A configured time of day, as a field adapter: written as any time, read
/// with seconds 0..59 only (no leap second: a clock setting never names one).
struct HoraDelDia {
  static bool leer(Lector& l, librerias::tiempo::Hora& v);
  static void escribir(Escritor& e, const librerias::tiempo::Hora& v) { Json<librerias::tiempo::Hora>::escribir(e, v); }
};
inline constexpr HoraDelDia hora_del_dia{};

/// The date-time carried as text: "%Y-%m-%d %H:%M:%S", no fraction, no zone.
template <>
struct Json<librerias::tiempo::FechaHora> {
  static bool leer(Lector& l, librerias::tiempo::FechaHora& v);
  static void escribir(Escritor& e, const librerias::tiempo::FechaHora& v);
};

template <>
struct Json<ValorJson> {
  static bool leer(Lector& l, ValorJson& v);
  static void escribir(Escritor& e, const ValorJson& v) {
    if (v.texto.empty()) e.nulo();
    else e.crudo(v.texto);
  }
};

// --- optional values, lists, pairs and triples -------------------------------

template <class T>
struct Json<std::optional<T>> {
  static bool leer(Lector& l, std::optional<T>& v) {
    if (l.mirar() == Siguiente::nulo) {
      v.reset();
      return l.leer_nulo("");
    }
    return Json<T>::leer(l, v.emplace());
  }
  static void escribir(Escritor& e, const std::optional<T>& v) {
    if (v) Json<T>::escribir(e, *v);
    else e.nulo();
  }
};

template <class T, class A>
struct Json<std::vector<T, A>> {
  static bool leer(Lector& l, std::vector<T, A>& v) {
    if (!l.abrir_lista("a sequence")) return false;
    bool primero = true;
    for (;;) {
      bool hay = false;
      if (!l.siguiente_elemento(hay, primero)) return false;
      if (!hay) return true;
      if (!Json<T>::leer(l, v.emplace_back())) return false;
    }
  }
  static void escribir(Escritor& e, const std::vector<T, A>& v) {
    e.caracter('[');
    bool primero = true;
    for (const auto& x : v) {
      if (!primero) e.caracter(',');
      primero = false;
      Json<T>::escribir(e, x);
    }
    e.caracter(']');
  }
};

namespace detalle {
template <class Tupla, std::size_t... I>
bool leer_tupla(Lector& l, Tupla& t, std::index_sequence<I...>) {
  constexpr std::size_t N = sizeof...(I);
  constexpr std::string_view esperado = N == 2 ? "a tuple of size 2" : "a tuple of size 3";
  if (!l.abrir_lista(esperado)) return false;
  bool ok = true;
  bool primero = true;
  // Reads element I, or fails with invalid length I when the array ended.
  auto uno = [&](auto& elemento, std::size_t i) {
    bool hay = false;
    if (!l.siguiente_elemento(hay, primero)) return false;
    if (!hay) return l.error_longitud(i, esperado);
    return Json<std::remove_cvref_t<decltype(elemento)>>::leer(l, elemento);
  };
  ok = (uno(std::get<I>(t), I) && ...);
  return ok && l.cerrar_lista_fija();
}
template <class Tupla, std::size_t... I>
void escribir_tupla(Escritor& e, const Tupla& t, std::index_sequence<I...>) {
  e.caracter('[');
  ((e.crudo(I == 0 ? "" : ","),
    Json<std::remove_cvref_t<std::tuple_element_t<I, Tupla>>>::escribir(e, std::get<I>(t))),
   ...);
  e.caracter(']');
}
}  // namespace detalle

template <class A, class B>
struct Json<std::pair<A, B>> {
  static bool leer(Lector& l, std::pair<A, B>& v) {
    return detalle::leer_tupla(l, v, std::make_index_sequence<2>{});
  }
  static void escribir(Escritor& e, const std::pair<A, B>& v) {
    detalle::escribir_tupla(e, v, std::make_index_sequence<2>{});
  }
};

template <class... T>
struct Json<std::tuple<T...>, std::enable_if_t<sizeof...(T) == 2 || sizeof...(T) == 3>> {
  static bool leer(Lector& l, std::tuple<T...>& v) {
    return detalle::leer_tupla(l, v, std::index_sequence_for<T...>{});
  }
  static void escribir(Escritor& e, const std::tuple<T...>& v) {
    detalle::escribir_tupla(e, v, std::index_sequence_for<T...>{});
  }
};

// --- maps ----------------------------------------------------------------------

/// The key kind of a map: `static bool leer(Lector&, bool& hay, bool&
/// primero, K&)` reads one member's key (`hay` false after "}") up to and
/// including its ":";
/// `static void escribir(Escritor&, const K&)` writes the quoted key.
template <class K, class = void>
struct ClaveJson;

/// Text keys: any key string, the empty one included, verbatim.
template <>
struct ClaveJson<std::string> {
  static bool leer(Lector& l, bool& hay, bool& primero, std::string& k) {
    std::string_view v;
    if (!l.siguiente_clave(hay, primero, v) || !hay) return !l.fallo();
    k.assign(v);
    return l.dos_puntos();
  }
  static void escribir(Escritor& e, const std::string& k) { e.texto(k); }
};

/// Integer keys (signed 32-bit ids, unsigned 8-bit numbers): the key string
/// holds exactly a JSON integer literal.
template <class K>
struct ClaveJson<K, std::enable_if_t<std::is_same_v<K, std::int32_t> || std::is_same_v<K, std::uint8_t> ||
                                     std::is_same_v<K, std::int64_t> || std::is_same_v<K, std::uint32_t> ||
                                     std::is_same_v<K, std::uint64_t>>> {
  static bool leer(Lector& l, bool& hay, bool& primero, K& k) {
    if (!l.siguiente_clave_abierta(hay, primero) || !hay) return !l.fallo();
    Numero n;
    if (!l.leer_clave_numero(n)) return false;
    if (!detalle::entero_de_numero(l, n, k)) return false;
    return l.dos_puntos();
  }
  static void escribir(Escritor& e, K k) {
    e.caracter('"');
    e.entero(k);
    e.caracter('"');
  }
};

template <class K, class V>
struct Json<librerias::MapaOrdenado<K, V>> {
  static bool leer(Lector& l, librerias::MapaOrdenado<K, V>& m) {
    if (!l.abrir_objeto("a map")) return false;
    const bool exterior = l.profundidad() == 1;
    const std::size_t inicio = l.posicion();
    bool primero = true;
    for (;;) {
      bool hay = false;
      K clave{};
      if (!ClaveJson<K>::leer(l, hay, primero, clave)) return false;
      if (!hay) return true;
      // Each value is read in its place at the end of the table and looked
      // up after (its slot fetched meanwhile); a repeated key keeps its
      // first place and takes the later value.
      const auto pendiente = m.anexar_pendiente(std::move(clave));
      bool leido = false;
      try {
        leido = Json<V>::leer(l, *pendiente.valor);
      } catch (...) {
        m.descartar_pendiente();
        throw;
      }
      if (!leido) {
        m.descartar_pendiente();
        return false;
      }
      m.asentar_pendiente(pendiente);
      if (exterior && (m.size() == 1 || m.size() == MUESTRA)) reservar(l, m, l.posicion() - inicio);
    }
  }
  static void escribir(Escritor& e, const librerias::MapaOrdenado<K, V>& m) {
    e.caracter('{');
    bool primero = true;
    for (const auto& [k, v] : m) {
      if (!primero) e.caracter(',');
      primero = false;
      ClaveJson<K>::escribir(e, k);
      e.caracter(':');
      Json<V>::escribir(e, v);
    }
    e.caracter('}');
  }

 private:
  /// Entries whose mean length sizes the table a second time.
  static constexpr std::size_t MUESTRA = 64;

  /// The outermost map of a document is a whole table file: after its
  /// first entry, and again after `MUESTRA` entries (`leidos` bytes so
  /// far), the table is sized for the bytes left at the mean length per
  /// entry, so that a large table fills without regrowing. One first entry
  /// longer than most (an optional field set) would otherwise leave the
  /// table short and make it copy every entry once it passes that size.
  /// What it sets aside stays within twice the bytes left.
  static void reservar(const Lector& l, librerias::MapaOrdenado<K, V>& m, std::size_t leidos) {
    using Entrada = typename librerias::MapaOrdenado<K, V>::value_type;
    if (leidos == 0) return;
    const std::size_t resto = l.por_leer();
    std::size_t n = resto / leidos * m.size() + resto % leidos * m.size() / leidos;
    n += n / 16;
    n = std::min(n, 2 * resto / sizeof(Entrada));
    if (n > 1) m.reserve(m.size() + n);
  }
};

}  // namespace modelo
