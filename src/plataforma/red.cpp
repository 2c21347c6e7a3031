/*
 * Opens, listens on, accepts, reads and writes TCP sockets with time limits, probes routes and
 * hosts, and dumps the kernel's neighbour table. Outgoing and listening addresses pass through
 * `verificar_destino`, which under a policy other than `abierta` admits loopback, Unix sockets, or
 * whatever is reached from a network namespace this process created. Descriptors are held by
 * `Socket`, so an early return closes them. The socket loops try the system call first and sleep
 * in `esperar` when it would block. The policy, the list of created namespaces and the echo
 * sequence are process-wide, while the current namespace is looked up per thread.
 */
#include "plataforma/red.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/icmp6.h>
#include <netinet/ip_icmp.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace plataforma {

namespace {

// Atomic because the guard reads it on every check, possibly while another thread sets it. Until
// `poner_politica_red` is called, every destination passes.
std::atomic<PoliticaRed> g_politica{PoliticaRed::abierta};

/// A namespace as the kernel names it: the device and inode of its handle.
struct IdEspacio {
  dev_t dispositivo = 0;
  ino_t nodo = 0;
  // `en_espacio_de_red_propio` needs this for `std::find`; both fields must match, since an inode
  // number identifies a handle only within its device.
  bool operator==(const IdEspacio&) const = default;
};

// Guards `g_espacios_propios`, which is appended to and searched from different threads.
std::mutex g_mutex_espacios;
std::vector<IdEspacio> g_espacios_propios;  // namespaces we created

// A network namespace belongs to a thread, not to the process: after `unshare` in one thread,
// `/proc/self/ns/net` would still describe the main thread. The lookup therefore goes through the
// calling thread's entry, by its thread id when `thread-self` cannot be read.
Resultado<IdEspacio> espacio_del_hilo() {
  struct stat st {};
  if (::stat("/proc/thread-self/ns/net", &st) != 0) {
    const std::string ruta = fmt::format("/proc/self/task/{}/ns/net", ::syscall(SYS_gettid));
    if (::stat(ruta.c_str(), &st) != 0) return falla("No se pudo identificar el espacio de red");
  }
  return IdEspacio{st.st_dev, st.st_ino};
}

// Callers must pass an `errno` saved before any other call that could overwrite it.
std::string texto_errno(int numero) { return std::system_category().message(numero); }

/// A numeric address with its port, ready for connect or bind.
struct Direccion {
  // Large and aligned enough for both families. It starts zeroed, so fields that are not filled
  // in, such as the IPv6 flow label and scope, stay zero; `largo` holds the size of the family
  // really stored, as `bind` and `connect` expect.
  sockaddr_storage almacen{};
  socklen_t largo = 0;
  const sockaddr* sa() const { return reinterpret_cast<const sockaddr*>(&almacen); }
};

// Turns "[::1]" into "::1" and leaves text without both brackets as it is. The result points into
// the argument, so it lives no longer than that text.
std::string_view sin_corchetes(std::string_view ip) {
  if (ip.size() >= 2 && ip.front() == '[' && ip.back() == ']') return ip.substr(1, ip.size() - 2);
  return ip;
}

// Accepts numeric addresses only and never asks a resolver, so the address that is checked is the
// one that is used. IPv4 is tried first, then IPv6, in the same storage. Callers that need just
// the address pass port 0.
Resultado<Direccion> direccion_numerica(std::string_view texto, std::uint16_t puerto) {
  const std::string ip(sin_corchetes(texto));
  Direccion d;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&d.almacen);
  if (::inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(puerto);
    d.largo = sizeof(sockaddr_in);
    return d;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&d.almacen);
  if (::inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(puerto);
    d.largo = sizeof(sockaddr_in6);
    return d;
  }
  return falla(fmt::format("Dirección IP no válida: \"{}\"", texto));
}

std::string texto_direccion(const sockaddr* sa, socklen_t largo) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (sa->sa_family == AF_INET && largo >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(sa);
    ::inet_ntop(AF_INET, &v4->sin_addr, buf, sizeof buf);
    return fmt::format("{}:{}", buf, ntohs(v4->sin_port));
  }
  if (sa->sa_family == AF_INET6 && largo >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(sa);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, buf, sizeof buf);
    return fmt::format("[{}]:{}", buf, ntohs(v6->sin6_port));
  }
  return fmt::format("(familia {})", sa->sa_family);
}

/// Waits for one poll event; false on time-out, the errno text on failure.
Resultado<bool> esperar(int fd, short eventos, std::chrono::milliseconds tiempo) {
  // The deadline is fixed once, so a wait interrupted by signals goes on with the time left
  // instead of starting again.
  const auto limite = std::chrono::steady_clock::now() + tiempo;
  for (;;) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
        limite - std::chrono::steady_clock::now());
    // A negative value would make `poll` wait for ever, so a deadline already passed becomes 0,
    // which only looks. The upper bound keeps the count within an `int`.
    const int ms = static_cast<int>(std::clamp<std::int64_t>(resta.count(), 0, 1 << 30));
    pollfd p{fd, eventos, 0};
    const int r = ::poll(&p, 1, ms);
    // An error or a hang-up also counts as ready; the caller's next system call on the descriptor
    // tells which it was.
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return falla(texto_errno(errno));
  }
}

// curl calls this once it has a concrete address, so a host name that resolves to a forbidden
// place is stopped here even if the name itself looked acceptable. Returning `CURL_SOCKET_BAD`
// makes curl give up that connection attempt.
curl_socket_t abrir_socket_curl(void*, curlsocktype proposito, curl_sockaddr* direccion) {
  if (proposito != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
  // The address is copied into full-size storage, with its length capped to that storage, before
  // it is read as an IPv4 or IPv6 structure.
  sockaddr_storage copia{};
  const socklen_t largo =
      std::min<socklen_t>(static_cast<socklen_t>(direccion->addrlen), sizeof(copia));
  std::memcpy(&copia, &direccion->addr, largo);
  if (!verificar_destino(reinterpret_cast<const sockaddr*>(&copia), largo)) return CURL_SOCKET_BAD;
  return ::socket(direccion->family, direccion->socktype | SOCK_CLOEXEC, direccion->protocol);
}

}  // namespace

// ---------------------------------------------------------------------------
// The guard
// ---------------------------------------------------------------------------

void poner_politica_red(PoliticaRed politica) { g_politica.store(politica); }
PoliticaRed politica_red() { return g_politica.load(); }

// Moves only the calling thread; other threads stay in their namespace, so sockets meant for the
// new one must be opened from this thread or from threads it starts later.
Resultado<void> crear_espacio_de_red_propio() {
  // The first form needs administrative capability. Without it, the second also creates a user
  // namespace, in which the caller holds that capability; Linux refuses this in a process with
  // several threads.
  if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
    return falla(fmt::format("No se pudo crear un espacio de red: {}", texto_errno(errno)));
  // Read after `unshare`, so it names the new namespace. This entry is what later makes
  // `en_espacio_de_red_propio` true and lets the guard accept addresses beyond loopback.
  auto id = espacio_del_hilo();
  if (!id) return falla(id.error());
  {
    std::lock_guard<std::mutex> g(g_mutex_espacios);
    g_espacios_propios.push_back(*id);
  }
  // A new namespace starts with its loopback interface down.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return falla(fmt::format("No se pudo activar el loopback: {}", texto_errno(errno)));
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  // The current flags are read first so that adding `IFF_UP` and `IFF_RUNNING` keeps the others;
  // `SIOCSIFFLAGS` replaces the whole set.
  int r = ::ioctl(fd, SIOCGIFFLAGS, &ifr);
  if (r == 0) {
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
    r = ::ioctl(fd, SIOCSIFFLAGS, &ifr);
  }
  // Saved before `close`, which may change `errno`.
  const int error = errno;
  ::close(fd);
  if (r != 0) return falla(fmt::format("No se pudo activar el loopback: {}", texto_errno(error)));
  return {};
}

// A namespace that cannot be identified counts as not ours, so a failed lookup keeps the guard's
// restriction in place.
bool en_espacio_de_red_propio() {
  auto id = espacio_del_hilo();
  if (!id) return false;
  std::lock_guard<std::mutex> g(g_mutex_espacios);
  return std::find(g_espacios_propios.begin(), g_espacios_propios.end(), *id) !=
         g_espacios_propios.end();
}

bool es_loopback(const sockaddr* direccion, socklen_t largo) {
  if (direccion == nullptr) return false;
  if (direccion->sa_family == AF_INET && largo >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(direccion);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (direccion->sa_family == AF_INET6 && largo >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const auto& a = reinterpret_cast<const sockaddr_in6*>(direccion)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
  }
  return false;
}

// Text that is not a numeric address gives false, host names included; `verificar_host` therefore
// compares "localhost" itself.
bool es_loopback(std::string_view ip) {
  auto d = direccion_numerica(ip, 0);
  return d && es_loopback(d->sa(), d->largo);
}

// Must run before the socket is connected or bound, as the callers here do. A null address is
// refused under the restricted policy unless the thread is in one of our namespaces.
Resultado<void> verificar_destino(const sockaddr* direccion, socklen_t largo) {
  if (politica_red() == PoliticaRed::abierta) return {};
  // A Unix socket does not leave the machine, so it needs no address check.
  if (direccion != nullptr && direccion->sa_family == AF_UNIX) return {};
  if (es_loopback(direccion, largo) || en_espacio_de_red_propio()) return {};
  return falla(fmt::format("Red: destino {} fuera de 127.0.0.0/8, bloqueado en pruebas",
                           direccion ? texto_direccion(direccion, largo) : "nulo"));
}

// Judges the text without resolving it: apart from "localhost" in exactly that spelling, a name is
// refused outside our own namespaces. For curl handles, `abrir_socket_curl` checks the resolved
// address as well.
Resultado<void> verificar_host(std::string_view host) {
  if (politica_red() == PoliticaRed::abierta) return {};
  if (host == "localhost" || es_loopback(host) || en_espacio_de_red_propio()) return {};
  return falla(fmt::format("Red: host \"{}\" fuera de 127.0.0.0/8, bloqueado en pruebas", host));
}

// Has to be called on each handle before its transfer starts; a handle that never passed here
// opens its sockets without the guard.
void conectar_curl_a_guardia(void* curl) {
  ::curl_easy_setopt(static_cast<CURL*>(curl), CURLOPT_OPENSOCKETFUNCTION, &abrir_socket_curl);
  ::curl_easy_setopt(static_cast<CURL*>(curl), CURLOPT_OPENSOCKETDATA, nullptr);
}

// ---------------------------------------------------------------------------
// Sockets
// ---------------------------------------------------------------------------

Socket& Socket::operator=(Socket&& otro) noexcept {
  // Moving a socket onto itself must not reach `cerrar`, which would close the very descriptor it
  // is meant to keep.
  if (this != &otro) {
    cerrar();
    fd_ = std::exchange(otro.fd_, -1);
  }
  return *this;
}

Socket::~Socket() { cerrar(); }

// Setting -1 makes a second call, and the destructor after it, do nothing; closing the same number
// twice could hit a descriptor opened meanwhile elsewhere.
void Socket::cerrar() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// The peer reads end of stream once it has taken what was sent, while this side can still read its
// answer.
void Socket::cerrar_escritura() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

// Returns what has already arrived, up to `maximo`, without waiting to fill the buffer. 0 means
// the peer has finished sending. `MSG_DONTWAIT` keeps the time limit in force even on a blocking
// descriptor.
Resultado<std::size_t> Socket::leer(char* destino, std::size_t maximo,
                                    std::chrono::milliseconds tiempo) {
  if (fd_ < 0) return falla("Socket cerrado");
  for (;;) {
    const ssize_t n = ::recv(fd_, destino, maximo, MSG_DONTWAIT);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return falla(fmt::format("Error al leer: {}", texto_errno(errno)));
    auto listo = esperar(fd_, POLLIN, tiempo);
    if (!listo) return falla(fmt::format("Error al leer: {}", listo.error()));
    if (!*listo) return falla("Tiempo agotado al leer");
  }
}

// Sends everything or fails, and on failure part of the data may already have gone. `tiempo`
// limits each wait for room, not the whole transfer, so a slow peer that keeps reading does not
// time out.
Resultado<void> Socket::escribir(std::string_view datos, std::chrono::milliseconds tiempo) {
  if (fd_ < 0) return falla("Socket cerrado");
  while (!datos.empty()) {
    // `MSG_NOSIGNAL` turns a write to a closed connection into an `EPIPE` error instead of a
    // signal that would end the process.
    const ssize_t n = ::send(fd_, datos.data(), datos.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      // The kernel may take only part: of 10000 bytes with 4096 accepted, the next turn sends the
      // remaining 5904.
      datos.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return falla(fmt::format("Error al escribir: {}", texto_errno(errno)));
    auto listo = esperar(fd_, POLLOUT, tiempo);
    if (!listo) return falla(fmt::format("Error al escribir: {}", listo.error()));
    if (!*listo) return falla("Tiempo agotado al escribir");
  }
  return {};
}

// Confirms that the peer received the data, which `escribir` cannot: it only hands bytes to the
// kernel. It works in two stages, first until the send queue has been acknowledged, then until the
// peer closes or a short wait passes. Nothing can be written afterwards, because the sending side
// is shut down first.
Resultado<void> Socket::entregar(std::chrono::milliseconds tiempo) {
  if (fd_ < 0) return falla("Socket cerrado");
  ::shutdown(fd_, SHUT_WR);
  auto hasta = std::chrono::steady_clock::now() + tiempo;
  // -1 marks that no measurement exists yet, so the first queue size is not mistaken for progress.
  int antes = -1;
  // Reading `SO_ERROR` also clears it, so the value must be used at once; a failure of the query
  // itself is reported as the error.
  const auto error_pendiente = [this]() -> int {
    int e = 0;
    socklen_t largo = sizeof e;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &e, &largo) != 0) return errno;
    return e;
  };
  for (;;) {
    // A reset empties the queue too: the error is looked at after the queue.
    int cola = 0;
    // For TCP this counts bytes not yet acknowledged by the peer, including those already sent.
    if (::ioctl(fd_, SIOCOUTQ, &cola) != 0) return falla(fmt::format("Error al escribir: {}", texto_errno(errno)));
    if (const int e = error_pendiente(); e != 0) return falla(fmt::format("Error al escribir: {}", texto_errno(e)));
    if (cola == 0) break;
    // A printer still taking bytes gets the whole time again.
    if (antes >= 0 && cola < antes) hasta = std::chrono::steady_clock::now() + tiempo;
    // With 8000 bytes before and 6000 now, the deadline was moved forward; with 8000 both times it
    // stays, and a stalled peer runs into it.
    antes = cola;
    if (std::chrono::steady_clock::now() >= hasta)
      return falla(fmt::format("Tiempo agotado al entregar: {} bytes sin acuse", cola));
    ::poll(nullptr, 0, 5);
  }
  // Acknowledged is not yet taken: a peer that closes with our bytes unread
  // resets. Its close, or the wait passing with nothing but bytes, delivers.
  hasta = std::chrono::steady_clock::now() + std::min(tiempo, kEsperaCierre);
  char descarte[4096];
  for (;;) {
    const ssize_t n = ::recv(fd_, descarte, sizeof descarte, MSG_DONTWAIT);
    // The peer closed in good order, so delivery is complete and there is no need to wait out the
    // rest of the time.
    if (n == 0) return {};
    if (n > 0) continue;  // dropped unread
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return falla(fmt::format("Error al escribir: {}", texto_errno(errno)));
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(hasta - std::chrono::steady_clock::now());
    if (resta.count() <= 0) return {};
    // A time-out is not handled here: the next turn finds no time left and returns success, while
    // a reset shows up in `recv`.
    auto listo = esperar(fd_, POLLIN, resta);
    if (!listo) return falla(fmt::format("Error al escribir: {}", listo.error()));
  }
}

// Lingering switched on with zero seconds makes `close` drop unsent data and reset the connection
// instead of ending it in order.
void Socket::abortar() {
  if (fd_ < 0) return;
  const linger l{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  cerrar();
}

// Wakes a thread that is waiting on this socket but keeps the descriptor open and owned. Its
// number therefore cannot be handed to another file while that thread still uses it, as could
// happen with `cerrar`.
void Socket::cerrar_ambos() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

std::string DireccionIp::texto() const {
  return v6 ? fmt::format("[{}]:{}", ip, puerto) : fmt::format("{}:{}", ip, puerto);
}

namespace {

// Gives IPv4 peers one single form, whether they came through an IPv4 or an IPv6 socket.
Resultado<DireccionIp> direccion_de(const sockaddr_storage& a) {
  char buf[INET6_ADDRSTRLEN] = {};
  DireccionIp d;
  if (a.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
    ::inet_ntop(AF_INET, &v4->sin_addr, buf, sizeof buf);
    d.ip = buf;
    d.puerto = ntohs(v4->sin_port);
    return d;
  }
  if (a.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    d.puerto = ntohs(v6->sin6_port);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
      ::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], buf, sizeof buf);
    } else {
      ::inet_ntop(AF_INET6, &v6->sin6_addr, buf, sizeof buf);
      d.v6 = true;
    }
    d.ip = buf;
    return d;
  }
  return falla(fmt::format("Familia de dirección no soportada: {}", a.ss_family));
}

}  // namespace

// Works only while connected; a closed or unconnected socket gives the system's error text.
Resultado<DireccionIp> Socket::direccion_remota() const {
  sockaddr_storage a{};
  socklen_t largo = sizeof a;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &largo) != 0)
    return falla(fmt::format("No se pudo leer la dirección remota: {}", texto_errno(errno)));
  return direccion_de(a);
}

// After listening or binding on port 0, this is how to learn the port the kernel chose.
Resultado<DireccionIp> Socket::direccion_local() const {
  sockaddr_storage a{};
  socklen_t largo = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &largo) != 0)
    return falla(fmt::format("No se pudo leer la dirección local: {}", texto_errno(errno)));
  return direccion_de(a);
}

// The socket is created non-blocking so that `tiempo` can limit the connection, and it is returned
// that way. The guard runs before any socket exists.
Resultado<Socket> conectar_tcp(std::string_view ip, std::uint16_t puerto,
                               std::chrono::milliseconds tiempo, std::string_view origen) {
  auto d = direccion_numerica(ip, puerto);
  if (!d) return falla(d.error());
  if (auto ok = verificar_destino(d->sa(), d->largo); !ok) return falla(ok.error());
  Socket s(::socket(d->almacen.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s.valido()) return falla(fmt::format("No se pudo abrir el socket: {}", texto_errno(errno)));
  const std::string destino = texto_direccion(d->sa(), d->largo);
  if (!origen.empty()) {
    // Port 0 fixes only the source address and leaves the source port to the kernel. It must have
    // the same family as the destination, or `bind` fails.
    auto o = direccion_numerica(origen, 0);
    if (!o) return falla(o.error());
    if (::bind(s.fd(), o->sa(), o->largo) != 0)
      return falla(fmt::format("No se pudo usar la dirección {}: {}", origen, texto_errno(errno)));
  }
  if (::connect(s.fd(), d->sa(), d->largo) != 0) {
    // Both codes mean the attempt goes on in the background, an interrupted `connect` included, so
    // it is waited for rather than repeated.
    if (errno != EINPROGRESS && errno != EINTR)
      return falla(fmt::format("No se pudo conectar con {}: {}", destino, texto_errno(errno)));
    auto listo = esperar(s.fd(), POLLOUT, tiempo);
    if (!listo) return falla(fmt::format("No se pudo conectar con {}: {}", destino, listo.error()));
    if (!*listo) return falla(fmt::format("Tiempo agotado al conectar con {}", destino));
    // Writable only says that the attempt has ended; `SO_ERROR` says whether it succeeded. A
    // refused connection also wakes the wait and would otherwise be returned as open.
    int error = 0;
    socklen_t largo = sizeof error;
    if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &largo) != 0) error = errno;
    if (error != 0)
      return falla(fmt::format("No se pudo conectar con {}: {}", destino, texto_errno(error)));
  }
  return s;
}

// The listener is non-blocking, which `aceptar` and `aceptar_o_aviso` rely on for their time
// limits.
Resultado<Socket> escuchar_tcp(std::string_view ip, std::uint16_t puerto, int cola) {
  auto d = direccion_numerica(ip, puerto);
  if (!d) return falla(d.error());
  if (auto ok = verificar_destino(d->sa(), d->largo); !ok) return falla(ok.error());
  Socket s(::socket(d->almacen.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s.valido()) return falla(fmt::format("No se pudo abrir el socket: {}", texto_errno(errno)));
  // Must be set before `bind`: it lets a restarted program take the port again while old
  // connections still linger in TIME_WAIT.
  const int si = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
  if (::bind(s.fd(), d->sa(), d->largo) != 0)
    return falla(fmt::format("No se pudo usar la dirección {}: {}", texto_direccion(d->sa(), d->largo),
                             texto_errno(errno)));
  if (::listen(s.fd(), cola) != 0)
    return falla(fmt::format("No se pudo escuchar: {}", texto_errno(errno)));
  return s;
}

Resultado<Socket> aceptar(const Socket& servidor, std::chrono::milliseconds tiempo) {
  for (;;) {
    // The flags apply to the accepted socket only. A blocking listener would make this call wait
    // with no limit and never reach `esperar`.
    Socket c(::accept4(servidor.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (c.valido()) return c;
    // `ECONNABORTED` means a client left while still in the queue; that concerns only that client,
    // so the next one is tried.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return falla(fmt::format("No se pudo aceptar la conexión: {}", texto_errno(errno)));
    auto listo = esperar(servidor.fd(), POLLIN, tiempo);
    if (!listo) return falla(fmt::format("No se pudo aceptar la conexión: {}", listo.error()));
    if (!*listo) return falla("Tiempo agotado esperando una conexión");
  }
}

// If the event descriptor cannot be created, `avisar` and `consumir` do nothing.
Aviso::Aviso() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// Notices add up in one counter and the descriptor stays readable until `consumir`, so a notice
// given before anyone waits is not lost.
void Aviso::avisar() const {
  if (!fd_.valido()) return;
  const std::uint64_t uno = 1;
  // A full counter still reads as readable: a failed write loses nothing.
  [[maybe_unused]] const auto n = ::write(fd_.fd(), &uno, sizeof uno);
}

// One read takes the whole counter: after three notices it returns 3 and leaves 0. With none
// pending it returns at once, because the descriptor is non-blocking.
void Aviso::consumir() const {
  if (!fd_.valido()) return;
  std::uint64_t v = 0;
  [[maybe_unused]] const auto n = ::read(fd_.fd(), &v, sizeof v);
}

// An empty result means that time ran out or that a notice came; the two are not told apart. A
// connection already queued is handed over before the notice is looked at. The notice is not
// consumed here, so until the caller does so, further calls with an empty queue return at once.
Resultado<std::optional<Socket>> aceptar_o_aviso(const Socket& servidor, int aviso,
                                                 std::optional<std::chrono::milliseconds> tiempo) {
  const auto limite = tiempo ? std::chrono::steady_clock::now() + *tiempo : std::chrono::steady_clock::time_point::max();
  for (;;) {
    Socket c(::accept4(servidor.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (c.valido()) return std::optional<Socket>(std::move(c));
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return falla(fmt::format("No se pudo aceptar la conexión: {}", texto_errno(errno)));
    // -1 makes `poll` wait without limit when no time was given; the deadline is then not used in
    // any subtraction.
    int ms = -1;
    if (tiempo) {
      // Rounded up so as not to give up early: 0.4 ms left becomes a wait of 1 ms, not 0.
      const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
      ms = static_cast<int>(std::clamp<std::int64_t>(resta.count(), 0, 1 << 30));
    }
    pollfd p[2] = {{servidor.fd(), POLLIN, 0}, {aviso, POLLIN, 0}};
    // Without a notice descriptor only the first entry is handed to `poll`.
    const int r = ::poll(p, aviso >= 0 ? 2 : 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return falla(fmt::format("No se pudo aceptar la conexión: {}", texto_errno(errno)));
    if (r == 0) return std::optional<Socket>();
    if (aviso >= 0 && p[1].revents != 0) return std::optional<Socket>();
  }
}

// ---------------------------------------------------------------------------
// TCP options
// ---------------------------------------------------------------------------

Resultado<void> poner_sin_retardo(const Socket& s) {
  // Turns off Nagle's algorithm, so small writes go out at once instead of waiting for earlier
  // data to be acknowledged.
  const int si = 1;
  if (::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &si, sizeof si) != 0)
    return falla(texto_errno(errno));
  return {};
}

void apagar(const Socket& s) {
  if (s.valido()) ::shutdown(s.fd(), SHUT_RDWR);
}

// ---------------------------------------------------------------------------
// Route probe, ICMP echo and the kernel's neighbour table
// ---------------------------------------------------------------------------

Resultado<std::string> ip_local_hacia(std::string_view ip, std::uint16_t puerto) {
  auto d = direccion_numerica(ip, puerto);
  if (!d) return falla(d.error());
  if (auto ok = verificar_destino(d->sa(), d->largo); !ok) return falla(ok.error());
  const int familia = d->almacen.ss_family;
  Socket s(::socket(familia, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s.valido()) return falla(fmt::format("No se pudo abrir el socket: {}", texto_errno(errno)));
  sockaddr_storage local{};
  // With the rest zeroed, this binds to the wildcard address and port 0, leaving both the source
  // address and the port to the kernel.
  local.ss_family = static_cast<sa_family_t>(familia);
  const socklen_t largo_local = familia == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&local), largo_local) != 0)
    return falla(fmt::format("No se pudo usar la dirección local: {}", texto_errno(errno)));
  // A UDP connect sends nothing: it only chooses the route.
  if (::connect(s.fd(), d->sa(), d->largo) != 0)
    return falla(fmt::format("Sin ruta hacia {}: {}", ip, texto_errno(errno)));
  // `connect` has replaced the wildcard with the source address of the chosen route, and that is
  // what is read here.
  auto l = s.direccion_local();
  if (!l) return falla(std::move(l.error()));
  return l->ip;
}

namespace {

// Shared by all threads so that simultaneous echoes carry different numbers; it wraps from 65535
// to 0.
std::atomic<std::uint16_t> g_secuencia_eco{0};

// The Internet checksum: 16-bit big-endian words are added, carries above 16 bits are folded back
// in, and the result is inverted. The bytes 08 00 00 00 12 34 00 01 add up to 0x1A35 and give
// 0xE5CA. The checksum field must still be zero when this runs.
std::uint16_t suma_internet(const std::uint8_t* d, std::size_t n) {
  std::uint32_t suma = 0;
  for (std::size_t i = 0; i + 1 < n; i += 2) suma += static_cast<std::uint32_t>(d[i] << 8 | d[i + 1]);
  // A last odd byte counts as the high half of a word whose low half is zero.
  if (n % 2) suma += static_cast<std::uint32_t>(d[n - 1] << 8);
  while (suma >> 16) suma = (suma & 0xFFFF) + (suma >> 16);
  return static_cast<std::uint16_t>(~suma);
}

// Compares family and address only; the port fields say nothing about who sent an ICMP packet.
bool misma_direccion(const sockaddr_storage& a, const Direccion& b) {
  if (a.ss_family != b.almacen.ss_family) return false;
  if (a.ss_family == AF_INET)
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b.almacen).sin_addr.s_addr;
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(b.almacen).sin6_addr, sizeof(in6_addr)) == 0;
}

}  // namespace

// Errors are kept for a bad address, a blocked destination or a socket that cannot be opened. From
// the sending on, a failure counts as `sin_respuesta`, just like silence.
Resultado<ResultadoEco> eco_icmp(std::string_view ip, std::chrono::milliseconds tiempo, const OpcionesEco& op) {
  auto d = direccion_numerica(ip, 0);
  if (!d) return falla(d.error());
  if (auto ok = verificar_destino(d->sa(), d->largo); !ok) return falla(ok.error());
  const int familia = d->almacen.ss_family;
  const bool v6 = familia == AF_INET6;
  const int protocolo = v6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);

  // A datagram ICMP socket where the system allows one, a raw one otherwise.
  bool crudo = false;
  Socket s(::socket(familia, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, protocolo));
  if (!s.valido()) {
    // Kept because the second `socket` call overwrites `errno`, and the message gives both
    // reasons.
    const int primero = errno;
    s = Socket(::socket(familia, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, protocolo));
    crudo = true;
    if (!s.valido())
      return falla(fmt::format("No se pudo abrir un socket ICMP: {}; {}", texto_errno(primero), texto_errno(errno)));
  }
  if (v6) {
    ::setsockopt(s.fd(), IPPROTO_IPV6, IPV6_UNICAST_HOPS, &op.ttl, sizeof op.ttl);
    const int df = op.no_fragmentar ? 1 : 0;
    ::setsockopt(s.fd(), IPPROTO_IPV6, IPV6_DONTFRAG, &df, sizeof df);
    if (crudo) {
      // Without the filter a raw ICMPv6 socket would also receive traffic such as neighbour
      // discovery; only echo replies are let through.
      icmp6_filter filtro;
      ICMP6_FILTER_SETBLOCKALL(&filtro);
      ICMP6_FILTER_SETPASS(ICMP6_ECHO_REPLY, &filtro);
      ::setsockopt(s.fd(), IPPROTO_ICMPV6, ICMP6_FILTER, &filtro, sizeof filtro);
    }
  } else {
    ::setsockopt(s.fd(), IPPROTO_IP, IP_TTL, &op.ttl, sizeof op.ttl);
    // `IP_PMTUDISC_DO` sets the don't-fragment bit and makes the kernel refuse packets larger than
    // the path allows; `IP_PMTUDISC_DONT` leaves the bit clear.
    const int df = op.no_fragmentar ? static_cast<int>(IP_PMTUDISC_DO) : static_cast<int>(IP_PMTUDISC_DONT);
    ::setsockopt(s.fd(), IPPROTO_IP, IP_MTU_DISCOVER, &df, sizeof df);
    if (crudo) {
      // linux/icmp.h's ICMP_FILTER (it clashes with netinet/ip_icmp.h).
      constexpr int FILTRO_ICMP = 1;
      // A set bit blocks that ICMP type. An echo reply is type 0, so the mask is 0xFFFFFFFE.
      const std::uint32_t bloqueados = ~(1u << ICMP_ECHOREPLY);
      ::setsockopt(s.fd(), SOL_RAW, FILTRO_ICMP, &bloqueados, sizeof bloqueados);
    }
  }

  // Raw sockets see every echo reply of the machine: a random identifier and
  // a process-wide sequence tell ours apart. A datagram socket's identifier
  // is the one the kernel gives it.
  std::uint16_t id = 0;
  if (crudo) {
    // If the random source cannot be read this stays 0, and the identifier is then the low 16 bits
    // of the process id.
    std::uint16_t r = 0;
    std::ifstream("/dev/urandom", std::ios::binary).read(reinterpret_cast<char*>(&r), sizeof r);
    id = static_cast<std::uint16_t>(r ^ static_cast<std::uint16_t>(::getpid()));
  }
  const std::uint16_t seq = g_secuencia_eco.fetch_add(1);
  // Eight header bytes followed by the payload, all zero at first, so the code and the checksum
  // field need no writing before the sum is taken.
  std::vector<std::uint8_t> paquete(8 + op.carga.size());
  paquete[0] = v6 ? 128 : 8;  // echo request
  paquete[4] = static_cast<std::uint8_t>(id >> 8);
  paquete[5] = static_cast<std::uint8_t>(id);
  paquete[6] = static_cast<std::uint8_t>(seq >> 8);
  paquete[7] = static_cast<std::uint8_t>(seq);
  std::copy(op.carga.begin(), op.carga.end(), paquete.begin() + 8);
  if (!v6) {  // the kernel sums ICMPv6 itself
    // Computed last, once identifier, sequence and payload are in place, because it covers them
    // all.
    const std::uint16_t suma = suma_internet(paquete.data(), paquete.size());
    paquete[2] = static_cast<std::uint8_t>(suma >> 8);
    paquete[3] = static_cast<std::uint8_t>(suma);
  }
  // A packet too large to go unfragmented and a missing route both end here.
  if (::sendto(s.fd(), paquete.data(), paquete.size(), 0, d->sa(), d->largo) != static_cast<ssize_t>(paquete.size()))
    return ResultadoEco::sin_respuesta;
  if (!crudo) {
    // The kernel puts its own identifier in the packet and shows it as the socket's local port. It
    // is read after sending, when it has surely been assigned; replies are matched against it.
    sockaddr_storage propia{};
    socklen_t largo = sizeof propia;
    if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&propia), &largo) == 0)
      id = v6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&propia)->sin6_port)
              : ntohs(reinterpret_cast<sockaddr_in*>(&propia)->sin_port);
  }

  // One deadline covers the whole wait, so packets that are not ours cannot prolong it.
  const auto limite = std::chrono::steady_clock::now() + tiempo;
  for (;;) {
    const auto resta =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    if (resta.count() <= 0) return ResultadoEco::sin_respuesta;
    auto listo = esperar(s.fd(), POLLIN, resta);
    if (!listo || !*listo) return ResultadoEco::sin_respuesta;
    // One wake-up may stand for several packets: they are read until none is left, and then the
    // wait resumes with the remaining time.
    for (;;) {
      std::uint8_t buf[1500];
      sockaddr_storage origen{};
      socklen_t largo = sizeof origen;
      const ssize_t n = ::recvfrom(s.fd(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&origen), &largo);
      if (n <= 0) break;
      std::size_t salto = 0;
      // Raw IPv4 sockets deliver the IP header too. Its low four bits count 32-bit words: a first
      // byte of 0x45 gives 5 * 4 = 20 bytes to skip. The other kinds of socket start at the ICMP
      // header.
      if (crudo && !v6) salto = static_cast<std::size_t>(buf[0] & 0x0F) * 4;
      // The eight ICMP header bytes must be present before type, identifier and sequence are read.
      if (static_cast<std::size_t>(n) < salto + 8) continue;
      const std::uint8_t* icmp = buf + salto;
      if (icmp[0] != (v6 ? 129 : 0)) continue;  // echo replies only
      const auto su_id = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
      const auto su_seq = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
      // Identifier, sequence and sender must all match; a late reply to an earlier echo fails on
      // the sequence.
      if (su_id != id || su_seq != seq || !misma_direccion(origen, *d)) continue;
      return ResultadoEco::respuesta;
    }
  }
}

// Asks the kernel over netlink for its address-to-MAC entries and gathers the answer, which may
// span several datagrams. Rows are returned only when the closing message arrives, so a time-out
// or an error never passes for a short table.
Resultado<std::vector<FilaVecino>> volcar_vecinos() {
  Socket s(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
  if (!s.valido()) return falla(fmt::format("No se pudo abrir netlink: {}", texto_errno(errno)));
  struct {
    nlmsghdr cabecera;
    ndmsg vecino;
  } pedido{};
  pedido.cabecera.nlmsg_len = sizeof pedido;
  pedido.cabecera.nlmsg_type = RTM_GETNEIGH;
  pedido.cabecera.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  pedido.cabecera.nlmsg_seq = 1;
  pedido.vecino.ndm_family = AF_UNSPEC;  // both families
  // The port id left at zero addresses the kernel itself.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(s.fd(), &pedido, sizeof pedido, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
    return falla(fmt::format("No se pudo pedir la tabla de vecinos: {}", texto_errno(errno)));

  std::vector<FilaVecino> filas;
  std::vector<char> buf(1 << 16);
  for (;;) {
    // The two seconds apply to each datagram, not to the whole dump.
    auto listo = esperar(s.fd(), POLLIN, std::chrono::seconds(2));
    if (!listo) return falla(std::move(listo.error()));
    if (!*listo) return falla("Tiempo agotado al leer la tabla de vecinos");
    const ssize_t n = ::recv(s.fd(), buf.data(), buf.size(), 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return falla(fmt::format("No se pudo leer la tabla de vecinos: {}", texto_errno(errno)));
    }
    int resta = static_cast<int>(n);
    // A datagram may hold several messages; `NLMSG_NEXT` moves to the next aligned one and lowers
    // `resta`, which `NLMSG_OK` checks before each is read.
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf.data()); NLMSG_OK(h, resta); h = NLMSG_NEXT(h, resta)) {
      if (h->nlmsg_type == NLMSG_DONE) return filas;
      if (h->nlmsg_type == NLMSG_ERROR) return falla("La tabla de vecinos respondió con un error");
      // Messages of another type, or too short to hold the fixed neighbour part, are passed over
      // before that part is read.
      if (h->nlmsg_type != RTM_NEWNEIGH || h->nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg))) continue;
      const auto* nd = static_cast<const ndmsg*>(NLMSG_DATA(h));
      // What remains after the fixed part is the attribute list; `RTA_NEXT` lowers it until
      // `RTA_OK` stops the walk.
      int largo = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
      const std::uint8_t* dst = nullptr;
      std::size_t largo_dst = 0;
      const std::uint8_t* mac = nullptr;
      std::size_t largo_mac = 0;
      for (auto* a = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(nd) + NLMSG_ALIGN(sizeof(ndmsg)));
           RTA_OK(a, largo); a = RTA_NEXT(a, largo)) {
        if (a->rta_type == NDA_DST) {
          dst = static_cast<const std::uint8_t*>(RTA_DATA(a));
          largo_dst = RTA_PAYLOAD(a);
        } else if (a->rta_type == NDA_LLADDR) {
          mac = static_cast<const std::uint8_t*>(RTA_DATA(a));
          largo_mac = RTA_PAYLOAD(a);
        }
      }
      // Entries still unresolved have no hardware address, and some links use one of another
      // length; a row needs exactly six bytes.
      if (dst == nullptr || mac == nullptr || largo_mac != 6) continue;
      FilaVecino f;
      char texto[INET6_ADDRSTRLEN] = {};
      // The length is checked along with the family because `inet_ntop` reads 4 or 16 bytes
      // whatever the attribute really holds.
      if (nd->ndm_family == AF_INET && largo_dst == 4) {
        ::inet_ntop(AF_INET, dst, texto, sizeof texto);
      } else if (nd->ndm_family == AF_INET6 && largo_dst == 16) {
        ::inet_ntop(AF_INET6, dst, texto, sizeof texto);
        f.v6 = true;
      } else {
        continue;
      }
      f.ip = texto;
      std::copy(mac, mac + 6, f.mac.begin());
      filas.push_back(std::move(f));
    }
  }
}

// ---------------------------------------------------------------------------
// Hardware addresses
// ---------------------------------------------------------------------------

std::string texto_mac(const std::array<std::uint8_t, 6>& m) {
  // Two upper-case digits per byte, zeros kept: the bytes 0, 26, 43, 60, 77, 94 give
  // "00:1A:2B:3C:4D:5E".
  return fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", m[0], m[1], m[2], m[3], m[4], m[5]);
}

}  // namespace plataforma
