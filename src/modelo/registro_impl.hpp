/*
 * Converts C++ records and enumerations to and from JSON by following compile-time descriptors.
 * Input enters through deserializar, which hands a Lector to leer_documento; Json<T>::leer then
 * looks at the kind of the next value, and for records and variants dispatches by position into
 * tables of function pointers. Readers return false on failure and leave the error text in the
 * Lector, so a caller must stop at the first false; leer_documento finally takes that text out.
 * Writing runs the other way, through an Escritor. The position in the descriptor is the shared
 * key: names, tables and enumerator values must agree on it.
 */
#pragma once
// The generic readers and writers behind the descriptors of registro.hpp.
// Included at the end of registro.hpp; include that header instead.
//
// Sections: records (lookup, object form, array form, writer) · unit
// enumerations · enumerations with data · variant enumerations · map keys of
// enumerations · whole documents.
#include <array>
#include <exception>
#include <string>

namespace modelo {
namespace detalle {

// =============================================================================
// Records
// =============================================================================

template <class T>
constexpr std::size_t cantidad_campos = TipoDesc<T>::cantidad;

template <class T, std::size_t I>
using CampoEn = std::remove_cvref_t<std::tuple_element_t<I, decltype(TipoDesc<T>::campos)>>;

template <class T, std::size_t... I>
std::array<std::string_view, sizeof...(I)> nombres_campos(std::index_sequence<I...>) {
  const auto& d = desc<T>();
  return {std::get<I>(d.campos).nombre...};
}
template <class T>
const auto& nombres_de() {
  // Built on first use and shared afterwards. Position i here is the same field as entry i of the
  // tables in leer_registro, since they all follow the descriptor's order.
  static const auto n = nombres_campos<T>(std::make_index_sequence<cantidad_campos<T>>{});
  return n;
}

/// Whether a name reads as itself between quotation marks: no quotation
/// mark, backslash, control character or byte beyond ASCII.
inline bool nombre_plano(std::string_view n) noexcept {
  // As unsigned char, bytes from 0x80 up compare as 128 to 255. In UTF-8 "año" contains 0xC3, so
  // it is not plain, and the keys of a record with such a field are read as text before they are
  // compared.
  for (unsigned char c : n)
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return false;
  return true;
}
/// Whether every field name of T is plain, so that a key can be matched
/// against the expected name in the input (`Lector::clave_prevista`).
/// Whether every name of `nombres` is plain.
template <class Nombres>
bool todos_planos(const Nombres& nombres) {
  for (std::string_view n : nombres)
    if (!nombre_plano(n)) return false;
  return true;
}
template <class T>
bool nombres_planos() {
  // The scan of the names runs once for each T; later calls return the stored answer.
  static const bool planos = todos_planos(nombres_de<T>());
  return planos;
}

/// Names of fields and variants are short: a plain loop beats a call.
inline bool mismo_nombre(std::string_view a, std::string_view b) noexcept {
  // Equal sizes are also what makes index i valid in b.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

template <class T>
std::string esperado_registro() {
  return fmt::format("struct {}", desc<T>().nombre);
}
template <class T>
std::string esperado_registro_lista() {
  constexpr std::size_t n = cantidad_campos<T>;
  // The noun follows the count: one field gives "1 element", three give "3 elements".
  return fmt::format("struct {} with {} element{}", desc<T>().nombre, n, n == 1 ? "" : "s");
}

template <class T, std::size_t I>
bool leer_campo(Lector& l, T& v) {
  const auto& c = std::get<I>(desc<T>().campos);
  using C = CampoEn<T, I>;
  return leer_con<typename C::Adaptador>(l, v.*(c.miembro));
}

template <class T, std::size_t... I>
constexpr auto tabla_lectura(std::index_sequence<I...>) {
  return std::array<bool (*)(Lector&, T&), sizeof...(I)>{&leer_campo<T, I>...};
}

template <class T>
bool campo_tiene_defecto(std::size_t i);

/// Gives field I its default when it was not read. Fails (missing field)
/// for a required field. `objeto`: the object form (optional fields without
/// a default become absent); else the array form (they fail too).
template <class T, std::size_t I>
bool completar_campo(Lector& l, T& v, bool objeto) {
  const auto& d = desc<T>();
  const auto& c = std::get<I>(d.campos);
  using C = CampoEn<T, I>;
  // SinValor marks a field without a default value of its own. The test is at compile time because
  // c.defecto can be assigned only where the descriptor holds a real value.
  if constexpr (!std::is_same_v<typename C::Defecto, SinValor>) {
    // The field's own default wins even when the record as a whole has one, so it replaces what
    // leer_registro put there from por_defecto.
    if (c.clase == Clase::defecto || d.defecto_total) {
      v.*(c.miembro) = c.defecto;
      return true;
    }
  }
  // The start value is what v held before the fields were read: the record's default if
  // leer_registro assigned one, otherwise whatever the caller passed in.
  if (d.defecto_total || c.clase == Clase::defecto) return true;  // keeps its start value
  // The reset matters when v arrives with a value already in it. A member that is not an optional
  // keeps what it holds.
  if (c.clase == Clase::opcional && objeto) {
    if constexpr (EsOptional<typename C::Miembro>::value) (v.*(c.miembro)).reset();
    return true;
  }
  if (objeto) return l.error_en_ultimo(fmt::format("missing field `{}`", c.nombre));
  // The reported length is I, the first position that cannot be filled. With three required fields
  // and the input [a, b], field 2 is the first to fail and reports length 2.
  return l.error_longitud(I, esperado_registro_lista<T>());
}

template <class T, std::size_t... I>
constexpr auto tabla_completar(std::index_sequence<I...>) {
  return std::array<bool (*)(Lector&, T&, bool), sizeof...(I)>{&completar_campo<T, I>...};
}

template <class T>
bool leer_registro(Lector& l, T& v) {
  constexpr std::size_t N = cantidad_campos<T>;
  static constexpr auto leer = tabla_lectura<T>(std::make_index_sequence<N>{});
  static constexpr auto completar = tabla_completar<T>(std::make_index_sequence<N>{});
  const auto& d = desc<T>();
  // The requires test keeps por_defecto<T>() from being instantiated here for types that offer no
  // valor_por_defecto. The assignment overwrites the whole of v, so it must come before any field
  // is read.
  if constexpr (requires(const T* p) { valor_por_defecto(p); }) {
    if (d.defecto_total) v = por_defecto<T>();
  }
  const Siguiente s = l.mirar();
  if (s == Siguiente::objeto) {
    if (!l.abrir_objeto("")) return false;
    std::array<bool, N> vistos{};
    bool primero = true;
    std::size_t pista = 0;  // the field after the last one read
    const auto& nombres = nombres_de<T>();
    // With names that are not plain this is 0, so the test on pista below is true for every key
    // and each one is read as text.
    const std::size_t previstos = nombres_planos<T>() ? N : 0;  // hints matched in the input
    for (;;) {
      bool hay = false;
      if (!l.siguiente_clave_abierta(hay, primero)) return false;
      if (!hay) break;
      std::size_t i = pista;
      // Input in declared order is matched against one expected name per key. For fields a, b, c
      // and keys c, a: the hint a misses and the lookup gives 2, so pista becomes 3; that is past
      // the end, so the next key is looked up too and gives 0. The bound is tested first because
      // pista can equal N, where nombres[pista] does not exist.
      if (pista >= previstos || !l.clave_prevista(nombres[pista])) {
        std::string_view clave;
        if (!l.leer_clave_abierta(clave)) return false;
        i = ident_campo<T>(clave, pista);
      }
      // ident_campo returns N for an unknown key. Its value must still be consumed to reach the
      // next key, and pista stays put, so an extra key between two fields does not spoil the hint.
      if (i >= N) {
        if (!l.dos_puntos() || !(d.salto_libre ? l.saltar_valor_libre() : l.saltar_valor())) return false;
        continue;
      }
      // Tested before the value is read, so a repeated key fails without overwriting the first
      // value.
      if (vistos[i]) return l.error_en_ultimo(fmt::format("duplicate field `{}`", nombres[i]));
      vistos[i] = true;
      pista = i + 1;
      if (!l.dos_puntos() || !leer[i](l, v)) return false;
    }
    // Runs in declared order once the object has ended, so with several required fields missing
    // the error names the first one declared, not the first one noticed in the input.
    for (std::size_t i = 0; i < N; ++i)
      if (!vistos[i] && !completar[i](l, v, true)) return false;
    return true;
  }
  if (s == Siguiente::lista) {
    if (!l.abrir_lista("")) return false;
    std::size_t i = 0;
    bool primero = true;
    // Elements carry no names, so element i belongs to field i and the declared order of the
    // fields is part of this format.
    for (; i < N; ++i) {
      bool hay = false;
      if (!l.siguiente_elemento(hay, primero)) return false;
      if (!hay) break;
      if (!leer[i](l, v)) return false;
    }
    // Every field has been read but the end of the list has not been consumed yet. A record
    // without fields arrives here at once, with i and N both 0.
    if (i == N) return l.cerrar_lista_fija();
    // The list ended early, so i is the number of elements read and the remaining fields need a
    // default; `false` makes optional fields without one fail as well.
    for (; i < N; ++i)
      if (!completar[i](l, v, false)) return false;
    return true;
  }
  return l.error_tipo(esperado_registro<T>());
}

/// The value a missing field takes from the record as a whole: the record's
/// default for a whole-record default, else the struct's own T{}.
template <class T>
const T& registro_defecto() {
  // Both branches are compiled whichever one runs, so por_defecto<T>() must be valid for each T
  // that gets here.
  static const T v = desc<T>().defecto_total ? por_defecto<T>() : T{};
  return v;
}

template <class T, std::size_t I>
bool en_defecto(const T& v) {
  const auto& c = std::get<I>(desc<T>().campos);
  using C = CampoEn<T, I>;
  // Uses the same precedence as completar_campo: the field's own default, then the record's. Keep
  // the two in step, or a field omitted on writing would come back with another value.
  if constexpr (!std::is_same_v<typename C::Defecto, SinValor>) {
    return v.*(c.miembro) == c.defecto;
  } else {
    return v.*(c.miembro) == registro_defecto<T>().*(c.miembro);
  }
}

template <class T, std::size_t I>
void escribir_campo(Escritor& e, const T& v, bool& primero) {
  const auto& c = std::get<I>(desc<T>().campos);
  using C = CampoEn<T, I>;
  if constexpr (C::omitir) {
    if (en_defecto<T, I>(v)) return;
  }
  // The comma depends on the first field written, not the first declared. If a is omitted from a,
  // b, c, the output is {"b":...,"c":...} with no stray comma.
  if (!primero) e.caracter(',');
  primero = false;
  e.clave(c.nombre);
  escribir_con<typename C::Adaptador>(e, v.*(c.miembro));
}

template <class T, std::size_t... I>
void escribir_registro(Escritor& e, const T& v, std::index_sequence<I...>) {
  e.caracter('{');
  // One flag is shared by all the calls of the fold below. The comma operator runs them left to
  // right, so fields come out in declared order.
  bool primero = true;
  (escribir_campo<T, I>(e, v, primero), ...);
  e.caracter('}');
}

template <class T>
void escribir_registro_entero(Escritor& e, const T& v) {
  escribir_registro<T>(e, v, std::make_index_sequence<cantidad_campos<T>>{});
}

// =============================================================================
// Enumerations: names
// =============================================================================

template <class E>
std::span<const std::string_view> nombres_enum() {
  const auto& d = desc<E>();
  if constexpr (EnumVariantes<E>) {
    // These enumerations keep each name inside its variant's descriptor, so the names are gathered
    // into one array. It is static because the returned span only points at it.
    static const auto n = [&] {
      std::array<std::string_view, std::tuple_size_v<decltype(d.variantes)>> r{};
      for (std::size_t i = 0; i < r.size(); ++i) r[i] = d.variantes[i].nombre;
      return r;
    }();
    return n;
  } else {
    return d.nombres;
  }
}

// Returns the size of the list when nothing matches, so callers must compare with it before using
// the result as an index.
inline std::size_t buscar_nombre(std::span<const std::string_view> nombres, std::string_view n) {
  for (std::size_t i = 0; i < nombres.size(); ++i)
    if (mismo_nombre(nombres[i], n)) return i;
  return nombres.size();
}

/// Whether every variant name of E is plain (see `nombre_plano`).
template <class E>
bool nombres_enum_planos() {
  static const bool planos = todos_planos(nombres_enum<E>());
  return planos;
}

/// Reads the variant name (a JSON string) and finds its position. A name
/// of E standing as itself in the input is matched there, unscanned.
template <class E>
bool leer_nombre_variante(Lector& l, std::size_t& i) {
  // On success i is a valid position, which lets callers index their tables and cast to the
  // enumeration without another check.
  const auto nombres = nombres_enum<E>();
  std::string_view n;
  if (l.abrir_texto()) {
    if (nombres_enum_planos<E>()) {
      // On a miss the result is not below nombres.size() and reading goes on with
      // leer_texto_abierto, which relies on the text still being open at that point.
      i = l.texto_previsto(nombres.data(), nombres.size());
      if (i < nombres.size()) return true;
    }
    if (!l.leer_texto_abierto(n)) return false;
  } else if (!l.leer_texto_vista(n, "variant identifier")) {
    return false;
  }
  i = buscar_nombre(nombres, n);
  if (i == nombres.size()) return l.error_en_ultimo(texto_variante_desconocida(n, nombres));
  return true;
}

// =============================================================================
// Variant enumerations
// =============================================================================

template <class... A>
std::variant<A...>& como_variant(std::variant<A...>& v) { return v; }
template <class... A>
const std::variant<A...>& como_variant(const std::variant<A...>& v) { return v; }
// Deduction through como_variant also accepts a class derived from std::variant. The base is
// needed by name because std::variant_size_v and std::variant_alternative_t do not work on the
// derived class.
template <class V>
using VariantBase = std::remove_cvref_t<decltype(como_variant(std::declval<V&>()))>;

template <class V, std::size_t I>
bool leer_alternativa(Lector& l, V& v) {
  using Alt = std::variant_alternative_t<I, VariantBase<V>>;
  // The alternative is created in place and then filled, so the previous value of v is lost even
  // if the read fails.
  auto& x = como_variant(v).template emplace<I>();
  if constexpr (std::is_base_of_v<VarianteUnidad, Alt>) {
    (void)x;
    // In object form a unit variant still needs a value, and it has to be null, as in {"A":null}.
    return l.leer_nulo("unit");
  } else {
    return Json<Alt>::leer(l, x);
  }
}
template <class V, std::size_t I>
constexpr bool alternativa_unidad() {
  return std::is_base_of_v<VarianteUnidad, std::variant_alternative_t<I, VariantBase<V>>>;
}
template <class V, std::size_t... I>
constexpr auto tabla_alternativas(std::index_sequence<I...>) {
  return std::array<bool (*)(Lector&, V&), sizeof...(I)>{&leer_alternativa<V, I>...};
}
// Parallel to tabla_alternativas: the same index tells whether that alternative carries no data.
template <class V, std::size_t... I>
constexpr auto tabla_unidad(std::index_sequence<I...>) {
  return std::array<bool, sizeof...(I)>{alternativa_unidad<V, I>()...};
}

}  // namespace detalle

// =============================================================================
// Json<T> for records and enumerations
// =============================================================================

template <class T>
struct Json<T, std::enable_if_t<Registro<T>>> {
  static bool leer(Lector& l, T& v) { return detalle::leer_registro<T>(l, v); }
  static void escribir(Escritor& e, const T& v) { detalle::escribir_registro_entero<T>(e, v); }
};

// A unit enumeration is read from either "A" or {"A":null}, but is written only in the first form.
template <class E>
struct Json<E, std::enable_if_t<EnumUnidad<E>>> {
  static bool leer(Lector& l, E& v) {
    const Siguiente s = l.mirar();
    std::size_t i = 0;
    if (s == Siguiente::texto) {
      if (!detalle::leer_nombre_variante<E>(l, i)) return false;
    } else if (s == Siguiente::objeto) {
      if (!l.abrir_objeto("") || !detalle::leer_nombre_variante<E>(l, i) || !l.dos_puntos() ||
          !l.leer_nulo("unit") || !l.cerrar_objeto_unico())
        return false;
    } else {
      return l.error_sin_valor();
    }
    // The cast makes the position the enumerator's value, so the enumerators must count from 0 in
    // the order of the descriptor's names.
    v = static_cast<E>(i);
    return true;
  }
  static void escribir(Escritor& e, E v) {
    e.caracter('"');
    e.crudo(nombre_variante(v));
    e.caracter('"');
  }
};

// Here one data member serves all variants and a tag tells them apart, giving {"A":data}.
template <class T>
struct Json<T, std::enable_if_t<EnumConDato<T>>> {
  static bool leer(Lector& l, T& v) {
    const auto& d = detalle::desc<T>();
    const Siguiente s = l.mirar();
    std::size_t i = 0;
    if (s == Siguiente::texto) {
      if (!detalle::leer_nombre_variante<T>(l, i)) return false;
      // A bare name fails even when it is known, because the data is required. The name is read
      // first so that an unknown one gets its own error.
      return l.error_tipo_con("unit variant", "newtype variant");
    }
    if (s != Siguiente::objeto) return l.error_sin_valor();
    if (!l.abrir_objeto("") || !detalle::leer_nombre_variante<T>(l, i) || !l.dos_puntos()) return false;
    using Tag = std::remove_cvref_t<decltype(v.*(d.etiqueta))>;
    using V = std::remove_cvref_t<decltype(v.*(d.dato))>;
    // The tag is stored before the data is read, so a failed read can leave v with a new tag and
    // incomplete data.
    v.*(d.etiqueta) = static_cast<Tag>(i);
    return Json<V>::leer(l, v.*(d.dato)) && l.cerrar_objeto_unico();
  }
  static void escribir(Escritor& e, const T& v) {
    const auto& d = detalle::desc<T>();
    const auto i = static_cast<std::size_t>(v.*(d.etiqueta));
    e.caracter('{');
    serializar_campo(e, i < d.nombres.size() ? d.nombres[i] : std::string_view(), v.*(d.dato));
    e.caracter('}');
  }
};

template <class V>
struct Json<V, std::enable_if_t<EnumVariantes<V>>> {
  // The descriptor must list its variants in the order of the alternatives, because one index is
  // used for names, readers and the active alternative.
  static constexpr std::size_t N = std::variant_size_v<detalle::VariantBase<V>>;
  static bool leer(Lector& l, V& v) {
    static constexpr auto leer_alt = detalle::tabla_alternativas<V>(std::make_index_sequence<N>{});
    static constexpr auto unidad = detalle::tabla_unidad<V>(std::make_index_sequence<N>{});
    const auto& d = detalle::desc<V>();
    const Siguiente s = l.mirar();
    std::size_t i = 0;
    if (s == Siguiente::texto) {
      if (!detalle::leer_nombre_variante<V>(l, i)) return false;
      // A variant with data cannot be given as a bare name; the error quotes the form that this
      // particular variant expects.
      if (!unidad[i]) return l.error_tipo_con("unit variant", d.variantes[i].esperado_sin_dato);
      return leer_unidad(v, i);
    }
    if (s != Siguiente::objeto) return l.error_sin_valor();
    if (!l.abrir_objeto("") || !detalle::leer_nombre_variante<V>(l, i) || !l.dos_puntos()) return false;
    return leer_alt[i](l, v) && l.cerrar_objeto_unico();
  }
  static void escribir(Escritor& e, const V& v) {
    const auto& d = detalle::desc<V>();
    const auto& b = detalle::como_variant(v);
    std::visit(
        [&](const auto& x) {
          using Alt = std::remove_cvref_t<decltype(x)>;
          const std::string_view n = d.variantes[b.index()].nombre;
          if constexpr (std::is_base_of_v<VarianteUnidad, Alt>) {
            e.caracter('"');
            e.crudo(n);
            e.caracter('"');
          } else {
            e.caracter('{');
            serializar_campo(e, n, x);
            e.caracter('}');
          }
        },
        b);
  }

 private:
  // Turns the run-time position into the compile-time index that emplace needs. With i = 2 it
  // passes through I = 0 and 1 and constructs alternative 2; the caller has already checked that
  // it is a unit.
  template <std::size_t I = 0>
  static bool leer_unidad(V& v, std::size_t i) {
    if constexpr (I < N) {
      if (i == I) {
        if constexpr (detalle::alternativa_unidad<V, I>()) detalle::como_variant(v).template emplace<I>();
        return true;
      }
      return leer_unidad<I + 1>(v, i);
    } else {
      return true;
    }
  }
};

/// Map keys of a unit enumeration (the table kind): the key names a variant.
template <class E>
struct ClaveJson<E, std::enable_if_t<EnumUnidad<E>>> {
  static bool leer(Lector& l, bool& hay, bool& primero, E& k) {
    std::string_view v;
    // No key can mean the end of the object or an error. fallo() separates them: the end returns
    // true with hay false, and k is left untouched.
    if (!l.siguiente_clave(hay, primero, v) || !hay) return !l.fallo();
    const auto nombres = detalle::nombres_enum<E>();
    const std::size_t i = detalle::buscar_nombre(nombres, v);
    if (i == nombres.size()) return l.error_en_ultimo(texto_variante_desconocida(v, nombres));
    k = static_cast<E>(i);
    // The colon is consumed here, so the caller goes straight on to the value. The writer below
    // puts out only the quoted name.
    return l.dos_puntos();
  }
  static void escribir(Escritor& e, E k) { Json<E>::escribir(e, k); }
};

// =============================================================================
// Lookups and whole documents
// =============================================================================

template <Registro T>
std::size_t ident_campo(std::string_view clave, std::size_t pista) {
  const auto& n = detalle::nombres_de<T>();
  // The hint is only a shortcut: a wrong or out-of-range one falls through to the full search.
  // Without a match the result is the number of fields.
  if (pista < n.size() && detalle::mismo_nombre(n[pista], clave)) return pista;
  for (std::size_t i = 0; i < n.size(); ++i)
    if (detalle::mismo_nombre(n[i], clave)) return i;
  return n.size();
}

template <class E>
  requires EnumUnidad<E> || EnumConDato<E> || EnumVariantes<E>
Resultado<std::size_t> ident_variante(std::string_view nombre) {
  const auto nombres = detalle::nombres_enum<E>();
  const std::size_t i = detalle::buscar_nombre(nombres, nombre);
  if (i == nombres.size()) return falla(texto_variante_desconocida(nombre, nombres));
  return i;
}

template <EnumUnidad E>
std::string_view nombre_variante(E valor) {
  const auto nombres = detalle::nombres_enum<E>();
  const auto i = static_cast<std::size_t>(valor);
  // A value outside the named range yields an empty name instead of reading past the list; a
  // negative one becomes a huge size_t and ends up here too.
  return i < nombres.size() ? nombres[i] : std::string_view();
}

namespace detalle {
template <class T>
Resultado<T> leer_documento(Lector l) {
  // Nothing escapes a read: an exhausted memory (a huge list) or a throwing
  // reader of a record with a form of its own becomes an error text.
  try {
    // Value initialization gives members a defined start, which matters because completar_campo
    // leaves some of them as they are.
    T v{};
    if (!Json<T>::leer(l, v) || !l.terminar()) return falla(l.tomar_error());
    return v;
  } catch (const std::exception& e) {
    // The reader is a parameter, outside the try block, so it can still turn the exception's text
    // into an error in the usual form.
    l.error_en_ultimo(e.what());
    return falla(l.tomar_error());
  }
}
}  // namespace detalle

template <class T>
Resultado<T> deserializar(std::string_view bytes) {
  return detalle::leer_documento<T>(Lector::de_bytes(bytes));
}
template <class T>
Resultado<T> deserializar_txt(std::string_view texto) {
  return detalle::leer_documento<T>(Lector::de_texto(texto));
}

template <class T>
void serializar(const T& valor, std::string& destino) {
  Escritor e(destino);
  Json<T>::escribir(e, valor);
}
template <class T>
std::string serializar(const T& valor) {
  std::string s;
  serializar(valor, s);
  return s;
}

}  // namespace modelo
