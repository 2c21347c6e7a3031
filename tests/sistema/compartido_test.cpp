#include "sistema/compartido.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace compartido_test {

using sistema::CerrojoRoto;
using sistema::Compartido;

TEST(Compartido, UnaCopiaDeLaReferenciaVeLosCambios) {
  auto parte = sistema::nueva_parte<int>(1);
  auto clon = parte;
  *parte->bloquear() = 7;
  EXPECT_EQ(clon->copia(), 7);
}

TEST(Compartido, UnTitularQueFallaDejaElCerrojoRoto) {
  Compartido<std::vector<int>> parte;
  EXPECT_THROW(
      {
        auto g = parte.bloquear();
        g->push_back(1);
        throw std::runtime_error("a medias");
      },
      std::runtime_error);
  EXPECT_TRUE(parte.roto());
  EXPECT_THROW((void)parte.bloquear(), CerrojoRoto);
}

TEST(Compartido, UnaExcepcionYaEnCursoNoRompeUnCerrojoTomadoDespues) {
  // A guard taken and released inside a handler that runs while another
  // exception is in flight must not mark the part as broken.
  Compartido<int> parte;
  struct Limpieza {
    Compartido<int>& p;
    ~Limpieza() { *p.bloquear() += 1; }
  };
  EXPECT_THROW(
      {
        Limpieza l{parte};
        throw std::runtime_error("x");
      },
      std::runtime_error);
  EXPECT_FALSE(parte.roto());
  EXPECT_EQ(parte.copia(), 1);
}

TEST(Compartido, ExclusionMutuaEntreHilos) {
  Compartido<long> parte;
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h)
    hilos.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) *parte.bloquear() += 1;
    });
  for (auto& t : hilos) t.join();
  EXPECT_EQ(parte.copia(), 40000);
}

}  // namespace
