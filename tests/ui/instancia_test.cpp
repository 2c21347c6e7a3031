// What the program entry relies on: the single-instance guard and the flags.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "interface/banderas.hpp"
#include "interface/bucle.hpp"
#include "interface/instancia.hpp"

namespace {

TEST(Guardia, UnaSegundaCopiaNoTomaElPuerto) {
  auto primera = interface::abrir_guardia("127.0.0.1", 0);
  ASSERT_TRUE(primera.has_value()) << primera.error();
  const std::uint16_t puerto = interface::puerto_de(*primera);
  ASSERT_NE(puerto, 0);
  auto segunda = interface::abrir_guardia("127.0.0.1", puerto);
  ASSERT_FALSE(segunda.has_value());
  EXPECT_NE(segunda.error().find("Address already in use"), std::string::npos) << segunda.error();
  EXPECT_EQ(interface::mensaje_instancia(segunda.error()),
            "Ya existe una instancia del programa ejecutándose (" + segunda.error() + ")");
  ::close(*primera);
}

TEST(Guardia, AceptaYCierraLasConexionesSinDatos) {
  auto guardia = interface::abrir_guardia("127.0.0.1", 0);
  ASSERT_TRUE(guardia.has_value()) << guardia.error();
  const std::uint16_t puerto = interface::puerto_de(*guardia);
  ASSERT_TRUE(interface::iniciar_guardia(*guardia));
  for (int i = 0; i < 3; ++i) {
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(c, 0);
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_port = htons(puerto);
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&dir), sizeof(dir)), 0);
    char b;
    // The guard closes at once: end of stream, nothing read.
    EXPECT_EQ(::recv(c, &b, 1, 0), 0);
    ::close(c);
  }
  // The descriptor stays with the guard thread for the life of the process.
}

TEST(Guardia, ElPuertoSeTomaDeSuAjuste) {
  const char* antes = std::getenv("QUOVI_PUERTO_INSTANCIA");
  const std::string guardado = antes ? antes : "";
  struct Caso {
    const char* valor;
    std::uint16_t puerto;
  };
  for (const Caso& c : {Caso{nullptr, 6427}, {"", 6427}, {"40123", 40123}, {"0", 6427}, {"65536", 6427},
                        {"12ab", 6427}, {"-5", 6427}, {"65535", 65535}}) {
    if (c.valor) ::setenv("QUOVI_PUERTO_INSTANCIA", c.valor, 1);
    else ::unsetenv("QUOVI_PUERTO_INSTANCIA");
    EXPECT_EQ(interface::puerto_instancia(), c.puerto) << (c.valor ? c.valor : "(unset)");
  }
  if (antes) ::setenv("QUOVI_PUERTO_INSTANCIA", guardado.c_str(), 1);
  else ::unsetenv("QUOVI_PUERTO_INSTANCIA");
}

struct CasoBanderas {
  std::vector<std::string_view> args;
  std::optional<bool> ventana;
  std::optional<bool> siempre_visible;
};

TEST(Banderas, FormasDeDobleGuion) {
  const std::vector<CasoBanderas> casos = {
      {{"quovi"}, std::nullopt, std::nullopt},
      {{"quovi", "--ventana"}, true, std::nullopt},
      {{"quovi", "--no-ventana"}, false, std::nullopt},
      {{"quovi", "--ventana", "false"}, false, std::nullopt},
      {{"quovi", "--ventana", "yes"}, std::nullopt, std::nullopt},
      {{"quovi", "--ventana", "--siempre_visible"}, true, true},
      {{"quovi", "--no-siempre_visible"}, std::nullopt, false},
      {{"quovi", "--siempre_visible", "false"}, std::nullopt, false},
      {{"quovi", "--siempre_visible", "x"}, std::nullopt, std::nullopt},
      {{"quovi", "--ventana", "--no-ventana"}, false, std::nullopt},  // the last wins
      {{"quovi", "libre", "--ventana", "true", "otro"}, true, std::nullopt},
      {{"quovi", "--"}, std::nullopt, std::nullopt},
      {{"quovi", "--ventana", "--"}, std::nullopt, std::nullopt},
      {{"quovi", "--no-", "--ventana"}, std::nullopt, std::nullopt},
      {{"quovi", "-ventana"}, std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    const interface::Banderas b = interface::leer_banderas(c.args);
    std::string linea;
    for (auto a : c.args) linea += std::string(a) + " ";
    EXPECT_EQ(b.ventana, c.ventana) << linea;
    EXPECT_EQ(b.siempre_visible, c.siempre_visible) << linea;
  }
}

TEST(Bucle, ReconoceLosRasterizadoresDeSoftware) {
  EXPECT_TRUE(interface::renderer_software("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(interface::renderer_software("softpipe"));
  EXPECT_TRUE(interface::renderer_software("Software Rasterizer"));
  EXPECT_FALSE(interface::renderer_software("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
  EXPECT_FALSE(interface::renderer_software("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"));
}

}  // namespace
