// The JSON reader and writer of the records of recetas.hpp, compiled once
// for the whole program.
#include "modelo/recetas.hpp"

QUOVI_JSON_INSTANCIA(modelo::recetas::CantPu)
QUOVI_JSON_INSTANCIA(modelo::recetas::PropOpcion)
QUOVI_JSON_INSTANCIA(modelo::recetas::GrupoOpciones)
QUOVI_JSON_INSTANCIA(modelo::recetas::PropNota)
QUOVI_JSON_INSTANCIA(modelo::recetas::GrupoNotas)
QUOVI_JSON_INSTANCIA(modelo::recetas::PropSubArticulo)
QUOVI_JSON_INSTANCIA(modelo::recetas::GrupoArticulos)
QUOVI_JSON_INSTANCIA(modelo::recetas::Conexiones)
QUOVI_JSON_INSTANCIA(modelo::recetas::PropArticulo)
QUOVI_JSON_INSTANCIA(modelo::recetas::Receta)
