#pragma once
// The installation record through the shared state: locked access for the
// cloud synchronizer, and the configured-or-refused access every cloud
// request builds its device headers with.
#include <filesystem>

#include "librerias/reloj.hpp"
#include "librerias/resultado.hpp"
#include "modelo/pandora.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace sistema {

using GuardiaPandora = Compartido<modelo::pandora::Pandora>::Guardia;

/// Locks `pandora` and hands over the guard.
[[nodiscard]] GuardiaPandora bloquear_pandora(const Contexto& ctx);

/// Locks `pandora` and hands over the guard when the installation is
/// configured; otherwise releases the lock and gives "Sin configuración".
[[nodiscard]] Resultado<GuardiaPandora> pandora_configurada(const Contexto& ctx);

/// Refuses an installation record whose device number cannot key unique ids
/// (negative, or more than five digits). Start-up and the device link call
/// it before the record is put into the shared state.
Resultado<void> revisar_pandora(const modelo::pandora::Pandora& pandora);

/// Writes the installation record as "pandora" in the data folder `carpeta`
/// through the store's enciphered writer; "Pandora: G: " and the writer's
/// error on failure. A "pandora" already there that cannot be read is set
/// aside first ("pandora.roto.…"); when it cannot be, nothing is written.
Resultado<void> guardar_pandora(const std::filesystem::path& carpeta, const modelo::pandora::Pandora& pandora,
                                const librerias::Reloj& reloj);

}  // namespace sistema
