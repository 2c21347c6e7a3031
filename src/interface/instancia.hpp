#pragma once
// The single-instance guard: a TCP port on the loopback address held for the
// life of the process, and an exclusive lock on the data folder. A second
// copy cannot bind the port, or cannot take the lock of the same folder
// (whatever its port), and ends at once. The port carries no protocol: every
// connection is accepted and closed without a byte.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "librerias/resultado.hpp"

namespace interface {

inline constexpr std::uint16_t kPuertoInstancia = 6427;
/// The guard listens on loopback only: it serves no one, and a second copy
/// on the same machine finds it there.
inline constexpr std::string_view kDireccionGuardia = "127.0.0.1";

/// The guard's port: 6427 when QUOVI_PUERTO_INSTANCIA is unset or empty, the
/// setting when it is a whole number from 1 to 65535; any other text is an
/// error ("QUOVI_PUERTO_INSTANCIA no es un puerto válido: …").
Resultado<std::uint16_t> puerto_instancia();

/// The line written when another copy holds the guard (without the line
/// break): "Ya existe una instancia del programa ejecutándose ({razon})".
std::string mensaje_instancia(std::string_view razon);

/// Why the guard could not be opened.
struct FallaGuardia {
  int numero = 0;     // the system's error number (0: not a system error)
  std::string razon;  // its description: "… (os error N)"
};

/// Binds and listens on `direccion`:`puerto` (IPv4). The descriptor, or the
/// operating system's reason.
std::expected<int, FallaGuardia> abrir_guardia(std::string_view direccion, std::uint16_t puerto);

/// The line for a guard that could not be opened: the instance message when
/// the address is in use (another copy, or another program on the port),
/// else "No se pudo abrir el puerto de la guardia {dirección}:{puerto}: {razón}".
std::string mensaje_guardia(const FallaGuardia& falla, std::string_view direccion, std::uint16_t puerto);

/// The lock file of a data folder, below `base`: "data\b\bloqueo". It is
/// never read as a record.
std::filesystem::path archivo_bloqueo(const std::filesystem::path& base);

/// Takes the exclusive lock (flock) of the data folder `base`, creating its
/// folders (0700) and the lock file (0600) when missing. The descriptor holds
/// the lock for the life of the process. When another process holds it: the
/// instance message with "la carpeta de datos \"{base}\" está en uso"; any
/// other failure: "No se pudo bloquear la carpeta de datos \"{base}\": …".
Resultado<int> bloquear_carpeta_datos(const std::filesystem::path& base);

/// Starts the guard thread on the listening descriptor: it accepts and
/// closes connections for the life of the process (never joined); after an
/// accept error it waits about 100 ms before trying again.
bool iniciar_guardia(int descriptor);

/// The port a listening descriptor is bound to (for tests on port 0).
// Test seam: puerto_de.
std::uint16_t puerto_de(int descriptor);

}  // namespace interface
