#pragma once
// A print spooler of the test's own: a cupsd in a temporary folder,
// listening on a Unix socket only (never the system's spooler), with raw
// queues that point at a virtual printer on 127.0.0.x. Once it accepts
// connections every CUPS call of the process reaches it through
// CUPS_SERVER; when it stops, CUPS_SERVER points at a socket that does not
// exist, so no later call reaches the machine's spooler.
//
// `motivo` says why the spooler is not there (cupsd or its socket backend
// not installed, or cupsd not starting): the test skips with it. `error`
// says what failed once cupsd ran (the folder, the virtual printer, a
// queue).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "impresora_virtual/impresora_virtual.hpp"

extern char** environ;

namespace cupsd_prueba {

namespace fs = std::filesystem;

/// Runs a program to its end, its output appended to `salida`; its exit
/// status, or -1.
inline int ejecutar(const std::vector<std::string>& args, const fs::path& salida) {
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

/// True when something accepts a connection on the Unix socket.
inline bool acepta(const fs::path& socket_unix) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, socket_unix.c_str(), sizeof a.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

inline std::string leer(const fs::path& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

/// Where CUPS calls go once the spooler has stopped.
inline constexpr const char* kSinCups = "/nonexistent/quovi-cups.sock";

struct Servidor {
  fs::path dir;
  fs::path socket_unix;
  pid_t pid = -1;
  std::string motivo;  // why the spooler is not there: the test skips
  std::string error;   // what failed once cupsd ran: the test fails
  std::unique_ptr<impresora_virtual::ImpresoraVirtual> impresora;

  /// Starts cupsd in a fresh folder "/tmp/<prefijo>XXXXXX", then the
  /// virtual printer on `ip` and a raw queue to it for each name of
  /// `colas`. Ready when `motivo` and `error` are both empty.
  void iniciar(const std::string& prefijo, const std::string& ip, const std::vector<std::string>& colas) {
    using namespace std::chrono_literals;
    const fs::path cupsd = "/usr/sbin/cupsd";
    if (!fs::exists(cupsd) || !fs::exists("/usr/lib/cups/backend/socket")) {
      motivo = "cupsd o su backend socket no están instalados (paquete cups)";
      return;
    }
    std::string plantilla = "/tmp/" + prefijo + "XXXXXX";
    if (!::mkdtemp(plantilla.data())) {
      error = "no se pudo crear la carpeta temporal";
      return;
    }
    dir = plantilla;
    // A cupsd run as root starts its backends as lp: lp must traverse it.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* sub : {"conf", "spool", "cache", "state", "log"}) fs::create_directory(dir / sub);
    fs::create_directory(dir / "tmp");
    fs::permissions(dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
    socket_unix = dir / "cups.sock";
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
    const std::string c = (dir / "cupsd.conf").string(), s = (dir / "cups-files.conf").string();
    std::vector<std::string> args = {cupsd.string(), "-f", "-c", c, "-s", s};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    const std::string salida = (dir / "log/cupsd.out").string();
    posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&acciones, 1, 2);
    const int r = posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    if (r != 0) {
      pid = -1;
      motivo = "no se pudo lanzar cupsd";
      return;
    }
    const auto limite = std::chrono::steady_clock::now() + 15s;
    while (!acepta(socket_unix)) {
      int estado = 0;
      if (waitpid(pid, &estado, WNOHANG) == pid) {
        pid = -1;
        motivo = "cupsd terminó al arrancar: " + leer(dir / "log/cupsd.out") + leer(dir / "log/error_log");
        return;
      }
      if (std::chrono::steady_clock::now() > limite) {
        motivo = "cupsd no aceptó conexiones en 15 s";
        return;
      }
      std::this_thread::sleep_for(20ms);  // an outside process: no clock of ours drives it
    }
    // From here on every CUPS call of this process goes to our server.
    ::setenv("CUPS_SERVER", socket_unix.c_str(), 1);
    impresora_virtual::Opciones o;
    o.ip = ip;
    auto p = impresora_virtual::ImpresoraVirtual::iniciar(o);
    if (!p) {
      error = "impresora virtual: " + p.error();
      return;
    }
    impresora = std::move(*p);
    const std::string uri = "socket://" + impresora->direccion();
    for (const std::string& cola : colas) {
      if (ejecutar({"/usr/sbin/lpadmin", "-p", cola, "-E", "-v", uri}, dir / "log/lpadmin.out") != 0) {
        error = "lpadmin falló: " + leer(dir / "log/lpadmin.out");
        return;
      }
    }
  }

  /// Stops cupsd and the virtual printer and removes the folder.
  void detener() {
    ::setenv("CUPS_SERVER", kSinCups, 1);
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    if (impresora) impresora->detener();
    impresora.reset();
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

}  // namespace cupsd_prueba
