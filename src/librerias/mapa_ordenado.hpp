#pragma once
// MapaOrdenado: an insertion-ordered map with hashed lookup.
//
// Iteration follows the order of first insertion. Inserting a key that is
// already present replaces its value and keeps the entry at its first
// position. Removal keeps the order of the remaining entries. Lookups hash
// the key with a seed drawn at random once per process, so that the order of
// a table never depends on its keys.
//
// Layout: the entries live once, in insertion order, in one vector (the
// iterators are that vector's). Beside it an open-addressing table of
// 8-byte slots, linear probing, holds for each entry its position in the
// vector and 32 bits of its hash: a probe compares keys only on a hash
// match, and growing the table moves slots without hashing a key again.
// Removal shifts the following slots back (no tombstones), so lookups
// never slow down after many removals. The table keeps at most 3/4 of its
// slots in use and always at least one free, which ends every probe.
//
// Text keys (std::string) are looked up by std::string_view, so a caller
// holding a view or a literal never builds a string to ask.
//
// `generacion()` changes whenever an entry may have left its position (a
// removal, a clear, the whole map assigned or moved away) and never comes
// back to a value it had; appending and replacing a value keep it. While it
// stays, position p holds the key it held, so a caller that remembered
// positions needs to compare no key to trust them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace librerias {

namespace detalle {
/// Per-process random seed mixed into every MapaOrdenado hash.
inline std::size_t semilla_hash() {
  static const std::size_t semilla = [] {
    std::random_device rd;
    return (static_cast<std::size_t>(rd()) << 32) ^ rd();
  }();
  return semilla;
}

/// 64 bits of the 128-bit product, folded.
__extension__ typedef unsigned __int128 producto_128;
inline std::uint64_t plegar(std::uint64_t a, std::uint64_t b) noexcept {
  const producto_128 r = static_cast<producto_128>(a) * b;
  return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}
inline std::uint64_t palabra8(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
inline std::uint64_t palabra4(const char* p) noexcept {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
/// The hash of a text: keys are short (ids, names), so a text of up to 16
/// bytes is read as two overlapping words and folded once, with no call.
inline std::uint64_t hash_texto(std::string_view t) noexcept {
  constexpr std::uint64_t K1 = 0xa0761d6478bd642fULL, K2 = 0xe7037ed1a0b428dbULL, K3 = 0x8ebc6af09c88c6e3ULL;
  const char* p = t.data();
  std::size_t n = t.size();
  std::uint64_t h = n * K3;
  std::uint64_t a = 0, b = 0;
  if (n <= 16) {
    if (n >= 8) {
      a = palabra8(p);
      b = palabra8(p + n - 8);
    } else if (n >= 4) {
      a = palabra4(p);
      b = palabra4(p + n - 4);
    } else if (n > 0) {
      const auto u = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
      a = (u(0) << 16) | (u(n >> 1) << 8) | u(n - 1);
    }
  } else {
    for (; n > 16; n -= 16, p += 16) h = plegar(palabra8(p) ^ K1, palabra8(p + 8) ^ h ^ K2);
    a = palabra8(p + n - 16);
    b = palabra8(p + n - 8);
  }
  return plegar(a ^ K1, b ^ h ^ K2);
}

/// The seeded hash of a key, cut to the 32 bits a table slot keeps.
template <class Q>
std::uint32_t hash_sembrado(const Q& k) noexcept {
  std::uint64_t base;
  if constexpr (std::is_same_v<Q, std::string_view>) base = hash_texto(k);
  else base = static_cast<std::uint64_t>(std::hash<Q>{}(k));
  std::uint64_t z = base ^ semilla_hash();
  // splitmix64 finaliser: spreads weak hashes (integers hash to themselves).
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return static_cast<std::uint32_t>(z ^ (z >> 31));
}

/// A map's generation: it only grows, past both sides' values whenever one
/// map's entries take the place of another's.
class Generacion {
 public:
  Generacion() = default;
  Generacion(const Generacion&) noexcept {}
  Generacion(Generacion&& o) noexcept { o.avanzar(); }
  Generacion& operator=(const Generacion& o) noexcept {
    n_ = std::max(n_, o.n_) + 1;
    return *this;
  }
  Generacion& operator=(Generacion&& o) noexcept {
    n_ = std::max(n_, o.n_) + 1;
    o.avanzar();
    return *this;
  }
  void avanzar() noexcept { ++n_; }
  std::uint64_t valor() const noexcept { return n_; }

 private:
  std::uint64_t n_ = 0;
};
}  // namespace detalle

template <class K, class V>
class MapaOrdenado {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  /// What a lookup takes: a view for text keys, the key itself otherwise.
  using clave_consulta = std::conditional_t<std::is_same_v<K, std::string>, std::string_view, const K&>;

  MapaOrdenado() = default;
  MapaOrdenado(const MapaOrdenado&) = default;
  MapaOrdenado(MapaOrdenado&&) noexcept = default;
  MapaOrdenado& operator=(const MapaOrdenado&) = default;
  MapaOrdenado& operator=(MapaOrdenado&&) noexcept = default;
  // Out of line: g++ 12, inlining it into the destruction of an empty
  // std::optional<MapaOrdenado>, warns that the vectors may be uninitialised.
  [[gnu::noinline]] ~MapaOrdenado() {}
  MapaOrdenado(std::initializer_list<value_type> elementos) {
    reserve(elementos.size());
    for (const auto& e : elementos) insertar(e.first, e.second);
  }

  /// Inserts or replaces. Returns the previous value when the key was present.
  std::optional<V> insertar(K clave, V valor) {
    const std::uint32_t h = hash_de(clave);
    std::size_t i = hallar_o_hueco(clave, h);
    if (i != NADA && casillas_[i].pos != VACIA) {
      V& actual = entradas_[casillas_[i].pos].second;
      std::optional<V> anterior(std::move(actual));
      actual = std::move(valor);
      return anterior;
    }
    if (i == NADA || !cabe(entradas_.size() + 1)) {
      crecer(entradas_.size() + 1);
      i = hueco(h);
    }
    entradas_.emplace_back(std::move(clave), std::move(valor));
    casillas_[i] = Casilla{static_cast<std::uint32_t>(entradas_.size() - 1), h};
    return std::nullopt;
  }

  /// Removes the key, keeping the order of the others. Returns its value.
  std::optional<V> quitar(clave_consulta clave) {
    const std::size_t i = hallar(clave, hash_de(clave));
    if (i == NADA) return std::nullopt;
    const std::uint32_t pos = casillas_[i].pos;
    std::optional<V> valor(std::move(entradas_[pos].second));
    generacion_.avanzar();
    vaciar_casilla(i);
    entradas_.erase(entradas_.begin() + static_cast<std::ptrdiff_t>(pos));
    correr_posiciones(pos);
    return valor;
  }

  V* buscar(clave_consulta clave) {
    const std::size_t i = hallar(clave, hash_de(clave));
    return i == NADA ? nullptr : &entradas_[casillas_[i].pos].second;
  }
  const V* buscar(clave_consulta clave) const {
    const std::size_t i = hallar(clave, hash_de(clave));
    return i == NADA ? nullptr : &entradas_[casillas_[i].pos].second;
  }
  bool contiene(clave_consulta clave) const { return hallar(clave, hash_de(clave)) != NADA; }

  /// Position of the key in insertion order, if present.
  std::optional<std::size_t> posicion(clave_consulta clave) const {
    const std::size_t i = hallar(clave, hash_de(clave));
    if (i == NADA) return std::nullopt;
    return casillas_[i].pos;
  }

  /// The value for the key, inserting a default-constructed one at the end.
  V& operator[](const K& clave) { return *emplazar(K(clave)).first; }

  /// The value for the key and true when it was absent and has just been
  /// appended, default-constructed; else the present value and false.
  std::pair<V*, bool> emplazar(K clave) {
    const std::uint32_t h = hash_de(clave);
    std::size_t i = hallar_o_hueco(clave, h);
    if (i != NADA && casillas_[i].pos != VACIA) return {&entradas_[casillas_[i].pos].second, false};
    if (i == NADA || !cabe(entradas_.size() + 1)) {
      crecer(entradas_.size() + 1);
      i = hueco(h);
    }
    entradas_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(clave)), std::forward_as_tuple());
    casillas_[i] = Casilla{static_cast<std::uint32_t>(entradas_.size() - 1), h};
    return {&entradas_.back().second, true};
  }

  /// An entry appended by `anexar_pendiente` and not yet looked up.
  struct Pendiente {
    V* valor;            // the new entry's value, default-constructed
    std::uint32_t hash;  // its key's hash
  };
  /// For a reader that fills the map in place: appends an entry for `clave`
  /// at the end before looking the key up, and starts bringing the key's
  /// slot into the cache, so that the lookup in `asentar_pendiente` (after
  /// the value is read) does not wait for it. Until `asentar_pendiente` or
  /// `descartar_pendiente`, nothing else may use the map.
  Pendiente anexar_pendiente(K clave) {
    const std::uint32_t h = hash_de(clave);
    if (!casillas_.empty()) __builtin_prefetch(&casillas_[h & mascara()]);
    entradas_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(clave)), std::forward_as_tuple());
    return {&entradas_.back().second, h};
  }
  /// Indexes the pending entry: as `emplazar` then assigning the value. A key
  /// already present keeps its first position and takes the pending value
  /// (the pending entry goes); returns whether the key was new.
  bool asentar_pendiente(const Pendiente& p) {
    const std::size_t pos = entradas_.size() - 1;
    std::size_t i = hallar_o_hueco(entradas_[pos].first, p.hash);
    if (i != NADA && casillas_[i].pos != VACIA) {
      entradas_[casillas_[i].pos].second = std::move(entradas_[pos].second);
      entradas_.pop_back();
      return false;
    }
    if (i == NADA || !cabe(pos + 1)) {
      try {
        crecer(pos + 1);
      } catch (...) {
        entradas_.pop_back();
        throw;
      }
      i = hueco(p.hash);
    }
    casillas_[i] = Casilla{static_cast<std::uint32_t>(pos), p.hash};
    return true;
  }
  /// Takes the pending entry back (its value could not be read).
  void descartar_pendiente() noexcept { entradas_.pop_back(); }

  std::size_t size() const noexcept { return entradas_.size(); }
  bool empty() const noexcept { return entradas_.empty(); }
  void clear() noexcept {
    generacion_.avanzar();
    entradas_.clear();
    for (auto& c : casillas_) c = Casilla{};
  }
  void reserve(std::size_t n) {
    entradas_.reserve(n);
    if (!cabe(n)) crecer(n);
  }

  iterator begin() noexcept { return entradas_.begin(); }
  iterator end() noexcept { return entradas_.end(); }
  const_iterator begin() const noexcept { return entradas_.begin(); }
  const_iterator end() const noexcept { return entradas_.end(); }

  const value_type& en(std::size_t pos) const { return entradas_.at(pos); }
  value_type& en(std::size_t pos) { return entradas_.at(pos); }

  /// See the header comment: stays while every position keeps its key.
  std::uint64_t generacion() const noexcept { return generacion_.valor(); }

  /// Equal when both hold the same entries in the same order.
  friend bool operator==(const MapaOrdenado& a, const MapaOrdenado& b) {
    return a.entradas_ == b.entradas_;
  }

 private:
  static constexpr std::uint32_t VACIA = UINT32_MAX;  // a free slot's position
  static constexpr std::size_t NADA = SIZE_MAX;       // no slot
  static constexpr std::size_t CASILLAS_MIN = 8;
  // The most entries a table can index: positions must stay below VACIA.
  static constexpr std::size_t ENTRADAS_MAX = (std::size_t{1} << 31) - 1;

  struct Casilla {
    std::uint32_t pos = VACIA;  // position in entradas_, or VACIA
    std::uint32_t hash = 0;     // low 32 bits of the key's seeded hash
  };

  static std::uint32_t hash_de(clave_consulta k) noexcept {
    if constexpr (std::is_same_v<K, std::string>) return detalle::hash_sembrado<std::string_view>(k);
    else return detalle::hash_sembrado<K>(k);
  }

  std::size_t mascara() const noexcept { return casillas_.size() - 1; }
  /// Whether n entries keep the table at most 3/4 full.
  bool cabe(std::size_t n) const noexcept { return n * 4 <= casillas_.size() * 3; }

  /// The slot holding the key, or NADA.
  std::size_t hallar(clave_consulta k, std::uint32_t h) const {
    if (casillas_.empty()) return NADA;
    const std::size_t m = mascara();
    for (std::size_t i = h & m;; i = (i + 1) & m) {
      const Casilla& c = casillas_[i];
      if (c.pos == VACIA) return NADA;
      if (c.hash == h && entradas_[c.pos].first == k) return i;
    }
  }
  /// The slot holding the key, else the free slot that ends its probe (NADA
  /// while the table has no slots).
  std::size_t hallar_o_hueco(const K& k, std::uint32_t h) const {
    if (casillas_.empty()) return NADA;
    const std::size_t m = mascara();
    for (std::size_t i = h & m;; i = (i + 1) & m) {
      const Casilla& c = casillas_[i];
      if (c.pos == VACIA || (c.hash == h && entradas_[c.pos].first == k)) return i;
    }
  }
  /// The first free slot of a hash's probe.
  std::size_t hueco(std::uint32_t h) const noexcept {
    const std::size_t m = mascara();
    std::size_t i = h & m;
    while (casillas_[i].pos != VACIA) i = (i + 1) & m;
    return i;
  }

  /// Grows the table to hold at least n entries, at least doubling it.
  void crecer(std::size_t n) {
    if (n > ENTRADAS_MAX) throw std::length_error("MapaOrdenado: too many entries");
    std::size_t total = casillas_.empty() ? CASILLAS_MIN : casillas_.size() * 2;
    while (n * 4 > total * 3) total *= 2;
    std::vector<Casilla> viejas(total);
    viejas.swap(casillas_);
    for (const Casilla& c : viejas)
      if (c.pos != VACIA) casillas_[hueco(c.hash)] = c;
  }

  /// Frees slot i and shifts back the slots after it whose probe passes
  /// through it, so that every probe still reaches its key.
  void vaciar_casilla(std::size_t i) noexcept {
    const std::size_t m = mascara();
    for (std::size_t j = (i + 1) & m; casillas_[j].pos != VACIA; j = (j + 1) & m) {
      const std::size_t casa = casillas_[j].hash & m;
      // The slot at j stays when its home lies cyclically in (i, j].
      const bool queda = i <= j ? (i < casa && casa <= j) : (i < casa || casa <= j);
      if (queda) continue;
      casillas_[i] = casillas_[j];
      i = j;
    }
    casillas_[i] = Casilla{};
  }

  /// After the entry at `pos` left the vector: every later entry moved one
  /// place forward, and so does the position its slot holds.
  void correr_posiciones(std::uint32_t pos) {
    const std::size_t movidas = entradas_.size() - pos;
    if (movidas == 0) return;
    if (movidas * 4 < casillas_.size()) {
      // Few entries moved: find each one's slot by its hash.
      const std::size_t m = mascara();
      for (std::size_t p = pos; p < entradas_.size(); ++p) {
        std::size_t i = hash_de(entradas_[p].first) & m;
        while (casillas_[i].pos != p + 1) i = (i + 1) & m;
        casillas_[i].pos = static_cast<std::uint32_t>(p);
      }
      return;
    }
    for (auto& c : casillas_)
      if (c.pos != VACIA && c.pos > pos) --c.pos;
  }

  std::vector<value_type> entradas_;  // in insertion order
  std::vector<Casilla> casillas_;     // empty, or a power of two of slots
  detalle::Generacion generacion_;    // see generacion()
};

}  // namespace librerias
