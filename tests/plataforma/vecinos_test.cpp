// Hardware-address text and the TCP options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plataforma/red.hpp"

namespace vecinos_test {

using namespace std::chrono_literals;

// Two upper-case digits per byte, leading zero kept: 0x0a gives "0A", 5 gives "05".
TEST(Vecinos, TextoDeMac) {
  EXPECT_EQ(plataforma::texto_mac({0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}), "0A:1B:2C:3D:4E:5F");
  EXPECT_EQ(plataforma::texto_mac({0, 1, 2, 3, 4, 5}), "00:01:02:03:04:05");
}

TEST(Sockets, SinRetardoYApagado) {
  auto s = plataforma::escuchar_tcp("127.0.0.1", 0);
  ASSERT_TRUE(s);
  auto c = plataforma::conectar_tcp("127.0.0.1", s->direccion_local()->puerto, 1s);
  ASSERT_TRUE(c);
  EXPECT_TRUE(plataforma::poner_sin_retardo(*c));
  plataforma::apagar(*c);
  // Writing after the shutdown must come back as a failed result; SIGPIPE, ignored in main, would
  // otherwise end the program.
  EXPECT_FALSE(c->escribir("x", 100ms));
  EXPECT_FALSE(plataforma::poner_sin_retardo(plataforma::Socket()));
}

}  // namespace
