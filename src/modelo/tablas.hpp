#pragma once
// The id-keyed tables of the record model: insertion-ordered maps keyed by
// a signed 32-bit id, a text, an unsigned 8-bit number or a catalogue-table
// kind. Reading keeps the order of the text; a repeated key keeps its first
// place and takes the later value; writing follows the table's order.
#include <cstdint>
#include <string>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"

namespace modelo {

/// A table keyed by a signed 32-bit id ({"12":{…}}).
template <class T>
using TablaId = librerias::MapaOrdenado<std::int32_t, T>;
/// A table keyed by text ids ({"0012":{…}} and {"12":{…}} differ).
template <class T>
using TablaTexto = librerias::MapaOrdenado<std::string, T>;
/// A map keyed by an unsigned 8-bit number (weekday hour windows).
template <class T>
using TablaU8 = librerias::MapaOrdenado<std::uint8_t, T>;
/// A map keyed by catalogue-table kind (the catalogue index).
template <class T>
using TablaNube = librerias::MapaOrdenado<TipoArchivoNube, T>;

}  // namespace modelo
