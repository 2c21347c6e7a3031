// The neighbour table, the echo scan of the local /24 (pointed at loopback)
// and the MAC-to-IP lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plataforma/red.hpp"

namespace vecinos_test {

using namespace std::chrono_literals;

class Vecinos : public ::testing::Test {
 protected:
  void SetUp() override {
    char plantilla[] = "/tmp/quovi_arp_XXXXXX";
    ASSERT_NE(::mkdtemp(plantilla), nullptr);
    dir = plantilla;
    std::ofstream f(dir / "arp");
    f << "IP address       HW type     Flags       HW address            Mask     Device\n"
      << "127.0.0.5        0x1         0x2         0a:1b:2c:3d:4e:5f     *        eth0\n"
      << "127.0.0.6        0x1         0x2         00:11:22:33:44        *        eth0\n"       // 5 bytes
      << "127.0.0.7        0x1         0x2         00:11:22:33:44:55:66  *        eth0\n"       // 7 bytes
      << "no-es-ip         0x1         0x2         00:11:22:33:44:55     *        eth0\n"
      << "127.0.0.8        0x1         0x0         00:00:00:00:00:00     *        eth0\n";
    plataforma::poner_tabla_vecinos(dir / "arp");
  }
  void TearDown() override {
    plataforma::poner_tabla_vecinos(std::nullopt);
    plataforma::poner_ip_local(std::nullopt);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_F(Vecinos, TablaYTextoDeMac) {
  EXPECT_EQ(plataforma::texto_mac({0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}), "0A:1B:2C:3D:4E:5F");
  const auto t = plataforma::tabla_vecinos();
  ASSERT_EQ(t.size(), 2u);  // only rows of an IPv4 address and 6 bytes
  EXPECT_EQ(t[0].ip, "127.0.0.5");
  EXPECT_EQ(plataforma::texto_mac(t[0].mac), "0A:1B:2C:3D:4E:5F");
  EXPECT_EQ(t[1].ip, "127.0.0.8");
  plataforma::poner_tabla_vecinos(dir / "no_existe");
  EXPECT_TRUE(plataforma::tabla_vecinos().empty());
}

TEST_F(Vecinos, EscaneoEnLoopbackYBusquedaPorMac) {
  plataforma::poner_ip_local("127.0.0.1");
  const auto hosts = plataforma::escanear_red_local(300ms);
  // Loopback answers for every host address of 127.0.0.0/24.
  EXPECT_GE(hosts.size(), 250u);
  const auto cinco = std::find_if(hosts.begin(), hosts.end(), [](const auto& h) { return h.ip == "127.0.0.5"; });
  ASSERT_NE(cinco, hosts.end());
  EXPECT_EQ(cinco->mac, std::optional<std::string>("0A:1B:2C:3D:4E:5F"));
  EXPECT_EQ(plataforma::obt_ip_por_mac("0A:1B:2C:3D:4E:5F", 300ms), std::optional<std::string>("127.0.0.5"));
  // Compared byte for byte: lower case or dashes are never found.
  EXPECT_FALSE(plataforma::obt_ip_por_mac("0a:1b:2c:3d:4e:5f", 300ms));
  EXPECT_FALSE(plataforma::obt_ip_por_mac("0A-1B-2C-3D-4E-5F", 300ms));
}

TEST_F(Vecinos, SoloRedesPrivadasYNadaFueraDeLaGuardia) {
  for (const char* ip : {"11.0.0.1", "172.32.0.1", "8.8.8.8", "::1"}) {
    plataforma::poner_ip_local(ip);
    EXPECT_TRUE(plataforma::escanear_red_local(100ms).empty()) << ip;
  }
  // A private /24 is scanned, but under the test guard no probe leaves loopback.
  plataforma::poner_ip_local("192.168.1.37");
  EXPECT_TRUE(plataforma::escanear_red_local(100ms).empty());
}

TEST(Sockets, SinRetardoYApagado) {
  auto s = plataforma::escuchar_tcp("127.0.0.1", 0);
  ASSERT_TRUE(s);
  auto c = plataforma::conectar_tcp("127.0.0.1", *s->puerto_local(), 1s);
  ASSERT_TRUE(c);
  EXPECT_TRUE(plataforma::poner_sin_retardo(*c));
  plataforma::apagar(*c);
  EXPECT_FALSE(c->escribir("x", 100ms));
  EXPECT_FALSE(plataforma::poner_sin_retardo(plataforma::Socket()));
}

}  // namespace
