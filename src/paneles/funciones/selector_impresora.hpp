#pragma once
// The state behind the default-printer selector of the terminal settings:
// the methods offered, the method, address and paper width chosen, and the
// list of printers found for the method, which the search job fills.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "librerias/impresion_escpos/documentos.hpp"
#include "modelo/enums.hpp"
#include "modelo/interfaz.hpp"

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

/// The paper width after a press of the width button: 576 → 512 → 384 → 576,
/// any other width → 576.
std::uint32_t siguiente_ancho(std::uint32_t ancho);

/// The link the selector stands for: none while no address is chosen.
std::optional<modelo::interfaz::InfoImpresora> enlace(const SelectorImpresora& s);

/// A listed printer clicked: its address chosen and the link stored.
void elegir(const ::sistema::Contexto& ctx, SelectorImpresora& s, const std::string& direccion);
/// The width button: the next width, and the link stored.
void pulsar_ancho(const ::sistema::Contexto& ctx, SelectorImpresora& s);
/// Another method chosen: the address emptied, the default printer cleared
/// and the search started for it. False (nothing done) for the same method.
bool cambiar_metodo(const ::sistema::Contexto& ctx, SelectorImpresora& s, modelo::MetodoCom metodo);

/// A listed printer's line: the name, with " (address)" when they differ.
std::string texto_linea(const ImpresoraEncontrada& e);

/// The method drop-down ("selector metodo comunicacion").
void botones_metodo(const ::sistema::Contexto& ctx, SelectorImpresora& s);
/// The dialog's body.
void cuerpo(const ::sistema::Contexto& ctx, SelectorImpresora& s);

}  // namespace paneles::funciones::selector_impresora
