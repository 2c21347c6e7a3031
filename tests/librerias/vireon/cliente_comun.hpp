#pragma once
// What the sync client's tests stand on: a /24 of 127.0.0.0/8 of each test's
// own, the demo branch's server served in-process on .9 of it, terminals
// with their own data folder and their own context, and raw stand-ins that
// answer as told (wrong identity, silence, closing, "0", no TAB, a reply
// held until released).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "comun/sucursal.hpp"
#include "datos_demo/demo.hpp"
#include "interface/aplicacion.hpp"
#include "basedatos/arranque.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "interface/arranque.hpp"
#include "librerias/reloj.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/cuerpo.hpp"
#include "librerias/vireon/estado.hpp"
#include "librerias/vireon/mensaje.hpp"
#include "librerias/vireon/servidor.hpp"
#include "mensajes/mensajes.hpp"
#include "nodo.hpp"
#include "plataforma/red.hpp"
#include "plataforma/red_local.hpp"
#include "sistema/contadores.hpp"
#include "sistema/prueba.hpp"

namespace prueba_cliente {

namespace fs = std::filesystem;
namespace vn = librerias::vireon;
namespace cli = librerias::vireon::cliente;
using namespace std::chrono_literals;

/// "127.19.{red}.{host}".
inline std::string ip(int red, int host) { return fmt::format("127.19.{}.{}", red, host); }

/// True when this machine lets us send ICMP echoes (datagram or raw).
inline bool hay_icmp() {
  auto r = plataforma::eco_icmp("127.0.0.1", 2s);
  return r && *r == plataforma::ResultadoEco::respuesta;
}

#define SALTAR_SIN_ICMP()                                                                        \
  do {                                                                                           \
    if (!::prueba_cliente::hay_icmp())                                                           \
      GTEST_SKIP() << "el sistema no permite sockets ICMP (ni de datagramas ni crudos)";         \
  } while (0)

/// The network of a test: its /24, its port, the real echo, no neighbours.
inline std::shared_ptr<red::EntornoRed> entorno(int red_prueba, std::uint16_t puerto, int host_local = 5) {
  auto e = std::make_shared<red::EntornoRed>(red::entorno_real());
  const std::string local = ip(red_prueba, host_local);
  const std::string prefijo = fmt::format("127.19.{}.", red_prueba);
  e->ip_local = [local] { return std::optional<std::string>(local); };
  e->escaneable = [prefijo](std::string_view i) { return i.starts_with(prefijo); };
  e->vecinos = [] { return std::vector<red::VecinoRed>{}; };
  e->puerto = puerto;
  e->espera_eco = 2s;
  e->espera_conexion = 2s;
  e->espera_red = 3s;
  return e;
}

/// Terminal `trm`'s cut `id`, open, in each of the contexts (the server's
/// and the terminal's, as a pull would leave them).
inline void corte_abierto(std::initializer_list<sistema::Contexto*> nodos, const std::string& id, std::int32_t trm) {
  for (sistema::Contexto* c : nodos) {
    basedatos::cortes::Corte k;
    k.id = id;
    k.es_abierto = true;
    k.trm = trm;
    c->sistema.cortes->bloquear()->insertar(id, k);
  }
}

/// A node of the demo branch in its own folder, with its own context on a
/// fixed clock, loaded as the program loads it (the branch fixture's node).
class Nodo {
 public:
  Nodo(datos_demo::Rol rol, std::int32_t terminal = 0, std::shared_ptr<const red::EntornoRed> red = nullptr) {
    reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
    auto n = prueba_sucursal::Nodo::crear(rol, terminal, reloj, std::move(red));
    EXPECT_TRUE(n) << n.error();
    if (!n) return;
    base_ = std::move(*n);
    ctx = base_->ctx;
  }
  Nodo(const Nodo&) = delete;
  Nodo& operator=(const Nodo&) = delete;

  /// Serves the sync protocol on `ip_servidor`:`puerto` (0: a free port,
  /// which `puerto` then holds).
  void servir(const std::string& ip_servidor, std::uint16_t p = 0) {
    ASSERT_TRUE(base_);
    auto r = base_->servir(ip_servidor, p);
    puerto = r ? *r : 0;
    ASSERT_NE(puerto, 0) << "the server did not listen on " << ip_servidor << ": " << (r ? std::string() : r.error());
  }
  void detener() {
    if (base_) base_->detener_servidor();
  }

  cli::Conexion conexion() { return ctx.vireon->bloquear()->conexion; }
  cli::EstadoConexion estado() { return conexion().estado->copia(); }
  std::optional<modelo::archivos::IndiceArchivoLocal> entrada(const std::string& clave) {
    return base_ ? base_->entrada(clave) : std::nullopt;
  }

  std::shared_ptr<librerias::RelojFijo> reloj;
  sistema::Contexto ctx;
  std::uint16_t puerto = 0;

 private:
  std::unique_ptr<prueba_sucursal::Nodo> base_;  // stops the server and removes the folder
};

/// A client test's two nodes: the demo branch's server serving on
/// 127.19.<red>.9 and terminal 2 finding it from .5 of the same /24.
struct ServidorYTerminal {
  Nodo s{datos_demo::Rol::servidor};
  std::unique_ptr<Nodo> t;

  /// Serves, then starts the terminal; a fatal failure when the terminal
  /// takes itself for the server. Call after `SALTAR_SIN_ICMP()`.
  void unir(int red) {
    s.servir(ip(red, 9));
    t = std::make_unique<Nodo>(datos_demo::Rol::terminal, 2, entorno(red, s.puerto, 5));
    ASSERT_FALSE(sistema::es_servidor_local(t->ctx));
  }
  /// The server's copy of account `id`; an empty account when it has none.
  basedatos::cuentas::Cuenta cuenta_del_servidor(const std::string& id) {
    auto m = s.ctx.sistema.cuentas->bloquear();
    auto* c = m->buscar(id);
    return c ? (*c)->copia() : basedatos::cuentas::Cuenta{};
  }
};

/// A raw stand-in on one address: every request is recorded (the message
/// without its end byte) and answered with what `responder` gives: a reply
/// (the end byte is added), `CERRAR` to close the connection, `CALLAR` to
/// answer nothing and keep it open. `soltar` releases replies held by
/// `retener`.
class Talon {
 public:
  static inline const std::string CERRAR = std::string("\x01") + "cerrar";
  static inline const std::string CALLAR = std::string("\x01") + "callar";
  using Responder = std::function<std::string(const std::string& pedido)>;

  Talon(const std::string& ip, std::uint16_t puerto, Responder r) : responder_(std::move(r)) {
    auto s = plataforma::escuchar_tcp(ip, puerto);
    EXPECT_TRUE(s) << s.error();
    if (!s) return;
    escucha_ = std::move(*s);
    this->puerto = escucha_.direccion_local()->puerto;
    hilo_ = std::thread([this] { aceptar(); });
  }
  ~Talon() { cerrar(); }
  void cerrar() {
    {
      std::lock_guard g(m_);
      fin_ = true;
      retenido_ = false;
      for (int fd : abiertas_) ::shutdown(fd, SHUT_RDWR);
    }
    cv_.notify_all();
    if (hilo_.joinable()) hilo_.join();
    for (auto& h : conexiones_)
      if (h.joinable()) h.join();
    conexiones_.clear();
    escucha_.cerrar();
  }
  std::vector<std::string> pedidos() {
    std::lock_guard g(m_);
    return pedidos_;
  }
  /// From now on each reply waits for `soltar`.
  void retener() {
    std::lock_guard g(m_);
    retenido_ = true;
  }
  void soltar() {
    {
      std::lock_guard g(m_);
      retenido_ = false;
    }
    cv_.notify_all();
  }
  /// Waits (bounded) until `n` requests have arrived.
  bool esperar_pedidos(std::size_t n) {
    std::unique_lock g(m_);
    return cv_.wait_for(g, 20s, [&] { return pedidos_.size() >= n; });
  }

  std::uint16_t puerto = 0;

 private:
  void aceptar() {
    for (;;) {
      {
        std::lock_guard g(m_);
        if (fin_) return;
      }
      auto c = plataforma::aceptar(escucha_, 50ms);
      if (!c) continue;
      std::lock_guard g(m_);
      abiertas_.push_back(c->fd());
      conexiones_.emplace_back([this, s = std::make_shared<plataforma::Socket>(std::move(*c))] {
        atender(*s);
        std::lock_guard q(m_);  // before the descriptor is closed and can be reused
        std::erase(abiertas_, s->fd());
      });
    }
  }
  void atender(plataforma::Socket& s) {
    for (;;) {
      auto m = vn::leer_mensaje(s, vn::LIMITE_MENSAJE, 20s);
      if (!m) return;
      std::string r;
      {
        std::unique_lock g(m_);
        pedidos_.push_back(*m);
        cv_.notify_all();
      }
      r = responder_(*m);
      {
        std::unique_lock g(m_);
        cv_.wait(g, [&] { return !retenido_ || fin_; });
        if (fin_) return;
      }
      if (r == CERRAR) {
        s.cerrar_ambos();
        return;
      }
      if (r == CALLAR) continue;
      if (!vn::escribir_mensaje(s, r, 5s)) return;
    }
  }

  Responder responder_;
  plataforma::Socket escucha_;
  std::thread hilo_;
  std::vector<std::thread> conexiones_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> pedidos_;
  std::vector<int> abiertas_;
  bool retenido_ = false;
  bool fin_ = false;
};

/// A reply "1" with a JSON string payload.
inline std::string ok_texto(const std::string& t) { return "1\t" + *vn::serializar_cuerpo(t); }
/// A reply "0" with an error text.
inline std::string error(const std::string& t) { return "0\t" + *vn::serializar_cuerpo(t); }

/// A handle connected to `ip`:`puerto` of the test's network.
inline cli::Conexion conectada(const std::string& a, std::uint16_t puerto) {
  red::EntornoRed e = red::entorno_real();
  e.puerto = puerto;
  e.espera_red = 3s;
  auto f = cli::conectar(a, e);
  EXPECT_TRUE(f) << f.error();
  return cli::Conexion::nueva(f ? std::optional<cli::Flujo>(std::move(*f)) : std::nullopt);
}

/// Waits (bounded) until `cond` holds.
template <class F>
bool hasta(F cond) {
  for (int i = 0; i < 4000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return cond();
}

}  // namespace prueba_cliente
