#pragma once
// Our layer over the operating system's sockets, and the network guard.
//
// Every socket of the program opens through this file: TCP connections and
// listeners here, and libcurl's sockets through `conectar_curl_a_guardia`.
// The guard is a process-wide policy. With `PoliticaRed::solo_loopback` (the
// test programs switch it on before any test runs) every destination outside
// 127.0.0.0/8 and ::1 is refused before a socket exists, unless the calling
// thread runs inside a network namespace that `crear_espacio_de_red_propio`
// created: nothing sent there can leave the machine.
//
// Addresses here are numeric (IPv4 dotted quads or IPv6 text); this layer
// never resolves names, so no lookup leaves the machine through it.
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/resultado.hpp"

namespace plataforma {

// ---------------------------------------------------------------------------
// The network guard
// ---------------------------------------------------------------------------

enum class PoliticaRed {
  abierta,        // every destination (the program in production)
  solo_loopback,  // tests: loopback only, except inside our own namespace
};

// Test seam (and the local-cloud tool): confines the process to loopback.
void poner_politica_red(PoliticaRed politica);
PoliticaRed politica_red();

/// Moves the calling thread into a new, empty network namespace with its
/// loopback interface up, and marks that namespace as ours: from then on the
/// guard lets this thread (and the threads it starts afterwards) reach any
/// address, since none of it can leave the namespace. Fails when the system
/// does not allow it (no privilege, or no namespace support). Test seam:
/// tests that need other addresses than loopback run there.
Resultado<void> crear_espacio_de_red_propio();

/// True when the calling thread runs in a namespace made by
/// `crear_espacio_de_red_propio`.
bool en_espacio_de_red_propio();

/// True for 127.0.0.0/8, ::1 and ::ffff:127.0.0.0/104.
bool es_loopback(const sockaddr* direccion, socklen_t largo);
/// The same for an address in text form (IPv6 with or without brackets);
/// false for anything that is not a numeric address.
bool es_loopback(std::string_view ip);

/// Asks the guard whether a socket may talk to this address.
Resultado<void> verificar_destino(const sockaddr* direccion, socklen_t largo);
/// Asks the guard about a host as written in an address, before it is
/// resolved: under the test policy only loopback literals and "localhost"
/// pass, so that no name lookup leaves the machine either.
Resultado<void> verificar_host(std::string_view host);

/// Routes every socket of this libcurl handle (a `CURL*`) through the guard.
void conectar_curl_a_guardia(void* curl);

// ---------------------------------------------------------------------------
// Sockets
// ---------------------------------------------------------------------------

/// A numeric address and a port, as a socket names its ends.
struct DireccionIp {
  std::string ip;           // dotted IPv4 or IPv6 text (no brackets); IPv4-mapped IPv6 as IPv4
  std::uint16_t puerto = 0;
  bool v6 = false;          // an IPv6 address
  /// "ip:puerto", an IPv6 address in square brackets.
  std::string texto() const;
};

/// One open descriptor, owned; closed by the destructor. Move-only.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& otro) noexcept : fd_(otro.fd_) { otro.fd_ = -1; }
  Socket& operator=(Socket&& otro) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  int fd() const { return fd_; }
  bool valido() const { return fd_ >= 0; }
  void cerrar();
  /// Ends our sending side (the peer reads end of stream) and keeps reading.
  void cerrar_escritura();
  /// Shuts both directions down (a thread blocked on it wakes up); the
  /// descriptor stays open until `cerrar`. Failures are ignored.
  void cerrar_ambos();

  /// Reads what is there, at most `maximo` bytes, waiting up to `tiempo` for
  /// the first byte. 0 means the peer closed its side.
  Resultado<std::size_t> leer(char* destino, std::size_t maximo, std::chrono::milliseconds tiempo);
  /// Writes every byte, each wait for room bounded by `tiempo`.
  Resultado<void> escribir(std::string_view datos, std::chrono::milliseconds tiempo);
  /// After the last write: ends our sending side and waits until the peer
  /// has acknowledged every byte written (the unsent queue, SIOCOUTQ, is
  /// empty); as with `escribir`, each wait for the queue to shrink is
  /// bounded by `tiempo`. Then it waits up to `kEsperaCierre` (never longer
  /// than `tiempo`) for the peer's end of the connection: a peer that takes
  /// the bytes into its buffer and then resets has not taken the job. Bytes
  /// the peer sends meanwhile are read and dropped, never looked at. A reset
  /// by the peer, or a queue that has not shrunk for `tiempo`, is the
  /// failure; the peer's close, or the wait passing with the connection
  /// open, is delivery.
  Resultado<void> entregar(std::chrono::milliseconds tiempo);
  /// How long `entregar` waits for the peer's end once every byte is acknowledged.
  static constexpr std::chrono::milliseconds kEsperaCierre{2000};
  /// Closes at once with a reset (SO_LINGER 0): the bytes still queued are
  /// dropped, never delivered late.
  void abortar();
  /// The peer's address of a connected socket.
  Resultado<DireccionIp> direccion_remota() const;
  /// The local address the connection arrived on, or the listener's (a
  /// listener bound to port 0 learns its port here).
  Resultado<DireccionIp> direccion_local() const;

 private:
  int fd_ = -1;
};

/// Connects over TCP to a numeric address, waiting at most `tiempo`; a
/// numeric `origen` binds the local end to that address first (tests speak
/// from their own 127.0.0.x).
Resultado<Socket> conectar_tcp(std::string_view ip, std::uint16_t puerto,
                               std::chrono::milliseconds tiempo, std::string_view origen = {});
/// Listens on a numeric address (port 0 takes a free one). Under the test
/// policy only loopback addresses may be bound.
Resultado<Socket> escuchar_tcp(std::string_view ip, std::uint16_t puerto, int cola = 64);
/// Waits up to `tiempo` for the next connection of a listener.
Resultado<Socket> aceptar(const Socket& servidor, std::chrono::milliseconds tiempo);

/// A wake-up another thread can give to one that waits on descriptors (an
/// eventfd): `avisar` makes `fd` readable until `consumir`. Move-only.
class Aviso {
 public:
  Aviso();
  Aviso(Aviso&&) = default;
  Aviso& operator=(Aviso&&) = default;
  bool valido() const { return fd_.valido(); }
  int fd() const { return fd_.fd(); }
  /// Wakes the waiter (and every later wait, until `consumir`).
  void avisar() const;
  /// Takes the pending wake-ups.
  void consumir() const;

 private:
  Socket fd_;
};

/// The next connection of a listener, waiting without a timer: until one
/// comes, `aviso` turns readable (-1: no such descriptor) or `tiempo`
/// passes (none: no limit). None when the wait ended without a connection.
Resultado<std::optional<Socket>> aceptar_o_aviso(const Socket& servidor, int aviso,
                                                 std::optional<std::chrono::milliseconds> tiempo);

// ---------------------------------------------------------------------------
// TCP options
// ---------------------------------------------------------------------------

/// Sends small writes at once (TCP_NODELAY).
Resultado<void> poner_sin_retardo(const Socket& s);
/// Shuts the connection down in both directions (the result is ignored).
void apagar(const Socket& s);

// ---------------------------------------------------------------------------
// Route probe, ICMP echo and the kernel's neighbour table
// ---------------------------------------------------------------------------

/// The local address the system would send from towards `ip`:`puerto`,
/// learnt by connecting an unbound UDP socket (a UDP connect sends nothing;
/// it only chooses the route). The destination passes the guard first.
Resultado<std::string> ip_local_hacia(std::string_view ip, std::uint16_t puerto);

/// How an echo request is sent.
struct OpcionesEco {
  std::vector<std::uint8_t> carga{1, 2, 3, 4};  // payload
  int ttl = 128;                                // TTL / hop limit
  bool no_fragmentar = true;                    // don't-fragment
};

/// What an echo found.
enum class ResultadoEco {
  respuesta,   // a reply came from the address with our identifier and sequence
  sin_respuesta,  // nothing within the time-out (or the send failed)
};

/// Sends one ICMP echo request (IPv4 or IPv6) to a numeric address and waits
/// up to `tiempo` for its reply. A datagram ICMP socket is used where the
/// system allows one, a raw socket otherwise; a reply counts only when it
/// comes from the probed address and carries our identifier and sequence.
/// A failure means no socket of either kind could be opened (or the guard
/// refused the address).
Resultado<ResultadoEco> eco_icmp(std::string_view ip, std::chrono::milliseconds tiempo,
                                 const OpcionesEco& opciones = {});

/// One row of the kernel's neighbour table (both families): the address as
/// text, and a hardware address of exactly 6 bytes.
struct FilaVecino {
  std::string ip;
  bool v6 = false;
  std::array<std::uint8_t, 6> mac{};
};

/// Dumps the kernel's neighbour table over netlink, both address families,
/// in the kernel's order; rows whose hardware address is not 6 bytes long
/// are skipped, and the reachability state is not looked at. A failure
/// when the table cannot be read.
Resultado<std::vector<FilaVecino>> volcar_vecinos();

// ---------------------------------------------------------------------------
// Hardware addresses
// ---------------------------------------------------------------------------

/// A 6-byte hardware address as six upper-case hexadecimal pairs joined by ":".
std::string texto_mac(const std::array<std::uint8_t, 6>& mac);

}  // namespace plataforma
