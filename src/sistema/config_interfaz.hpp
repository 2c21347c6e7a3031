#pragma once
// Making a terminal's interface settings or default printer its own
// everywhere: on the local server the configuration map is changed and
// saved at once; on any other terminal a job pulls the server's map,
// changes this terminal's entry, saves it (pending) and pushes it, the link
// marked busy and the exchange turn held throughout. Saving with re-apply
// clears `aplicada`, so the next frame applies the entry.
#include <optional>

#include "sistema/contexto.hpp"

namespace modelo::interfaz {
struct Configuracion;
struct InfoImpresora;
}  // namespace modelo::interfaz

namespace sistema {

/// Stores the configuration under this terminal's id (created when the map
/// has none) and saves the map with re-apply. A failed save is a red toast
/// and a line on standard error; the map keeps the entry.
void fijar_config_interfaz(const Contexto& ctx, const modelo::interfaz::Configuracion& config);

/// At once on the local server, else `fijar_config_interfaz_cliente` on a
/// thread of its own. Returns at once.
void lanzar_fijar_config_interfaz(const Contexto& ctx, const modelo::interfaz::Configuracion& config);
/// The client job: pull, store, push.
void fijar_config_interfaz_cliente(const Contexto& ctx, const modelo::interfaz::Configuracion& config);

/// The default printer the same way (none clears it).
void lanzar_fijar_impresora_predet(const Contexto& ctx, const std::optional<modelo::interfaz::InfoImpresora>& impresora);
/// The client job.
void trabajo_fijar_impresora_predet(const Contexto& ctx, const std::optional<modelo::interfaz::InfoImpresora>& impresora);

}  // namespace sistema
