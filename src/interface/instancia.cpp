/*
 * Detects a second running copy by two independent means: a listening TCP socket and an exclusive
 * flock on a file in the data folder. Each opening function returns a descriptor that must stay
 * open, since closing it gives up the hold. The socket's descriptor then goes to a detached thread
 * that drains connections, while the lock needs no thread. Failures come back as values, with a
 * resource already in use worded apart from other system errors.
 */
#include "interface/instancia.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "basedatos/archivos.hpp"
#include "librerias/utf8.hpp"

namespace interface {

Resultado<std::uint16_t> puerto_instancia() {
  const char* v = std::getenv("QUOVI_PUERTO_INSTANCIA");
  if (!v || !*v) return kPuertoInstancia;
  unsigned n = 0;
  const char* fin = v + std::strlen(v);
  auto [p, ec] = std::from_chars(v, fin, n);
  // from_chars stops at the first non-digit, so "80a" yields 80 and only p != fin rejects it. A
  // sign or a leading space fails outright, and 70000 parses but falls to the range check.
  if (ec != std::errc() || p != fin || n == 0 || n > 65535)
    return falla(fmt::format("QUOVI_PUERTO_INSTANCIA no es un puerto válido: \"{}\" (se espera un número entero de 1 a "
                             "65535)",
                             librerias::utf8::recortar(librerias::utf8::reparar(v), 40)));
  return static_cast<std::uint16_t>(n);
}

std::string mensaje_instancia(std::string_view razon) {
  return fmt::format("Ya existe una instancia del programa ejecutándose ({})", razon);
}

namespace {
std::string descripcion(int e) { return fmt::format("{} (os error {})", std::strerror(e), e); }
}  // namespace

std::expected<int, FallaGuardia> abrir_guardia(std::string_view direccion, std::uint16_t puerto) {
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_port = htons(puerto);
  const std::string d(direccion);
  // inet_pton needs a terminated string, hence the copy, and takes dotted IPv4 only: "localhost"
  // is refused with number 0.
  if (inet_pton(AF_INET, d.c_str(), &dir.sin_addr) != 1)
    return std::unexpected(FallaGuardia{0, fmt::format("dirección no válida: {}", direccion)});
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(FallaGuardia{errno, descripcion(errno)});
  // Lets a new copy start while connections of the previous one linger in
  // TIME_WAIT; two listeners on one port are still refused.
  const int uno = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof(uno));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof(dir)) != 0 || ::listen(fd, 16) != 0) {
    // Saved first because close may overwrite errno.
    const int e = errno;
    ::close(fd);
    return std::unexpected(FallaGuardia{e, descripcion(e)});
  }
  return fd;
}

std::string mensaje_guardia(const FallaGuardia& f, std::string_view direccion, std::uint16_t puerto) {
  if (f.numero == EADDRINUSE) return mensaje_instancia(f.razon);
  return fmt::format("No se pudo abrir el puerto de la guardia {}:{}: {}", direccion, puerto, f.razon);
}

std::filesystem::path archivo_bloqueo(const std::filesystem::path& base) { return base / "data" / "b" / "bloqueo"; }

Resultado<int> bloquear_carpeta_datos(const std::filesystem::path& base) {
  auto no_bloqueada = [&](const std::string& causa) {
    return falla(fmt::format("No se pudo bloquear la carpeta de datos \"{}\": {}", base.string(), causa));
  };
  const std::filesystem::path ruta = archivo_bloqueo(base);
  if (auto c = basedatos::archivos::crear_carpetas_bajo(base, ruta.parent_path()); !c) return no_bloqueada(c.error());
  // O_CLOEXEC keeps a program started from this one from inheriting the descriptor and, with it,
  // the lock. O_NOFOLLOW makes the open fail when the lock file is a symbolic link.
  const int fd = ::open(ruta.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return no_bloqueada(descripcion(errno));
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int e = errno;
    // A signal is no answer about the lock, so the attempt repeats; every other error closes the
    // descriptor before returning.
    if (e == EINTR) continue;
    ::close(fd);
    if (e == EWOULDBLOCK)
      return falla(mensaje_instancia(fmt::format("la carpeta de datos \"{}\" está en uso", base.string())));
    return no_bloqueada(descripcion(e));
  }
}

bool iniciar_guardia(int descriptor) {
  try {
    std::thread([descriptor] {
      for (;;) {
        const int c = ::accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          ::close(c);
        } else if (errno != EINTR) {
          // Errors such as running out of descriptors return at once and would otherwise make this
          // loop spin.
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
  // Zero can signal failure because a listening socket has a nonzero port, even when bound with
  // port 0.
  if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&dir), &largo) != 0) return 0;
  return ntohs(dir.sin_port);
}

}  // namespace interface
