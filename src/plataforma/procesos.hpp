#pragma once
// Starting other programs and telling which program is running.
//
// A program is started by its absolute path with an explicit argument list
// (argv[0] included) and a working folder, never through a shell or the
// search path, so no text of the arguments can change what runs. The child
// inherits the environment and the standard streams; every other
// descriptor of this process is opened close-on-exec. The child is not
// waited for: a reaper thread collects it when it ends, so no zombie stays.
#include <filesystem>
#include <string>
#include <vector>

#include "librerias/resultado.hpp"

namespace plataforma::procesos {

/// Starts `programa` (an absolute path) with `argumentos` as its whole argv
/// in the folder `carpeta`. Returns the child's process id, or the system's
/// description of why it could not start (a missing or non-executable file
/// is reported here, not by the child).
Resultado<int> iniciar(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                       const std::filesystem::path& carpeta);

/// The full path of the running executable, or the system's description.
Resultado<std::filesystem::path> ruta_programa();

/// Copies the file mode bits: `ruta` gets `modo` (e.g. 0700).
Resultado<void> poner_modo(const std::filesystem::path& ruta, unsigned modo);

}  // namespace plataforma::procesos
