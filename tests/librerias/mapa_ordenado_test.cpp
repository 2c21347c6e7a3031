/*
 * Exercises a map that iterates in insertion order while also answering lookups by key. Small
 * fixed cases pin down replacement, removal, equality, views as keys and integer keys. A longer
 * scripted run applies each step both to the map and to a plain vector of pairs, which is slow but
 * obvious, and compares the two after every step. The last test follows the generation number
 * through a chain of operations on one shared map, so its steps depend on the ones before them.
 */
#include "librerias/mapa_ordenado.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mapa_ordenado_test {

using librerias::MapaOrdenado;

std::vector<std::string> claves(const MapaOrdenado<std::string, int>& m) {
  std::vector<std::string> r;
  for (const auto& [k, v] : m) r.push_back(k);
  return r;
}

TEST(MapaOrdenado, IteraEnOrdenDeInsercionYReemplazaEnSuSitio) {
  MapaOrdenado<std::string, int> m;
  m.insertar("z", 1);
  m.insertar("a", 2);
  m.insertar("m", 3);
  // Inserting a key already held returns its former value, here 1, and writes 9 into the same
  // place, so the size stays at 3 and "z" remains first.
  EXPECT_EQ(m.insertar("z", 9), std::optional<int>(1));
  EXPECT_EQ(claves(m), (std::vector<std::string>{"z", "a", "m"}));
  EXPECT_EQ(*m.buscar("z"), 9);
  EXPECT_EQ(m.size(), 3u);
}

TEST(MapaOrdenado, QuitarConservaElOrdenYLasBusquedas) {
  MapaOrdenado<std::string, int> m{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
  EXPECT_EQ(m.quitar("b"), std::optional<int>(2));
  EXPECT_EQ(m.quitar("b"), std::nullopt);
  EXPECT_EQ(claves(m), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(*m.buscar("d"), 4);
  // "c" stood at index 2; taking out "b" at index 1 shifts it down by one, and the key lookup has
  // to follow that shift.
  EXPECT_EQ(m.posicion("c"), std::optional<std::size_t>(1));
  m.insertar("b", 5);
  EXPECT_EQ(claves(m), (std::vector<std::string>{"a", "c", "d", "b"}));
}

TEST(MapaOrdenado, IgualdadExigeElMismoOrden) {
  MapaOrdenado<int, int> a{{1, 1}, {2, 2}};
  MapaOrdenado<int, int> b{{2, 2}, {1, 1}};
  EXPECT_FALSE(a == b);
  // Removing 2 leaves only key 1, and inserting it again puts it last. The order is then 1, 2 as
  // in `a`, which is what makes the two equal.
  b.quitar(2);
  b.insertar(2, 2);
  EXPECT_TRUE(a == b);
}

// A model of the map's contract beside the map itself: every step of a
// scripted sequence, then order, lookups and positions compared in full.
struct Paso {
  char op;  // 'i' insert, 'q' remove, 'o' operator[], 'e' emplazar
  // The step covers keys "k<n>" for n from `desde` up to but not including `hasta`. An insertion
  // stores valor + n, so {'i', 3, 7, 2} writes 5, 6, 7 and 8 into k3 to k6.
  int desde, hasta, valor;
};
struct CasoSecuencia {
  const char* nombre;
  std::vector<Paso> pasos;
};

// Compares in both directions: map order against the model, then each model key through the three
// lookups. The size goes first because the loop below indexes `modelo` with the map's own count. A
// failed ASSERT leaves only this helper, not the calling test.
void comprobar_igual(const MapaOrdenado<std::string, int>& m, const std::vector<std::pair<std::string, int>>& modelo,
                     int hasta) {
  ASSERT_EQ(m.size(), modelo.size());
  std::size_t i = 0;
  for (const auto& [k, v] : m) {
    ASSERT_EQ(k, modelo[i].first) << "position " << i;
    ASSERT_EQ(v, modelo[i].second) << k;
    ++i;
  }
  for (std::size_t p = 0; p < modelo.size(); ++p) {
    const std::string_view k = modelo[p].first;
    ASSERT_TRUE(m.contiene(k)) << k;
    ASSERT_EQ(m.posicion(k), std::optional<std::size_t>(p)) << k;
    ASSERT_EQ(*m.buscar(k), modelo[p].second) << k;
  }
  // Keys never present or removed are not found.
  for (int n = 0; n <= hasta; ++n) {
    // The range includes `hasta` itself, a key one past the largest range used so far, so at least
    // one key that was never inserted is looked up.
    const std::string k = "k" + std::to_string(n);
    const bool esta = std::any_of(modelo.begin(), modelo.end(), [&](const auto& e) { return e.first == k; });
    ASSERT_EQ(m.contiene(k), esta) << k;
    ASSERT_EQ(m.buscar(k) != nullptr, esta) << k;
  }
}

TEST(MapaOrdenado, SecuenciasDeAltasBajasYReemplazosSiguenElModelo) {
  const std::vector<CasoSecuencia> casos = {
      {"overwrite keeps the first place", {{'i', 0, 10, 1}, {'i', 3, 7, 2}, {'o', 5, 12, 3}, {'e', 0, 3, 4}}},
      {"remove then re-insert goes last", {{'i', 0, 20, 1}, {'q', 5, 10, 0}, {'i', 5, 10, 2}, {'q', 0, 1, 0}}},
      {"growth past several resizes", {{'i', 0, 5000, 1}, {'i', 0, 5000, 2}}},
      {"removals leave no trace for later lookups",
       {{'i', 0, 3000, 1}, {'q', 0, 3000, 0}, {'i', 3000, 3100, 2}, {'q', 3050, 3100, 0}, {'i', 0, 10, 3}}},
      {"every other key removed in a large table",
       {{'i', 0, 4000, 1}, {'q', 0, 4000, -2}, {'i', 4000, 4100, 5}, {'q', 3990, 4010, 0}}},
      {"the last entry removed and put back", {{'i', 0, 9, 1}, {'q', 8, 9, 0}, {'i', 8, 9, 2}, {'q', 0, 9, 0}, {'i', 0, 2, 3}}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    MapaOrdenado<std::string, int> m;
    std::vector<std::pair<std::string, int>> modelo;
    int hasta = 0;
    auto en_modelo = [&](const std::string& k) {
      return std::find_if(modelo.begin(), modelo.end(), [&](const auto& e) { return e.first == k; });
    };
    for (const Paso& p : caso.pasos) {
      // Keeps the largest end reached so far, so keys removed by an earlier step are still checked
      // after a later, smaller one.
      hasta = std::max(hasta, p.hasta);
      // A negative value in a removal step removes every other key only.
      const int salto = p.op == 'q' && p.valor < 0 ? -p.valor : 1;
      // With {0, 4000, -2} the step is 2 and k0, k2 up to k3998 go, leaving 2000 odd keys. The
      // later removal of 3990 to 4009 then meets absent and present keys in turn, and quitar must
      // tell them apart.
      for (int n = p.desde; n < p.hasta; n += salto) {
        const std::string k = "k" + std::to_string(n);
        // Found before the map is touched, so `it` describes the state before this step. The model
        // changes only after the last use of `it`, since emplace_back and erase would invalidate
        // it.
        auto it = en_modelo(k);
        switch (p.op) {
          case 'i': {
            const auto anterior = m.insertar(k, p.valor + n);
            ASSERT_EQ(anterior.has_value(), it != modelo.end());
            if (it != modelo.end()) {
              ASSERT_EQ(*anterior, it->second);
              it->second = p.valor + n;
            } else {
              modelo.emplace_back(k, p.valor + n);
            }
            break;
          }
          case 'o':
            m[k] = p.valor + n;
            if (it != modelo.end()) it->second = p.valor + n;
            else modelo.emplace_back(k, p.valor + n);
            break;
          case 'e': {
            // `v` points at the stored value and `nueva` tells whether the key was just added. A
            // new entry must start at 0; an existing one keeps its value until the write below.
            auto [v, nueva] = m.emplazar(k);
            ASSERT_EQ(nueva, it == modelo.end());
            if (nueva) {
              ASSERT_EQ(*v, 0);
            }
            *v = p.valor + n;
            if (it != modelo.end()) it->second = p.valor + n;
            else modelo.emplace_back(k, p.valor + n);
            break;
          }
          case 'q': {
            const auto quitado = m.quitar(k);
            ASSERT_EQ(quitado.has_value(), it != modelo.end());
            if (it != modelo.end()) {
              ASSERT_EQ(*quitado, it->second);
              modelo.erase(it);
            }
            break;
          }
        }
      }
      comprobar_igual(m, modelo, hasta);
    }
    // A copy answers the same; the cleared original finds nothing and
    // fills again in order.
    const MapaOrdenado<std::string, int> copia = m;
    // Checking the copy by lookups as well as by == shows that its searches work on its own
    // entries. It is taken before the clear so that it still has something to compare.
    comprobar_igual(copia, modelo, hasta);
    EXPECT_TRUE(copia == m);
    m.clear();
    comprobar_igual(m, {}, hasta);
    m.insertar("k1", 1);
    m.insertar("k0", 0);
    comprobar_igual(m, {{"k1", 1}, {"k0", 0}}, hasta);
  }
}

TEST(MapaOrdenado, TextosSeBuscanPorVistaYEnterosPorSuValor) {
  MapaOrdenado<std::string, int> m;
  m.reserve(100);
  m.insertar("", 1);  // the empty key is a key like any other
  m.insertar("mesa", 2);
  // The view covers "mesa" but is followed in memory by " 12", not by a terminator, so a lookup
  // that ignored the view's length would miss the key.
  const std::string_view vista = std::string_view("mesa 12").substr(0, 4);
  EXPECT_EQ(*m.buscar(vista), 2);
  EXPECT_EQ(*m.buscar(""), 1);
  EXPECT_EQ(m.posicion(std::string("mesa")), std::optional<std::size_t>(1));
  EXPECT_EQ(m.quitar(vista), std::optional<int>(2));
  EXPECT_FALSE(m.contiene("mesa"));

  // Integer keys that share their low bits, and negative ones.
  MapaOrdenado<std::int32_t, int> ids;
  // Consecutive keys differ by 1024, so their low ten bits are identical. They run from -1000000
  // to 1046976, and the first 977 are negative.
  for (std::int32_t i = 0; i < 2000; ++i) ids.insertar(i * 1024 - 1000000, i);
  for (std::int32_t i = 0; i < 2000; i += 3) ASSERT_EQ(ids.quitar(i * 1024 - 1000000), std::optional<int>(i));
  for (std::int32_t i = 0; i < 2000; ++i) ASSERT_EQ(ids.contiene(i * 1024 - 1000000), i % 3 != 0) << i;
  // i = 0 was removed with the other multiples of 3, so the first survivor is the key made from i
  // = 1.
  EXPECT_EQ(ids.en(0).first, 1 * 1024 - 1000000);
}

/// The generation stays while every position keeps its key, and changes to
/// a value it never had before whenever an entry may have moved: a reader
/// that remembered positions trusts them by one comparison.
TEST(MapaOrdenado, LaGeneracionCambiaSoloSiUnaEntradaPuedeMoverse) {
  using M = MapaOrdenado<std::string, int>;
  M m{{"a", 1}, {"b", 2}};
  M otro{{"x", 1}, {"y", 2}};
  for (int i = 0; i < 5; ++i) otro.quitar(otro.en(0).first), otro.insertar("x", 1);  // ahead of m's
  std::vector<std::uint64_t> vistas{m.generacion()};
  struct Paso {
    const char* nombre;
    // The steps run in order on the same `m` and `otro`: "b" must still be present when it is
    // taken out, and `otro` is moved from only at the end because an earlier step copies it.
    std::function<void()> hacer;
    bool mueve;
  };
  const std::vector<Paso> pasos = {
      {"a new key appended", [&] { m.insertar("c", 3); }, false},
      {"a value replaced", [&] { m.insertar("a", 9); }, false},
      {"a value through emplazar and []", [&] { *m.emplazar("a").first = 4, m["d"] = 5; }, false},
      {"an absent key taken out", [&] { m.quitar("zz"); }, false},
      {"reserve", [&] { m.reserve(500); }, false},
      {"a key taken out", [&] { m.quitar("b"); }, true},
      {"cleared", [&] { m.clear(); }, true},
      {"another map assigned", [&] { m = otro; }, true},
      {"a map with an older generation assigned", [&] { m = M{{"a", 1}}; }, true},
      {"moved from", [&] { M lejos(std::move(m)); }, true},
      {"another map moved in", [&] { m = std::move(otro); }, true},
  };
  for (const Paso& p : pasos) {
    const std::uint64_t antes = m.generacion();
    p.hacer();
    if (!p.mueve) {
      EXPECT_EQ(m.generacion(), antes) << p.nombre;
      continue;
    }
    // Compared with every generation recorded so far, not just the previous one. Assigning a map
    // that brought along an older number could otherwise repeat a value a reader still remembers.
    EXPECT_EQ(std::ranges::count(vistas, m.generacion()), 0) << p.nombre << ": a generation came back";
    vistas.push_back(m.generacion());
  }
}

}  // namespace
