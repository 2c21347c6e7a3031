#pragma once
// Declaring a record, an enumeration or a map for the JSON layer.
//
// Every record declares its JSON fields once, in declared order, with a
// descriptor function beside the struct (found by argument-dependent lookup).
// Both readers (`deserializar`, bytes; `deserializar_txt`, validated text) and
// the writer (`serializar`) work from it, with the system's error texts.
//
//   struct ContaArt {
//     std::int32_t id_art = 0;
//     std::string nom;
//     std::optional<std::string> nota;          // null / missing: absent
//     std::vector<std::int32_t> tipos;          // missing: empty list
//     std::int32_t id_cat = 0;                  // carried as "12"
//     librerias::Decimal cant;                  // working value: not in JSON
//   };
//   inline auto descriptor_json(const ContaArt*) {
//     return modelo::registro<ContaArt>("ContaArt",         // "struct ContaArt"
//         modelo::requerido("id_art", &ContaArt::id_art),
//         modelo::requerido("nom", &ContaArt::nom),
//         modelo::opcional("nota", &ContaArt::nota),
//         modelo::con_defecto("tipos", &ContaArt::tipos),   // the member's default
//         modelo::con_defecto("id_cat", &ContaArt::id_cat, modelo::entero_texto).valor(7));
//   }
//
// Field kinds:
//   requerido(n, &T::m [, adaptador])    missing key: "missing field `n`"
//   opcional(n, &T::m [, adaptador])     std::optional member; null or missing
//                                        key: absent; the array form must
//                                        still hold it (null is enough)
//   con_defecto(n, &T::m [, adaptador])  missing key or missing at the end of
//                                        the array: the value the member has
//                                        in T{}; `.valor(x)` names another
//   ….omitir_si_defecto()                written only when it differs from
//                                        its default (the rule of a field
//                                        written only when true / present)
// Adaptadores (values with a form of their own): `entero_texto` (an integer
// carried as a JSON string: "+7" reads, 7 is refused). Decimals, f32 (float),
// dates, times and date-times carried as text are plain member types. An
// adapter on a std::optional member applies to the value inside.
//
// A record whose every field has a default (the whole-record default) uses
// `modelo::registro_por_defecto<T>(…)`: every missing key takes the value of
// `modelo::por_defecto<T>()`, which is T{} unless the record declares
// `T valor_por_defecto(const T*)` beside its descriptor.
//
// Unit enumerations (values 0..N-1 in declared order):
//   enum class TipoNota : std::uint8_t { Manual, Sistema, Grupo };
//   constexpr auto descriptor_json(const TipoNota*) {
//     return modelo::enumeracion<TipoNota>("Manual", "Sistema", "Grupo");
//   }
// Enumerations whose every variant carries a value of one type, held as a tag
// and a value (see `Dispositivo` in enums.hpp):
//   return modelo::enumeracion_con_dato<Dispositivo>(&Dispositivo::tipo, &Dispositivo::id, "Imp", "Vid");
// Enumerations held as a std::variant (or a struct deriving from one), one
// name per alternative in order; an alternative deriving from
// `modelo::VarianteUnidad` is a variant without data:
//   struct Elemento : std::variant<CatMenu, ArtMenu> { using variant::variant; };
//   inline auto descriptor_json(const Elemento*) {
//     return modelo::variantes<Elemento>(modelo::variante("cat"),
//                                        modelo::variante("art", "struct variant"));
//   }
//
// Maps: a member of type `librerias::MapaOrdenado<K, V>` with K one of
// std::int32_t (signed 32-bit id), std::uint8_t, std::string or a unit
// enumeration (its names as keys, e.g. TipoArchivoNube). Nothing to declare;
// tablas.hpp names them TablaId<V>, TablaTexto<V>, TablaU8<V>, TablaNube<V>.
// Lists are std::vector, pairs and triples std::pair / std::tuple, any JSON
// value kept as its text `modelo::ValorJson` (valores.hpp lists every kind).
//
// Compile time: the reader and writer of a record are compiled once. The
// record's header ends with QUOVI_JSON_EXTERNO(ns::T) (at global scope, after
// its descriptor) and the header's own .cpp says QUOVI_JSON_INSTANCIA(ns::T);
// every other unit only calls them. A record without these lines (one local
// to a .cpp or a test) is compiled where it is used, as any template.
//
// A record with a JSON form of its own (no descriptor) defines its own
// `modelo::Json<T>` with `leer(Lector&, T&)` / `escribir(Escritor&, const T&)`
// and uses the building blocks below.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "librerias/resultado.hpp"
#include "modelo/valores.hpp"

namespace modelo {

// =============================================================================
// Adapters
// =============================================================================

/// The value's own JSON form.
struct Natural {
  template <class M>
  static bool leer(Lector& l, M& m) { return Json<M>::leer(l, m); }
  template <class M>
  static void escribir(Escritor& e, const M& m) { Json<M>::escribir(e, m); }
};

/// An integer carried as a JSON string of its decimal text.
struct EnteroTexto {
  template <class I>
  static bool leer(Lector& l, I& m);
  template <class I>
  static void escribir(Escritor& e, const I& m) {
    e.caracter('"');
    e.entero(m);
    e.caracter('"');
  }
};
inline constexpr EnteroTexto entero_texto{};

/// Parses the content of an integer carried as text, with the integer texts
/// of the system ("cannot parse integer from empty string", …).
Resultado<std::int64_t> entero_de_texto_con_signo(std::string_view t, std::int64_t min, std::int64_t max);
Resultado<std::uint64_t> entero_de_texto_sin_signo(std::string_view t, std::uint64_t max);

template <class I>
bool EnteroTexto::leer(Lector& l, I& m) {
  static_assert(detalle::es_entero_json<I>, "entero_texto is for integer members");
  std::string_view t;
  if (!l.leer_texto_vista(t, "a string")) return false;
  if constexpr (std::is_signed_v<I>) {
    auto r = entero_de_texto_con_signo(t, std::numeric_limits<I>::min(), std::numeric_limits<I>::max());
    if (!r) return l.error_en_ultimo(std::move(r.error()));
    m = static_cast<I>(*r);
  } else {
    auto r = entero_de_texto_sin_signo(t, std::numeric_limits<I>::max());
    if (!r) return l.error_en_ultimo(std::move(r.error()));
    m = static_cast<I>(*r);
  }
  return true;
}

namespace detalle {
template <class A, class M>
bool leer_con(Lector& l, M& m) {
  if constexpr (!std::is_same_v<A, Natural> && EsOptional<M>::value) {
    if (l.mirar() == Siguiente::nulo) {
      m.reset();
      return l.leer_nulo("");
    }
    return A::leer(l, m.emplace());
  } else {
    return A::leer(l, m);
  }
}
template <class A, class M>
void escribir_con(Escritor& e, const M& m) {
  if constexpr (!std::is_same_v<A, Natural> && EsOptional<M>::value) {
    if (m) A::escribir(e, *m);
    else e.nulo();
  } else {
    A::escribir(e, m);
  }
}
}  // namespace detalle

// =============================================================================
// Fields and records
// =============================================================================

enum class Clase : std::uint8_t {
  requerido,  // missing: missing field / invalid length
  opcional,   // missing key: absent; must be in the array form
  defecto,    // missing key or array value: its default
};

/// No explicit default value: the member keeps its value in T{}.
struct SinValor {};

template <class T, class M, class A, class D = SinValor, bool Omitir = false>
struct Campo {
  using Registro = T;
  using Miembro = M;
  using Adaptador = A;
  using Defecto = D;
  static constexpr bool omitir = Omitir;  // left out of the written object while at its default
  std::string_view nombre;  // the JSON key
  M T::*miembro;
  Clase clase;
  D defecto{};              // explicit default (SinValor: the member's own)

  /// This field's default is `v` (the field becomes defaulted).
  template <class V>
  Campo<T, M, A, M, Omitir> valor(V&& v) const {
    return Campo<T, M, A, M, Omitir>{nombre, miembro, Clase::defecto, M(std::forward<V>(v))};
  }
  /// Written only when its value differs from its default (needs ==).
  constexpr Campo<T, M, A, D, true> omitir_si_defecto() const {
    return Campo<T, M, A, D, true>{nombre, miembro, clase, defecto};
  }
};

template <class T, class M, class A = Natural>
constexpr Campo<T, M, A> requerido(std::string_view nombre, M T::*miembro, A = {}) {
  return {nombre, miembro, Clase::requerido};
}
template <class T, class M, class A = Natural>
constexpr Campo<T, std::optional<M>, A> opcional(std::string_view nombre, std::optional<M> T::*miembro, A = {}) {
  return {nombre, miembro, Clase::opcional};
}
template <class T, class M, class A = Natural>
constexpr Campo<T, M, A> con_defecto(std::string_view nombre, M T::*miembro, A = {}) {
  return {nombre, miembro, Clase::defecto};
}

template <class T, class... C>
struct DescRegistro {
  using Tipo = T;
  static constexpr std::size_t cantidad = sizeof...(C);
  std::string_view nombre;   // the name after "struct " in messages
  bool defecto_total;        // every field defaults from por_defecto<T>()
  std::tuple<C...> campos;
  bool salto_libre = false;  // undeclared keys' values skipped at any depth
};

template <class T, class... C>
constexpr DescRegistro<T, C...> registro(std::string_view nombre, C... campos) {
  static_assert((std::is_base_of_v<typename C::Registro, T> && ...), "a field of another record");
  return {nombre, false, std::tuple<C...>{campos...}};
}
/// A reply envelope: as `registro`, but the values under keys it does not
/// declare are walked without counting their depth against the reader's
/// limit (and without recursion), so a deep member beside the payload never
/// fails the reply. Inside the declared fields the limit stands.
template <class T, class... C>
constexpr DescRegistro<T, C...> registro_sobre(std::string_view nombre, C... campos) {
  static_assert((std::is_base_of_v<typename C::Registro, T> && ...), "a field of another record");
  return {nombre, false, std::tuple<C...>{campos...}, true};
}
template <class T, class... C>
constexpr DescRegistro<T, C...> registro_por_defecto(std::string_view nombre, C... campos) {
  static_assert((std::is_base_of_v<typename C::Registro, T> && ...), "a field of another record");
  return {nombre, true, std::tuple<C...>{campos...}};
}

// =============================================================================
// Enumerations
// =============================================================================

template <class E, std::size_t N>
struct DescEnum {
  std::array<std::string_view, N> nombres;  // in declared order: E(0), E(1), …
};
template <class E, class... S>
constexpr DescEnum<E, sizeof...(S)> enumeracion(S... nombres) {
  static_assert(std::is_enum_v<E>);
  return {{std::string_view(nombres)...}};
}

template <class T, class Tag, class V, std::size_t N>
struct DescEnumDato {
  Tag T::*etiqueta;                         // which variant (Tag(0..N-1))
  V T::*dato;                               // the value every variant carries
  std::array<std::string_view, N> nombres;
};
template <class T, class Tag, class V, class... S>
constexpr DescEnumDato<T, Tag, V, sizeof...(S)> enumeracion_con_dato(Tag T::*etiqueta, V T::*dato, S... nombres) {
  return {etiqueta, dato, {std::string_view(nombres)...}};
}

/// Base of the alternatives of a variant enumeration that carry no data.
struct VarianteUnidad {
  friend bool operator==(const VarianteUnidad&, const VarianteUnidad&) = default;
};

struct Variante {
  std::string_view nombre;
  std::string_view esperado_sin_dato = "newtype variant";  // for its bare name
};
constexpr Variante variante(std::string_view nombre, std::string_view esperado = "newtype variant") {
  return {nombre, esperado};
}

template <class V, std::size_t N>
struct DescVariantes {
  std::array<Variante, N> variantes;
};
template <class V, class... S>
constexpr DescVariantes<V, sizeof...(S)> variantes(S... v) {
  return {{v...}};
}

// =============================================================================
// Detection
// =============================================================================

namespace detalle {
template <class D, class T>
struct EsDescRegistro : std::false_type {};
template <class T, class... C>
struct EsDescRegistro<DescRegistro<T, C...>, T> : std::true_type {};
template <class D, class E>
struct EsDescEnum : std::false_type {};
template <class E, std::size_t N>
struct EsDescEnum<DescEnum<E, N>, E> : std::true_type {};
template <class D, class T>
struct EsDescEnumDato : std::false_type {};
template <class T, class Tag, class V, std::size_t N>
struct EsDescEnumDato<DescEnumDato<T, Tag, V, N>, T> : std::true_type {};
template <class D, class T>
struct EsDescVariantes : std::false_type {};
template <class T, std::size_t N>
struct EsDescVariantes<DescVariantes<T, N>, T> : std::true_type {};

template <class T>
using TipoDesc = std::remove_cvref_t<decltype(descriptor_json(static_cast<const T*>(nullptr)))>;
}  // namespace detalle

template <class T>
concept ConDescriptor = requires(const T* p) { descriptor_json(p); };
template <class T>
concept Registro = ConDescriptor<T> && detalle::EsDescRegistro<detalle::TipoDesc<T>, T>::value;
template <class T>
concept EnumUnidad = ConDescriptor<T> && detalle::EsDescEnum<detalle::TipoDesc<T>, T>::value;
template <class T>
concept EnumConDato = ConDescriptor<T> && detalle::EsDescEnumDato<detalle::TipoDesc<T>, T>::value;
template <class T>
concept EnumVariantes = ConDescriptor<T> && detalle::EsDescVariantes<detalle::TipoDesc<T>, T>::value;

/// The default value of a record: `valor_por_defecto(const T*)` when the
/// record declares one, else T{}.
template <class T>
T por_defecto() {
  if constexpr (requires(const T* p) { { valor_por_defecto(p) } -> std::convertible_to<T>; }) {
    return valor_por_defecto(static_cast<const T*>(nullptr));
  } else {
    return T{};
  }
}

namespace detalle {
/// The descriptor of T, built once.
template <class T>
[[gnu::always_inline]] inline const TipoDesc<T>& desc() {
  static const TipoDesc<T> d = descriptor_json(static_cast<const T*>(nullptr));
  return d;
}
}  // namespace detalle

// =============================================================================
// Lookups
// =============================================================================

/// The position of the field named `clave` in declared order, or the number
/// of fields for a key to be skipped. Exact comparison, case included.
/// `pista` is tried first: files written by this system hold the fields in
/// their declared order, so the field after the last one read is nearly
/// always the next.
template <Registro T>
std::size_t ident_campo(std::string_view clave, std::size_t pista = 0);

/// "unknown variant `x`, expected …" listing `nombres` in order.
std::string texto_variante_desconocida(std::string_view nombre, std::span<const std::string_view> nombres);

/// The position of the variant named `nombre`, or the unlisted-variant error
/// (without position).
template <class E>
  requires EnumUnidad<E> || EnumConDato<E> || EnumVariantes<E>
Resultado<std::size_t> ident_variante(std::string_view nombre);

/// The name of a unit variant.
template <EnumUnidad E>
std::string_view nombre_variante(E valor);

// =============================================================================
// Whole documents
// =============================================================================
// A nested value (the parts of a record with a form of its own) is read in
// place at the reader's position with `Json<T>::leer(l, v)`; it fails with
// the reader's error.

/// Byte reader: one JSON document from data files or sync bodies.
template <class T>
Resultado<T> deserializar(std::string_view bytes);
template <class T>
Resultado<T> deserializar(std::span<const std::uint8_t> bytes) {
  return deserializar<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
/// Text reader: one JSON document from text that passed UTF-8 validation.
template <class T>
Resultado<T> deserializar_txt(std::string_view texto);

/// The writer: compact JSON, UTF-8. Never fails.
template <class T>
std::string serializar(const T& valor);
/// Appends the JSON of `valor` to `destino`.
template <class T>
void serializar(const T& valor, std::string& destino);
/// The JSON text of one value (for building bodies by hand).
template <class T>
std::string serializar_valor(const T& valor) { return serializar(valor); }
/// Writes `"nombre":` and the value (for records with a form of their own).
template <class T>
void serializar_campo(Escritor& e, std::string_view nombre, const T& valor) {
  e.clave(nombre);
  Json<T>::escribir(e, valor);
}

}  // namespace modelo

#include "modelo/registro_impl.hpp"

// The reader and writer of a record, declared as specializations so that no
// unit but the one that defines them compiles their bodies.
#define QUOVI_JSON_EXTERNO(...)                                              \
  template <>                                                                \
  bool ::modelo::Json<__VA_ARGS__>::leer(::modelo::Lector&, __VA_ARGS__&);   \
  template <>                                                                \
  void ::modelo::Json<__VA_ARGS__>::escribir(::modelo::Escritor&, const __VA_ARGS__&);
#define QUOVI_JSON_INSTANCIA(...)                                                      \
  template <>                                                                          \
  bool modelo::Json<__VA_ARGS__>::leer(modelo::Lector& l, __VA_ARGS__& v) {            \
    return modelo::detalle::leer_registro<__VA_ARGS__>(l, v);                          \
  }                                                                                    \
  template <>                                                                          \
  void modelo::Json<__VA_ARGS__>::escribir(modelo::Escritor& e, const __VA_ARGS__& v) { \
    modelo::detalle::escribir_registro_entero<__VA_ARGS__>(e, v);                      \
  }
