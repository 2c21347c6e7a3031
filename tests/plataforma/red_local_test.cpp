// Discovery's pieces: which addresses a scan probes (on a probe recorder),
// the neighbour rows joined to the hosts, the MAC-to-IP cache on a scripted
// echo, probe threads that cannot start; the real echo, route probe and
// neighbour dump under the network guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "plataforma/red.hpp"
#include "plataforma/red_local.hpp"
#include "sistema/contexto.hpp"

namespace {

using namespace std::chrono_literals;

/// An environment whose echo only records the addresses asked and answers
/// the ones in `responden`; no TCP port is reached (port 1 on loopback).
struct Grabadora {
  std::mutex m;
  std::vector<std::string> sondeados;
  std::set<std::string> responden;
  int escaneos = 0;  // calls of ip_local: one per scan
  red::EntornoRed entorno(std::string local) {
    red::EntornoRed e = red::entorno_real();
    e.ip_local = [this, local] {
      std::lock_guard g(m);
      ++escaneos;
      return std::optional<std::string>(local);
    };
    e.eco = [this](const std::string& ip, std::chrono::milliseconds) {
      std::lock_guard g(m);
      sondeados.push_back(ip);
      return responden.contains(ip);
    };
    e.vecinos = [] { return std::vector<red::VecinoRed>{}; };
    e.puerto = 1;
    e.espera_conexion = 500ms;
    return e;
  }
};

TEST(Escaneo, QueDireccionesSeSondean) {
  struct Caso {
    std::optional<std::string> local;
    std::size_t sondeos;
    const char* primera;
    const char* ultima;
  };
  for (const Caso& c : {Caso{"192.168.1.37", 256, "192.168.1.0", "192.168.1.255"},
                        Caso{"172.20.5.9", 256, "172.20.5.0", "172.20.5.255"},
                        Caso{"10.1.2.3", 256, "10.1.2.0", "10.1.2.255"},
                        Caso{"172.32.0.1", 0, "", ""}, Caso{"11.0.0.1", 0, "", ""},
                        Caso{"127.0.0.1", 0, "", ""}, Caso{"fd00::5", 0, "", ""}, Caso{std::nullopt, 0, "", ""}}) {
    Grabadora g;
    auto e = g.entorno(c.local.value_or(""));
    if (!c.local) e.ip_local = [] { return std::optional<std::string>(); };
    EXPECT_TRUE(red::escanear_red_local(e).empty());
    std::sort(g.sondeados.begin(), g.sondeados.end(), [](const std::string& a, const std::string& b) {
      return std::stoi(a.substr(a.rfind('.') + 1)) < std::stoi(b.substr(b.rfind('.') + 1));
    });
    ASSERT_EQ(g.sondeados.size(), c.sondeos) << c.local.value_or("(none)");
    if (c.sondeos) {
      EXPECT_EQ(g.sondeados.front(), c.primera);
      EXPECT_EQ(g.sondeados.back(), c.ultima);
      EXPECT_EQ(std::set<std::string>(g.sondeados.begin(), g.sondeados.end()).size(), 256u);
      EXPECT_TRUE(std::count(g.sondeados.begin(), g.sondeados.end(), *c.local) == 1) << "its own address too";
    }
  }
}

TEST(Escaneo, HostsConSuMacYHilosQueNoArrancan) {
  Grabadora g;
  g.responden = {"192.168.1.5", "192.168.1.6", "192.168.1.7"};
  auto e = g.entorno("192.168.1.37");
  e.vecinos = [] {
    return std::vector<red::VecinoRed>{{"192.168.1.99", {1, 1, 1, 1, 1, 1}},
                                       {"fe80::1", {2, 2, 2, 2, 2, 2}},
                                       {"192.168.1.5", {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}},
                                       {"192.168.1.5", {9, 9, 9, 9, 9, 9}}};  // the first row wins
  };
  // The probe of .7 cannot start: no answer from it.
  auto lanzar = e.lanzar;
  std::atomic<int> n{0};
  e.lanzar = [&, lanzar](std::function<void()> f) {
    if (n++ == 7) return false;
    return lanzar(std::move(f));
  };
  // The sync port refuses (nothing listens on port 1 of these addresses,
  // which the guard refuses anyway): every host has an empty id.
  auto hosts = red::escanear_red_local(e);
  std::sort(hosts.begin(), hosts.end(), [](const red::HostRed& a, const red::HostRed& b) { return a.ip < b.ip; });
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(hosts[0], (red::HostRed{"0A:1B:2C:3D:4E:5F", std::nullopt, "192.168.1.5"}));
  EXPECT_EQ(hosts[1], (red::HostRed{std::nullopt, std::nullopt, "192.168.1.6"}));
}

TEST(CacheIpMac, FallosAvisosYNuevoEscaneo) {
  Grabadora g;
  g.responden = {"192.168.1.5"};
  auto e = std::make_shared<red::EntornoRed>(g.entorno("192.168.1.37"));
  e->vecinos = [] { return std::vector<red::VecinoRed>{{"192.168.1.5", {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}}}; };
  auto ctx = sistema::Contexto::nuevo();
  ctx.entorno_red = e;
  const std::string mac = "0A:1B:2C:3D:4E:5F";
  // Written otherwise it is never found.
  EXPECT_FALSE(red::obt_ip_por_mac(ctx, "0a:1b:2c:3d:4e:5f"));
  EXPECT_FALSE(red::obt_ip_por_mac(ctx, "0A-1B-2C-3D-4E-5F"));
  EXPECT_EQ(g.escaneos, 2);

  EXPECT_EQ(red::obt_ip_por_mac(ctx, mac), std::optional<std::string>("192.168.1.5"));
  EXPECT_EQ(g.escaneos, 3);
  auto fallos = [&] { return ctx.cache_ip_mac->bloquear()->buscar(mac)->fallos; };
  // The cached address answers again after three failures.
  {
    std::lock_guard l(g.m);
    g.responden.clear();
  }
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(red::obt_ip_por_mac(ctx, mac));
  EXPECT_EQ(fallos(), 3u);
  {
    std::lock_guard l(g.m);
    g.responden = {"192.168.1.5"};
  }
  EXPECT_EQ(red::obt_ip_por_mac(ctx, mac), std::optional<std::string>("192.168.1.5"));
  EXPECT_EQ(fallos(), 0u);
  EXPECT_EQ(g.escaneos, 3) << "a cached address costs one echo, no scan";
  // It stops answering: six lookups without a scan, the seventh scans.
  {
    std::lock_guard l(g.m);
    g.responden.clear();
  }
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(red::obt_ip_por_mac(ctx, mac));
  EXPECT_EQ(g.escaneos, 3);
  EXPECT_FALSE(red::obt_ip_por_mac(ctx, mac));
  EXPECT_EQ(g.escaneos, 4);
  EXPECT_EQ(fallos(), 7u) << "a scan that misses adds a failure and keeps the address";
  EXPECT_EQ(ctx.cache_ip_mac->bloquear()->buscar(mac)->ip, "192.168.1.5");
}

TEST(RedReal, EcoRutaYVecinosBajoLaGuardia) {
  // Outside loopback the guard refuses before any socket exists.
  EXPECT_FALSE(plataforma::eco_icmp("192.0.2.1", 100ms));
  EXPECT_FALSE(plataforma::ip_local_hacia("8.8.8.8", 80));
  EXPECT_EQ(red::obt_ip_local(), std::nullopt);
  EXPECT_TRUE(plataforma::ip_local_hacia("127.0.0.9", 80));
  // The kernel's table reads (rows with 6-byte addresses only, by type).
  EXPECT_TRUE(plataforma::volcar_vecinos());

  auto r = plataforma::eco_icmp("127.0.0.1", 2s);
  if (!r) GTEST_SKIP() << "el sistema no permite sockets ICMP: " << r.error();
  EXPECT_EQ(*r, plataforma::ResultadoEco::respuesta);
  EXPECT_EQ(plataforma::eco_icmp("127.33.44.55", 2s), Resultado<plataforma::ResultadoEco>(plataforma::ResultadoEco::respuesta));
  EXPECT_TRUE(red::eco_real("127.0.0.1", 2s));
  auto v6 = plataforma::eco_icmp("::1", 2s);
  if (v6) {
    EXPECT_EQ(*v6, plataforma::ResultadoEco::respuesta);
  }
}

TEST(RedReal, EscaneoEnLoopbackYBusquedaPorMac) {
  if (!red::eco_real("127.0.0.1", 2s)) GTEST_SKIP() << "el sistema no permite sockets ICMP";
  auto e = std::make_shared<red::EntornoRed>(red::entorno_real());
  e->ip_local = [] { return std::optional<std::string>("127.0.0.1"); };
  e->escaneable = [](std::string_view) { return true; };
  e->vecinos = [] { return std::vector<red::VecinoRed>{{"127.0.0.5", {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}}}; };
  e->espera_eco = 300ms;
  e->puerto = 1;
  const auto hosts = red::escanear_red_local(*e);
  // Loopback answers for every address of 127.0.0.0/24.
  EXPECT_GE(hosts.size(), 250u);
  const auto cinco = std::find_if(hosts.begin(), hosts.end(), [](const auto& h) { return h.ip == "127.0.0.5"; });
  ASSERT_NE(cinco, hosts.end());
  EXPECT_EQ(cinco->mac, std::optional<std::string>("0A:1B:2C:3D:4E:5F"));
  EXPECT_FALSE(cinco->id);
  auto ctx = sistema::Contexto::nuevo();
  ctx.entorno_red = e;
  EXPECT_EQ(red::obt_ip_por_mac(ctx, "0A:1B:2C:3D:4E:5F"), std::optional<std::string>("127.0.0.5"));
}

}  // namespace
