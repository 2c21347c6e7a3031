#pragma once
// The font files compiled into the program at build time (see
// cmake/incrustar.cmake); each is its bytes and their count.
#include <cstddef>

namespace incrustado {
extern const unsigned char fuente_roboto_bold[];
extern const std::size_t fuente_roboto_bold_tam;
extern const unsigned char fuente_hack_bold[];
extern const std::size_t fuente_hack_bold_tam;
extern const unsigned char fuente_dejavu_bold[];
extern const std::size_t fuente_dejavu_bold_tam;
extern const unsigned char fuente_symbola[];
extern const std::size_t fuente_symbola_tam;
extern const unsigned char icono_programa[];
extern const std::size_t icono_programa_tam;
}  // namespace incrustado
