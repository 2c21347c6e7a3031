// The real headless node (a child process under a data-size limit) against
// peers that send more than it should hold: unfinished requests on every
// connection, many complete requests of the frame limit at once, and many
// peers asking for a large record without reading the reply. Its resident
// memory, read from /proc, stays near where it started and comes back once
// the peers close, and a terminal from another address is served within a
// second meanwhile.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "comun/sucursal.hpp"
#include "datos_demo/demo.hpp"
#include "librerias/vireon/mensaje.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/red.hpp"

namespace memoria_nodo_test {

namespace fs = std::filesystem;
namespace vn = librerias::vireon;
using namespace std::chrono_literals;

constexpr std::size_t MB = std::size_t{1} << 20;

/// The node serving `dir` on 127.0.0.1, started with RLIMIT_DATA of 512 MB
/// (a server that held what its peers send would fail here, not exhaust the
/// machine) and 1 MiB thread stacks (the limit counts every thread's).
class NodoLimitado {
 public:
  ~NodoLimitado() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int estado = 0;
    ::waitpid(pid_, &estado, 0);
    if (salida_ >= 0) ::close(salida_);
  }

  Resultado<std::uint16_t> iniciar(const fs::path& dir) {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) return falla("pipe");
    const std::string programa = QUOVI_NODO_VIREON;
    std::vector<std::string> args = {programa, dir.string(), "--escuchar", "127.0.0.1:0", "--rol", "servidor"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) return falla("fork");
    if (pid_ == 0) {
      const rlimit datos{512 * MB, 512 * MB};
      const rlimit pila{MB, MB};
      ::setrlimit(RLIMIT_DATA, &datos);
      ::setrlimit(RLIMIT_STACK, &pila);
      ::dup2(tubo[1], STDOUT_FILENO);
      ::execv(programa.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(tubo[1]);
    salida_ = tubo[0];
    plataforma::procesos::LectorLineas lector(salida_);
    for (;;) {
      auto l = lector.leer(30s);
      if (!l) return falla(l.error());
      if (l->estado != plataforma::procesos::LectorLineas::Estado::linea) return falla("the node ended before it listened");
      const std::string_view t = l->linea;
      if (t.starts_with("escuchando ")) return static_cast<std::uint16_t>(std::stoi(std::string(t.substr(t.rfind(':') + 1))));
    }
  }
  bool vivo() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  /// Its resident memory in bytes.
  std::size_t residente() const {
    std::ifstream f(fmt::format("/proc/{}/statm", pid_));
    std::size_t total = 0, paginas = 0;
    f >> total >> paginas;
    return paginas * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  }

 private:
  pid_t pid_ = -1;
  int salida_ = -1;
};

/// The highest resident memory of the node while it runs, looked at every 5 ms.
class Pico {
 public:
  explicit Pico(const NodoLimitado& n) : hilo_([this, &n] {
    while (!fin_) {
      maximo_ = std::max(maximo_.load(), n.residente());
      std::this_thread::sleep_for(5ms);
    }
  }) {}
  ~Pico() { parar(); }
  std::size_t parar() {
    fin_ = true;
    if (hilo_.joinable()) hilo_.join();
    return maximo_;
  }

 private:
  std::atomic<bool> fin_{false};
  std::atomic<std::size_t> maximo_{0};
  std::thread hilo_;
};

class MemoriaNodo : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's shadow memory needs far more address space than the
    // node's data limit: the node's memory is measured in the release build.
    GTEST_SKIP() << "measured without a sanitizer";
#endif
    dir_ = prueba_sucursal::carpeta_nueva("quovi_memoria_");
    ASSERT_TRUE(datos_demo::escribir_demo(dir_, datos_demo::Rol::servidor));
    // The node's cloud synchronizer talks to a closed loopback port.
    auto p = datos_demo::pandora(datos_demo::Rol::servidor);
    p.host = "https://127.0.0.1:1/quovi";
    ASSERT_TRUE(basedatos::escribir(dir_, "", "pandora", p, true));
    ::setenv("QUOVI_CELVO_URL", "https://127.0.0.1:1", 1);
    auto puerto = nodo_.iniciar(dir_);
    ASSERT_TRUE(puerto) << puerto.error();
    puerto_ = *puerto;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  Resultado<plataforma::Socket> conectar(const std::string& origen, std::chrono::milliseconds tiempo = 1s) {
    return plataforma::conectar_tcp("127.0.0.1", puerto_, tiempo, origen);
  }
  /// A terminal from its own address connects and asks "id": answered within 1 s.
  bool terminal_servida() {
    auto s = conectar("127.0.0.3");
    if (!s) return false;
    if (!vn::escribir_mensaje(*s, vn::armar_mensaje("id", "null"), 1s)) return false;
    auto r = vn::leer_mensaje(*s, vn::LIMITE_MENSAJE, 1s);
    return r && r->starts_with("1\t");
  }
  /// Checks the terminal every 200 ms while `seguir` holds; the checks that failed.
  template <class F>
  int vigilar(F seguir) {
    int fallidas = 0;
    do {
      if (!terminal_servida()) ++fallidas;
      std::this_thread::sleep_for(200ms);
    } while (seguir());
    return fallidas;
  }
  /// Waits (bounded) until the node is back within `margen` of `base`. A
  /// connection that waits unread for the budget learns that its peer has
  /// gone only when the budget frees or when it is the one closed (one a
  /// second while the budget stays full): after 128 such peers that can take
  /// two minutes on a loaded machine.
  bool de_vuelta(std::size_t base, std::size_t margen) {
    for (int i = 0; i < 3600; ++i) {
      if (nodo_.residente() <= base + margen) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  /// A "post_cuenta" message of `total` bytes for account `id`, its name the padding.
  static std::string post_grande(const std::string& id, std::size_t total) {
    const std::string cabeza = fmt::format(R"(post_cuenta	["{0}",{{"id":"{0}","nom":")", id);
    const std::string cola = "\"}]";
    std::string m = cabeza;
    m.append(total - cabeza.size() - cola.size(), 'a');
    m += cola;
    return m;
  }

  fs::path dir_;
  NodoLimitado nodo_;
  std::uint16_t puerto_ = 0;
};

TEST_F(MemoriaNodo, LosParesHostilesNoLlevanLaMemoriaNiDejanFueraALaTerminal) {
  ASSERT_TRUE(terminal_servida());
  // One lawful request of the frame limit alone: answered; its peak is the
  // floor of the goal for the attack of many such requests.
  const std::size_t inicio = nodo_.residente();
  std::size_t pico_uno = 0;
  {
    Pico pico(nodo_);
    auto s = conectar("127.0.0.4");
    ASSERT_TRUE(s) << s.error();
    ASSERT_TRUE(vn::escribir_mensaje(*s, post_grande("MEM1", vn::LIMITE_MENSAJE), 30s));
    auto r = vn::leer_mensaje(*s, vn::LIMITE_MENSAJE, 30s);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "1\t1");
    const std::size_t maximo = pico.parar();
    pico_uno = maximo - std::min(maximo, inicio);
  }
  // The server now keeps that account (32 MiB): the starting point of what follows.
  std::this_thread::sleep_for(500ms);
  const std::size_t base = nodo_.residente();
  std::cout << "one 32 MiB post_cuenta alone: peak " << pico_uno / MB << " MB above the start; base after it "
            << base / MB << " MB (start " << inicio / MB << " MB)\n";

  // 1. 128 connections from 16 addresses, each sending an unfinished
  //    "post_cuenta" of 1.5 MiB as fast as the server takes it.
  {
    Pico pico(nodo_);
    std::vector<plataforma::Socket> pares;
    for (int ip = 0; ip < 16; ++ip)
      for (int i = 0; i < 8; ++i)
        if (auto s = conectar(fmt::format("127.0.2.{}", 1 + ip), 10s)) pares.push_back(std::move(*s));
    EXPECT_EQ(pares.size(), 128u);
    std::vector<std::size_t> enviados(pares.size(), 0);
    const std::string cabeza = R"(post_cuenta	["G",{"id":"G","nom":")";
    const std::string relleno(64 << 10, 'b');
    std::atomic<bool> fin{false};
    std::thread goteo([&] {
      const auto hasta = std::chrono::steady_clock::now() + 4s;
      while (std::chrono::steady_clock::now() < hasta) {
        for (std::size_t i = 0; i < pares.size(); ++i) {
          if (enviados[i] >= 3 * MB / 2) continue;
          const std::string& b = enviados[i] == 0 ? cabeza : relleno;
          const ssize_t n = ::send(pares[i].fd(), b.data(), b.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
          if (n > 0) enviados[i] += static_cast<std::size_t>(n);
        }
        std::this_thread::sleep_for(1ms);
      }
      fin = true;
    });
    const int fallidas = vigilar([&] { return !fin; });
    goteo.join();
    const std::size_t maximo = pico.parar();
    std::cout << "unfinished requests: peak " << (maximo - std::min(maximo, base)) / MB << " MB above the base\n";
    EXPECT_EQ(fallidas, 0);
    EXPECT_LT(maximo, base + 100 * MB) << "unfinished requests: peak " << maximo / MB << " MB, base " << base / MB;
    pares.clear();
    EXPECT_TRUE(de_vuelta(base, 20 * MB)) << "after the unfinished requests: " << nodo_.residente() / MB << " MB";
  }
  ASSERT_TRUE(nodo_.vivo());

  // 2. Eight complete requests of the frame limit at once.
  {
    Pico pico(nodo_);
    const std::string m = post_grande("MEM1", vn::LIMITE_MENSAJE) + vn::FIN_MENSAJE;
    std::atomic<int> vivos{8};
    std::vector<std::thread> envios;
    for (int i = 0; i < 8; ++i)
      envios.emplace_back([&, i] {
        if (auto s = conectar(fmt::format("127.0.3.{}", 1 + i), 10s)) {
          if (s->escribir(m, 30s)) (void)vn::leer_mensaje(*s, vn::LIMITE_MENSAJE, 30s);
        }
        --vivos;
      });
    const int fallidas = vigilar([&] { return vivos > 0; });
    for (auto& t : envios) t.join();
    const std::size_t maximo = pico.parar();
    std::cout << "frames of the limit: peak " << (maximo - std::min(maximo, base)) / MB << " MB above the base\n";
    EXPECT_EQ(fallidas, 0);
    const std::size_t meta = std::max(100 * MB, pico_uno + 16 * MB);
    EXPECT_LT(maximo, base + meta) << "frames of the limit: peak " << maximo / MB << " MB, base " << base / MB;
    EXPECT_TRUE(de_vuelta(base, 20 * MB)) << "after the frames of the limit: " << nodo_.residente() / MB << " MB";
  }
  ASSERT_TRUE(nodo_.vivo());

  // 3. Sixteen peers ask "data" for the 32 MiB account and never read.
  {
    Pico pico(nodo_);
    std::vector<plataforma::Socket> pares;
    for (int i = 0; i < 16; ++i) {
      auto s = conectar(fmt::format("127.0.4.{}", 1 + i % 2), 10s);
      ASSERT_TRUE(s) << s.error();
      const int poco = 4096;
      ::setsockopt(s->fd(), SOL_SOCKET, SO_RCVBUF, &poco, sizeof poco);
      ASSERT_TRUE(vn::escribir_mensaje(*s, vn::armar_mensaje("data", "\"MEM1\"")));
      pares.push_back(std::move(*s));
    }
    const auto hasta = std::chrono::steady_clock::now() + 3s;
    const int fallidas = vigilar([&] { return std::chrono::steady_clock::now() < hasta; });
    const std::size_t maximo = pico.parar();
    std::cout << "unread replies: peak " << (maximo - std::min(maximo, base)) / MB << " MB above the base\n";
    EXPECT_EQ(fallidas, 0);
    EXPECT_LT(maximo, base + 100 * MB) << "unread replies: peak " << maximo / MB << " MB, base " << base / MB;
    pares.clear();
    EXPECT_TRUE(de_vuelta(base, 20 * MB)) << "after the unread replies: " << nodo_.residente() / MB << " MB";
  }
  EXPECT_TRUE(nodo_.vivo());
  EXPECT_TRUE(terminal_servida());
}

}  // namespace memoria_nodo_test
