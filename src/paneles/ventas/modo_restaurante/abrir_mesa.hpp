#pragma once
// What a click on a table of the floor map does. The operator first holds
// the table (`tomar_mesa`); then, by the view's mode, the table's account
// opens, a new account is offered, the table is joined to the chosen main
// table, or it leaves its group. On the local server the decision runs at
// once; on any other terminal it runs in a job of its own between a pull
// from the server and a push to it (`tarea_abrir_mesa`), while the
// connection window covers the screen. The floor's jobs are client jobs of
// a queue of their own (paneles/ventas/trabajos_cliente.hpp): one after
// another in the order of the clicks.
//
// Joining moves the open accounts of the clicked table to the main table
// (each with a move record) and records the group in `agrupacion_mesas`;
// closed accounts keep their table and are not saved again. Separating
// only removes the group entry: the accounts stay on the main table.
#include <chrono>
#include <cstdint>
#include <optional>

#include "modelo/pisos.hpp"
#include "paneles/ventas/cuenta/ranuras.hpp"
#include "paneles/ventas/modo_restaurante/mapa.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace paneles::ventas::modo_restaurante {

/// How long the floor's refusals stay on screen.
inline constexpr float VIDA_AVISO_PISO_MS = 6000;

/// A click on a table with what the decision needs of the view (copied, so
/// a client job does not depend on the view living on).
struct ClicMesa {
  std::uint8_t modo = 0;
  std::int32_t piso = 0;
  sistema::Parte<std::optional<ModalNuevaCuenta>> modal_nueva_cuenta;
  sistema::Parte<std::optional<modelo::pisos::Mesa>> mesa_principal;
  modelo::pisos::Mesa objetivo;  // the table to work on (a group's main table)
  modelo::pisos::Mesa pulsada;   // the table under the pointer
  bool agrupada = false;         // the clicked table belongs to a group
};

/// The click: at once on the local server, else `tarea_abrir_mesa` in a
/// thread of its own.
void abrir_mesa(ModoRestaurante& estado, const sistema::Contexto& ctx, const modelo::pisos::Mesa& objetivo,
                const modelo::pisos::Mesa& pulsada, bool agrupada);

/// The decision itself, on this terminal's copy of the data.
void decidir_mesa(const sistema::Contexto& ctx, const ClicMesa& clic);

/// A client terminal's job: busy mark, turn, pull, the decision, push (on
/// every path: a failing decision is the panic toast), turn and busy mark
/// released.
void tarea_abrir_mesa(sistema::Contexto ctx, ClicMesa clic);

/// A client terminal's job that releases every table of the logged-in
/// operator between a pull and a push.
void tarea_liberar_mesas(sistema::Contexto ctx);

/// Releases every table of the logged-in operator: at once on the local
/// server, else by `tarea_liberar_mesas` in a thread of its own.
void liberar_mesas(const sistema::Contexto& ctx);

/// The two toggles of the toolbar, right to left: text 342 "Separar"
/// (selected in mode 2), then text 341 "Juntar" (mode 1). Returns their
/// width. Drawn by the caller only off the lost-table list and with
/// "v.junsep".
float juntar_separar(ModoRestaurante& estado, const sistema::Contexto& ctx, float borde_derecho);

/// Switches `modo` to `nuevo`, or back to 0 when it already is; empties the
/// chosen main table and releases the operator's tables.
void cambiar_modo(const sistema::Contexto& ctx, std::uint8_t& modo, std::uint8_t nuevo,
                  const sistema::Parte<std::optional<modelo::pisos::Mesa>>& mesa_principal);

// `nuevo_modal_comensales`, a fresh new-account dialog state for a table,
// is declared with the dialog (paneles/ventas/cuenta/nueva_cuenta.hpp).

/// The end of the new-account dialog, once it has finished: with an
/// account id, that account's screen (account-opening flag set) for the
/// dialog's table; without one, the operator's tables are released.
void terminar_modal_nueva_cuenta(const sistema::Contexto& ctx, ModalNuevaCuenta estado);

/// A wait until none of the floor's client jobs is left running (false
/// when `limite` passed first).
// Test seam: the floor's tests wait through it for the jobs a tap started.
bool esperar_trabajos_piso(std::chrono::milliseconds limite);

}  // namespace paneles::ventas::modo_restaurante
