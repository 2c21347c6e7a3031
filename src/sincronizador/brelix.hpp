#pragma once
// The updater launcher. The program does not replace itself: the separate
// updater "brelix" (the repository's program, not this project's) does, from
// the program package kept in "repo\". `ejecutar_brelix` checks the updater
// in "repo\" against the repository's digest (or, while the repository
// cannot be reached, against the digest recorded when it was downloaded),
// copies it beside the executable (mode 0700, atomically), starts that copy
// by its absolute path with the running executable's file name and
// "repo/pos_windows.zip" in the program's folder, and returns 15 seconds
// later without waiting for it.
#include <chrono>
#include <filesystem>
#include <string_view>
#include <memory>
#include <optional>

#include "librerias/reloj.hpp"
#include "librerias/resultado.hpp"

namespace sistema {
struct Contexto;
}

namespace sincronizador {

/// The updater's file name in "repo\" and beside the executable.
inline constexpr std::string_view ARCHIVO_BRELIX = "brelix.exe";
/// The program package as the updater's second argument.
inline constexpr std::string_view ARGUMENTO_PAQUETE = "repo/pos_windows.zip";
/// The wait after a start.
inline constexpr std::chrono::seconds ESPERA_BRELIX{15};

inline constexpr const char* kSinOrigenBrelix = "Archivo origen de brelix en repo no existente";
inline constexpr const char* kBrelixNoCoincide = "El paquete \"brelix\" no coincide con su hash";

struct OpcionesBrelix {
  std::filesystem::path carpeta;                    // the executable's folder (the data folder)
  std::optional<std::filesystem::path> ejecutable;  // the running program; empty: the real one
  std::shared_ptr<librerias::Reloj> reloj;          // the wait; null: the process clock
};

Resultado<void> ejecutar_brelix(const OpcionesBrelix& opciones);

/// The launcher over the context's folder and clock.
Resultado<void> ejecutar_brelix(const sistema::Contexto& ctx);

}  // namespace sincronizador
