#pragma once
// The single-instance guard: a TCP port held for the life of the process.
// A second copy cannot bind it and ends at once. The port carries no
// protocol: every connection is accepted and closed without a byte.
#include <cstdint>
#include <string>
#include <string_view>

#include "librerias/resultado.hpp"

namespace interface {

inline constexpr std::uint16_t kPuertoInstancia = 6427;

/// The guard's port: QUOVI_PUERTO_INSTANCIA when it holds a valid port
/// number (1 to 65535), else 6427.
std::uint16_t puerto_instancia();

/// The line written when the port is taken (without the line break).
std::string mensaje_instancia(std::string_view razon);

/// Binds and listens on `direccion`:`puerto` (IPv4). The descriptor, or the
/// operating system's reason.
Resultado<int> abrir_guardia(std::string_view direccion, std::uint16_t puerto);

/// Starts the guard thread on the listening descriptor: it accepts and
/// closes connections for the life of the process (never joined); after an
/// accept error it waits about 100 ms before trying again.
bool iniciar_guardia(int descriptor);

/// The port a listening descriptor is bound to (for tests on port 0).
std::uint16_t puerto_de(int descriptor);

}  // namespace interface
