#include "interface/instancia.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fmt/format.h>

namespace interface {

std::uint16_t puerto_instancia() {
  const char* v = std::getenv("QUOVI_PUERTO_INSTANCIA");
  if (!v || !*v) return kPuertoInstancia;
  unsigned n = 0;
  const char* fin = v + std::strlen(v);
  auto [p, ec] = std::from_chars(v, fin, n);
  if (ec != std::errc() || p != fin || n == 0 || n > 65535) return kPuertoInstancia;
  return static_cast<std::uint16_t>(n);
}

std::string mensaje_instancia(std::string_view razon) {
  return fmt::format("Ya existe una instancia del programa ejecutándose ({})", razon);
}

Resultado<int> abrir_guardia(std::string_view direccion, std::uint16_t puerto) {
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_port = htons(puerto);
  const std::string d(direccion);
  if (inet_pton(AF_INET, d.c_str(), &dir.sin_addr) != 1)
    return falla(fmt::format("dirección no válida: {}", direccion));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return falla(std::strerror(errno));
  // Lets a new copy start while connections of the previous one linger in
  // TIME_WAIT; two listeners on one port are still refused.
  const int uno = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof(uno));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof(dir)) != 0 ||
      ::listen(fd, 16) != 0) {
    const int e = errno;
    ::close(fd);
    return falla(fmt::format("{} (os error {})", std::strerror(e), e));
  }
  return fd;
}

bool iniciar_guardia(int descriptor) {
  try {
    std::thread([descriptor] {
      for (;;) {
        const int c = ::accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          ::close(c);
        } else if (errno != EINTR) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
    }).detach();
    return true;
  } catch (...) {
    // No thread: the port stays bound (the guard still holds), connections
    // just wait in the backlog.
    return false;
  }
}

std::uint16_t puerto_de(int descriptor) {
  sockaddr_in dir{};
  socklen_t largo = sizeof(dir);
  if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&dir), &largo) != 0) return 0;
  return ntohs(dir.sin_port);
}

}  // namespace interface
