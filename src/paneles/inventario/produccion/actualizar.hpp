#pragma once
// The refresh of the production order list: the cloud's categories with
// their open orders replace the shared list whole. The panel's opening load
// runs the job in the worker slot (`lanzar_actualizar_ordenes`, estado.hpp);
// every accepted change reads the list again inside its own job.
#include <vector>

#include "basedatos/produccion.hpp"
#include "librerias/resultado.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace inventario::produccion {

/// Reads the order list and replaces the whole of `ordenes` with it.
Resultado<void> actualizar_ordenes(const sistema::Contexto& ctx,
                                   const sistema::Parte<std::vector<basedatos::produccion::InfCategorias>>& ordenes);

/// The refresh job: `actualizar_ordenes`; its failure is a red toast
/// without lifetime carrying the request's text, and the list stays.
void tarea_actualizar_ordenes(const sistema::Contexto& ctx,
                              const sistema::Parte<std::vector<basedatos::produccion::InfCategorias>>& ordenes);

}  // namespace inventario::produccion
