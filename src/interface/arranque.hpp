#pragma once
// The start-up loader: brings the catalogue and the local records into
// memory as soon as the installation is configured, retrying every 7 s until
// one attempt has completed, then records the start of the system in the
// audit log once.
//
// Until the cloud-data start-up load exists, one attempt is the interim
// local load: the data store's local catalogue load and, on the local
// server, the local file index with the day counters, the interface
// configurations and the routing rules. It sets `arranque_completo`.
#include <string>

#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace interface {

/// The start-up load; sets `arranque_completo` when it has completed. While
/// the catalogue's configuration cannot be read (said in a red toast that
/// stays, with every file the load could not read) it does not complete.
Resultado<void> arranque(const sistema::Contexto& ctx);

/// One attempt: `arranque`, with a failure posted as "Error de arranque: "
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
