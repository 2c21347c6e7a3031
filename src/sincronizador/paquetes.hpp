#pragma once
// The package updater: one local copy of each package the update repository
// publishes, kept in "repo\" below the program's folder as "{name}.{tipo}",
// downloaded only when missing or when its SHA-256 differs from the one the
// repository's description gives. Beside each file it returns, the digest
// it was checked against is recorded as "{name}.{tipo}.sha256" (written
// atomically), so that the updater launcher can check its copy while the
// repository cannot be reached.
//
// Description: GET {repository}/{name}/ (with "?v={version}" when a version
// is asked for), 20 s, one bare `InfoPaq`. Package file: GET
// {repository}/{name}/{vers}.{tipo}, 300 s, checked before it replaces the
// old file. Digests are compared without regard to letter case.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "librerias/resultado.hpp"

namespace sincronizador {

/// The repository folder's stored text.
inline constexpr std::string_view CARPETA_REPOSITORIO = "repo\\";

/// The package names the system uses.
inline constexpr std::string_view PAQUETE_BRELIX = "brelix";
inline constexpr std::string_view PAQUETE_POS = "pos_windows";
inline constexpr std::string_view PAQUETE_HUELLA = "pos_windows_compl_hll";

/// The extension of a package file's digest record.
inline constexpr std::string_view EXTENSION_HUELLA_DIGITAL = ".sha256";

/// A package brought up to date.
struct PaqueteLocal {
  std::filesystem::path ruta;  // the local file
  std::string hash;            // its digest, lower-case hexadecimal, as the description gave it
};

/// Why `actualizar_paquete_con_hash` failed.
struct FallaPaquete {
  bool descripcion = false;  // the description request itself failed (connection, time-out, status)
  std::string texto;
};

/// The whole exchange for one package below the program's folder `base`.
std::expected<PaqueteLocal, FallaPaquete> actualizar_paquete_con_hash(const std::filesystem::path& base,
                                                                      std::string_view nombre,
                                                                      std::optional<std::string_view> version);

/// The full path of the package's current local file, or one error text:
///   the text of the description request, unchanged;
///   "Sin información del paquete \"{name}\" {version}" (empty body);
///   "Formato del cuerpo WS recibido incorrecto en \"{name}\", {reader's text}";
///   "Tipo de paquete no permitido \"{tipo}\" en \"{name}\"" (a `tipo` that
///     would leave the folder: separators, a drive, "..");
///   the folder's creation text;
///   "No se pudo leer el paquete local \"{name}\", {cause}" (something that is
///     no readable file stands at the local path; nothing is downloaded);
///   the download's and the atomic write's texts (the old file stays whole).
Resultado<std::filesystem::path> actualizar_paquete(const std::filesystem::path& base, std::string_view nombre,
                                                    std::optional<std::string_view> version = std::nullopt);

/// The synchronizer's package step for the version the cloud reported:
/// "brelix" without a version, then "pos_windows" at `version`; stops at
/// the first failure.
Resultado<void> actualizar_paquetes(const std::filesystem::path& base, std::string_view version);

/// The digest recorded beside a package file, when there is a well-formed one.
std::optional<std::string> hash_registrado(const std::filesystem::path& paquete);

}  // namespace sincronizador
