#include "plataforma/procesos.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
  int e = 0;
  if (!carpeta.empty()) e = ::posix_spawn_file_actions_addchdir_np(&acciones, carpeta.c_str());
  pid_t pid = -1;
  if (e == 0) e = ::posix_spawn(&pid, programa.c_str(), &acciones, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&acciones);
  if (e != 0) return falla(descripcion_errno_proc(e));
  cosechar(pid);
  return static_cast<int>(pid);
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
