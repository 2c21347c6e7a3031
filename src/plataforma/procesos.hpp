#pragma once
// Starting other programs and telling which program is running.
//
// A program is started by its absolute path with an explicit argument list
// (argv[0] included) and a working folder, never through a shell or the
// search path, so no text of the arguments can change what runs. The child
// inherits the environment and the standard streams; every other
// descriptor of this process is opened close-on-exec. The child is not
// waited for: a reaper thread collects it when it ends, so no zombie stays.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/resultado.hpp"

namespace plataforma::procesos {

/// Starts `programa` (an absolute path) with `argumentos` as its whole argv
/// in the folder `carpeta`, with only its standard descriptors (0, 1, 2)
/// open: every other descriptor is closed in the child, close-on-exec or
/// not. Returns the child's process id, or the system's
/// description of why it could not start (a missing or non-executable file
/// is reported here, not by the child).
Resultado<int> iniciar(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                       const std::filesystem::path& carpeta);

// ---------------------------------------------------------------------------
// Children spoken to over pipes
// ---------------------------------------------------------------------------
// A child started with its standard input and output piped is not reaped by
// a thread: its owner keeps the pid, ends it with `terminar` and collects it
// with `cosechar`, so that the pid cannot be reused while the owner still
// holds it. Both pipe ends kept here are close-on-exec.

/// A child with piped standard input and output.
struct HijoConTubos {
  int pid = -1;
  int entrada = -1;  // write end of the child's standard input
  int salida = -1;   // read end of the child's standard output
};

/// Starts `programa` (an absolute path) with no arguments but its own path
/// as argv[0], in the folder `carpeta`, its standard input and output piped
/// and its standard error inherited. The owner closes both ends.
Resultado<HijoConTubos> iniciar_con_tubos(const std::filesystem::path& programa, const std::filesystem::path& carpeta);

/// Writes all of `datos` to `fd`. A reader that has gone gives the system's
/// "Broken pipe" text; no SIGPIPE reaches the process.
Resultado<void> escribir_todo(int fd, std::string_view datos);

/// Reads whole lines from a descriptor through a buffer of 8192 bytes. Of a
/// line longer than `MAX_LINEA` bytes only its first `MAX_LINEA` bytes are
/// given (with its line feed); the rest is read and dropped.
class LectorLineas {
 public:
  static constexpr std::size_t MAX_LINEA = std::size_t{64} << 10;

  explicit LectorLineas(int fd) : fd_(fd) {}

  enum class Estado {
    linea,    // a line, its line feed included (the last line of a stream may lack it)
    fin,      // the writer closed: nothing more will come
    agotado,  // nothing complete arrived within the wait
  };
  struct Lectura {
    Estado estado = Estado::fin;
    std::string linea;
  };

  /// The next line, waiting at most `espera` (none: as long as it takes).
  /// A read error gives the system's description.
  Resultado<Lectura> leer(std::optional<std::chrono::milliseconds> espera = std::nullopt);

  int fd() const { return fd_; }

 private:
  int fd_;
  std::string pendiente_;     // bytes read past the last line given
  std::size_t buscado_ = 0;   // the start of `pendiente_` known to hold no line feed
  bool descartando_ = false;  // the current line passed the cap: dropped up to its line feed
  bool fin_ = false;
};

/// The start time of a process (field 22 of /proc/<pid>/stat, clock ticks
/// since boot), or none when no such process exists.
std::optional<std::uint64_t> inicio_proceso(int pid);

/// Whether the child `pid` of this process has ended; collects it when so.
/// `esperar`: block until it ends.
bool cosechar(int pid, bool esperar);

/// Ends a child of this process: SIGTERM, then SIGKILL when it still runs
/// after `gracia`; collects it. Nothing when it has already been collected.
void terminar_hijo(int pid, std::chrono::milliseconds gracia = std::chrono::seconds(2));

/// Ends a process that is not a child of this one, only while its start time
/// is `inicio` (so a reused pid is never signalled): SIGTERM, then SIGKILL
/// when it still runs after `gracia`. True when it was signalled.
bool terminar_ajeno(int pid, std::uint64_t inicio, std::chrono::milliseconds gracia = std::chrono::seconds(2));

/// The full path of the running executable, or the system's description.
Resultado<std::filesystem::path> ruta_programa();

/// Copies the file mode bits: `ruta` gets `modo` (e.g. 0700).
Resultado<void> poner_modo(const std::filesystem::path& ruta, unsigned modo);

}  // namespace plataforma::procesos
