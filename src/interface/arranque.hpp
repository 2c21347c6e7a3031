#pragma once
// The start-up loader: runs the start-up data load (`basedatos::arranque`)
// as soon as the installation is configured, retrying every 7 s until one
// attempt has completed, then records the start of the system in the audit
// log once.
#include <string>

#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace interface {

/// One attempt: `basedatos::arranque`, with a failure posted as "Error de arranque: "
/// and the reason, red, for 6000 ms.
void carga_inicial(sistema::Contexto ctx);

/// The loader thread's body: waits 2 s, then every 7 s for a configured
/// installation, runs an attempt on a thread of its own and waits for it,
/// until `arranque_completo` is set; then writes the `InicioSistema` entry.
void cargador_inicial(sistema::Contexto ctx);

/// Starts the loader on its own thread and lets it run. False when the
/// thread could not be made (a red toast says so).
bool iniciar_cargador(const sistema::Contexto& ctx);

}  // namespace interface
