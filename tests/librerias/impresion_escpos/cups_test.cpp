// Raw jobs through a real CUPS queue: the suite starts its own cupsd in a
// temporary folder on a socket of its own (never the system's spooler),
// adds raw queues that point at a virtual printer, and only then lets any
// CUPS call happen, through CUPS_SERVER. When cupsd cannot start, the tests
// skip and say why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "impresora_virtual/impresora_virtual.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "librerias/impresion_escpos/impresion.hpp"
#include "librerias/impresion_escpos/transporte.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/contexto.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using namespace librerias::impresion_escpos;
namespace fs = std::filesystem;

/// Runs a program to its end; its exit status, or -1.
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
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, socket_unix.c_str(), sizeof a.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

std::string leer(const fs::path& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

/// One cupsd of our own for the whole suite.
struct Servidor {
  fs::path dir;
  fs::path socket_unix;
  pid_t pid = -1;
  std::string motivo;  // why the suite skips, when it does
  std::unique_ptr<impresora_virtual::ImpresoraVirtual> impresora;

  void iniciar() {
    const fs::path cupsd = "/usr/sbin/cupsd";
    if (!fs::exists(cupsd) || !fs::exists("/usr/lib/cups/backend/socket")) {
      motivo = "cupsd o su backend socket no están instalados (paquete cups)";
      return;
    }
    char plantilla[] = "/tmp/quovi_cups_XXXXXX";
    if (!::mkdtemp(plantilla)) {
      motivo = "no se pudo crear la carpeta temporal";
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
    o.ip = "127.0.0.41";
    auto p = impresora_virtual::ImpresoraVirtual::iniciar(o);
    if (!p) {
      motivo = "impresora virtual: " + p.error();
      return;
    }
    impresora = std::move(*p);
    const std::string uri = "socket://" + impresora->direccion();
    const fs::path out = dir / "log/lpadmin.out";
    if (ejecutar({"/usr/sbin/lpadmin", "-p", "quovi_prueba", "-E", "-v", uri}, out) != 0 ||
        ejecutar({"/usr/sbin/lpadmin", "-p", "quovi_rechaza", "-E", "-v", uri}, out) != 0 ||
        ejecutar({"/usr/sbin/cupsreject", "quovi_rechaza"}, out) != 0) {
      motivo = "lpadmin falló: " + leer(out);
      return;
    }
  }

  void detener() {
    ::unsetenv("CUPS_SERVER");
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    impresora.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }
};

Servidor* g_servidor = nullptr;

class Cups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_servidor = new Servidor;
    g_servidor->iniciar();
  }
  static void TearDownTestSuite() {
    g_servidor->detener();
    delete g_servidor;
    g_servidor = nullptr;
  }
  void SetUp() override {
    if (!g_servidor->motivo.empty()) GTEST_SKIP() << g_servidor->motivo;
  }
  sistema::Contexto ctx =
      sistema::Contexto::nuevo(librerias::reloj_actual(), std::make_shared<mensajes::ColaMensajes>());
};

TEST_F(Cups, LosBytesLleganIgualesPorUnaColaCruda) {
  auto d = ImpresionEscpos::nueva(MetodoCom::WinSis, "quovi_prueba", 576, 1);
  d.parrafo({"Ticket por CUPS", 16, 1, 1});
  FilaColumnas f;
  f.agregar({30, "2", 14, 0, 0});
  f.agregar({70, "Café americano", 14, 2, 0});
  d.columnas(f);
  d.cortar();
  const auto bytes = d.bytes;
  ASSERT_TRUE(d.enviar(ctx, true)) << leer(g_servidor->dir / "log/error_log");
  EXPECT_EQ(ctx.vireon->bloquear()->log.back().second, "Imprimiendo en Windows -> \"quovi_prueba\"");
  ASSERT_TRUE(g_servidor->impresora->esperar_flujos(1, 30s)) << leer(g_servidor->dir / "log/error_log");
  EXPECT_EQ(g_servidor->impresora->flujos().at(0), bytes);
  EXPECT_EQ(g_servidor->impresora->cuentas().cortes, 1u);
}

TEST_F(Cups, LaListaMuestraLasColas) {
  auto lista = impresoras_del_sistema();
  ASSERT_TRUE(lista) << lista.error();
  EXPECT_NE(std::find(lista->begin(), lista->end(), "quovi_prueba"), lista->end());
  EXPECT_NE(std::find(lista->begin(), lista->end(), "quovi_rechaza"), lista->end());
}

TEST_F(Cups, ColaDesconocidaYColaQueRechaza) {
  auto d = ImpresionEscpos::nueva(MetodoCom::WinSis, "no_existe", 576, 1);
  auto r = d.cortar_y_enviar(ctx, true);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Error al seleccionar la impresora: ")) << r.error();
  EXPECT_EQ(ctx.mensajes->bloquear()->mensajes.back().texto, r.error());

  auto rechazo = ImpresionEscpos::nueva(MetodoCom::WinSis, "quovi_rechaza", 576, 1);
  r = rechazo.cortar_y_enviar(ctx, false);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Error al iniciar el documento de la impresora: ")) << r.error();
  EXPECT_GT(r.error().size(), std::string("Error al iniciar el documento de la impresora: ").size());
  EXPECT_EQ(ctx.mensajes->bloquear()->mensajes.size(), 1u);
}

}  // namespace

namespace {

TEST_F(Cups, LosCandidatosWindowsSonLasColasDelServidor) {
  const auto lista = librerias::impresion_escpos::candidatos(ctx, modelo::MetodoCom::WinSis);
  using librerias::impresion_escpos::ImpresoraEncontrada;
  EXPECT_NE(std::find(lista.begin(), lista.end(), ImpresoraEncontrada{"quovi_prueba", "quovi_prueba"}), lista.end());
  EXPECT_NE(std::find(lista.begin(), lista.end(), ImpresoraEncontrada{"quovi_rechaza", "quovi_rechaza"}), lista.end());
}

}  // namespace
