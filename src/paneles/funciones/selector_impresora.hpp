#pragma once
// The state behind the default-printer selector of the terminal settings:
// the methods offered, the method, address and paper width chosen, and the
// list of printers found for the method, which the search job fills.
#include <cstdint>
#include <string>
#include <vector>

#include "librerias/impresion_escpos/documentos.hpp"
#include "modelo/enums.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::funciones::selector_impresora {

using librerias::impresion_escpos::ImpresoraEncontrada;

/// Paper width of a new selection when no default printer is set.
inline constexpr std::uint32_t ANCHO_PREDETERMINADO = 576;

struct SelectorImpresora {
  /// Offered, in this order: Windows, MAC, TCP/IPv4.
  std::vector<modelo::MetodoCom> metodos;
  std::string direccion;        // the chosen address; empty for none
  std::uint32_t ancho_puntos = ANCHO_PREDETERMINADO;
  modelo::MetodoCom metodo_com = modelo::MetodoCom::WinSis;
  /// The printers found for `metodo_com`, written only by the search job.
  librerias::impresion_escpos::ListaImpresoras lista;
  bool cerrar = false;          // "Regresar" was pressed: the panel drops the state
};

/// A new selector on the current default printer (Windows, no address and
/// 576 dots when none is set), with the search for its method started in
/// the background-worker slot (status "Cargando"). A busy slot starts
/// nothing and the list stays empty.
SelectorImpresora mostrar(const ::sistema::Contexto& ctx);

/// Starts the search for the selector's method; false when the slot is busy.
bool buscar(const ::sistema::Contexto& ctx, const SelectorImpresora& selector);

}  // namespace paneles::funciones::selector_impresora
