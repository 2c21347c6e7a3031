// What the program entry relies on: the single-instance guard and the flags.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "interface/banderas.hpp"
#include "interface/bucle.hpp"
#include "interface/instancia.hpp"

namespace {

// Opens real loopback sockets, real lock files and real environment variables, then compares the
// results and the exact Spanish error texts. Each test stands alone and shares no fixture. The
// guard functions hand back either a raw descriptor, which the caller must close or pass on to the
// guard thread, or an error that keeps the system's number and reason, from which the user's
// message is built. The flag and renderer tests touch nothing outside and only walk through input
// cases.
TEST(Guardia, UnaSegundaCopiaNoTomaElPuerto) {
  // Port 0 lets the system pick a free port, so the test cannot clash with a running program; the
  // number picked is read back for the second attempt.
  auto primera = interface::abrir_guardia("127.0.0.1", 0);
  ASSERT_TRUE(primera.has_value()) << primera.error().razon;
  const std::uint16_t puerto = interface::puerto_de(*primera);
  ASSERT_NE(puerto, 0);
  // The first descriptor must still be open here, since its bound port is what makes this call
  // fail.
  auto segunda = interface::abrir_guardia("127.0.0.1", puerto);
  ASSERT_FALSE(segunda.has_value());
  EXPECT_EQ(segunda.error().numero, EADDRINUSE);
  EXPECT_NE(segunda.error().razon.find("Address already in use"), std::string::npos) << segunda.error().razon;
  EXPECT_EQ(interface::mensaje_guardia(segunda.error(), "127.0.0.1", puerto),
            "Ya existe una instancia del programa ejecutándose (" + segunda.error().razon + ")");
  ::close(*primera);
}

// Any failure used to read "Ya existe una instancia…": an address the machine
// does not have is not another copy.
TEST(Guardia, OtraFallaTieneSuPropioTexto) {
  // The address comes from a block reserved for documentation, so no interface should hold it and
  // the bind fails whatever the port.
  auto r = interface::abrir_guardia("192.0.2.1", 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().numero, EADDRNOTAVAIL);
  // The 5 only feeds the message: the text shows the port passed here, not the 0 that was tried.
  const std::string m = interface::mensaje_guardia(r.error(), "192.0.2.1", 5);
  EXPECT_TRUE(m.starts_with("No se pudo abrir el puerto de la guardia 192.0.2.1:5: ")) << m;
  EXPECT_EQ(m.find("Ya existe"), std::string::npos) << m;
}

// Two copies with different ports both ran on one folder before: the data
// folder's lock refuses the second whatever its port.
TEST(Guardia, LaCarpetaDeDatosSeBloqueaUnaVez) {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path() / ("quovi_bloqueo_" + std::to_string(rd()));
  std::filesystem::create_directories(base);
  auto primera = interface::bloquear_carpeta_datos(base);
  ASSERT_TRUE(primera.has_value()) << primera.error();
  const auto archivo = interface::archivo_bloqueo(base);
  // Only the base folder was created above; taking the lock made both subfolders and the file,
  // closed to other users.
  EXPECT_EQ(archivo, base / "data" / "b" / "bloqueo");
  EXPECT_EQ(std::filesystem::status(archivo).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::filesystem::status(base / "data").permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::status(base / "data" / "b").permissions(), std::filesystem::perms::owner_all);
  // flock belongs to the open file: a second open in this process conflicts
  // as a second copy would.
  auto segunda = interface::bloquear_carpeta_datos(base);
  ASSERT_FALSE(segunda.has_value());
  EXPECT_EQ(segunda.error(), "Ya existe una instancia del programa ejecutándose (la carpeta de datos \"" +
                                 base.string() + "\" está en uso)");
  ::close(*primera);
  // Closing the descriptor is what frees the folder; nothing else is undone between the two calls.
  auto tercera = interface::bloquear_carpeta_datos(base);  // released with its holder
  ASSERT_TRUE(tercera.has_value()) << tercera.error();
  ::close(*tercera);
  std::filesystem::remove_all(base);
}

TEST(Guardia, AceptaYCierraLasConexionesSinDatos) {
  auto guardia = interface::abrir_guardia("127.0.0.1", 0);
  ASSERT_TRUE(guardia.has_value()) << guardia.error().razon;
  const std::uint16_t puerto = interface::puerto_de(*guardia);
  ASSERT_TRUE(interface::iniciar_guardia(*guardia));
  // Three connections in turn show that the guard goes back to accepting after it closes one.
  for (int i = 0; i < 3; ++i) {
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(c, 0);
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_port = htons(puerto);
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A listening socket completes the connection in the kernel, so this proves little; it is the
    // blocking read below that waits for the guard thread to accept and close.
    ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&dir), sizeof(dir)), 0);
    char b;
    // The guard closes at once: end of stream, nothing read.
    EXPECT_EQ(::recv(c, &b, 1, 0), 0);
    ::close(c);
  }
  // The descriptor stays with the guard thread for the life of the process.
}

// A text that is not a port used to become 6427 silently.
TEST(Guardia, ElPuertoSeTomaDeSuAjuste) {
  // The value is copied because setenv may invalidate the pointer getenv gave; afterwards the
  // pointer is only tested for null, to tell unset from empty.
  const char* antes = std::getenv("QUOVI_PUERTO_INSTANCIA");
  const std::string guardado = antes ? antes : "";
  struct Caso {
    const char* valor;
    std::optional<std::uint16_t> puerto;  // none: refused
  };
  // Unset and empty both give the default. 1 and 65535 are the accepted ends, and a space, sign,
  // dot or trailing letter refuses the whole text instead of being cut off. The last value
  // overflows any integer type.
  for (const Caso& c : {Caso{nullptr, 6427}, {"", 6427}, {"40123", 40123}, {"1", 1}, {"65535", 65535},
                        {"0", std::nullopt}, {"65536", std::nullopt}, {"12ab", std::nullopt}, {"-5", std::nullopt},
                        {" 80", std::nullopt}, {"80.0", std::nullopt}, {"99999999999999999999", std::nullopt}}) {
    if (c.valor) ::setenv("QUOVI_PUERTO_INSTANCIA", c.valor, 1);
    else ::unsetenv("QUOVI_PUERTO_INSTANCIA");
    const auto r = interface::puerto_instancia();
    const std::string nombre = c.valor ? c.valor : "(unset)";
    if (c.puerto) {
      ASSERT_TRUE(r.has_value()) << nombre << ": " << r.error();
      EXPECT_EQ(*r, *c.puerto) << nombre;
    } else {
      ASSERT_FALSE(r.has_value()) << nombre;
      EXPECT_EQ(r.error(), fmt::format("QUOVI_PUERTO_INSTANCIA no es un puerto válido: \"{}\" (se espera un número "
                                       "entero de 1 a 65535)",
                                       nombre));
    }
  }
  if (antes) ::setenv("QUOVI_PUERTO_INSTANCIA", guardado.c_str(), 1);
  else ::unsetenv("QUOVI_PUERTO_INSTANCIA");
}

// One command line, program name first, and the flags expected from it. No value means the flag
// stays undecided, which is different from false.
struct CasoBanderas {
  std::vector<std::string_view> args;
  std::optional<bool> ventana;
  std::optional<bool> siempre_visible;
};

TEST(Banderas, FormasDeDobleGuion) {
  // A following word is taken as the flag's value: "false" gives false, while "yes" or "x" leaves
  // the flag undecided. Another flag after it is not taken as a value, so both become true, but a
  // bare "--" leaves it undecided.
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

// The last case names LLVM yet is a hardware driver, so that word alone must not count as a
// software renderer.
TEST(Bucle, ReconoceLosRasterizadoresDeSoftware) {
  EXPECT_TRUE(interface::renderer_software("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(interface::renderer_software("softpipe"));
  EXPECT_TRUE(interface::renderer_software("Software Rasterizer"));
  EXPECT_FALSE(interface::renderer_software("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
  EXPECT_FALSE(interface::renderer_software("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"));
}

}  // namespace
