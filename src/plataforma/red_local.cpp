/*
 * Turns a MAC address into an IP address by trying a cached address first and otherwise probing
 * the local /24 with one task per address. `obt_ip_por_mac` drives it: a usable cache entry is
 * settled by one echo, and without one `escanear_red_local` launches `sondear_host` 256 times. The
 * probes share a `Canal`, which gathers the hosts and holds the scan until the last result is in.
 * Only then is the neighbour table read, and its rows give the hosts their MAC addresses. Network
 * access goes through the functions of an `EntornoRed`, whose real versions are built here over
 * `plataforma`.
 */
#include "plataforma/red_local.hpp"

#include <arpa/inet.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "librerias/vireon/cliente.hpp"
#include "plataforma/red.hpp"
#include "sistema/contexto.hpp"

namespace red {

namespace {

// Two layers of catch: the inner one keeps an exception of `cuerpo` from ending the process, the
// outer one turns a failed thread start into false.
bool lanzar_desligado(std::function<void()> cuerpo) {
  try {
    std::thread([c = std::move(cuerpo)]() noexcept {
      try {
        c();
      } catch (...) {
      }
    }).detach();
    return true;
  } catch (...) {
    return false;
  }
}

/// Both addresses numeric and equal byte for byte in the same family.
bool misma_ip(std::string_view a, std::string_view b) {
  // `inet_pton` needs a terminated string, which a string_view does not promise. Comparing the
  // parsed bytes makes "::1" equal to "0:0:0:0:0:0:0:1".
  const std::string x(a), y(b);
  in6_addr ba{}, bb{};
  in_addr ca{}, cb{};
  if (::inet_pton(AF_INET, x.c_str(), &ca) == 1) return ::inet_pton(AF_INET, y.c_str(), &cb) == 1 && ca.s_addr == cb.s_addr;
  if (::inet_pton(AF_INET6, x.c_str(), &ba) == 1)
    return ::inet_pton(AF_INET6, y.c_str(), &bb) == 1 && std::memcmp(&ba, &bb, sizeof ba) == 0;
  return false;
}

/// The results of the probes of one scan, in order of arrival; the scan
/// waits until every probe has handed in its result (or nothing).
class Canal {
 public:
  // `pendientes` must equal the number of `entregar` calls to come: with fewer calls `esperar`
  // blocks forever.
  explicit Canal(int pendientes) : pendientes_(pendientes) {}
  void entregar(std::optional<HostRed> h) {
    std::lock_guard g(m_);
    if (h) hosts_.push_back(std::move(*h));
    if (--pendientes_ == 0) cv_.notify_all();
  }
  std::vector<HostRed> esperar() {
    std::unique_lock g(m_);
    cv_.wait(g, [&] { return pendientes_ == 0; });
    // Moves the hosts out, so the result can be taken once.
    return std::move(hosts_);
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int pendientes_;
  std::vector<HostRed> hosts_;
};

}  // namespace

std::optional<std::string> obt_ip_local() {
  // Under the loopback-only policy the guard refuses this destination outside our own namespace,
  // and the result is none.
  auto ip = plataforma::ip_local_hacia("8.8.8.8", 80);
  if (!ip) return std::nullopt;
  return std::move(*ip);
}

bool es_privada(std::string_view ip) {
  const std::string t(ip);
  in_addr a{};
  if (::inet_pton(AF_INET, t.c_str(), &a) != 1) return false;
  const std::uint32_t n = ntohl(a.s_addr);
  const std::uint32_t o1 = n >> 24, o2 = (n >> 16) & 0xFF;
  // The mask keeps the high half of the second octet: 172.31 gives 0x1F & 0xF0 = 16 and passes,
  // 172.32 gives 32 and does not.
  return o1 == 10 || (o1 == 172 && (o2 & 0xF0) == 16) || (o1 == 192 && o2 == 168);
}

bool eco_real(const std::string& ip, std::chrono::milliseconds tiempo) {
  auto r = plataforma::eco_icmp(ip, tiempo);
  return r && *r == plataforma::ResultadoEco::respuesta;
}

std::vector<VecinoRed> tabla_vecinos() {
  std::vector<VecinoRed> filas;
  auto t = plataforma::volcar_vecinos();
  if (!t) return filas;
  filas.reserve(t->size());
  for (auto& f : *t) filas.push_back(VecinoRed{std::move(f.ip), f.mac});
  return filas;
}

std::string texto_mac(const std::array<std::uint8_t, 6>& m) { return plataforma::texto_mac(m); }

const EntornoRed& entorno_real() {
  static const EntornoRed e = [] {
    EntornoRed r;
    r.ip_local = [] { return obt_ip_local(); };
    r.escaneable = [](std::string_view ip) { return es_privada(ip); };
    r.eco = [](const std::string& ip, std::chrono::milliseconds t) { return eco_real(ip, t); };
    r.vecinos = [] { return tabla_vecinos(); };
    r.lanzar = [](std::function<void()> f) { return lanzar_desligado(std::move(f)); };
    return r;
  }();
  return e;
}

const EntornoRed& entorno_de(const sistema::Contexto& ctx) {
  return ctx.entorno_red ? *ctx.entorno_red : entorno_real();
}

std::optional<HostRed> sondear_host(const EntornoRed& entorno, const std::string& ip) {
  if (!entorno.eco || !entorno.eco(ip, entorno.espera_eco)) return std::nullopt;
  HostRed h;
  h.ip = ip;
  // The echo alone makes it a host: a failed connection or request just leaves `id` empty.
  auto flujo = librerias::vireon::cliente::conectar(ip, entorno);
  if (flujo) {
    // The probe's own handle: dropped (and its connection closed) here.
    const auto c = librerias::vireon::cliente::Conexion::nueva(std::move(*flujo));
    auto id = librerias::vireon::cliente::solicitar(c, "id");
    if (id) h.id = std::move(*id);
  }
  return h;
}

std::vector<HostRed> escanear_red_local(const EntornoRed& entorno) {
  if (!entorno.ip_local) return {};
  const auto local = entorno.ip_local();
  if (!local) return {};
  in_addr a{};
  if (::inet_pton(AF_INET, local->c_str(), &a) != 1) return {};  // none, or IPv6
  if (!entorno.escaneable || !entorno.escaneable(*local)) return {};
  const std::uint32_t red = ntohl(a.s_addr) & 0xFFFFFF00u;

  // Shared with the probes because detached threads can still be finishing after this function
  // returns.
  auto canal = std::make_shared<Canal>(256);
  auto copia = std::make_shared<const EntornoRed>(entorno);
  for (std::uint32_t i = 0; i < 256; ++i) {
    in_addr d{};
    d.s_addr = htonl(red | i);
    char texto[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &d, texto, sizeof texto);
    std::string ip = texto;
    bool lanzado = false;
    auto cuerpo = [canal, copia, ip]() {
      std::optional<HostRed> h;
      try {
        h = sondear_host(*copia, ip);
      } catch (...) {
      }
      // Outside the try, so a probe that threw still counts as finished.
      canal->entregar(std::move(h));
    };
    if (entorno.lanzar) {
      try {
        // `lanzar` must run the body once if it returns true and never otherwise, or the count in
        // `canal` goes wrong.
        lanzado = entorno.lanzar(cuerpo);
      } catch (...) {
        lanzado = false;
      }
    }
    if (!lanzado) canal->entregar(std::nullopt);  // no thread: no answer
  }
  std::vector<HostRed> hosts = canal->esperar();

  // Read after the echoes, since sending them is what makes the kernel resolve the neighbours.
  const std::vector<VecinoRed> vecinos = entorno.vecinos ? entorno.vecinos() : std::vector<VecinoRed>{};
  for (HostRed& h : hosts)
    for (const VecinoRed& v : vecinos)
      if (misma_ip(v.ip, h.ip)) {
        h.mac = texto_mac(v.mac);
        break;
      }
  return hosts;
}

void marcar_ip_mac(sistema::Compartido<CacheIpMac>& cache, std::string_view mac, bool exito) {
  auto c = cache.bloquear();
  if (EntradaIpMac* e = c->buscar(std::string(mac))) e->fallos = exito ? 0 : e->fallos + 1;
}

std::optional<std::string> obt_ip_por_mac(const sistema::Contexto& ctx, std::string_view mac) {
  const EntornoRed& entorno = entorno_de(ctx);
  std::optional<std::string> cacheada;
  {
    // The address is copied out so that the echo, which may take seconds, runs after `c` is gone.
    auto c = ctx.cache_ip_mac->bloquear();
    if (const EntradaIpMac* e = c->buscar(std::string(mac)); e && e->fallos < FALLOS_CACHE) cacheada = e->ip;
  }
  // Six failed checks in a row each return none without a scan; the next call finds `fallos` at 6
  // and scans.
  if (cacheada) {
    const bool responde = entorno.eco && entorno.eco(*cacheada, entorno.espera_eco_cache);
    marcar_ip_mac(*ctx.cache_ip_mac, mac, responde);
    if (responde) return cacheada;
    return std::nullopt;
  }
  for (const HostRed& h : escanear_red_local(entorno)) {
    if (h.mac && *h.mac == mac) {
      ctx.cache_ip_mac->bloquear()->insertar(std::string(mac), EntradaIpMac{0, h.ip});
      return h.ip;
    }
  }
  // An exhausted entry stays exhausted, so later calls scan again.
  marcar_ip_mac(*ctx.cache_ip_mac, mac, false);
  return std::nullopt;
}

}  // namespace red
