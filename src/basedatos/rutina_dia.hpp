#pragma once
// The day routine: the supervised service that runs one pass every 2 s.
// A pass, in order:
//   1. version check (every device): a newer version recorded by the cloud
//      switches the interface to the update screen, stops the services and
//      starts the update job in the worker slot;
//   2. a kitchen display stops here;
//   3. on the local server: the automatic end of day, then one print thread
//      per available printer with unprinted orders routed to it;
//   4. every sales terminal: the pre-account alert, then the automatic
//      acceptance of the pre-accounts the cloud assigns to this terminal.
// Printing, the alert sound and the updater run in threads of their own; the
// pass never waits for them.
//
// One print thread per printer: the pass tests and inserts the printer's id
// in `Contexto.impresoras_imprimiendo` before it starts the thread; the
// thread (or a failed start) removes it. The status `imprimiendo` only
// mirrors the mark for the printer list, so a printer table replaced while a
// thread prints cannot start a second one. The alert flag
// (`Contexto.bandera_rutina_dia`) is set the same way.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "basedatos/acciones_ventas.hpp"
#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace modelo::impresoras {
struct Impresora;
}

namespace basedatos::precuentas {

/// What a pass reaches beyond the shared state. The program plugs in the
/// real ones; tests pass fakes. A call left empty is not made.
struct AccionesRutina {
  /// Prints the kitchen tickets of the listed orders (keys of the order
  /// table) on the printer; marks each printed order and saves it.
  std::function<Resultado<void>(const sistema::Contexto&, const modelo::impresoras::Impresora&,
                                const std::vector<std::string>& claves)>
      imprimir_comanda;
  /// The updater launcher: starts the updater and waits for it to take
  /// over; an error text when it could not.
  std::function<Resultado<void>()> actualizar;
  /// Plays the pre-account alert once, to its end.
  std::function<Resultado<void>()> sonar_alerta;
  /// The acceptance's ticket print and sync hooks.
  AccionesVentas ventas;
};

/// How many times the update job runs the launcher.
inline constexpr int LANZAMIENTOS_ACTUALIZADOR = 3;

/// One pass; the error text goes to the service's status record.
Resultado<void> rutina_diaria(const sistema::Contexto& ctx, const AccionesRutina& acciones);

/// The printer as the print log names it, its display text: name, id in
/// parentheses, then in brackets the method's label, ": " and the address in
/// double quotes ("Cocina 3 (3)[TCP/IPv4: \"127.0.0.2:9100\"]").
std::string texto_impresora(const modelo::impresoras::Impresora& impresora);

/// The print thread's body: logs "{printer}: IMPRIMIENDO {n} COMANDAS",
/// prints in a child thread and waits for it (a failure of the child is
/// swallowed), logs "{printer}: ERROR {error}" and keeps the error in the
/// printer's status, or clears it; then frees the printer's mark. A failure
/// on a printer whose status held no error (its first one, or the first
/// after it printed) is also a red toast "{name}: {error}".
void imprimir_pendientes_impresora(const sistema::Contexto& ctx, const modelo::impresoras::Impresora& impresora,
                                   const std::vector<std::string>& claves, const AccionesRutina& acciones);

/// The alert thread's body: plays the alert in a child thread, waits for
/// it (a failure is swallowed), then clears the alert flag.
void alertar_precuentas(const sistema::Contexto& ctx, const AccionesRutina& acciones);

/// The update job: the launcher up to three times; the first failure is a
/// red toast without lifetime and ends it.
void trabajo_actualizar(const sistema::Contexto& ctx, const std::function<Resultado<void>()>& actualizar);

}  // namespace basedatos::precuentas
