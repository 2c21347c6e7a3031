#pragma once
// The "Interfaz" subsection of the Sistema section: the zoom, the resistive
// screen with its scroll-bar width, and the touch keyboard, edited in the
// panel's state and applied with "Aplicar" (enabled while any edited value
// differs from the active configuration's).
#include <string_view>

#include "sistema/contexto.hpp"

namespace modelo::interfaz {
struct Configuracion;
}

namespace paneles::funciones {
struct Funciones;
}

namespace paneles::funciones::config_sistema {

/// Whether an edited value differs from the active one: `sin_teclado`,
/// `factoraje_zoom` (as a two-decimal value: in hundredths),
/// `pantalla_resistiva`, `ancho_barra_scroll` (compared exactly).
bool aplicar_habilitado(const Funciones& f, const modelo::interfaz::Configuracion& activa);

/// A copy of the active configuration with the edited values written in.
modelo::interfaz::Configuracion editada(const Funciones& f, const ::sistema::Contexto& ctx);

/// "Aplicar": hands the edited copy to `sistema::lanzar_fijar_config_interfaz`.
void aplicar(const Funciones& f, const ::sistema::Contexto& ctx);

/// Draws the subsection.
void mostrar(std::string_view titulo, const ::sistema::Contexto& ctx, Funciones& f);

}  // namespace paneles::funciones::config_sistema
