#pragma once
// Finding the hosts of the local network: the local address, the echo scan
// of its /24 with a sync-identity probe of each host that answers, the
// kernel's neighbour table, and the MAC-to-IP lookup with its cache.
//
// Every piece of the network the scan touches comes from an `EntornoRed`:
// the real one by default, and in tests one whose local address lies in a
// /24 of 127.0.0.0/8 and whose range test allows it. A context carries its
// own (`Contexto::entorno_red`; none: the real one).
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/mapa_ordenado.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace red {

inline constexpr std::uint16_t PUERTO_SYNC = 6453;
/// Failed checks after which a cached address is ignored.
inline constexpr std::uint32_t FALLOS_CACHE = 6;

/// One host found by a scan.
struct HostRed {
  std::optional<std::string> mac;  // from the neighbour table, as `texto_mac` writes it
  std::optional<std::string> id;   // its answer to the sync method "id"
  std::string ip;
  friend bool operator==(const HostRed&, const HostRed&) = default;
};

/// One row of the neighbour table.
struct VecinoRed {
  std::string ip;  // IPv4 or IPv6 text
  std::array<std::uint8_t, 6> mac{};
};

/// What the MAC-to-IP cache keeps for one MAC address.
struct EntradaIpMac {
  std::uint32_t fallos = 0;  // failed checks since the last success
  std::string ip;            // the address last found
};
using CacheIpMac = librerias::MapaOrdenado<std::string, EntradaIpMac>;

/// The network as discovery and the client connection reach it.
struct EntornoRed {
  std::function<std::optional<std::string>()> ip_local;  // this machine's local address
  std::function<bool(std::string_view ip)> escaneable;    // may this address's /24 be scanned
  /// One echo with its time-out: true when the address answered.
  std::function<bool(const std::string& ip, std::chrono::milliseconds tiempo)> eco;
  std::function<std::vector<VecinoRed>()> vecinos;  // the neighbour table
  /// Starts a probe thread and lets it run; false when it could not start.
  std::function<bool(std::function<void()>)> lanzar;
  std::uint16_t puerto = PUERTO_SYNC;                   // the sync port probes and connections use
  std::chrono::milliseconds espera_eco{5000};          // echo of a scan probe
  std::chrono::milliseconds espera_eco_cache{3000};    // echo of a cache check
  std::chrono::milliseconds espera_conexion{5000};     // TCP connect
  std::chrono::milliseconds espera_red{30000};         // one read or write of a message
};

/// The machine's own network: route probe, private ranges, ICMP echo,
/// netlink neighbour dump, detached threads, port 6453.
const EntornoRed& entorno_real();
/// The context's environment, or the real one.
const EntornoRed& entorno_de(const sistema::Contexto& ctx);

/// The local address the system chooses for reaching 8.8.8.8:80 (a UDP
/// socket bound to 0.0.0.0:0 and connected, which sends nothing), or none.
std::optional<std::string> obt_ip_local();
/// 10.0.0.0/8, 172.16.0.0/12 and 192.168.0.0/16; false for anything else,
/// IPv6 included.
bool es_privada(std::string_view ip);
/// The echo with the scan's payload 01 02 03 04, TTL 128, don't-fragment.
bool eco_real(const std::string& ip, std::chrono::milliseconds tiempo);
/// The kernel's neighbour table, both families, 6-byte rows only; empty
/// when it cannot be read.
std::vector<VecinoRed> tabla_vecinos();
/// A 6-byte hardware address as six upper-case hexadecimal pairs joined by ":".
std::string texto_mac(const std::array<std::uint8_t, 6>& mac);

/// The probe of one address: the echo, then (on an answer) a connection to
/// the sync port and the question "id". None when the echo got no answer;
/// otherwise the host with `id` when it answered one (`mac` empty).
std::optional<HostRed> sondear_host(const EntornoRed& entorno, const std::string& ip);

/// Probes the 256 addresses of the local address's /24 in parallel, one
/// thread each, and returns the hosts that answered in the order their
/// probes ended, each with its MAC address when the neighbour table has a
/// row for it. Empty when there is no local address, when it is IPv6 or
/// when the range test refuses it. A probe thread that cannot start counts
/// as no answer. Blocks until every probe has ended.
std::vector<HostRed> escanear_red_local(const EntornoRed& entorno = entorno_real());

/// Sets the failures of the cache entry of `mac` to 0 (success) or adds 1;
/// nothing without an entry.
void marcar_ip_mac(sistema::Compartido<CacheIpMac>& cache, std::string_view mac, bool exito);

/// The IP address of the host whose MAC address (as `texto_mac` writes it)
/// is `mac`: a cached address that answers a 3-s echo, else (no usable
/// entry) the first host of a scan with that MAC, which the cache keeps.
/// None when a cached address does not answer (no scan then) or the scan
/// does not find it.
std::optional<std::string> obt_ip_por_mac(const sistema::Contexto& ctx, std::string_view mac);

}  // namespace red
