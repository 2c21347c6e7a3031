#pragma once
// The update-required screen, drawn instead of the current screen while the
// application mode is 1: the new version to move to, and one button that
// starts the external updater in the worker slot.
#include <functional>
#include <string>

#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace interface {

/// Draws one frame of the screen.
void pantalla_actualizacion(sistema::Contexto& ctx);

/// The bottom bar's identity label: version, trade name, branch and terminal
/// (`modelo::pandora::linea_identidad`).
void etiqueta_identidad(const sistema::Contexto& ctx);

/// The job that launches the updater (the cloud client plugs it in); a
/// failure is shown as a red toast. Without one, the job reports that no
/// updater is available.
using Actualizador = std::function<Resultado<void>(const sistema::Contexto&)>;
void poner_actualizador(Actualizador actualizador);

/// The failure shown while no updater is plugged in.
inline constexpr const char* kSinActualizador = "Actualizador no disponible";

}  // namespace interface
