#pragma once
// Pieces of the sync-server status dialog (id
// "82d0c955-e890-4819-a987-67795095c71b", inner margin 30) that the
// functions panel's System section opens: the body column, the heading row
// and the scroll area of the connected clients.
#include <functional>

namespace sistema {
struct Contexto;
}

namespace paneles::funciones::sistema {

/// The column holding the whole body: top down, at the left.
void columna_estado_vireon(const std::function<void()>& cuerpo);

/// The top row `ancho` wide, right to left: "Regresar" at its right end
/// (true when tapped), 8 points, then the heading text 256 "Estado Vireon".
bool titulo_estado_vireon(const ::sistema::Contexto& ctx, float ancho);

/// A vertical scroll area taking all the space left (dragging scrolls it
/// unless `pantalla_resistiva`), whose column receives `filas`.
void area_clientes_vireon(const ::sistema::Contexto& ctx, const std::function<void()>& filas);

}  // namespace paneles::funciones::sistema
