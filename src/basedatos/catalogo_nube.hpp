#pragma once
// The catalogue download: asks the cloud which version of each table kind
// it holds (the change list) and, in the order of that reply, fetches only
// what is not current here and installs it (`instalar_tabla`), one table at
// a time, each committed before the next is asked for. "precuentas" and
// "prepagos" are refreshed by their own requests when their version text
// differs.
//
// A table is current when its index entry exists, holds the cloud's version
// text byte for byte and was installed by this program's version. A kind
// the list does not name is never looked at. The first failure (change
// list, a table request, an install, a shared-list request) ends the run
// with its text unchanged; tables installed before it stay.
//
// With `mostrar_progreso`, "🌔   {done/total %}" is written before each
// entry, fetched or skipped; never 100%. No lock is held across a request.
#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace basedatos {

struct TablasCatalogo;

Resultado<void> descargar_catalogo(const sistema::Sistema& sistema, const sistema::Contexto& ctx,
                                   bool mostrar_progreso);
/// The same over the given tables (their progress text, folder and id source).
Resultado<void> descargar_catalogo(const TablasCatalogo& tablas, const sistema::Sistema& sistema,
                                   const sistema::Contexto& ctx, bool mostrar_progreso);

}  // namespace basedatos
