#pragma once
// The texture state: the built-in icons and the downloaded pictures as GUI
// textures by name, and the picture job that refreshes them. Declared here
// with what the shared state needs; the picture job and the drawing code
// that use it complete its operations.
#include <memory>
#include <optional>
#include <string>

#include "librerias/mapa_ordenado.hpp"
#include "librerias/subhilo.hpp"

namespace sistema::texturas {

struct Textura {
  std::shared_ptr<void> manejador;  // the toolkit's texture; freed with its last holder
  std::string hash;                 // the picture's SHA-256; empty for built-in icons
  bool fija = false;                // a built-in icon: the picture job never removes it
  bool vigente = false;             // the entry is in the current picture list
};

struct EstadoTexturas {
  std::optional<librerias::subhilo::Trabajo> trabajo;  // the running picture job, if any
  librerias::MapaOrdenado<std::string, Textura> texturas;  // by texture name
  double progreso = 0;          // percentage of the current job, 0 to 100
  std::string version_cargada;  // picture-list version of the last finished job
};

}  // namespace sistema::texturas
