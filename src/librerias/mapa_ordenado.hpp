#pragma once
// MapaOrdenado: an insertion-ordered map with hashed lookup.
//
// Iteration follows the order of first insertion. Inserting a key that is
// already present replaces its value and keeps the entry at its first
// position. Removal keeps the order of the remaining entries. Lookups hash
// the key with a seed drawn at random once per process, so that the order of
// a table never depends on its keys.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <unordered_map>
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

template <class K>
struct HashSembrado {
  std::size_t operator()(const K& k) const noexcept {
    std::size_t h = std::hash<K>{}(k) ^ semilla_hash();
    // splitmix64 finaliser: spreads weak hashes (integers hash to themselves).
    std::uint64_t z = h + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(z ^ (z >> 31));
  }
};
}  // namespace detalle

template <class K, class V>
class MapaOrdenado {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  MapaOrdenado() = default;
  MapaOrdenado(std::initializer_list<value_type> elementos) {
    for (const auto& e : elementos) insertar(e.first, e.second);
  }

  /// Inserts or replaces. Returns the previous value when the key was present.
  std::optional<V> insertar(K clave, V valor) {
    auto it = indice_.find(clave);
    if (it != indice_.end()) {
      std::optional<V> anterior(std::move(entradas_[it->second].second));
      entradas_[it->second].second = std::move(valor);
      return anterior;
    }
    indice_.emplace(clave, entradas_.size());
    entradas_.emplace_back(std::move(clave), std::move(valor));
    return std::nullopt;
  }

  /// Removes the key, keeping the order of the others. Returns its value.
  std::optional<V> quitar(const K& clave) {
    auto it = indice_.find(clave);
    if (it == indice_.end()) return std::nullopt;
    const std::size_t pos = it->second;
    indice_.erase(it);
    std::optional<V> valor(std::move(entradas_[pos].second));
    entradas_.erase(entradas_.begin() + static_cast<std::ptrdiff_t>(pos));
    for (std::size_t i = pos; i < entradas_.size(); ++i) indice_[entradas_[i].first] = i;
    return valor;
  }

  V* buscar(const K& clave) {
    auto it = indice_.find(clave);
    return it == indice_.end() ? nullptr : &entradas_[it->second].second;
  }
  const V* buscar(const K& clave) const {
    auto it = indice_.find(clave);
    return it == indice_.end() ? nullptr : &entradas_[it->second].second;
  }
  bool contiene(const K& clave) const { return indice_.contains(clave); }

  /// Position of the key in insertion order, if present.
  std::optional<std::size_t> posicion(const K& clave) const {
    auto it = indice_.find(clave);
    if (it == indice_.end()) return std::nullopt;
    return it->second;
  }

  /// The value for the key, inserting a default-constructed one at the end.
  V& operator[](const K& clave) {
    auto it = indice_.find(clave);
    if (it != indice_.end()) return entradas_[it->second].second;
    indice_.emplace(clave, entradas_.size());
    entradas_.emplace_back(clave, V{});
    return entradas_.back().second;
  }

  std::size_t size() const noexcept { return entradas_.size(); }
  bool empty() const noexcept { return entradas_.empty(); }
  void clear() noexcept {
    entradas_.clear();
    indice_.clear();
  }
  void reserve(std::size_t n) {
    entradas_.reserve(n);
    indice_.reserve(n);
  }

  iterator begin() noexcept { return entradas_.begin(); }
  iterator end() noexcept { return entradas_.end(); }
  const_iterator begin() const noexcept { return entradas_.begin(); }
  const_iterator end() const noexcept { return entradas_.end(); }

  const value_type& en(std::size_t pos) const { return entradas_.at(pos); }
  value_type& en(std::size_t pos) { return entradas_.at(pos); }

  /// Equal when both hold the same entries in the same order.
  friend bool operator==(const MapaOrdenado& a, const MapaOrdenado& b) {
    return a.entradas_ == b.entradas_;
  }

 private:
  std::vector<value_type> entradas_;                             // in insertion order
  std::unordered_map<K, std::size_t, detalle::HashSembrado<K>> indice_;  // key -> position
};

}  // namespace librerias
