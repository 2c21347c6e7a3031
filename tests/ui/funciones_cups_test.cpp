// The default-printer selector's "Windows" list against a print spooler of
// the test's own: a cupsd in a temporary folder, listening on a Unix socket
// only, with two raw queues to a virtual printer on 127.0.0.62. Every CUPS
// call of the process reaches it through CUPS_SERVER. Without cupsd (or its
// socket backend, or when it cannot start) the test is skipped with its
// reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "impresora_virtual/impresora_virtual.hpp"
#include "paneles/funciones/selector_impresora.hpp"
#include "sistema/prueba.hpp"

extern char** environ;

namespace funciones_cups_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace sel = paneles::funciones::selector_impresora;

int ejecutar(const std::vector<std::string>& args, const fs::path& salida) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&acciones, 1, 2);
  pid_t pid = 0;
  const int r = posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  if (r != 0) return -1;
  int estado = 0;
  if (waitpid(pid, &estado, 0) != pid) return -1;
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

bool acepta(const fs::path& socket_unix) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, socket_unix.c_str(), sizeof a.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

class ListaWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path cupsd = "/usr/sbin/cupsd";
    if (!fs::exists(cupsd) || !fs::exists("/usr/lib/cups/backend/socket"))
      GTEST_SKIP() << "cupsd o su backend socket no están instalados (paquete cups)";
    char plantilla[] = "/tmp/quovi_cups_ui_XXXXXX";
    ASSERT_NE(::mkdtemp(plantilla), nullptr);
    dir = plantilla;
    // A cupsd run as root starts its backends as lp: lp must traverse it.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* sub : {"conf", "spool", "cache", "state", "log"}) fs::create_directory(dir / sub);
    fs::create_directory(dir / "tmp");
    fs::permissions(dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
    const fs::path socket_unix = dir / "cups.sock";
    std::ofstream(dir / "cups-files.conf") << "ServerRoot " << (dir / "conf").string() << "\n"
                                           << "RequestRoot " << (dir / "spool").string() << "\n"
                                           << "CacheDir " << (dir / "cache").string() << "\n"
                                           << "StateDir " << (dir / "state").string() << "\n"
                                           << "TempDir " << (dir / "tmp").string() << "\n"
                                           << "ErrorLog " << (dir / "log/error_log").string() << "\n"
                                           << "AccessLog " << (dir / "log/access_log").string() << "\n"
                                           << "PageLog " << (dir / "log/page_log").string() << "\n"
                                           << "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                           << "FileDevice No\nSystemGroup root\n";
    std::ofstream(dir / "cupsd.conf") << "LogLevel warn\n"
                                      << "Listen " << socket_unix.string() << "\n"
                                      << "Browsing No\nBrowseLocalProtocols none\nDefaultShared No\n"
                                      << "WebInterface No\nDefaultAuthType None\n"
                                      << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      << "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                      << "  </Limit>\n</Policy>\n";
    std::vector<std::string> args = {cupsd.string(), "-f", "-c", (dir / "cupsd.conf").string(), "-s",
                                     (dir / "cups-files.conf").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    const std::string salida = (dir / "log/cupsd.out").string();
    posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&acciones, 1, 2);
    if (posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&acciones);
    if (pid < 0) GTEST_SKIP() << "no se pudo lanzar cupsd";
    const auto limite = std::chrono::steady_clock::now() + 15s;
    while (!acepta(socket_unix)) {
      int estado = 0;
      if (waitpid(pid, &estado, WNOHANG) == pid) {
        pid = -1;
        GTEST_SKIP() << "cupsd terminó al arrancar";
      }
      if (std::chrono::steady_clock::now() > limite) GTEST_SKIP() << "cupsd no aceptó conexiones en 15 s";
      std::this_thread::sleep_for(20ms);  // an outside process: no clock of ours drives it
    }
    ::setenv("CUPS_SERVER", socket_unix.c_str(), 1);
    impresora_virtual::Opciones o;
    o.ip = "127.0.0.62";
    auto v = impresora_virtual::ImpresoraVirtual::iniciar(o);
    ASSERT_TRUE(v) << v.error();
    impresora = std::move(*v);
    const std::string uri = "socket://" + impresora->direccion();
    const fs::path out = dir / "log/lpadmin.out";
    ASSERT_EQ(ejecutar({"/usr/sbin/lpadmin", "-p", "quovi_barra", "-E", "-v", uri}, out), 0);
    ASSERT_EQ(ejecutar({"/usr/sbin/lpadmin", "-p", "quovi_cocina", "-E", "-v", uri}, out), 0);
  }
  void TearDown() override {
    esperar_trabajo();
    ::setenv("CUPS_SERVER", "/nonexistent/quovi-cups.sock", 1);
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (impresora) impresora->detener();
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  /// Waits (bounded, real time: the worker is a real thread) for the slot to empty.
  void esperar_trabajo() {
    for (int i = 0; i < 2000; ++i) {
      {
        auto h = p.ctx.subhilo.hilo->bloquear();
        if (!h->has_value() || (*h)->terminado()) {
          if (h->has_value()) (*h)->unir();
          h->reset();
          return;
        }
      }
      std::this_thread::sleep_for(5ms);
    }
  }

  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  fs::path dir;
  pid_t pid = -1;
  std::unique_ptr<impresora_virtual::ImpresoraVirtual> impresora;
};

TEST_F(ListaWindows, ElSelectorListaLasDosColasDelSpooler) {
  auto s = sel::mostrar(p.ctx);
  ASSERT_EQ(s.metodo_com, modelo::MetodoCom::WinSis) << "no default printer: Windows";
  esperar_trabajo();
  std::vector<std::string> nombres;
  for (const auto& i : s.lista->copia()) nombres.push_back(i.nombre);
  EXPECT_NE(std::find(nombres.begin(), nombres.end(), "quovi_barra"), nombres.end());
  EXPECT_NE(std::find(nombres.begin(), nombres.end(), "quovi_cocina"), nombres.end());
  EXPECT_EQ(nombres.size(), 2u);
}

}  // namespace funciones_cups_test
