#pragma once
// The order-routing entries of the functions panel, which open the
// order-routing editor of their variant, and the closed-accounts entry.
#include <cstdint>

#include "sistema/contexto.hpp"

namespace paneles::funciones::comandas {

enum class Origenes : std::uint8_t { Terminales, Mesas };
enum class Destinos : std::uint8_t { Impresoras, Videos };

/// The editor's opening value from the functions panel: origin and
/// destination kinds and the floor shown (the first floor, 0 with none);
/// the selection starts empty.
struct DireccionOrd {
  Origenes origen = Origenes::Terminales;
  Destinos destino = Destinos::Impresoras;
  std::int32_t piso = 0;
};

/// The value for an entry, with the first floor of the floor table.
DireccionOrd valor_editor(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino);

/// Switches to the order-routing editor with the value.
void abrir_editor(const ::sistema::Contexto& ctx, const DireccionOrd& valor);

/// An order-routing entry clicked: the editor at once on the local server;
/// elsewhere a job that pulls, opens the editor on what it pulled and pushes.
void entrada_editor(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino);

/// The client path's job body.
void abrir_editor_cliente(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino);

/// Switches to the closed-accounts list of the business date.
void abrir_cuentas_cerradas(const ::sistema::Contexto& ctx);

}  // namespace paneles::funciones::comandas
