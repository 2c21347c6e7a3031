#include "librerias/mapa_ordenado.hpp"

#include <gtest/gtest.h>

#include <string>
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
  EXPECT_EQ(m.posicion("c"), std::optional<std::size_t>(1));
  m.insertar("b", 5);
  EXPECT_EQ(claves(m), (std::vector<std::string>{"a", "c", "d", "b"}));
}

TEST(MapaOrdenado, IgualdadExigeElMismoOrden) {
  MapaOrdenado<int, int> a{{1, 1}, {2, 2}};
  MapaOrdenado<int, int> b{{2, 2}, {1, 1}};
  EXPECT_FALSE(a == b);
  b.quitar(2);
  b.insertar(2, 2);
  EXPECT_TRUE(a == b);
}

}  // namespace
