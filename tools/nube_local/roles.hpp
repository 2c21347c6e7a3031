#pragma once
// The cloud's roles as the stand-in plays them by default. Each role is a
// few lines: a path and a function from the request to the reply.
#include <string>

#include "nube_local/servidor.hpp"

namespace nube_local {

/// The synchronizer's terminal report, for both device kinds: replies the
/// published program version `version` as the terminal state.
void rol_estado_terminal(NubeLocal& nube, std::string version);

/// The device link: replies `pandora_json` (the installation record as JSON
/// text) as the payload.
void rol_vincular(NubeLocal& nube, std::string pandora_json);

}  // namespace nube_local
