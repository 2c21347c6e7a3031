#include "plataforma/procesos.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

extern char** environ;

namespace plataforma::procesos {

namespace {

std::string descripcion_errno_proc(int numero) {
  return fmt::format("{} (os error {})", std::strerror(numero), numero);
}

/// Collects the child when it ends; when no thread can be made, the child is
/// collected right away if it has already ended, and otherwise later by
/// nobody (it stays a zombie until this process ends).
void cosechar(pid_t pid) {
  try {
    std::thread([pid] {
      int estado = 0;
      while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    int estado = 0;
    (void)::waitpid(pid, &estado, WNOHANG);
  }
}

}  // namespace

Resultado<int> iniciar(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                       const std::filesystem::path& carpeta) {
  if (!programa.is_absolute()) return falla(std::string("la ruta del programa no es absoluta"));
  if (argumentos.empty()) return falla(std::string("sin argumentos"));
  // The child would only fail after the fork with a bare exit code: the
  // common causes are told here.
  if (::access(programa.c_str(), X_OK) != 0) return falla(descripcion_errno_proc(errno));
  std::vector<char*> argv;
  argv.reserve(argumentos.size() + 1);
  for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t acciones;
  if (int e = ::posix_spawn_file_actions_init(&acciones); e != 0) return falla(descripcion_errno_proc(e));
  // The child keeps only its standard descriptors: whatever else this
  // process holds open (sockets, the data lock, a library's files, with or
  // without close-on-exec) is closed in the child.
  int e = ::posix_spawn_file_actions_addclosefrom_np(&acciones, 3);
  if (e == 0 && !carpeta.empty()) e = ::posix_spawn_file_actions_addchdir_np(&acciones, carpeta.c_str());
  pid_t pid = -1;
  if (e == 0) e = ::posix_spawn(&pid, programa.c_str(), &acciones, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&acciones);
  if (e != 0) return falla(descripcion_errno_proc(e));
  cosechar(pid);
  return static_cast<int>(pid);
}

Resultado<HijoConTubos> iniciar_con_tubos(const std::filesystem::path& programa, const std::filesystem::path& carpeta) {
  if (!programa.is_absolute()) return falla(std::string("la ruta del programa no es absoluta"));
  if (::access(programa.c_str(), X_OK) != 0) return falla(descripcion_errno_proc(errno));
  int a_hijo[2] = {-1, -1};
  int de_hijo[2] = {-1, -1};
  if (::pipe2(a_hijo, O_CLOEXEC) != 0) return falla(descripcion_errno_proc(errno));
  if (::pipe2(de_hijo, O_CLOEXEC) != 0) {
    const int e = errno;
    ::close(a_hijo[0]);
    ::close(a_hijo[1]);
    return falla(descripcion_errno_proc(e));
  }
  auto cerrar_todo = [&] {
    for (int fd : {a_hijo[0], a_hijo[1], de_hijo[0], de_hijo[1]})
      if (fd >= 0) ::close(fd);
  };
  posix_spawn_file_actions_t acciones;
  if (int e = ::posix_spawn_file_actions_init(&acciones); e != 0) {
    cerrar_todo();
    return falla(descripcion_errno_proc(e));
  }
  // dup2 clears close-on-exec on the child's copies 0 and 1 only.
  int e = ::posix_spawn_file_actions_adddup2(&acciones, a_hijo[0], 0);
  if (e == 0) e = ::posix_spawn_file_actions_adddup2(&acciones, de_hijo[1], 1);
  if (e == 0 && !carpeta.empty()) e = ::posix_spawn_file_actions_addchdir_np(&acciones, carpeta.c_str());
  // The child starts with the default SIGPIPE action, whatever this process set.
  posix_spawnattr_t atributos;
  ::posix_spawnattr_init(&atributos);
  sigset_t por_defecto;
  sigemptyset(&por_defecto);
  sigaddset(&por_defecto, SIGPIPE);
  ::posix_spawnattr_setsigdefault(&atributos, &por_defecto);
  ::posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGDEF);
  std::string ruta = programa.string();
  char* argv[] = {ruta.data(), nullptr};
  pid_t pid = -1;
  if (e == 0) e = ::posix_spawn(&pid, programa.c_str(), &acciones, &atributos, argv, environ);
  ::posix_spawn_file_actions_destroy(&acciones);
  ::posix_spawnattr_destroy(&atributos);
  if (e != 0) {
    cerrar_todo();
    return falla(descripcion_errno_proc(e));
  }
  ::close(a_hijo[0]);
  ::close(de_hijo[1]);
  return HijoConTubos{static_cast<int>(pid), a_hijo[1], de_hijo[0]};
}

Resultado<void> escribir_todo(int fd, std::string_view datos) {
  // SIGPIPE is held back in this thread while writing; one raised by a
  // closed pipe is taken out before the mask is restored.
  sigset_t pipe_set, anterior;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigset_t pendientes;
  sigpending(&pendientes);
  const bool ya_pendiente = sigismember(&pendientes, SIGPIPE) == 1;
  ::pthread_sigmask(SIG_BLOCK, &pipe_set, &anterior);
  int error = 0;
  while (!datos.empty()) {
    const ssize_t n = ::write(fd, datos.data(), datos.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    datos.remove_prefix(static_cast<std::size_t>(n));
  }
  if (error == EPIPE && !ya_pendiente) {
    const timespec cero{0, 0};
    while (::sigtimedwait(&pipe_set, nullptr, &cero) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
  if (error != 0) return falla(descripcion_errno_proc(error));
  return {};
}

Resultado<LectorLineas::Lectura> LectorLineas::leer(std::optional<std::chrono::milliseconds> espera) {
  using Reloj = std::chrono::steady_clock;
  // A plain time point and a flag: g++ 12 at -O1 takes an optional's
  // time point for uninitialised once inlined.
  const bool con_limite = espera.has_value();
  const Reloj::time_point limite = con_limite ? Reloj::now() + *espera : Reloj::time_point{};
  for (;;) {
    // Only the bytes not searched yet are searched.
    if (const auto nl = pendiente_.find('\n', buscado_); nl != std::string::npos) {
      Lectura l{Estado::linea, pendiente_.substr(0, nl + 1)};
      pendiente_.erase(0, nl + 1);
      buscado_ = 0;
      return l;
    }
    buscado_ = pendiente_.size();
    if (pendiente_.size() > MAX_LINEA) {
      // A line past the cap: its start is kept, the rest dropped up to its line feed.
      pendiente_.resize(MAX_LINEA);
      buscado_ = MAX_LINEA;
      descartando_ = true;
    }
    if (fin_) {
      if (pendiente_.empty()) return Lectura{Estado::fin, {}};
      Lectura l{Estado::linea, std::move(pendiente_)};
      pendiente_.clear();
      buscado_ = 0;
      descartando_ = false;
      return l;
    }
    if (con_limite) {
      const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now());
      if (resta.count() <= 0) return Lectura{Estado::agotado, {}};
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(resta.count(), 1 << 30)));
      if (r < 0) {
        if (errno == EINTR) continue;
        return falla(descripcion_errno_proc(errno));
      }
      if (r == 0) return Lectura{Estado::agotado, {}};
    }
    char buffer[8192];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return falla(descripcion_errno_proc(errno));
    }
    if (n == 0) {
      fin_ = true;
      continue;
    }
    std::string_view leido(buffer, static_cast<std::size_t>(n));
    if (descartando_) {
      const auto nl = leido.find('\n');
      if (nl == std::string_view::npos) continue;
      descartando_ = false;
      leido.remove_prefix(nl);  // the line feed ends the kept start
    }
    pendiente_.append(leido);
  }
}

std::optional<std::uint64_t> inicio_proceso(int pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string linea;
  if (!std::getline(f, linea)) return std::nullopt;
  // The command name may hold blanks and parentheses: fields count from the last ")".
  const auto cierre = linea.rfind(')');
  if (cierre == std::string::npos || cierre + 2 > linea.size()) return std::nullopt;
  std::istringstream campos(linea.substr(cierre + 2));
  std::string c;
  for (int i = 3; campos >> c; ++i) {
    if (i == 22) {
      try {
        return std::stoull(c);
      } catch (...) {
        return std::nullopt;
      }
    }
  }
  return std::nullopt;
}

bool cosechar(int pid, bool esperar) {
  if (pid <= 0) return true;
  int estado = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &estado, esperar ? 0 : WNOHANG);
    if (r == pid) return true;
    if (r == 0) return false;
    if (errno == EINTR) continue;
    return true;  // not ours or already collected
  }
}

void terminar_hijo(int pid, std::chrono::milliseconds gracia) {
  if (pid <= 0 || cosechar(pid, false)) return;
  ::kill(pid, SIGTERM);
  const auto limite = std::chrono::steady_clock::now() + gracia;
  while (std::chrono::steady_clock::now() < limite) {
    if (cosechar(pid, false)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  cosechar(pid, true);
}

bool terminar_ajeno(int pid, std::uint64_t inicio, std::chrono::milliseconds gracia) {
  if (pid <= 0 || inicio_proceso(pid) != inicio) return false;
  ::kill(pid, SIGTERM);
  const auto limite = std::chrono::steady_clock::now() + gracia;
  while (std::chrono::steady_clock::now() < limite) {
    // Gone, or a zombie nobody here can collect: both are ended.
    const auto ahora = inicio_proceso(pid);
    if (ahora != inicio) return true;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string linea;
    std::getline(f, linea);
    const auto cierre = linea.rfind(')');
    if (cierre != std::string::npos && cierre + 2 < linea.size() && linea[cierre + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (inicio_proceso(pid) == inicio) ::kill(pid, SIGKILL);
  return true;
}

Resultado<std::filesystem::path> ruta_programa() {
  std::error_code ec;
  auto ruta = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return falla(fmt::format("{} (os error {})", ec.message(), ec.value()));
  return ruta;
}

Resultado<void> poner_modo(const std::filesystem::path& ruta, unsigned modo) {
  if (::chmod(ruta.c_str(), static_cast<mode_t>(modo)) != 0) return falla(descripcion_errno_proc(errno));
  return {};
}

}  // namespace plataforma::procesos
